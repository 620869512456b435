#pragma once

// Requests for quotation: every request with its number of bids and its best (lowest)
// bid, counts of open and awarded requests, a sheet that raises a new request, and the
// bids sheet of one request, cheapest first, where a bid is recorded or awarded.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"
#include "platform/ui/bottom_sheet.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// "Awarded", "Closed" or "Open" (a missing or any other status).
QString rfqStatusLabel(const Json& status);
QColor rfqStatusColor(const Json& status);
QColor rfqStatusBg(const Json& status);
// Adds "_bidCount" and "_bestBid" (the strictly smallest numeric total, or null) to each
// request from the bids.
void rfqApplyBids(Rows& rfqs, const Rows& bids);
// The summary counts: every request, those "open" exactly, those "awarded" exactly.
struct RfqCounts {
    int total = 0, open = 0, awarded = 0;
};
RfqCounts rfqCounts(const Rows& rfqs);
// "#,##0" with English digits.
QString rfqMoney(double value);
// "d MMM" in the interface language of a date value; a value that is not a date as stored.
QString rfqFmtDate(const Json& value);
// The needed-by picker's dates: 1 January of last year to 1 January three years ahead.
std::pair<QDate, QDate> rfqNeededByRange(const QDate& today);
// The row inserted for a new request; none when the trimmed title is empty.
std::optional<Json> rfqNewRow(
    const QString& title, const std::optional<QDate>& neededBy, const std::optional<QString>& branchId);

// Bids: the smallest numeric total, or none.
std::optional<double> rfqLowestTotal(const Rows& bids);
// Every bid whose total equals the lowest is lowest (ties are all marked).
bool rfqIsLowest(const Json& bid, const std::optional<double>& lowest);
// The bids cheapest first, bids without a total last; equal totals keep their order.
Rows rfqRankBids(Rows bids);
// The embedded supplier's name of the language, the other name when it is missing,
// "Unknown supplier" when empty.
QString rfqBidSupplierName(const Json& bid, bool arabic);
// The add-bid form's row, or the message that refuses it.
struct RfqBidInput {
    QString supplierId, total, leadTime, notes;
};
struct RfqBidCheck {
    std::optional<Json> row;
    QString message;
};
RfqBidCheck rfqBidRow(const QString& rfqId, const RfqBidInput& input);

// --- the bids sheet

class RfqScreen;

class RfqBidsSheet : public platform::ui::DraggableSheet {
    Q_OBJECT
public:
    // `rfq` is the list's own row, so an award shows on the list at once.
    RfqBidsSheet(QWidget* host, std::shared_ptr<Json> rfq, std::function<QCoro::Task<>()> onChanged);

    bool loading() const { return _loading; }
    bool awardBusy() const { return _awardBusy; }
    const Rows& bids() const { return _bids; }
    const Rows& suppliers() const { return _suppliers; }
    const Json& rfq() const { return *_rfq; }

    QCoro::Task<> _loadBids();
    QCoro::Task<> _loadSuppliers();
    QCoro::Task<> _award(Json bid);
    platform::ui::BottomSheet* _addBid();
    QCoro::Task<bool> _saveBid(RfqBidInput input, QPointer<platform::ui::BottomSheet> form);

signals:
    void bidsLoaded();
    void awardFinished(bool awarded);
    void bidSaved(bool saved);

private:
    void rebuild();
    QWidget* _bidRow(const Json& bid, const std::optional<double>& lowest, QWidget* parent);

    std::shared_ptr<Json> _rfq;
    std::function<QCoro::Task<>()> _onChanged;
    bool _loading = true;
    bool _awardBusy = false;
    Rows _bids;
    Rows _suppliers;
    quint64 _generation = 0;
    QVBoxLayout* _list = nullptr;
    QWidget* _listBox = nullptr;
};

// --- the screen

class RfqScreen : public QWidget {
    Q_OBJECT
public:
    explicit RfqScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    Rows rfqs() const;
    QPointer<RfqBidsSheet> bidsSheet() const { return _bids; }

    QCoro::Task<LoadOutcome> _load();
    platform::ui::BottomSheet* _openCreateSheet();
    RfqBidsSheet* _openBids(int index);
    QCoro::Task<bool> _create(
        QString title, std::optional<QDate> neededBy, QPointer<platform::ui::BottomSheet> sheet);

signals:
    void loaded();
    void created(bool ok);

private:
    void rebuild();
    QWidget* _rfqCard(int index, QWidget* parent);
    QWidget* _summaryHeader(QWidget* parent);

    bool _loading = true;
    std::vector<std::shared_ptr<Json>> _rows;
    ScreenLoad _loads;
    QPointer<RfqBidsSheet> _bids;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
