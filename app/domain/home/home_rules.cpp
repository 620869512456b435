/*
 * Converts the replies of the home screen's three reads into typed figures, and holds the
 * comparisons, wording and health bands for showing them. homeFiguresFrom handles the dashboard,
 * extras and staff replies separately, so a failed read is reported without blanking what the
 * others supplied. The comparison functions return nothing when yesterday has no positive figure
 * to divide by. Health scores pass through healthBand, whose number from 0 to 3 then selects the
 * name, colour and headline. Ages are measured against a `now` given by the caller, and no state
 * is kept beyond constant tables.
 */
#include "app/domain/home/home_rules.h"
#include "app/theme/area_colors.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/theme/palette.h"
#include "app/domain/home/activity_rules.h"

#include <QHash>
#include <QRegularExpression>

namespace app {

namespace {

// A value that yields no whole int becomes 0, so a malformed count shows as zero rather than
// stopping the load.
int intOf(const Json& v)
{
    return wholeInt(toNum(v)).value_or(0);
}

// Each entry becomes one point with "m" on the x axis and "net" on the y axis, in the order
// received; nothing is sorted here.
QList<QPointF> pointsOf(const Json& v)
{
    QList<QPointF> out;
    for (const Json& e : rowsOf(v))
        out << QPointF(rowNumber(e, "m"), rowNumber(e, "net"));
    return out;
}

// Keeps "no figure" apart from a real 0. homeVsYesterday depends on such optionals to choose what
// to compare with.
std::optional<double> optionalReal(const Json& map, const char* key)
{
    const Json& v = rowField(map, key);
    if (v.is_null())
        return std::nullopt;
    return toNum(v);
}

// One reply feeds six groups, so its failure is reported once for each of them with the same error
// text.
void failDashboardGroups(QList<HomeFailure>& failures, const QString& error)
{
    for (const char* key : { "sales", "reviews", "approvals", "branches", "alerts", "attendance" })
        failures.append({ QString::fromLatin1(key), QString::fromLatin1(key), error });
}

} // namespace

// Goes through the business date rather than the calendar date of the moment; the date helpers
// define both that date and its opening time.
QDateTime businessDayStartUtc(const QDateTime& nowUtc)
{
    return cairoBusinessDayOpen(cairoBusinessDateOf(nowUtc));
}

// Converts to UTC before formatting, so the text ends in "Z" and reads back as the same moment
// whatever zone the input had.
QString isoUtcMillis(const QDateTime& moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// Appends to `failures` without clearing it, so the caller decides whether earlier entries remain.
HomeFigures homeFiguresFrom(const HomeLoadOutcome& o, bool branchSelected, QList<HomeFailure>& failures)
{
    HomeFigures f;
    Json dash = Json::object();
    // On every failing path `dash` stays an empty object, so the lookups below need no checks of
    // their own. The tests run from no reply, to null, to a wrong type, because is_object() needs
    // a reply to ask.
    if (!o.dashboard)
        failDashboardGroups(failures, o.dashboardError);
    else if (!o.dashboard->is_object())
        failDashboardGroups(
            failures, o.dashboard->is_null() ? QStringLiteral("empty") : QStringLiteral("not a map"));
    else
        dash = *o.dashboard;

    const Json& salesField = rowField(dash, "sales");
    // Replaced by an empty object when it is not one, so the three sales figures can be read
    // without further checks.
    const Json sales = salesField.is_object() ? salesField : Json::object();
    f.gross = rowNumber(sales, "revenue");
    f.net = rowNumber(sales, "net_sale");
    f.coversToday = intOf(rowField(sales, "covers"));
    // With a branch selected the count is 1 by definition and the dashboard's own number is
    // ignored.
    f.branchCount = branchSelected ? 1 : intOf(rowField(dash, "branches"));
    f.clockedIn = intOf(rowField(dash, "on_shift"));
    f.pendingLeave = intOf(rowField(dash, "leave_pending"));
    f.pendingPo = intOf(rowField(dash, "po_pending"));
    f.pendingMaint = intOf(rowField(dash, "maint_pending"));
    f.approvalTotal = f.pendingLeave + f.pendingPo + f.pendingMaint;
    f.lowReviews48h = intOf(rowField(dash, "bad_reviews_48h"));
    f.fiveStarCount = intOf(rowField(dash, "five_star_48h"));
    f.lowReviewRows = rowsOf(rowField(dash, "recent_low"));
    f.unreadAlerts = intOf(rowField(dash, "alerts_unread"));
    const Json& sev = rowField(dash, "alerts_sev");
    if (sev.is_object()) {
        f.sevCritical = intOf(rowField(sev, "critical"));
        f.sevAttention = intOf(rowField(sev, "attention"));
        f.sevInfo = intOf(rowField(sev, "info"));
    }
    f.alertRows = rowsOf(rowField(dash, "alerts_top"));
    // Assigned for an array alone, so an absent list is not turned into an assigned empty one.
    if (rowField(dash, "branch_health").is_array())
        f.healthRows = rowsOf(rowField(dash, "branch_health"));
    f.ydayNet = optionalReal(dash, "yesterday_net");
    f.ydaySameTimeNet = optionalReal(dash, "yesterday_same_time_net");

    if (o.extras && o.extras->is_object()) {
        f.perfRows = rowsOf(rowField(*o.extras, "branch_perf"));
        f.todayCurve = pointsOf(rowField(*o.extras, "curve_today"));
        f.ydayCurve = pointsOf(rowField(*o.extras, "curve_yday"));
        const QDateTime synced = parseIsoDateTime(rowText(*o.extras, "updated_at"));
        // An unreadable time leaves syncedAt untouched instead of storing an invalid moment.
        if (synced.isValid())
            f.syncedAt = synced;
    } else {
        // Names the cause in three cases: the call's own error when there is no reply, "empty" for
        // null, and "not a map" for any other type.
        const QString why = o.extras
            ? (o.extras->is_null() ? QStringLiteral("empty") : QStringLiteral("not a map"))
            : o.extrasError;
        failures.append({ QStringLiteral("perf"), QStringLiteral("branch performance"), why });
    }

    // A staff read that was never made is not a failure, so it leaves no entry and the staff
    // figures keep their defaults.
    if (o.staffCalled) {
        if (!o.staff) {
            failures.append({ QStringLiteral("shift"), QStringLiteral("staff on shift"), o.staffError });
        } else if (o.staff->is_object()) {
            const Json& ids = rowField(*o.staff, "on_shift_ids");
            if (ids.is_array())
                f.onShiftNowCount = int(ids.size());
            f.worked24hCount = intOf(rowField(*o.staff, "worked_24h"));
        }
    }
    return f;
}

// The flag beside the percentage tells a change (false) from a share of the whole day (true). Net
// 1200 against 1000 at the same time gives 20, and net 800 gives -20.
std::optional<VsYesterday> homeVsYesterday(
    double net, std::optional<double> ydaySameTime, std::optional<double> ydayNet)
{
    if (ydaySameTime && moneySign(*ydaySameTime) > 0)
        return VsYesterday { { (net / *ydaySameTime - 1) * 100, false },
            QStringLiteral("vs this time yesterday") };
    // moneySign must be positive, which also keeps a zero or negative figure out of the division
    // below.
    if (!ydayNet || moneySign(*ydayNet) <= 0)
        return std::nullopt;
    const double ratio = net / *ydayNet;
    // A day still running is measured against a full one, so below the full total it is given as a
    // share: 3000 of 5000 is 60 with the flag set. Once past it, 6000 of 5000 is a rise of 20.
    if (ratio >= 1)
        return VsYesterday { { (ratio - 1) * 100, false }, QStringLiteral("vs yesterday") };
    return VsYesterday { { ratio * 100, true }, QStringLiteral("of yesterday's total") };
}

// Follows the order of homeVsYesterday for a single branch row: same time first, then the whole
// day, then nothing. A figure of zero or less falls through to the next choice.
std::optional<DeltaChip> homeBranchDelta(const Json& row)
{
    const double net = rowNumber(row, "net");
    const double same = rowNumber(row, "yday_same_time");
    if (same > 0)
        return DeltaChip { (net / same - 1) * 100, false };
    const double whole = rowNumber(row, "yday_net");
    if (whole > 0) {
        const double ratio = net / whole;
        return ratio >= 1 ? DeltaChip { (ratio - 1) * 100, false } : DeltaChip { ratio * 100, true };
    }
    return std::nullopt;
}

QString homeBranchCompareCaption(const Rows& perfRows)
{
    // One caption serves the whole list. A single row with the field present is enough, even if
    // its value is 0; an empty list gets the caption for yesterday's total.
    const bool sameTime = std::any_of(perfRows.cbegin(), perfRows.cend(),
        [](const Json& r) { return !rowField(r, "yday_same_time").is_null(); });
    return sameTime ? QStringLiteral("vs this time yesterday") : QStringLiteral("vs yesterday's total");
}

// Ids are compared as text, so the two sides may hold them in different JSON types. The first
// matching row decides.
std::optional<int> homeHealthOf(const std::optional<Rows>& healthRows, const Json& id)
{
    if (!healthRows)
        return std::nullopt;
    const QString want = toText(id);
    for (const Json& r : *healthRows)
        if (rowText(r, "id") == want) {
            // Checked before conversion, because a branch without a score must not be given a
            // number and ranked in a band.
            if (rowField(r, "score").is_null())
                return std::nullopt;
            return healthScoreOf(r);
        }
    return std::nullopt;
}

// The hour is expected as 0 to 23 local time: 11 is still morning, 12 to 16 afternoon, and 17
// onward evening.
QString homeGreeting(int localHour)
{
    if (localHour < 12)
        return QStringLiteral("Good morning,");
    if (localHour >= 17)
        return QStringLiteral("Good evening,");
    return QStringLiteral("Good afternoon,");
}

SyncStatus homeSyncStatus(bool loading, const std::optional<QDateTime>& syncedAt, const QDateTime& now)
{
    const QColor grey = colmera::darkMutedText;
    if (!syncedAt)
        return { tr(loading ? QStringLiteral("Loading…") : QStringLiteral("No sales sync yet today")), grey };
    // Cut to whole minutes, so 30 minutes 59 seconds still counts as 30 and stays green; the late
    // colour begins at 31 minutes. A sync time ahead of `now` reads "just now".
    const qint64 m = syncedAt->secsTo(now) / 60;
    const QString age = m < 1 ? tr(QStringLiteral("just now")) : homeRelTime(isoUtcMillis(*syncedAt), now);
    return { tr(QStringLiteral("Updated")) + QLatin1Char(' ') + age,
        m <= 30 ? colmera::greenOnDark : colmera::syncLate.current() };
}

QString homeRelTime(const QString& isoMoment, const QDateTime& now)
{
    const QDateTime at = parseIsoDateTime(isoMoment);
    if (!at.isValid())
        return {};
    // Every step cuts downward: 90 minutes is 1 hour and 47 hours is 1 day. A moment ahead of
    // `now` falls under the first test.
    const qint64 minutes = at.secsTo(now) / 60;
    if (minutes < 1)
        return tr(QStringLiteral("just now"));
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char(' ') + tr(QStringLiteral("min ago"));
    const qint64 hours = minutes / 60;
    if (hours >= 24)
        return QString::number(hours / 24) + QLatin1Char(' ') + tr(QStringLiteral("d ago"));
    return QString::number(hours) + QLatin1Char(' ') + tr(QStringLiteral("h ago"));
}

QString homeAlertTitle(const QString& type)
{
    static const QHash<QString, QString> titles = {
        { "card_settlement_variance", "Card settlement variance" },
        { "pos_sales_missing", "POS sales missing" },
        { "settlement_variance", "Settlement variance" },
        { "void_unsigned", "Unsigned void" },
        { "signed_unsigned", "Receipt missing signatures" },
        { "signature_fraud", "Possible signature fraud" },
        { "po_invoice_mismatch", "PO / invoice mismatch" },
        { "eta_sync_failing", "Tax e-invoice sync failing" },
        { "pm_overdue", "Maintenance overdue" },
        { "maintenance", "Maintenance" },
        { "edit_approval", "Edit awaiting approval" },
        { "voice_letter", "New voice letter" },
        { "finance", "Finance" },
    };
    // Listed types are translated. Others are made readable from the type itself, so "stock_low"
    // becomes "Stock low" and is returned without translation.
    const auto it = titles.constFind(type);
    if (it != titles.constEnd())
        return tr(*it);
    // Must come before the fallback below, which writes to the first character and needs one to
    // exist.
    if (type.isEmpty())
        return tr(QStringLiteral("Alert"));
    QString t = type;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    t[0] = t[0].toUpper();
    return t;
}

// Reads the amount out of the message text, for two alert types only. The captured part holds
// digits and commas, so "difference EGP 12,450" gives 12450, and any decimals after it are
// ignored.
std::optional<double> homeAlertAmount(const QString& type, const QString& message)
{
    static const QHash<QString, QRegularExpression> patterns = {
        { "card_settlement_variance", QRegularExpression(QStringLiteral("difference EGP ([\\d,]+)")) },
        { "pos_sales_missing", QRegularExpression(QStringLiteral("total EGP ([\\d,]+)")) },
    };
    const auto it = patterns.constFind(type);
    if (it == patterns.constEnd())
        return std::nullopt;
    const QRegularExpressionMatch m = it->match(message);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = m.captured(1).remove(QLatin1Char(',')).toLongLong(&ok);
    // Reached when the capture was nothing but commas or the number does not fit 64 bits; either
    // way there is no amount.
    if (!ok)
        return std::nullopt;
    return double(v);
}

// Drops a leading phrase that repeats the alert's title, then groups the digits of long figures.
// "Settlement variance: settled 12500, POS 13000" becomes "settled 12,500, POS 13,000".
QString homeAlertDetail(const QString& message)
{
    static const char* const prefixes[] = { "Card settlement variance", "Settlement variance",
        "Unsigned void", "Signed receipt missing signatures", "Possible signature fraud" };
    static const QRegularExpression lead(QStringLiteral("^[\\s:—-]+"));
    // Needs at least four digits directly after the word, so "EGP 950" and the already grouped
    // "EGP 12,450" stay as they are.
    static const QRegularExpression figures(QStringLiteral("(EGP|settled|POS)\\s?(\\d{4,})\\b"));
    QString t = message.trimmed();
    const QString lower = t.toLower();
    for (const char* p : prefixes) {
        const QString prefix = QString::fromLatin1(p).toLower();
        if (lower.startsWith(prefix)) {
            // The separators left behind by the phrase go with it; a message without a known
            // phrase keeps its opening characters.
            t = t.mid(prefix.size()).remove(lead);
            break;
        }
    }
    QString out;
    qsizetype last = 0;
    for (auto it = figures.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one. `last` always marks the end of
        // what has been copied, so the final mid() adds the remainder, or the whole text when
        // nothing matched.
        out += t.mid(last, m.capturedStart() - last);
        out += m.captured(1) + QLatin1Char(' ') + fmtNum(m.captured(2).toDouble());
        last = m.capturedEnd();
    }
    return out + t.mid(last);
}

// Zero counts are left out and an unknown critical count is treated as zero: 2, 0 and 5 give "2
// critical · 5 older", and all zeros give an empty text.
QString homeExceptionsSummary(std::optional<int> critical, int attention, int older)
{
    QStringList parts;
    const auto add = [&parts](int n, const char* word) {
        if (n > 0)
            parts << fmtNum(n) + QLatin1Char(' ') + tr(QString::fromLatin1(word));
    };
    add(critical.value_or(0), "critical");
    add(attention, "attention");
    add(older, "older");
    return parts.join(QStringLiteral(" · "));
}

// A lower band is better, and the lower limits are inclusive: 85 is band 0, 84 is band 1, 69 is
// band 2 and 49 is band 3. The result stays within 0 to 3, which summarizeHealth relies on when it
// indexes its counts.
int healthBand(int score)
{
    if (score >= 85)
        return 0;
    if (score >= 70)
        return 1;
    if (score >= 50)
        return 2;
    return 3;
}

// Any number outside 0 to 2 reads as "Critical", matching the fallback colour in healthBandColor.
QString healthBandName(int band)
{
    switch (band) {
    case 0:
        return QStringLiteral("Healthy");
    case 1:
        return QStringLiteral("Good");
    case 2:
        return QStringLiteral("Attention");
    default:
        break;
    }
    return QStringLiteral("Critical");
}

QColor healthBandColor(int band)
{
    // Theme words, so the bar and the band's ink follow the installed theme.
    switch (band) {
    case 0:
        return colmera::success;
    case 1: {
        QColor c = colmera::success;
        // Bands 0 and 1 share one hue and differ by opacity alone.
        c.setAlphaF(0.55f);
        return c;
    }
    case 2:
        return colmera::warning;
    default:
        break;
    }
    return colmera::danger;
}

// Restores full opacity, so bands 0 and 1 come out in the same ink.
QColor healthBandInk(int band)
{
    QColor c = healthBandColor(band);
    c.setAlpha(255);
    return c;
}

int healthScoreOf(const Json& row)
{
    return intOf(rowField(row, "score"));
}

HealthSummary summarizeHealth(const Rows& rows, bool live)
{
    HealthSummary s;
    double sum = 0;
    for (const Json& r : rows) {
        const int score = healthScoreOf(r);
        s.counts[size_t(healthBand(score))]++;
        sum += score;
    }
    // The bands are counted in any case, but the average and headline need live data. The empty
    // check also prevents a division by zero.
    if (live && !rows.empty()) {
        s.average = int(roundHalfAway(sum / double(rows.size())));
        int band = healthBand(*s.average);
        // One critical branch caps the headline at band 2 however good the average is: 95, 95 and
        // 40 average 77, which is band 1, yet the headline becomes 2. The average itself is not
        // changed.
        if (band <= 1 && s.counts[3] > 0)
            band = 2;
        s.headline = band;
    }
    return s;
}

QString healthHeadlineText(std::optional<int> band)
{
    if (!band)
        return QStringLiteral("—");
    // Band 2 gets a fuller phrase than its plain name; the other bands reuse healthBandName, and
    // no band shows a dash.
    return *band == 2 ? QStringLiteral("Needs attention") : healthBandName(*band);
}

// Uses the same fixed clock as the activity views, so a review and its event show the same day.
// Unreadable input gives an empty text.
QString homeReviewTime(const QString& isoMoment)
{
    const QDateTime at = parseIsoDateTime(isoMoment);
    if (!at.isValid())
        return {};
    const QDateTime c = activityCairo(at);
    return activityDayMonth(c) + QStringLiteral(", ") + fmtClockTime(c.time());
}

} // namespace app
