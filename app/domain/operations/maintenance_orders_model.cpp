/*
 * Answers questions about maintenance requests, technicians and dispatch rows, and builds the
 * texts and links sent about them. A request's status drives much of it, choosing its label,
 * colour, list and next buttons. Technicians are tied to requests through dispatch rows:
 * mtMyTechIds turns a user into technician ids, mtInMyPool looks for an open notice to one of
 * them, and mtOpenButtons takes that answer to offer a claim. Language, colour scheme and backend
 * address are read at call time; otherwise results depend on the arguments alone.
 */
#include "app/domain/operations/maintenance_orders_model.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <QUrl>

namespace app {

namespace {

// Anything that is not an array, such as a null field, gives an empty list, so mtTradesOf and
// mtPhonesOf need no check of their own.
QStringList mtModelTexts(const Json& list)
{
    QStringList out;
    if (!list.is_array())
        return out;
    for (const Json& v : list)
        out << toText(v);
    return out;
}

} // namespace

const QStringList& mtOpenStatuses()
{
    // These are the statuses for which mtOpenButtons has buttons. "rejected" is neither here nor
    // in the done list, so mtByStatus with either list leaves such requests out.
    static const QStringList s { QStringLiteral("open"), QStringLiteral("picked_up"),
        QStringLiteral("parts_pending"), QStringLiteral("parts_approved"), QStringLiteral("purchased") };
    return s;
}

const QStringList& mtDoneStatuses()
{
    static const QStringList s { QStringLiteral("repaired"), QStringLiteral("closed") };
    return s;
}

QString mtStatusLabel(const QString& status)
{
    // The labels are English and not translated here; a caller that needs another language passes
    // them through tr, as mtPrintChoiceLine does.
    static const QList<QPair<QString, QString>> labels {
        { QStringLiteral("open"), QStringLiteral("New") },
        { QStringLiteral("picked_up"), QStringLiteral("In Progress") },
        { QStringLiteral("parts_pending"), QStringLiteral("Awaiting Approval") },
        { QStringLiteral("parts_approved"), QStringLiteral("Approved") },
        { QStringLiteral("purchased"), QStringLiteral("Purchased") },
        { QStringLiteral("repaired"), QStringLiteral("Repaired") },
        { QStringLiteral("closed"), QStringLiteral("Closed") },
        { QStringLiteral("rejected"), QStringLiteral("Rejected") },
    };
    for (const auto& [k, v] : labels)
        if (k == status)
            return v;
    // A status without a label shows as its own code rather than as nothing.
    return status;
}

QColor mtStatusColor(const QString& status)
{
    if (status == QLatin1String("open"))
        return mtcolors::newRed;
    if (status == QLatin1String("picked_up"))
        return mtcolors::inProgress;
    if (status == QLatin1String("parts_pending"))
        return colmera::secondaryText;
    if (status == QLatin1String("parts_approved"))
        return colmera::scheme().green;
    if (status == QLatin1String("purchased"))
        return mtcolors::purchasedBlue;
    if (status == QLatin1String("repaired") || status == QLatin1String("closed"))
        return colmera::success;
    // "rejected" and any status not named above end up here.
    return colmera::mutedText;
}

const QList<QPair<QString, QString>>& mtPriorities()
{
    // The first text is the stored key and the second the label, and they can differ: "high" reads
    // "Urgent".
    static const QList<QPair<QString, QString>> p {
        { QStringLiteral("normal"), QStringLiteral("Normal") },
        { QStringLiteral("high"), QStringLiteral("Urgent") },
        { QStringLiteral("critical"), QStringLiteral("Critical") },
    };
    return p;
}

QString mtPriorityLabel(const QString& priority)
{
    for (const auto& [k, v] : mtPriorities())
        if (k == priority)
            return v;
    // An unknown priority gives empty text, not the key; mtInHouseSms relies on that to notice it
    // and put in the raw word.
    return {};
}

// The result keeps the order of `requests`; the order of `statuses` has no effect.
Rows mtByStatus(const Rows& requests, const QStringList& statuses)
{
    Rows out;
    for (const Json& r : requests)
        if (statuses.contains(rowText(r, "status")))
            out.push_back(r);
    return out;
}

QString mtBranchName(const Rows& branches, const QString& branchId)
{
    // An empty id is ruled out first, since it would otherwise match a branch row whose own id
    // reads as empty. Without a match the caller gets a dash, while mtBrandName gives empty text.
    for (const Json& b : branches)
        if (!branchId.isEmpty() && rowText(b, "id") == branchId)
            return rowText(b, "name");
    return QStringLiteral("-");
}

QString mtBrandName(const Rows& brands, const QString& brandId)
{
    if (brandId.isEmpty())
        return {};
    for (const Json& b : brands)
        if (rowText(b, "id") == brandId)
            return rowText(b, "name");
    return {};
}

QStringList mtTradesOf(const Json& tech)
{
    return mtModelTexts(rowField(tech, "trades"));
}

QStringList mtPhonesOf(const Json& tech)
{
    QStringList out;
    // Trimming serves only the test for blanks; a phone that is kept comes back with any spaces it
    // had.
    for (const QString& p : mtModelTexts(rowField(tech, "phones")))
        if (!p.trimmed().isEmpty())
            out << p;
    return out;
}

QStringList mtTradeNames(const Rows& trades)
{
    QStringList out;
    for (const Json& t : trades) {
        const QString n = rowText(t, "name");
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// One user may stand behind several technician rows, so all matching ids are returned and
// mtInMyPool accepts any of them.
QStringList mtMyTechIds(const Rows& techs, const QString& userId)
{
    QStringList out;
    // Without this an empty user id would match technicians whose user_id is an empty text.
    if (userId.isEmpty())
        return out;
    for (const Json& t : techs) {
        const Json& u = rowField(t, "user_id");
        if (!u.is_null() && toText(u) == userId)
            out << rowText(t, "id");
    }
    return out;
}

bool mtInMyPool(const Rows& dispatch, const QStringList& myTechIds, const QString& requestId)
{
    if (myTechIds.isEmpty())
        return false;
    // All three conditions must hold on the same dispatch row. Once a row moves on from
    // "notified", for instance to "claimed", it no longer puts the request in the pool.
    for (const Json& d : dispatch)
        if (rowText(d, "request_id") == requestId && rowText(d, "status") == QLatin1String("notified")
            && myTechIds.contains(rowText(d, "technician_id")))
            return true;
    return false;
}

Rows mtTechsForTrade(const Rows& techs, const QString& trade, bool outsource)
{
    Rows out;
    for (const Json& t : techs) {
        const Json& o = rowField(t, "is_outsource");
        // The two flags treat a missing value differently. Without a boolean is_outsource a
        // technician is in neither the in-house nor the outside list, while a missing is_active
        // counts as active.
        if (!o.is_boolean() || o.get<bool>() != outsource)
            continue;
        const Json& a = rowField(t, "is_active");
        if (a.is_boolean() && !a.get<bool>())
            continue;
        // The trade must match in full, including letter case.
        if (mtTradesOf(t).contains(trade))
            out.push_back(t);
    }
    return out;
}

QString mtDispatchLine(const Rows& dispatch, const Rows& techs, const QString& requestId)
{
    Rows mine;
    for (const Json& d : dispatch)
        if (rowText(d, "request_id") == requestId)
            mine.push_back(d);
    if (mine.empty())
        return {};
    // Claimed rows are looked for first, so one claim hides any notices still out for the request.
    // The first claimed row in list order supplies the name and the date.
    for (const Json& d : mine) {
        if (rowText(d, "status") != QLatin1String("claimed"))
            continue;
        // The dash stays when the technician who claimed is not in `techs`.
        QString name = QStringLiteral("-");
        for (const Json& t : techs)
            if (rowText(t, "id") == rowText(d, "technician_id")) {
                name = rowText(t, "name");
                break;
            }
        QString line = tr(QStringLiteral("Assigned")) + QStringLiteral(": ") + name;
        const QString eta = rowText(d, "eta_date");
        if (!rowField(d, "eta_date").is_null() && !eta.isEmpty())
            line += QStringLiteral(" · ") + tr(QStringLiteral("ETA")) + QLatin1Char(' ') + eta;
        return line;
    }
    int notified = 0;
    for (const Json& d : mine)
        notified += rowText(d, "status") == QLatin1String("notified") ? 1 : 0;
    // Rows that are neither claimed nor notified give no line at all. With three notices out the
    // text begins with "3".
    if (notified == 0)
        return {};
    return QString::number(notified) + QLatin1Char(' ')
        + tr(QStringLiteral("technician(s) notified — awaiting claim"));
}

double mtPartAmount(const Json& part)
{
    const Json& total = rowField(part, "total_cost");
    // A stored total wins even when it is 0; only a null one is worked out, so a unit cost of 12.5
    // and a quantity of 4 give 50.
    if (!total.is_null())
        return toNum(total);
    return rowNumber(part, "unit_cost") * rowNumber(part, "qty");
}

QList<MtButton> mtOpenButtons(const Json& request, bool inMyPool)
{
    const QString st = rowText(request, "status");
    const MtButton forward { QStringLiteral("Forward"), colmera::mutedText, MtAction::Forward };
    const MtButton repaired { QStringLiteral("Repaired"), colmera::success, MtAction::Repaired };
    if (st == QLatin1String("open")) {
        // Both a null and an empty technician id mean that nobody has the request yet.
        const bool unclaimed = rowField(request, "assigned_technician_id").is_null()
            || rowText(request, "assigned_technician_id").isEmpty();
        // Claiming takes the place of picking up: a notified technician sees "Assign to me" on an
        // unassigned request, while an assigned one or a user outside the pool gets "Pick Up".
        if (unclaimed && inMyPool)
            return { { QStringLiteral("Assign to me"), colmera::accent, MtAction::Claim }, forward };
        return { { QStringLiteral("Pick Up"), colmera::deepGreen, MtAction::PickUp }, forward };
    }
    if (st == QLatin1String("picked_up"))
        return { repaired, { QStringLiteral("Request Parts"), colmera::deepGreen, MtAction::RequestParts },
            forward };
    if (st == QLatin1String("parts_pending"))
        return { { QStringLiteral("Approve"), colmera::success, MtAction::Approve },
            { QStringLiteral("Reject"), mtcolors::newRed, MtAction::Reject } };
    if (st == QLatin1String("parts_approved"))
        return { { QStringLiteral("Log Purchase"), colmera::deepGreen, MtAction::Purchase } };
    if (st == QLatin1String("purchased"))
        return { repaired };
    // Finished, rejected and unknown statuses offer no action.
    return {};
}

QString mtInHouseSms(const QString& priority, const QString& trade, const QString& branch)
{
    // "high" with trade "Plumbing" and branch "Downtown" starts the message "New Urgent Plumbing
    // maintenance request at Downtown".
    QString label = mtPriorityLabel(priority);
    if (label.isEmpty())
        label = priority;
    return QStringLiteral("New ") + label + QLatin1Char(' ') + trade
        + QStringLiteral(" maintenance request at ") + branch
        + QStringLiteral(". Open Quillora - Maintenance to claim it.");
}

QString mtExternalLink(const QString& backendBase, const QString& token)
{
    QString base = backendBase;
    // All trailing slashes go, since the path added below begins with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Encoding keeps signs in the token from being read as part of the query: "a+b" is sent as
    // "a%2Bb", where a bare plus is commonly decoded as a space.
    return base + QStringLiteral("/functions/v1/mt-external?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

QString mtOutsideSms(const QString& trade, const QString& branch, const QString& link)
{
    return trade + QStringLiteral(" job at ") + branch + QStringLiteral(". View & confirm: ") + link;
}

QString mtAlertMessage(const QString& trade, const QString& branch)
{
    return QStringLiteral("New ") + trade + QStringLiteral(" request at ") + branch;
}

int mtNextTradeSort(int listedTrades)
{
    // Positions go in tens, so an empty list gives 10 and three listed trades give 40, with free
    // numbers in between.
    return (listedTrades + 1) * 10;
}

QString mtPrintChoiceLine(const Json& request)
{
    // Each language its own description first; the status as its label in Arabic.
    const bool arabic = appIsArabic();
    QString what = rowText(request, arabic ? "description_ar" : "description");
    // The other language's description is better than none, and the id is the last resort, so the
    // line still points to a request.
    if (what.isEmpty())
        what = rowText(request, arabic ? "description" : "description_ar");
    if (what.isEmpty())
        what = rowText(request, "id");
    const QString status = rowText(request, "status");
    // English keeps a status word as stored ("open"); a code of several words
    // ("parts_approved") reads as its label, never as the code.
    const bool code = status.contains(QLatin1Char('_'));
    // In English "open" gives "[open]" and "parts_approved" gives "[Approved]"; in Arabic every
    // status goes through its label and then tr.
    return QStringLiteral("[") + (arabic ? app::tr(mtStatusLabel(status)) : code ? mtStatusLabel(status) : status)
        + QStringLiteral("] ") + what;
}

bool mtMediaLinkAllowed(const QString& link, bool fetch)
{
    // Strict parsing makes a malformed link invalid instead of repairing it, so the checks below
    // judge the link as it was given.
    const QUrl url(link, QUrl::StrictMode);
    const QUrl base = platform::backend::BackendClient::instance().config().baseUrl;
    // Without a configured backend (the offline demo) the storage hands out links on
    // its own path; those resolve inside the program.
    if (fetch && base.host().isEmpty() && url.isValid() && url.scheme().isEmpty() && url.host().isEmpty()
        && url.path().startsWith(QLatin1String("/storage/v1/object/")))
        return true;
    // From here on a link needs https and a host; a path without a host could pass only through
    // the case above.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    // When the program does not fetch the link itself, any https host will do.
    if (!fetch)
        return true;
    // A fetch must stay on the backend's own host, with letter case ignored. With no backend
    // configured, every https link is refused for fetching.
    return !base.host().isEmpty() && url.host().compare(base.host(), Qt::CaseInsensitive) == 0;
}

} // namespace app
