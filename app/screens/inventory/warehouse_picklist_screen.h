#pragma once

// The warehouse's pick list: approved store requisitions in batches of one branch and
// one day, every line against the warehouse's stock, a send quantity per line and one
// send per batch; dispatched requisitions stay listed, read-only, until received.

#include "app/utils/json.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- the pick list's rules

// Batches of the rows by "branch id|yyyy-MM-dd", in the order their first row is met.
QList<Rows> pickGroup(const Rows& requisitions);
// The warehouse stock of a line's product, 0 when unknown.
double pickStockFor(const QMap<QString, double>& stock, const Json& item);
// The pick list's own name rule: in English `name_en` of the embedded product, then
// (always in Arabic) `name_ar`, then "—".
QString pickItemName(const Json& item, bool arabic);
// Department label compared in lower case; any other value unchanged.
QString pickDeptLabel(const QString& department, bool arabic);
// Send quantities are held within 0 and 999,999.
double pickClampSend(double quantity);

// One line's figures against the warehouse.
struct PickLineFigures {
    double requested = 0;
    double stock = 0;
    bool isShort = false; // stock known and requested above it
    double shortage = 0; // requested − stock, never below 0
};
PickLineFigures pickLineFigures(const Json& item, const QMap<QString, double>& stock, bool stockKnown);
// Whether any line of the batch asks for more than the warehouse holds.
// A card for one batch of requisitions (a store's pick or its own view): the card look with
// a column of 14 px margins and 10 px spacing, named `name`; `*col` takes the column.
QWidget* pickBatchSurface(const QString& name, QVBoxLayout** col);

bool pickBatchExceedsStock(const Rows& batch, const QMap<QString, double>& stock, bool stockKnown);
// The RPC lines of one requisition from its send quantities (every item, zeros too).
// With the warehouse's stock (`onHand`, product id to quantity) a line of a product sends
// at most what is left of it, and what it sends is taken off, so a batch never sends more
// than the warehouse holds; each line held back is added to `held` as
// "name sent of wanted unit" ("Sea Bass 6 of 8 kg").
Json pickDispatchLines(const Json& requisition, const QMap<QString, double>& sends,
    QMap<QString, double>* onHand = nullptr, QStringList* held = nullptr, bool arabic = false);

class WarehousePicklistScreen : public QWidget {
    Q_OBJECT
public:
    explicit WarehousePicklistScreen(QWidget* parent = nullptr);
    ~WarehousePicklistScreen() override;

    // State, for tests.
    bool loading() const { return _loading; }
    const Rows& requisitions() const { return _reqs; }
    const QMap<QString, QMap<QString, double>>& sends() const { return _sends; }
    const QMap<QString, double>& stock() const { return _stock; }
    bool stockKnown() const { return _stockKnown; }
    const QSet<QString>& dispatching() const { return _dispatching; }
    double sendOf(const QString& reqId, const QString& itemId) const;
    // The send stepper: from the value held now, held within 0 and 999,999.
    void step(const QString& reqId, const QString& itemId, int delta);
    void setSend(const QString& reqId, const QString& itemId, double quantity);

    QCoro::Task<> _load();
    QCoro::Task<> _loadWarehouseStock();
    // Sends every requisition of the batch in order; stops at the first failure and
    // says which were sent and which were not.
    QCoro::Task<> _dispatchBatch(Rows batch);
    void _err(const QString& why);

signals:
    void loaded();
    // After every dispatch, good or failed; `message` is what the snack said.
    void dispatchDone(const QString& message);

private:
    void rebuild();
    QWidget* _pickBatchCard(const Rows& batch);
    QWidget* _awaitingBatchCard(const Rows& batch);
    QWidget* _pickLine(const QString& reqId, const Json& item);

    bool _loading = true;
    Rows _reqs;
    QMap<QString, QMap<QString, double>> _sends;
    QMap<QString, double> _stock;
    bool _stockKnown = false;
    QSet<QString> _dispatching;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
