#pragma once

// The catalogue of the declarative reports: every report of the registry under its
// category, a search over titles and descriptions (English and Arabic alike), the
// starred reports and the ones opened last. A tap opens the report screen on the
// report's default range; the star keeps it among the favourites.

#include "app/reports/report_models.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace app {

// True when every blank-separated piece of the query (already trimmed and lower-cased)
// occurs in the report's title or description, in English or, when `arabic`, in Arabic.
bool reportMatches(const ReportSpec& spec, const QString& query, bool arabic);

class SalesReportsCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalesReportsCenterScreen(QWidget* parent = nullptr);
    ~SalesReportsCenterScreen() override;

    const QStringList& favouriteIds() const { return _favourites; }
    const QStringList& recentIds() const { return _recents; }
    QLineEdit* searchField() const { return _search; }
    // What the body shows: each section's heading and its report ids, in order.
    QList<QPair<QString, QStringList>> sections() const { return _shown; }
    QString subtitle() const;

    void open(const QString& id);
    void toggleFavourite(const QString& id);

signals:
    void prefsLoaded();

private:
    QCoro::Task<> _loadPrefs();
    void rebuild();
    QWidget* tile(const ReportSpec& spec, QWidget* parent);

    QStringList _favourites;
    QStringList _recents;
    QList<QPair<QString, QStringList>> _shown;
    QLineEdit* _search = nullptr;
    QVBoxLayout* _content = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
