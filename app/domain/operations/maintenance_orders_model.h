#pragma once

// Work orders: the `maintenance_requests` and `maintenance_parts` rows, the status and
// priority vocabularies with their labels and colours, and the pure rules over the
// loaded lists (pools, dispatch lines, trades, parts amounts), and which stored media
// links may be fetched. Everything here works without a widget, so other maintenance
// screens, the work-order PDF and the tests use it directly.

#include "app/theme/palette.h"
#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace app {

// --- vocabulary

// The colours of the work-order statuses that the shared palette has no word for.
namespace mtcolors {
inline const QColor& newRed = colmera::danger;
inline const QColor& inProgress = colmera::warning;
inline const QColor& purchasedBlue = colmera::info;
} // namespace mtcolors

// Open work: "open", "picked_up", "parts_pending", "parts_approved", "purchased".
const QStringList& mtOpenStatuses();
// Completed work: "repaired", "closed".
const QStringList& mtDoneStatuses();

// The English label of a status ("open" -> "New"); any other text is itself.
QString mtStatusLabel(const QString& status);
// The chip and edge colour of a status; any other text is muted grey.
QColor mtStatusColor(const QString& status);

// The priorities in their order: ("normal","Normal"), ("high","Urgent"),
// ("critical","Critical").
const QList<QPair<QString, QString>>& mtPriorities();
// The English label of a priority; empty for a value outside the three.
QString mtPriorityLabel(const QString& priority);

// --- rules over the loaded lists

// The requests whose status is one of `statuses`, in load order.
Rows mtByStatus(const Rows& requests, const QStringList& statuses);
// The name of the branch with that id, "-" when there is none.
QString mtBranchName(const Rows& branches, const QString& branchId);
// The name of the first brand with that id; empty when none or nameless.
QString mtBrandName(const Rows& brands, const QString& brandId);
// A technician's `trades` / `phones` as texts (phones: blank entries left out, the
// kept entries untrimmed); empty when the column is missing.
QStringList mtTradesOf(const Json& tech);
QStringList mtPhonesOf(const Json& tech);
// The names of the listed trades, empty names left out, in their order.
QStringList mtTradeNames(const Rows& trades);
// The ids of the technicians linked to that login, in list order; empty for an empty
// user id.
QStringList mtMyTechIds(const Rows& techs, const QString& userId);
// True when one of `myTechIds` has a "notified" dispatch row for the request.
bool mtInMyPool(const Rows& dispatch, const QStringList& myTechIds, const QString& requestId);
// The active technicians of that trade (exact name match) whose `is_outsource` is
// exactly `outsource` (a missing value matches neither), in list order.
Rows mtTechsForTrade(const Rows& techs, const QString& trade, bool outsource);
// The English dispatch line of a card ("Assigned: Karim · ETA 2026-01-02",
// "2 technician(s) notified — awaiting claim") or empty for none; the fixed words go
// through tr.
QString mtDispatchLine(const Rows& dispatch, const Rows& techs, const QString& requestId);

// A parts row's amount: `total_cost`, or `unit_cost` × `qty` when it is null.
double mtPartAmount(const Json& part);

// The buttons of an Open-tab card, in order.
enum class MtAction { Claim, PickUp, Forward, Repaired, RequestParts, Approve, Reject, Purchase };
struct MtButton {
    QString label; // English, shown through tr
    QColor color;
    MtAction action;
};
QList<MtButton> mtOpenButtons(const Json& request, bool inMyPool);

// --- dispatch texts (English whatever the interface language)

// "New Urgent Plumbing maintenance request at Zamalek. Open Quillora - Maintenance to
// claim it." A priority without a label is written as its value.
QString mtInHouseSms(const QString& priority, const QString& trade, const QString& branch);
// The outside technician's link: base + "/functions/v1/mt-external?token=" + the
// token percent-encoded as a query value.
QString mtExternalLink(const QString& backendBase, const QString& token);
// "Plumbing job at Zamalek. View & confirm: <link>".
QString mtOutsideSms(const QString& trade, const QString& branch, const QString& link);
// "New Plumbing request at Zamalek".
QString mtAlertMessage(const QString& trade, const QString& branch);

// The sort of a new trade: (listed trades + 1) × 10.
int mtNextTradeSort(int listedTrades);

// A select-dialog line of the print action: "[status] description|description_ar|id"; in
// Arabic "[<status label>] description_ar|description|id".
QString mtPrintChoiceLine(const Json& request);

// --- stored media

// Whether a stored media link may be fetched or opened: https only, and for fetching
// only from the configured storage host (the backend's own address).
bool mtMediaLinkAllowed(const QString& link, bool fetch);

} // namespace app
