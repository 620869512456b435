#pragma once

// Change approvals: edits of employee and branch records filed for review, each with
// its changed fields (old → new), approved or rejected by an owner or general manager
// through the edit-approval service; decided edits are kept on a History tab.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// A change value as shown: "—" when missing or empty text, else its text.
QString pendingEditsShow(const Json& value);
// "<field>  <old>  →  <new>" for one entry of `changes` of an edit of `table`: the field
// as its column name in English, as its word (EditApproval::fieldWord) in Arabic.
QString pendingEditsChangeLine(const std::string& field, const Json& change, const QString& table);
// The status of a row ("pending" when missing) and its colour.
QString pendingEditsStatus(const Json& row);
QColor pendingEditsStatusColor(const QString& status);
// "Branch" or "Employee", " · " and who asked.
QString pendingEditsSubtitle(const Json& row);
// Rows whose status is exactly "pending", and every other row, in read order.
Rows pendingEditsPending(const Rows& rows);
Rows pendingEditsHistory(const Rows& rows);

class PendingEditsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PendingEditsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    // Whether the user may decide (owner or gm).
    bool mayDecide() const;
    // The id of the edit whose decision is in flight, empty when none.
    const QString& deciding() const { return _deciding; }
    void showTab(int index);

    QCoro::Task<LoadOutcome> _load();
    // True when the decision was recorded (the list then reloads).
    QCoro::Task<bool> _approve(Json row);
    QCoro::Task<bool> _reject(Json row);

signals:
    void loaded();
    void decided(bool ok);

private:
    void rebuild();
    QWidget* _page(const Rows& rows, bool actions);
    QWidget* _card(const Json& row, bool actions);
    QCoro::Task<bool> decide(Json row, bool approve);

    int _tab = 0;
    bool _loading = true;
    Rows _rows;
    QString _deciding;
    ScreenLoad _loads;
    QTabBar* _tabs = nullptr;
    QVBoxLayout* _col = nullptr;
    QStackedWidget* _stack = nullptr;
};

} // namespace app
