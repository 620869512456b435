/*
 * Turns raw archive and enrollment rows into the figures, labels and colours of the medical
 * screens, without touching a widget or the backend. Archive rows are grouped by medicalMonthList,
 * narrowed by medicalForMonth and reduced by medicalMonthFigures or medicalTrend;
 * medicalCentreFigures finds the newest month itself, and medicalAttention judges its result.
 * Money is summed as whole piastres, so totals gather no floating-point drift, and is divided or
 * scaled after the summing. Columns read through medicalArchiveNumber throw on anything but a
 * number or null, so callers of the archive functions must be ready for MedicalArchiveError.
 */
#include "app/screens/medical/medical_rules.h"

#include "app/core/widgets/number_field.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "platform/core/utf8.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace app {

namespace {

// Slot 0 is blank, so a month number indexes the table directly and a key without a month prints
// no name.
const char* const kMedicalMonthNames[]
    = { "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
const char* const kMedicalMonthLetters[] = { "", "J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D" };

// The month number of a "YYYY-MM" key, held to 0..12 so it can index the two month tables without
// a further check: "2024-03" gives 3, while "2024" or "2024-xx" gives 0, the blank slot.
int medicalKeyMonth(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('-'));
    bool ok = false;
    const int m = parts.size() > 1 ? parts.at(1).toInt(&ok) : 0;
    return ok ? std::clamp(m, 0, 12) : 0;
}

// A legacy code as a set key compared by value (1001 and 1001.0 alike).
std::string medicalCodeKey(const Json& v)
{
    // 17 significant digits are enough to tell any two doubles apart, so different codes are not
    // merged by the printing.
    if (v.is_number())
        return QString::number(v.get<double>(), 'g', 17).toStdString();
    // The JSON form keeps kinds apart: a missing code becomes the word null, and a text code keeps
    // its quotes, so it cannot equal a number's key.
    return v.dump();
}

// The name is the bucket key of a policy, so rows without one are summed together under "Unknown",
// along with a policy that really bears that name.
QString medicalPolicyName(const Json& row)
{
    const Json& v = rowField(row, "pol_name");
    if (v.is_null())
        return QStringLiteral("Unknown");
    return toText(v);
}

// Takes the buckets by value and empties them; a caller that still needs their count must read it
// before moving the map in.
std::vector<MedicalPolicyShare> medicalSorted(std::map<QString, MedicalPolicyShare> buckets)
{
    std::vector<MedicalPolicyShare> out;
    out.reserve(buckets.size());
    for (auto& [name, share] : buckets)
        out.push_back(std::move(share));
    // The map hands the shares over in name order and the sort is stable, so policies with equal
    // amounts stay in name order instead of changing places between runs.
    std::stable_sort(out.begin(), out.end(),
        [](const MedicalPolicyShare& a, const MedicalPolicyShare& b) { return a.piastres > b.piastres; });
    return out;
}

} // namespace

QString medicalText(const QString& en, const QString& ar)
{
    return app::isArabic() ? ar : en;
}

// Null reads as 0 here, so a caller that must tell a missing value from a real 0 has to test the
// field first, as medicalForMonth does. The exception text carries the column and the offending
// value.
double medicalArchiveNumber(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0;
    if (v.is_number())
        return v.get<double>();
    throw MedicalArchiveError("Column " + std::string(column) + " holds " + v.dump() + ", not a number");
}

qint64 medicalPiastres(double egp)
{
    return toPiastres(egp);
}

// The month is padded to two digits, so month 3 of 2024 gives "2024-03". medicalMonthList relies
// on this width, since it sorts the keys as text.
QString medicalMonthKey(const Json& row)
{
    const Json& y = rowField(row, "ded_yr");
    const Json& m = rowField(row, "ded_mnth");
    if (y.is_null() || m.is_null())
        return {};
    return toText(y) + QLatin1Char('-') + QStringLiteral("%1").arg(toText(m), 2, QLatin1Char('0'));
}

QStringList medicalMonthList(const Rows& rows)
{
    // The set drops duplicates and sorts ascending as text, which is also time order for padded
    // keys: "2024-09" comes before "2024-10". Walking it backwards gives newest first.
    std::set<QString> keys;
    for (const Json& r : rows) {
        const QString k = medicalMonthKey(r);
        if (!k.isEmpty())
            keys.insert(k);
    }
    QStringList out;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        out << *it;
    return out;
}

// A key without a dash matches nothing. The result is a copy of the matching rows, in their
// original order.
Rows medicalForMonth(const Rows& rows, const QString& key)
{
    Rows out;
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return out;
    const double year = parts.at(0).toDouble();
    const double month = parts.at(1).toDouble();
    for (const Json& r : rows) {
        // Tested before the numeric comparison because medicalArchiveNumber would turn the missing
        // value into 0.
        if (rowField(r, "ded_yr").is_null() || rowField(r, "ded_mnth").is_null())
            continue;
        // Comparing numbers lets 3 and 3.0 both match the "03" of the key. A year stored as text
        // throws here.
        if (medicalArchiveNumber(r, "ded_yr") == year && medicalArchiveNumber(r, "ded_mnth") == month)
            out.push_back(r);
    }
    return out;
}

QString medicalMonthLabel(const QString& key)
{
    // In Arabic the month's name from the formatter ("فبراير 2026"); a key that names no
    // month keeps its year alone.
    const QDate month = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
    if (appIsArabic() && month.isValid())
        return fmtDate(month.startOfDay(), QStringLiteral("MMM yyyy"));
    // For "2024-03" the table gives "Mar" and the first piece of the key gives "2024".
    return QString::fromLatin1(kMedicalMonthNames[medicalKeyMonth(key)]) + QLatin1Char(' ')
        + key.split(QLatin1Char('-')).value(0);
}

QString medicalMonthLetter(const QString& key)
{
    return QString::fromLatin1(kMedicalMonthLetters[medicalKeyMonth(key)]);
}

// One pass over the rows fills the month's total, the set of distinct codes and one bucket per
// policy; the head counts are taken from the sets afterwards. An employee with rows under two
// policies counts once in the month but once in each policy, so the policies' counts can add up to
// more than the month's.
MedicalMonthFigures medicalMonthFigures(const Rows& monthRows)
{
    MedicalMonthFigures f;
    std::set<std::string> codes;
    std::map<QString, MedicalPolicyShare> buckets;
    std::map<QString, std::set<std::string>> bucketCodes;
    for (const Json& r : monthRows) {
        const qint64 p = medicalPiastres(medicalArchiveNumber(r, "per_amt"));
        // Called for its check alone: a code that is neither a number nor null throws before the
        // row is added to the sums.
        medicalArchiveNumber(r, "ihalvern_id");
        const std::string code = medicalCodeKey(rowField(r, "ihalvern_id"));
        f.totalPiastres += p;
        // A missing code has a key of its own here, so all such rows together add one employee to
        // the month.
        codes.insert(code);
        const QString name = medicalPolicyName(r);
        MedicalPolicyShare& b = buckets[name];
        b.name = name;
        b.piastres += p;
        // A missing code counts as the value 0 within a policy.
        bucketCodes[name].insert(rowField(r, "ihalvern_id").is_null() ? medicalCodeKey(Json(0)) : code);
    }
    for (auto& [name, share] : buckets)
        share.employees = int(bucketCodes[name].size());
    f.employees = int(codes.size());
    // Rounded to a whole piastre with halves away from zero: 1000 piastres over 3 employees gives
    // 333. The test keeps an empty month from dividing by zero.
    f.perEmployeePiastres
        = f.employees > 0 ? wholeNumber(roundHalfAway(double(f.totalPiastres) / f.employees)).value_or(0) : 0;
    f.policies = medicalSorted(std::move(buckets));
    return f;
}

// 2500 of 10000 piastres gives 25. A total of zero or below gives 0 rather than a division by zero
// or a share with a reversed sign.
double medicalShare(qint64 part, qint64 total)
{
    return total > 0 ? double(part) / double(total) * 100.0 : 0.0;
}

// Millions get two decimals, thousands one, smaller amounts none: 1,250,000 reads "1.25M", 12,500
// reads "12.5K" and 850 stays "850". The larger limit must be tested first, since a million also
// passes the test for a thousand.
QString medicalDeductionMoney(double egp, bool arabic)
{
    const QString word = arabic ? QStringLiteral("ج.م") : QStringLiteral("EGP");
    // Arabic reads a scaled amount in words ("1.5 ألف ج.م"), never a Latin letter.
    const auto scaled = [&](const QString& number, QChar unit) {
        return arabic ? withCurrencyScaledIn(true, number, unit) : word + QLatin1Char(' ') + number + unit;
    };
    if (egp >= 1'000'000)
        return scaled(QString::number(roundHalfAway(egp / 1'000'000, 2), 'f', 2), QLatin1Char('M'));
    if (egp >= 1'000)
        return scaled(QString::number(roundHalfAway(egp / 1'000, 1), 'f', 1), QLatin1Char('K'));
    return word + QLatin1Char(' ') + QString::number(roundHalfAway(egp, 0), 'f', 0);
}

// Expects months newest first, as medicalMonthList returns them, because the first twelve are the
// ones kept. They are then walked backwards so the bars run from oldest to newest.
std::vector<MedicalTrendBar> medicalTrend(const Rows& rows, const QStringList& months)
{
    std::vector<MedicalTrendBar> bars;
    const QStringList newest = months.mid(0, 12);
    for (auto it = newest.crbegin(); it != newest.crend(); ++it) {
        MedicalTrendBar b;
        b.key = *it;
        for (const Json& r : medicalForMonth(rows, *it))
            b.piastres += medicalPiastres(medicalArchiveNumber(r, "per_amt"));
        bars.push_back(b);
    }
    // Starts at 0, so when no month has a positive sum the ratio below is 0 and the bars stay at
    // their lowest height.
    qint64 max = 0;
    for (const MedicalTrendBar& b : bars)
        max = std::max(max, b.piastres);
    for (MedicalTrendBar& b : bars) {
        const double ratio = max > 0 ? double(b.piastres) / double(max) : 0.0;
        // The tallest month gets 64 and the others their proportion: 250 against a maximum of 1000
        // gives 16. A tiny month, say 10 of 1000, rounds to 1 and is lifted to 4 so that its bar
        // can still be seen.
        b.height = std::clamp(int(std::lround(ratio * 64)), 4, 64);
    }
    return bars;
}

// The archive may name more people than are active now; 12 covered of 10 active gives 0, not -2.
// The upper limit is itself held at 0 or more because std::clamp needs its low bound not to exceed
// its high one.
qint64 MedicalCentreFigures::uncovered() const
{
    return std::clamp<qint64>(activeStaff - coveredStaff, 0, std::max<qint64>(activeStaff, 0));
}

// Not capped: with more covered than active staff the rate goes above 100.
double MedicalCentreFigures::coverageRate() const
{
    return activeStaff > 0 ? double(coveredStaff) / double(activeStaff) * 100.0 : 0.0;
}

double MedicalCentreFigures::averagePerCovered() const
{
    return coveredStaff > 0 ? double(totalPiastres) / 100.0 / coveredStaff : 0.0;
}

// Works in two passes over the deductions, since the newest month must be known before its rows
// can be summed. The enrollments add a count of distinct employees, and the staff, policy and
// dependant counts are passed through unchanged.
MedicalCentreFigures medicalCentreFigures(const Rows& deductions, qint64 activeStaff, qint64 appPolicies,
    const Rows& enrollments, qint64 dependants, const QString& previousLabel, bool arabic)
{
    MedicalCentreFigures f;
    f.monthLabel = previousLabel;
    qint64 newest = 0;
    for (const Json& r : deductions) {
        const double y = medicalArchiveNumber(r, "ded_yr");
        const double m = medicalArchiveNumber(r, "ded_mnth");
        // The result is dropped; the call makes a bad amount in an older month throw too, although
        // that month is not summed later.
        medicalArchiveNumber(r, "per_amt");
        // Year and month are packed into one number that orders by time: March 2024 becomes
        // 202403, and dividing by 100 gives back 2024 with remainder 3.
        newest = std::max(newest, qint64(y) * 100 + qint64(m));
    }
    if (newest > 0) {
        // The month is held to 1..12 so that a stray 0 or 13 in the archive still gives a date
        // that can be formatted.
        const QDate first(int(newest / 100), std::clamp(int(newest % 100), 1, 12), 1);
        f.monthLabel = arabic ? fmtDate(first.startOfDay(), QStringLiteral("MMM yyyy"))
                              : QLocale(QLocale::English).toString(first, QStringLiteral("MMM yyyy"));
    }
    std::set<std::string> covered;
    std::map<QString, MedicalPolicyShare> buckets;
    std::map<QString, std::set<std::string>> bucketCodes;
    for (const Json& r : deductions) {
        if (wholeNumber(medicalArchiveNumber(r, "ded_yr")).value_or(0) != newest / 100
            || wholeNumber(medicalArchiveNumber(r, "ded_mnth")).value_or(0) != newest % 100)
            continue;
        const qint64 p = medicalPiastres(medicalArchiveNumber(r, "per_amt"));
        f.totalPiastres += p;
        const QString name = medicalPolicyName(r);
        MedicalPolicyShare& b = buckets[name];
        b.name = name;
        b.piastres += p;
        auto& codes = bucketCodes[name];
        const Json& code = rowField(r, "ihalvern_id");
        // Unlike in medicalMonthFigures, a row without a code adds its money but no person,
        // neither to the covered staff nor to its policy.
        if (!code.is_null()) {
            covered.insert(medicalCodeKey(code));
            codes.insert(medicalCodeKey(code));
        }
    }
    for (auto& [name, share] : buckets)
        share.employees = int(bucketCodes[name].size());
    f.coveredStaff = int(covered.size());
    // Read before the buckets are moved into medicalSorted on the next line.
    f.archivePolicies = int(buckets.size());
    f.policies = medicalSorted(std::move(buckets));
    f.activeStaff = activeStaff;
    f.appPolicies = appPolicies;
    // A set, because one employee may hold several enrollments and must count once.
    std::set<QString> enrolled;
    for (const Json& r : enrollments) {
        const QString id = toText(rowField(r, "employee_id"));
        if (!id.isEmpty())
            enrolled.insert(id);
    }
    f.enrolledStaff = int(enrolled.size());
    f.dependants = dependants;
    return f;
}

// The English locale is fixed, so 1234.5 reads "1,235" whatever the system's language.
QString medicalCentreCount(double v)
{
    QLocale en(QLocale::English);
    return en.toString(wholeNumber(roundHalfAway(v)).value_or(0));
}

// 2,340,000 gives "2.3M" and 47,400 gives "47k"; below a thousand the amount is rounded to a whole
// number.
QString medicalCentreMoney(double egp)
{
    if (egp >= 1'000'000)
        return withScale(QString::number(roundHalfAway(egp / 1'000'000, 1), 'f', 1), QLatin1Char('M'));
    if (egp >= 1'000)
        return withScale(QString::number(roundHalfAway(egp / 1'000, 0), 'f', 0), QLatin1Char('k'));
    return medicalCentreCount(egp);
}

QColor medicalCoverageColor(double rate)
{
    if (rate >= 80)
        return colmera::success;
    if (rate >= 50)
        return colmera::warning;
    return colmera::danger;
}

// The tests are independent, so several cards can appear together, in this order. A centre with
// neither uncovered staff nor a policy on either side gets an empty list.
std::vector<MedicalAttention> medicalAttention(const MedicalCentreFigures& f)
{
    std::vector<MedicalAttention> out;
    if (f.appPolicies == 0 && f.archivePolicies > 0)
        out.push_back({ QStringLiteral("MEDIUM"), QStringLiteral("Insurance runs off the legacy import"),
            QStringLiteral(
                "No app-native policies set up yet — add them to manage renewals & enrollment in-app"),
            QStringLiteral("Set Up"), QStringLiteral("MedicalPoliciesScreen") });
    if (f.uncovered() > 0) {
        const double rate = f.coverageRate();
        // With 40 of 100 active staff covered the rate is 40 and the card is HIGH; from 50 percent
        // on it is LOW.
        out.push_back({ rate >= 50 ? QStringLiteral("LOW") : QStringLiteral("HIGH"),
            fmtCount(f.uncovered(), QStringLiteral("active staff not on insurance")),
            app::tr(QStringLiteral("Coverage is")) + QLatin1Char(' ') + QString::number(roundHalfAway(rate, 0), 'f', 0)
                + QStringLiteral("% — ") + app::tr(QStringLiteral("enroll eligible staff or confirm probation")),
            QStringLiteral("Enrollment"), QStringLiteral("StaffEnrollmentScreen") });
    }
    if (f.appPolicies > 0 && f.enrolledStaff == 0)
        out.push_back({ QStringLiteral("LOW"), QStringLiteral("Policies exist but no staff enrolled in-app"),
            QStringLiteral("Enroll employees to track coverage inside Quillora"),
            QStringLiteral("Enrollment"), QStringLiteral("StaffEnrollmentScreen") });
    return out;
}

QColor medicalSeverityColor(const QString& severity)
{
    if (severity == QLatin1String("HIGH"))
        return colmera::danger;
    if (severity == QLatin1String("MEDIUM"))
        return colmera::warning;
    return colmera::info;
}

// Works with the zone of `now`, so the caller's clock decides what a local day is.
bool medicalEnrollmentActive(const Json& row, const QDateTime& now)
{
    const QString end = rowText(row, "end_date");
    if (end.isEmpty())
        return true;
    QDateTime at;
    // Ten characters are the length of "2024-03-10"; anything longer is read as a date with a
    // time.
    if (end.size() <= 10) {
        const QDate d = QDate::fromString(end, Qt::ISODate);
        if (!d.isValid())
            return true;
        at = QDateTime(d, QTime(0, 0), now.timeZone());
    } else {
        at = QDateTime::fromString(end, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(end, Qt::ISODate);
        if (!at.isValid())
            return true;
        // A text without an offset is parsed as system local time; its date and time are kept and
        // placed in the zone of `now` instead.
        if (at.timeSpec() == Qt::LocalTime)
            at = QDateTime(at.date(), at.time(), now.timeZone());
    }
    // Strictly later: an enrollment whose end is today's plain date ended at midnight and is
    // already inactive.
    return at > now;
}

// The two kinds of "nothing" differ: a JSON null is a valid value to write, an empty optional is a
// refusal. Test the optional before looking at its content.
std::optional<Json> medicalTypedAmount(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return Json(nullptr);
    const std::optional<double> v = numberValue(t, NumberRules::amount());
    if (!v)
        return std::nullopt;
    return Json(*v);
}

QString medicalPlainNumber(const Json& v)
{
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    // Six decimals are printed and the trailing zeros cut, together with the point when nothing
    // follows it: "1250.500000" becomes "1250.5" and "50000.000000" becomes "50000". Since a point
    // is always printed, the zeros of the whole part are not touched.
    if (v.is_number())
        return QString::number(v.get<double>(), 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return toText(v);
}

const QStringList& medicalRelations()
{
    static const QStringList words { QStringLiteral("spouse"), QStringLiteral("child"),
        QStringLiteral("parent"), QStringLiteral("sibling"), QStringLiteral("other") };
    return words;
}

QString medicalRelationIcon(const QString& relation)
{
    if (relation == QLatin1String("spouse"))
        return QStringLiteral("heart");
    if (relation == QLatin1String("child"))
        return QStringLiteral("baby");
    if (relation == QLatin1String("parent"))
        return QStringLiteral("elder");
    if (relation == QLatin1String("sibling"))
        return QStringLiteral("group");
    return QStringLiteral("person");
}

QString medicalMemberLine(const Json& row)
{
    QString rel = rowText(row, "relation");
    // Only a missing relation becomes "other"; an empty text stays empty.
    if (rowField(row, "relation").is_null())
        rel = QStringLiteral("other");
    const QString dob = rowText(row, "date_of_birth");
    return dob.isEmpty() ? rel : rel + QStringLiteral(" · ") + dob.left(10);
}

// Reads the policy nested in the enrollment row under "medical_policies", so the query must select
// its name and provider. A dash stands in for an empty name.
QString medicalEnrollmentPolicyLine(const Json& row)
{
    const Json& p = rowField(row, "medical_policies");
    const QString name = rowText(p, "name");
    return (name.isEmpty() ? QStringLiteral("—") : name) + QStringLiteral(" · ") + rowText(p, "provider");
}

// Ten characters keep the date and drop a time that may follow it; an open end shows as dots.
QString medicalEnrollmentDates(const Json& row)
{
    const QString end = rowText(row, "end_date");
    return rowText(row, "start_date").left(10) + QStringLiteral(" → ")
        + (end.isEmpty() ? QStringLiteral("...") : end.left(10));
}

} // namespace app
