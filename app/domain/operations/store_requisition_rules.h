#pragma once

// The rules of the store requisition board, its new-requisition page and its receive
// sheet, callable without a widget: the status filter, branch chips and batches, the
// batch date, the department of a head's role, the cart and its split into one
// requisition per department, and the receive sheet's quantities.

#include "app/utils/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The signed-in user's id, none when nobody is signed in (demo mode).
std::optional<QString> reqSignedInUserId();

// The tools menu's entries: "direct" for everyone; "pick", "replenish" and "po" for a
// requisition manager.
QStringList reqToolKeys(bool manager);

// The five statuses in the order of a requisition's life.
QStringList reqStatuses();
// The label of a status pill; anything but the five statuses reads "All" / "الكل".
QString reqSegLabel(const QString& status, bool arabic);
// A row's status, "pending" when missing; its department, "general" when missing.
QString reqRowStatus(const Json& row);
QString reqRowDepartment(const Json& row);
// The pending test of the chips and batches: the status is exactly "pending" (a row
// without status is not pending here, though it counts as pending in the pills).
bool reqIsPending(const Json& row);
// "branch id|yyyy-MM-dd" (absent parts as empty text).
QString reqBatchKey(const Json& row);

struct ReqBranch {
    QString id;
    QString name;
    int pending = 0;
};

// What the board derives from its rows at every redraw.
struct ReqBoardFigures {
    QList<ReqBranch> branches; // in first-met order
    int totalPending = 0; // every loaded row, those without a branch too
    QMap<QString, int> statusCounts; // in branch scope; missing status counts as pending
    int scopeTotal = 0;
    Rows shown; // status and branch filters applied, load order
    QList<Rows> batches; // shown rows by batch key, in first-met order
    // The pills after "all": the statuses whose count is above zero, in life order.
    QStringList pillStatuses() const;
    // The chips after "All branches": most pending first, ties in first-met order.
    QList<ReqBranch> chipsByPending() const;
};
ReqBoardFigures reqBoardFigures(
    const Rows& rows, const QString& statusFilter, const std::optional<QString>& branchFilter);

// Batches of the given rows by batch key, in the order their first row is met.
QList<Rows> reqGroupBatches(const Rows& rows);

// The batch date: "Today" for today or a future date, "Yesterday", "N days ago" up to
// six, else "d MMM yyyy" in the interface locale; text that is no date unchanged.
QString reqHumanDate(const QString& dateText, const QDate& today, bool arabic);

// The department a head's role stands for ("head_bar" → "bar", …); empty otherwise.
QString reqDeptForRole(const QString& roleKey);

// --- the new-requisition cart

// Quantities of the cart are held within 0 and 99,999.
double reqClampCartQty(double quantity);
// The loaded catalogue rows whose Arabic name, English name or code holds the search
// text (trimmed, any case); all of them for an empty search. Filtered on the device.
Rows reqCatalogueMatching(const Rows& products, const QString& search);

struct ReqCartLine {
    QString productId;
    QString department; // the catalogue the product was shown in
    double quantity = 0;
};
// The chosen lines (quantity above 0) in the order their products were first shown.
QList<ReqCartLine> reqChosenLines(const QList<ReqCartLine>& cart);
// The chosen lines split into one group per department, departments in the order of
// their first chosen line.
QList<QPair<QString, QList<ReqCartLine>>> reqSplitByDepartment(const QList<ReqCartLine>& chosen);
// The header row and the line rows one department's requisition writes.
Json reqHeaderRow(const QString& branchId, const QString& brandId, const QString& department,
    const std::optional<QString>& userId);
Json reqItemRows(
    const QString& requisitionId, const QList<ReqCartLine>& lines, const QMap<QString, Json>& index);

// --- the receive sheet

struct ReqReceiveState {
    Rows lines; // as given, in line order
    QStringList ids; // their ids as text
    QMap<QString, double> received;
    QMap<QString, double> dispatched;
    QSet<QString> open;

    static ReqReceiveState start(const Rows& lines);
    bool isShort(const QString& id) const;
    int shortCount() const;
    int fullCount() const;
    // Tapping the circle: a full closed line opens; any other closes back to full.
    void toggle(const QString& id);
    // Minus/plus/typed value: held within 0 and the dispatched quantity.
    void set(const QString& id, double value);
    // The sign-off button's text.
    QString footer(bool arabic) const;
    // The RPC's lines, one per line in order (0 for a line missing from the map).
    Json rpcLines() const;
};
// The RPC lines of a requisition's own lines from received quantities by line id.
Json reqReceiptLines(const Rows& lines, const QMap<QString, double>& received);

} // namespace app
