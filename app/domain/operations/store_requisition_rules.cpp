/*
 * Turns requisition rows, catalogue products and cart lines into what the board, the cart and the
 * receive sheet show or send. Board rows go through reqBoardFigures, which counts pending work
 * over all of them, narrows to the branch, then to the status, and batches what is left. Cart
 * lines are filtered by reqChosenLines and split by department, and reqHeaderRow and reqItemRows
 * build the JSON of one requisition. A ReqReceiveState has to come from start, since toggle and
 * set rely on its dispatched quantities and rpcLines reads back the received ones.
 */
#include "app/domain/operations/store_requisition_rules.h"

#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace app {

std::optional<QString> reqSignedInUserId()
{
    const auto session = platform::backend::BackendClient::instance().auth().currentSession();
    const QString id = session.isValid() ? session.userId() : QString();
    // A valid session with an empty id also gives none, so reqHeaderRow writes a null submitter
    // for it and not an empty text.
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QStringList reqToolKeys(bool manager)
{
    QStringList keys { QStringLiteral("direct") };
    if (manager)
        keys << QStringLiteral("pick") << QStringLiteral("replenish") << QStringLiteral("po");
    return keys;
}

QStringList reqStatuses()
{
    return { QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("dispatched"),
        QStringLiteral("received"), QStringLiteral("rejected") };
}

QString reqSegLabel(const QString& status, bool arabic)
{
    if (status == QLatin1String("pending"))
        return arabic ? QStringLiteral("معلق") : QStringLiteral("Pending");
    if (status == QLatin1String("approved"))
        return arabic ? QStringLiteral("موافق") : QStringLiteral("Approved");
    if (status == QLatin1String("dispatched"))
        return arabic ? QStringLiteral("مُرسل") : QStringLiteral("Dispatched");
    if (status == QLatin1String("received"))
        return arabic ? QStringLiteral("مستلم") : QStringLiteral("Received");
    if (status == QLatin1String("rejected"))
        return arabic ? QStringLiteral("مرفوض") : QStringLiteral("Rejected");
    return arabic ? QStringLiteral("الكل") : QStringLiteral("All");
}

QString reqRowStatus(const Json& row)
{
    const Json& s = rowField(row, "status");
    return s.is_null() ? QStringLiteral("pending") : toText(s);
}

QString reqRowDepartment(const Json& row)
{
    const Json& d = rowField(row, "department");
    return d.is_null() ? QStringLiteral("general") : toText(d);
}

bool reqIsPending(const Json& row)
{
    const Json& s = rowField(row, "status");
    return !s.is_null() && toText(s) == QLatin1String("pending");
}

QString reqBatchKey(const Json& row)
{
    // The day is the first ten characters of the stored text, without any time-zone conversion:
    // "2026-01-02T23:30:00" on branch b1 gives "b1|2026-01-02".
    return rowText(row, "branch_id") + QLatin1Char('|') + rowText(row, "created_at").left(10);
}

QStringList ReqBoardFigures::pillStatuses() const
{
    QStringList out;
    // Walking the fixed list gives the life order, where the map would give alphabetical order. A
    // status outside the five gets no pill, although its rows are counted and still show under
    // "all".
    for (const QString& s : reqStatuses())
        if (statusCounts.value(s) > 0)
            out << s;
    return out;
}

QList<ReqBranch> ReqBoardFigures::chipsByPending() const
{
    QList<ReqBranch> out = branches;
    // The sort must be stable: with pending counts 2, 5, 2 the chips come out as second, first,
    // third, so equal branches don't swap places between redraws.
    std::stable_sort(
        out.begin(), out.end(), [](const ReqBranch& a, const ReqBranch& b) { return a.pending > b.pending; });
    return out;
}

QList<Rows> reqGroupBatches(const Rows& rows)
{
    QList<Rows> out;
    // Holds positions in the outer list, not pointers to the batches, because appending a batch
    // may move the others in memory. Keys met as A, B, A give two batches: the first and third
    // row, then the second.
    QMap<QString, int> at;
    for (const Json& row : rows) {
        const QString key = reqBatchKey(row);
        auto it = at.find(key);
        if (it == at.end()) {
            at.insert(key, int(out.size()));
            out.append(Rows { row });
        } else {
            out[*it].push_back(row);
        }
    }
    return out;
}

ReqBoardFigures reqBoardFigures(
    const Rows& rows, const QString& statusFilter, const std::optional<QString>& branchFilter)
{
    ReqBoardFigures f;
    QMap<QString, int> branchAt;
    for (const Json& row : rows) {
        const QString id = rowText(row, "branch_id");
        const bool pending = reqIsPending(row);
        // Counted before the branch test below, so this total and the branch chips stay the same
        // whichever branch or status is selected.
        if (pending)
            ++f.totalPending;
        if (!id.isEmpty()) {
            auto it = branchAt.find(id);
            if (it == branchAt.end()) {
                const Json& b = rowField(row, "branches");
                // The name is taken from the first row met for a branch; later rows of that branch
                // don't change it. Without a joined name the id stands in, so the chip is never
                // left without its source.
                const QString name = b.is_object() && !rowField(b, "name").is_null() ? rowText(b, "name") : id;
                it = branchAt.insert(id, int(f.branches.size()));
                f.branches.append(ReqBranch { id, name, 0 });
            }
            if (pending)
                ++f.branches[*it].pending;
        }
        // No filter lets every row through. A filter holding an empty text is something else: it
        // matches just the rows without a branch.
        const bool inScope = !branchFilter || id == *branchFilter;
        if (!inScope)
            continue;
        ++f.scopeTotal;
        const QString status = reqRowStatus(row);
        // Counted before the status filter, so choosing one pill doesn't bring the other pills
        // down to zero.
        ++f.statusCounts[status];
        if (statusFilter == QLatin1String("all") || status == statusFilter)
            f.shown.push_back(row);
    }
    f.batches = reqGroupBatches(f.shown);
    return f;
}

QString reqHumanDate(const QString& dateText, const QDate& today, bool arabic)
{
    const QDate d = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return dateText;
    const qint64 days = d.daysTo(today);
    // A future date gives a negative difference and lands here too. Seen from 2026-01-08, the date
    // 2026-01-02 is 6 days back and reads "6 days ago"; one day later it is written out in full.
    if (days < 1)
        return arabic ? QStringLiteral("اليوم") : QStringLiteral("Today");
    if (days == 1)
        return arabic ? QStringLiteral("أمس") : QStringLiteral("Yesterday");
    if (days <= 6)
        return arabic ? QStringLiteral("منذ %1 أيام").arg(days) : QStringLiteral("%1 days ago").arg(days);
    return QLocale(appLocale()).toString(d, QStringLiteral("d MMM yyyy"));
}

QString reqDeptForRole(const QString& roleKey)
{
    if (roleKey == QLatin1String("head_bar"))
        return QStringLiteral("bar");
    if (roleKey == QLatin1String("head_shisha"))
        return QStringLiteral("shisha");
    if (roleKey == QLatin1String("head_kitchen"))
        return QStringLiteral("kitchen");
    return {};
}

double reqClampCartQty(double quantity)
{
    // Written as a negated test so that NaN, which fails every comparison, becomes 0 as well;
    // std::min would have passed it on.
    if (!(quantity > 0))
        return 0;
    return std::min(quantity, 99999.0);
}

Rows reqCatalogueMatching(const Rows& products, const QString& search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return products;
    Rows out;
    for (const Json& p : products)
        for (const char* c : { "name_ar", "name_en", "code" })
            if (rowText(p, c).toLower().contains(query)) {
                out.push_back(p);
                // Stops at the first field that matches, so a product whose name and code both
                // hold the text is listed once.
                break;
            }
    return out;
}

QList<ReqCartLine> reqChosenLines(const QList<ReqCartLine>& cart)
{
    QList<ReqCartLine> out;
    for (const ReqCartLine& l : cart)
        if (l.quantity > 0)
            out.append(l);
    return out;
}

QList<QPair<QString, QList<ReqCartLine>>> reqSplitByDepartment(const QList<ReqCartLine>& chosen)
{
    QList<QPair<QString, QList<ReqCartLine>>> out;
    for (const ReqCartLine& l : chosen) {
        // A linear search keeps the groups in first-met order, which a map keyed by department
        // would lose. Lines of bar, kitchen, bar give bar with two lines, then kitchen with one.
        auto it
            = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == l.department; });
        if (it == out.end())
            out.append({ l.department, { l } });
        else
            it->second.append(l);
    }
    return out;
}

Json reqHeaderRow(const QString& branchId, const QString& brandId, const QString& department,
    const std::optional<QString>& userId)
{
    // An empty id must go out as JSON null, not as "", so that a missing branch or brand reads as
    // absent.
    auto textOrNull = [](const QString& s) { return s.isEmpty() ? Json(nullptr) : Json(s.toStdString()); };
    return Json { { "branch_id", textOrNull(branchId) }, { "brand_id", textOrNull(brandId) },
        { "department", department.toStdString() }, { "notes", "" }, { "status", "pending" },
        { "submitted_by", userId ? Json(userId->toStdString()) : Json(nullptr) } };
}

Json reqItemRows(
    const QString& requisitionId, const QList<ReqCartLine>& lines, const QMap<QString, Json>& index)
{
    Json out = Json::array();
    for (const ReqCartLine& l : lines) {
        // A product missing from the index still gets its line: the empty object leaves code, name
        // and unit null, while the id and quantity come from the cart. So 2.0 is sent as 2 and 1.5
        // stays 1.5.
        const Json product = index.value(l.productId, Json::object());
        out.push_back(Json { { "requisition_id", requisitionId.toStdString() },
            { "product_master_id", l.productId.toStdString() }, { "code", rowField(product, "code") },
            { "name_ar", rowField(product, "name_ar") }, { "unit", rowField(product, "unit") },
            { "qty_on_hand", nullptr },
            // A whole quantity goes as a whole number, as the database hands it back.
            { "qty_requested",
                l.quantity == std::trunc(l.quantity) && l.quantity < 1e15 ? Json(wholeNumber(l.quantity).value_or(0))
                                                                          : Json(l.quantity) } });
    }
    return out;
}

ReqReceiveState ReqReceiveState::start(const Rows& lines)
{
    ReqReceiveState s;
    s.lines = lines;
    for (const Json& line : lines) {
        const QString id = rowText(line, "id");
        s.ids << id;
        const double d = rowNumber(line, "qty_dispatched");
        s.dispatched.insert(id, d);
        const Json& got = rowField(line, "qty_received");
        // A quantity already recorded wins, even 0; otherwise the line starts as received in full.
        // With 5 dispatched, a null starts at 5 and a stored 3 starts at 3.
        s.received.insert(id, !got.is_null() ? toNum(got) : d);
    }
    // Lines that start short are opened at once. This runs after both maps are filled, since it
    // compares them.
    for (const QString& id : s.ids)
        if (s.received.value(id) < s.dispatched.value(id))
            s.open.insert(id);
    return s;
}

bool ReqReceiveState::isShort(const QString& id) const
{
    return received.value(id, 0) < dispatched.value(id, 0);
}

int ReqReceiveState::shortCount() const
{
    return int(std::count_if(ids.begin(), ids.end(), [this](const QString& id) { return isShort(id); }));
}

int ReqReceiveState::fullCount() const
{
    // Derived from the short count, so the two figures in the footer add up to the number of
    // lines.
    return int(ids.size()) - shortCount();
}

void ReqReceiveState::toggle(const QString& id)
{
    // A short line never takes this branch, open or not: it falls through and gets its dispatched
    // quantity back. Opening a line leaves its quantity alone.
    if (!isShort(id) && !open.contains(id)) {
        open.insert(id);
        return;
    }
    open.remove(id);
    received[id] = dispatched.value(id);
}

void ReqReceiveState::set(const QString& id, double value)
{
    const double d = dispatched.value(id);
    // NaN and infinities become 0. The upper bound is kept from going below 0 because std::clamp
    // needs its low bound not to exceed the high one. With 5 dispatched, 7 becomes 5 and -1
    // becomes 0. Whether the line is open doesn't change here.
    received[id] = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, std::max(0.0, d));
}

QString ReqReceiveState::footer(bool arabic) const
{
    const int s = shortCount();
    // A sheet without lines has no short ones either, so it gets this text too.
    if (s == 0)
        return arabic ? QStringLiteral("تأكيد استلام الكل") : QStringLiteral("Sign off — received in full");
    if (arabic)
        return QStringLiteral("تأكيد · %1 كامل، %2 ناقص").arg(fullCount()).arg(s);
    return QStringLiteral("Sign off · %1 full, %2 short").arg(fullCount()).arg(s);
}

Json ReqReceiveState::rpcLines() const
{
    return reqReceiptLines(lines, received);
}

Json reqReceiptLines(const Rows& lines, const QMap<QString, double>& received)
{
    Json out = Json::array();
    // Runs over the rows, not the id texts, so item_id keeps the JSON type it was loaded with; the
    // text form serves just to look up the quantity.
    for (const Json& line : lines)
        out.push_back(Json {
            { "item_id", rowField(line, "id") }, { "qty_received", received.value(rowText(line, "id"), 0.0) } });
    return out;
}

} // namespace app
