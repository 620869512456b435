#pragma once

// The receive sheet of a dispatched requisition: every line starts received in full;
// the user opens only the lines that came short and sets what arrived, then signs off.

#include "app/domain/operations/store_requisition_rules.h"
#include "platform/ui/bottom_sheet.h"

#include <QMap>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class StoreReqReceiveSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    StoreReqReceiveSheet(QWidget* parent, const Rows& lines, const QString& branchName, bool arabic);

    const ReqReceiveState& state() const { return _state; }
    QLineEdit* searchField() const { return _search; }
    QPushButton* signOffButton() const { return _signOff; }
    // The line ids the list shows for the current search.
    QStringList shownIds() const;
    // What the user's taps do, for tests as for the rows.
    void toggle(const QString& id);
    void step(const QString& id, int delta);
    QCoro::Task<> typeQty(QString id);
    void signOff();

signals:
    void changedState();

private:
    void rebuildList();
    void refreshCounts();

    ReqReceiveState _state;
    bool _arabic;
    QString _query;
    QLineEdit* _search = nullptr;
    QPushButton* _signOff = nullptr;
    QWidget* _listHost = nullptr;
    QVBoxLayout* _list = nullptr;
    class QLabel* _fullPill = nullptr;
    class QLabel* _shortPill = nullptr;
};

// Opens the sheet and waits: the received quantities by line id when signed off, none
// when it was closed any other way.
QCoro::Task<std::optional<QMap<QString, double>>> storeReqAskReceipt(
    QWidget* parent, Rows lines, QString branchName, bool arabic);

} // namespace app
