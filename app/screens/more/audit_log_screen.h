#pragma once

// The 100 newest entries of the backend's audit trail, who did what and how long
// ago, narrowed to one category by a row of chips. It only reads.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// "All", "Sales", "HR", "Inventory", "Finance", "Auth".
const QStringList& auditCategories();
// The rows of a category (exact, case included); every row for "All".
Rows auditFiltered(const Rows& rows, const QString& category);
// Colour of a category word (exact); grey for anything else.
QColor auditCategoryColor(const QString& category);
// "<n>m ago" under an hour, "<n>h ago" under a day, else "<n>d ago"; a missing or
// unreadable time counts as now.
QString auditAge(const QString& createdAt, const QDateTime& nowUtc);
// An action as a person reads it: a lower-case word sequence joined by "_"
// ("leave_request_approved") in words, through the status vocabulary ("Leave Request
// Approved"); a phrase as stored, through its translation where one exists.
QString auditActionText(const QString& action);

class AuditLogScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuditLogScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    QString category() const { return _category; }
    Rows _filtered() const { return auditFiltered(_rows, _category); }
    void choose(const QString& category);

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _entry(const Json& row);

    bool _loading = true;
    Rows _rows;
    // How many rows of the last read were not rows and are not shown.
    int _unreadRows = 0;
    QString _category = QStringLiteral("All");
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QWidget* _chips = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
