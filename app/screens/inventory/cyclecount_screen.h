#pragma once

// Cycle counts: the list of counts of the chosen filter, the dialog that opens a new
// count, and the count sheet of one count (its lines, counting, submission for review
// and approval, which has the server post the stock adjustments).

#include "app/screens/inventory/cyclecount_rules.h"
#include "app/utils/json.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidgetAction;

namespace app {

class AppTopBar;
class CountDetailScreen;

// The "New Cycle Count" form. `onCreated` gets the inserted row (with its id) once the
// dialog has closed.
class CycNewCountDialog : public QWidget {
    Q_OBJECT
public:
    CycNewCountDialog(Rows branches, std::function<void(Json)> onCreated, QWidget* parent = nullptr);

    // The form's entries, for tests.
    void setBranch(const QString& id);
    void setCountType(const QString& type);
    void setCategory(const QString& category);
    void setNotes(const QString& notes);
    bool saving() const { return _saving; }
    QString countType() const { return _countType; }
    // The row `_save` would insert; none while the branch or the category is missing.
    std::optional<Json> rowToInsert() const;

    QCoro::Task<> _save();

signals:
    void closed();

private:
    void refresh();
    Rows _branches;
    std::function<void(Json)> _onCreated;
    QString _branchId;
    QString _countType = QStringLiteral("full");
    QString _category;
    bool _saving = false;
    QComboBox* _branchBox = nullptr;
    QComboBox* _categoryBox = nullptr;
    QWidget* _categoryRow = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QList<QRadioButton*> _types;
    QPushButton* _start = nullptr;
};

class CycleCountScreen : public QWidget {
    Q_OBJECT
public:
    explicit CycleCountScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QList<CycSession>& sessions() const { return _sessions; }
    QString filterKey() const { return _filter; }
    void setFilter(const QString& key);
    // The count sheet opened last, while it is open.
    CountDetailScreen* openDetail() const { return _detail; }

    QCoro::Task<> _load();
    QCoro::Task<> _newCount();
    // After the insert: reload, then open the count just created (the inserted row
    // itself when the filter hides it from the list).
    QCoro::Task<> _onCreated(Json inserted);
    void openCount(const CycSession& session);

signals:
    void loaded();
    // The new-count dialog was shown (tests drive it).
    void newCountShown(CycNewCountDialog* dialog);

private:
    void rebuild();
    QWidget* _sessionCard(const CycSession& s);
    bool _loading = true;
    QList<CycSession> _sessions;
    QString _filter = QStringLiteral("active");
    quint64 _generation = 0;
    QPointer<CountDetailScreen> _detail;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _chips = nullptr;
};

class CountDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit CountDetailScreen(CycSession session, QWidget* parent = nullptr);

    const CycSession& session() const { return _session; }
    QString sessionStatus() const { return _sessionStatus; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    const QList<CycLine>& lines() const { return _lines; }
    QList<CycLine> _filtered() const { return cycFiltered(_lines, _filterKey, _search); }
    CycAction action() const { return cycHeaderAction(_sessionStatus, cycFigures(_lines), _busy); }
    void setFilterKey(const QString& key);
    void setSearch(const QString& text);
    // The pills' texts: counted, variances, money value and its label.
    QStringList pillTexts() const;
    // Texts of the rows shown, top to bottom (for tests and the empty state).
    QString emptyText() const;

    QCoro::Task<> _load();
    QCoro::Task<> _saveLineQty(QString lineId, double value);
    // The quantity dialog of a line, then the save.
    QCoro::Task<> _enterQty(QString lineId);
    QCoro::Task<> _initLines();
    QCoro::Task<> _submitForReview();
    // `confirmed` skips the question (tests).
    QCoro::Task<> _approve(bool confirmed = false);

signals:
    void loaded();
    // The screen is done (submitted or approved) and leaves.
    void finished(const QString& message);

private:
    void rebuild();
    void rebuildAction();
    void leave();
    CycSession _session;
    QString _sessionStatus;
    QList<CycLine> _lines;
    bool _loading = true;
    QString _filterKey = QStringLiteral("all");
    QString _search;
    bool _busy = false;
    QSet<QString> _saving;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _actionHost = nullptr;
    QWidget* _summary = nullptr;
    QWidget* _body = nullptr;
};

// The quantity dialog's reading of its field: the number, or none for a text that does
// not read as one (empty, ".", "1.2.3").
std::optional<double> cycReadQty(const QString& text);

} // namespace app
