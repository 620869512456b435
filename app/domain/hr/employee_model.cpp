/*
 * Turns raw employee, attendance and HR rows into display figures, and typed form text back into
 * values to send. A register row becomes a record through EmpModel::fromMap, and the analytics,
 * the issue list and the filtered list are all derived from those records, so branch codes and
 * findings agree between them. Editing works as a pair: profileEditFields builds the inputs, and
 * profileEditValues needs the same record and fields again to tell an untouched input from a
 * changed one. Bad form input comes back as an error text, whereas hrFigures throws on a malformed
 * answer. Nothing is remembered between calls except constant lookup tables and patterns.
 */
#include "app/domain/hr/employee_model.h"

#include "app/l10n/translations.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/documents/export_files.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace app {

namespace {

// Maps each listed branch id to "B" plus its last three digits, so the id ending in 101 reads
// "B101". A branch missing from this list still works, but EmpModel::branch then shows its last
// three characters without the "B".
const QMap<QString, QString>& peopleBranchCodes()
{
    // Built once, on the first call; callers share the one constant map, so iterators taken from
    // separate calls can be compared.
    static const QMap<QString, QString> codes = [] {
        QMap<QString, QString> m;
        for (const char* n : { "101", "102", "103", "104", "105", "106", "111", "121", "122", "123" })
            m.insert(QStringLiteral("00000000-0000-0000-0000-000000000") + QLatin1String(n),
                QStringLiteral("B") + QLatin1String(n));
        return m;
    }();
    return codes;
}

// A null field gives a null string, so callers can trim or measure the result without testing for
// null first.
QString peopleOptText(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    return v.is_null() ? QString() : toText(v);
}

// A linear search instead of a map, because the list must keep the order in which keys were first
// met; the stable sorts further down rely on it to order equal counts.
template <typename Key> void peopleTally(QList<QPair<Key, int>>& tally, const Key& key)
{
    for (auto& entry : tally)
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    tally.append({ key, 1 });
}

// Starts from 0, so an empty tally gives 0.
template <typename Key> int peopleMaxCount(const QList<QPair<Key, int>>& tally)
{
    int m = 0;
    for (const auto& entry : tally)
        m = std::max(m, entry.second);
    return m;
}

} // namespace

EmpModel EmpModel::fromMap(const Json& row)
{
    EmpModel m;
    m.id = peopleOptText(row, "id");
    m.name = peopleOptText(row, "name");
    m.role = peopleOptText(row, "role");
    m.branchId = peopleOptText(row, "branch_id");
    m.joined = peopleOptText(row, "hire_date");
    // Phone is the one column where null stays apart from empty text: the record then holds no
    // phone at all. issues() reports both cases as missing.
    const Json& phone = rowField(row, "phone");
    if (!phone.is_null())
        m.phone = toText(phone);
    return m;
}

QString EmpModel::branch() const
{
    // Codes are used for grouping and filtering as well as for display, so two unlisted ids with
    // the same last three characters count as one branch.
    const auto it = peopleBranchCodes().constFind(branchId);
    if (it != peopleBranchCodes().cend())
        return *it;
    return branchId.size() <= 3 ? branchId : branchId.right(3);
}

QString EmpModel::cleanName() const
{
    // The pattern needs at least two white-space characters, so a single tab between words stays
    // as it is.
    static const QRegularExpression runs(QStringLiteral("\\s{2,}"));
    QString s = name.trimmed();
    s.replace(runs, QStringLiteral(" "));
    return s;
}

// Rules run on the raw name, not on cleanName(), since that would remove what they look for. They
// are independent: a name ending in two blanks gets both the trailing-space and the double-space
// finding.
QStringList EmpModel::issues() const
{
    static const QRegularExpression runs(QStringLiteral("\\s{2,}"));
    QStringList out;
    if (name != name.trimmed())
        out << QStringLiteral("Leading/trailing space");
    if (name.contains(runs))
        out << QStringLiteral("Double space in name");
    // The length test keeps empty names and names of one or two letters, such as initials, out of
    // both letter-case findings.
    if (name == name.toUpper() && name.size() > 2)
        out << QStringLiteral("ALL CAPS name");
    if (name == name.toLower() && name.size() > 2)
        out << QStringLiteral("all lowercase name");
    // Emptiness is tested before trimming, so a phone made only of blanks is not "missing"; it
    // trims to length 0 and is reported as an abnormal length.
    if (!phone || phone->isEmpty())
        out << QStringLiteral("Missing phone");
    else if (!phoneLengthOk(*phone))
        out << QStringLiteral("Abnormal phone length");
    return out;
}

QString EmpModel::category() const
{
    struct Cat {
        const char* pattern;
        const char* name;
    };
    // Order decides, because the first row with a match wins: "Executive Chef" is Kitchen through
    // "chef" before "executive" is tried, and "HR Manager" is Management because that row stands
    // before HR/Admin. Moving a row changes how such mixed roles are counted.
    static const Cat cats[] = {
        { "chef|cook|cuisine|commis|demi|sous|expo|stove|grill|sauce|butchery|poultry|pizza|baker|fateer",
            "Kitchen" },
        { "shisha", "Shisha" },
        { "barista", "Barista" },
        { "captain|waiter|host|busboy|supervisor", "FOH" },
        { "steward|porter|office boy", "Steward" },
        { "cashier|cost|accountant|paymaster", "Finance" },
        { "manager|director|ceo|executive|area", "Management" },
        { "hr|recruiter|admin|buyer", "HR/Admin" },
    };
    const QString r = role.toLower();
    // Each alternative is searched as a plain substring without word boundaries, so a short new
    // pattern can also match inside longer words.
    for (const Cat& c : cats)
        for (const QString& alt : QString::fromLatin1(c.pattern).split(QLatin1Char('|')))
            if (r.contains(alt))
                return QString::fromLatin1(c.name);
    return QStringLiteral("Other");
}

// Counts characters, not digits: a plus sign, a dash or an inner blank adds to the length. Both
// limits are inclusive.
bool phoneLengthOk(const QString& phone)
{
    const qsizetype n = phone.trimmed().size();
    return n >= 10 && n <= 13;
}

int EmpAnalytics::branchScale() const
{
    return peopleMaxCount(byBranch);
}
// topRoles is sorted highest first, so its front holds the maximum; an empty list gives 1 here,
// where the other two scales give 0.
int EmpAnalytics::roleScale() const
{
    return topRoles.isEmpty() ? 1 : topRoles.front().second;
}
int EmpAnalytics::yearScale() const
{
    return peopleMaxCount(byYear);
}

EmpAnalytics empAnalytics(const QList<EmpModel>& list)
{
    EmpAnalytics a;
    a.total = int(list.size());
    QList<QPair<QString, int>> roles;
    std::map<int, int> years;
    QList<QPair<QString, int>> cats;
    for (const EmpModel& m : list) {
        peopleTally(a.byBranch, m.branch());
        peopleTally(roles, m.role);
        bool ok = false;
        // Reads the first four characters as the year: "2021-03-05" gives 2021. Text that is
        // shorter or not a number leaves ok false and is counted under year 0, which the ordered
        // map puts first.
        const int year = m.joined.size() >= 4 ? m.joined.left(4).toInt(&ok) : 0;
        ++years[ok ? year : 0];
        peopleTally(cats, m.category());
        if (!m.issues().isEmpty())
            ++a.withIssues;
    }
    // Taken before the cut to eight, so it counts every distinct role text. Roles are compared
    // exactly, so a difference in case or spacing makes another role.
    a.uniqueRoles = int(roles.size());
    // Stable, so roles with equal counts keep their first-met order and the cut to eight gives the
    // same result for the same input.
    std::stable_sort(
        roles.begin(), roles.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    a.topRoles = roles.mid(0, 8);
    for (const auto& [year, count] : years)
        a.byYear.append({ year, count });
    std::stable_sort(
        cats.begin(), cats.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    a.categories = cats;
    return a;
}

// 1 of 8 is 12.5 and becomes 13. Shares are rounded one by one, so they need not add up to 100:
// three equal categories show 33 each. A total of zero or less gives 0 instead of dividing.
int empCategoryPercent(int count, int total)
{
    return total <= 0 ? 0 : int(roundHalfAway(double(count) / total * 100.0));
}

QList<EmpModel> empWithIssues(const QList<EmpModel>& list)
{
    QList<EmpModel> out;
    for (const EmpModel& m : list)
        if (!m.issues().isEmpty())
            out.append(m);
    return out;
}

// The issue count in the analytics and the length of withIssues agree because both ask
// EmpModel::issues() about the same records; a new rule belongs there, not in either caller.
EmpRegister empRegisterOf(Rows rows)
{
    EmpRegister r;
    r.list.reserve(qsizetype(rows.size()));
    for (const Json& row : rows)
        r.list.append(EmpModel::fromMap(row));
    r.analytics = empAnalytics(r.list);
    r.withIssues = empWithIssues(r.list);
    return r;
}

// The search ignores case and accepts a match in either name or role; an empty search or an empty
// branch switches that filter off. The branch must be a code as given by EmpModel::branch(), not a
// branch id.
QList<EmpModel> empFiltered(const QList<EmpModel>& list, const QString& search, const QString& branch,
    const QString& sortKey, bool ascending)
{
    const QString q = search.toLower();
    const auto key = [&sortKey](const EmpModel& m) {
        if (sortKey == QLatin1String("role"))
            return m.role;
        if (sortKey == QLatin1String("branch"))
            return m.branch();
        if (sortKey == QLatin1String("joined"))
            return m.joined;
        // Any other sort key falls back to the name, cleaned so that leading blanks do not push a
        // record to the top.
        return m.cleanName();
    };
    // Each kept row's key is made once, not once per comparison: a list of thousands
    // sorts in a few milliseconds.
    std::vector<std::pair<QString, const EmpModel*>> kept;
    kept.reserve(std::size_t(list.size()));
    for (const EmpModel& m : list) {
        if (!q.isEmpty() && !m.name.toLower().contains(q) && !m.role.toLower().contains(q))
            continue;
        if (!branch.isEmpty() && m.branch() != branch)
            continue;
        // Holds pointers into the caller's list, which stay valid because the list is not changed
        // during the call; records are copied only once, after sorting.
        kept.emplace_back(key(m), &m);
    }
    // Descending order swaps the comparison instead of reversing the result, so records with equal
    // keys keep their list order in both directions. Both comparisons must stay strict, since the
    // sort requires that equal keys compare false.
    std::stable_sort(kept.begin(), kept.end(), [ascending](const auto& x, const auto& y) {
        const int c = QString::compare(x.first, y.first, Qt::CaseSensitive);
        return ascending ? c < 0 : c > 0;
    });
    QList<EmpModel> out;
    out.reserve(qsizetype(kept.size()));
    for (const auto& [k, m] : kept)
        out.append(*m);
    return out;
}

// Gives the same codes that empFiltered compares with, so a choice can be passed to it unchanged.
QStringList empBranchChoices(const QList<EmpModel>& list)
{
    QSet<QString> seen;
    QStringList out;
    for (const EmpModel& m : list)
        if (!seen.contains(m.branch())) {
            seen.insert(m.branch());
            out << m.branch();
        }
    std::sort(out.begin(), out.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    return out;
}

// Accepts only the JSON boolean true; the text "true" or any other value keeps the private fields
// masked.
bool privateVisible(const Json& row)
{
    return rowField(row, "_private_visible") == Json(true);
}

// "12345678" becomes "•••• 5678". A value of four characters or fewer shows the dots alone,
// because its last four characters would be the whole value.
QString maskTail(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QStringLiteral("-");
    return QStringLiteral("•••• ") + (v.size() <= 4 ? QString() : v.right(4));
}

// Blank is tested before visibility, so an empty field reads "-" for every user and does not look
// like a hidden value.
QString privateShown(const Json& row, std::string_view column)
{
    const QString v = peopleOptText(row, column).trimmed();
    if (v.isEmpty())
        return QStringLiteral("-");
    return privateVisible(row) ? v : maskTail(v);
}

QString profileCurrency(bool arabic)
{
    return arabic ? QStringLiteral("ج.م") : QStringLiteral("EGP");
}

QString profileWhole(double value)
{
    return wholeText(roundHalfAway(value));
}

double allowancesTotal(const Rows& allowances)
{
    double sum = 0;
    for (const Json& a : allowances)
        sum += rowNumber(a, "amount");
    return sum;
}

// The storage marker is tested before the "http" prefix, so a full link into that folder is
// reduced to its object path for signing instead of being used as a link. Text with neither is
// taken as an object path already.
PhotoRef photoRef(const QString& photoUrl)
{
    PhotoRef ref;
    const QString marker = QStringLiteral("/employee-photos/");
    const int at = int(photoUrl.indexOf(marker));
    if (photoUrl.isEmpty())
        return ref;
    if (at >= 0) {
        // The query is cut off before decoding; the other way round, an encoded question mark
        // inside a file name would be taken for the start of the query. The tail "a%20b.jpg?t=1"
        // gives "a b.jpg".
        QString path = photoUrl.mid(at + marker.size());
        const int q = int(path.indexOf(QLatin1Char('?')));
        if (q >= 0)
            path = path.left(q);
        ref.objectPath = QUrl::fromPercentEncoding(path.toUtf8());
    } else if (photoUrl.startsWith(QLatin1String("http"))) {
        ref.link = photoUrl;
    } else {
        ref.objectPath = photoUrl;
    }
    return ref;
}

DocPathKind docPathKind(const QString& path)
{
    if (path.startsWith(QLatin1String("http")))
        return DocPathKind::Web;
    if (path.startsWith(QLatin1Char('/')))
        return DocPathKind::Legacy;
    return DocPathKind::Object;
}

QString docSafeLink(const QString& link)
{
    // fromUserInput completes partial input, and a bare host name gets the http scheme, so it is
    // refused below just like an explicit http link.
    const QUrl url = QUrl::fromUserInput(link);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return QString::fromUtf8(url.toEncoded());
}

QString documentObjectName(
    const QString& legacyCode, const QString& type, qint64 msSinceEpoch, const QString& ext)
{
    QString t = type;
    t.replace(QLatin1Char(' '), QLatin1Char('_'));
    // All four parts are filled in by one arg call, so a percent sign followed by a digit inside
    // the type is not taken for a placeholder. Code "E7", type "National ID", 1000 ms and no
    // extension give "doc_E7_National_ID_1000.jpg" before the name is made safe.
    return platform::documents::safeFileName(
        QStringLiteral("doc_%1_%2_%3.%4")
            .arg(legacyCode, t, QString::number(msSinceEpoch), ext.isEmpty() ? QStringLiteral("jpg") : ext));
}

QList<EditField> profileEditFields(const Json& record, const QString& displayName)
{
    const bool priv = privateVisible(record);
    QList<EditField> out;
    const QString name = peopleOptText(record, "name");
    out.append({ QStringLiteral("name"), QStringLiteral("Name"), name.isEmpty() ? displayName : name });
    out.append({ QStringLiteral("phone"), QStringLiteral("Phone"), peopleOptText(record, "phone") });
    // A stored job title or department that is a word of the tables reads in the
    // interface language; saved untouched it stays as stored.
    const auto worded = [&](const char* key, const char* label) {
        const QString stored = peopleOptText(record, key);
        out.append({ QString::fromLatin1(key), QString::fromLatin1(label), app::tr(stored), false, stored });
    };
    worded("role", "Job Title");
    // Private inputs are offered only when the row shows private data. profileEditValues writes
    // only the fields it is given, so a user without that access sends no keys for these columns
    // and cannot overwrite them with blanks.
    if (priv)
        out.append({ QStringLiteral("national_id"), QStringLiteral("National ID"),
            peopleOptText(record, "national_id") });
    out.append({ QStringLiteral("hire_date"), QStringLiteral("Hire Date (YYYY-MM-DD)"),
        peopleOptText(record, "hire_date") });
    if (priv)
        out.append({ QStringLiteral("insurance_no"), QStringLiteral("Insurance No."),
            peopleOptText(record, "insurance_no") });
    worded("department", "Department");
    out.append(
        { QStringLiteral("branch_name"), QStringLiteral("Branch"), peopleOptText(record, "branch_name") });
    if (priv) {
        const Json& s = rowField(record, "salary");
        out.append({ QStringLiteral("salary"), QStringLiteral("Base Salary (EGP)"),
            s.is_null() ? QString() : profileWhole(toNum(s)), true });
    }
    return out;
}

// Stops at the first problem and returns with the values gathered so far, so callers must look at
// error before using values. A field absent from the typed texts counts as untouched and uses its
// initial text.
EditValues profileEditValues(
    const Json& record, const QList<EditField>& fields, const QMap<QString, QString>& typed)
{
    EditValues out;
    for (const EditField& f : fields) {
        const QString t = typed.value(f.key, f.initial).trimmed();
        if (f.key == QLatin1String("salary")) {
            // The input shows a rounded figure: a stored 1250.5 appears as 1251. Writing that text
            // back would change the pay, so an unchanged text returns the stored number instead.
            if (t.isEmpty() || t == f.initial.trimmed()) {
                // Left as shown (a whole number) or cleared: the stored salary stays as it is.
                out.values["salary"] = rowField(record, "salary");
                continue;
            }
            const std::optional<double> v = parseTypedNumber(t);
            if (!v) {
                out.error = QStringLiteral("Enter the salary as a plain number, e.g. 1250");
                return out;
            }
            out.values["salary"] = *v;
            continue;
        }
        // Only a changed, non-empty phone is checked, so a record whose stored phone already
        // breaks the rule can still be saved after editing another field.
        if (f.key == QLatin1String("phone") && !t.isEmpty() && t != f.initial.trimmed()
            && !phoneLengthOk(t)) {
            out.error = QStringLiteral("Phone must have 10 to 13 characters");
            return out;
        }
        // A cleared date is sent as null, not as empty text.
        if (f.key == QLatin1String("hire_date") && t.isEmpty()) {
            out.values["hire_date"] = nullptr;
            continue;
        }
        // Impossible dates such as 2024-02-30 are refused as well as other formats, but a stored
        // text left untouched passes even if it is not a date.
        if (f.key == QLatin1String("hire_date") && !QDate::fromString(t, Qt::ISODate).isValid()
            && t != f.initial.trimmed()) {
            out.error = QStringLiteral("Enter the hire date as YYYY-MM-DD");
            return out;
        }
        // The stored text is null for fields built without one, so this applies only to the
        // translated inputs. Without it, saving an untouched job title would replace the stored
        // value with its translation.
        if (!f.stored.isNull() && t == f.initial.trimmed()) {
            out.values[f.key.toStdString()] = f.stored.trimmed().toStdString();
            continue;
        }
        out.values[f.key.toStdString()] = t.toStdString();
    }
    return out;
}

// Only blanks separate words, so "head  CHEF" becomes "Head Chef" while "anna-maria" becomes
// "Anna-maria".
QString titleCased(const QString& s)
{
    QStringList words;
    for (const QString& w : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << (w.left(1).toUpper() + w.mid(1).toLower());
    return words.join(QLatin1Char(' '));
}

// An empty name is replaced before the split, so there is at least one part to read; a single word
// gives one initial.
QString nameInitials(const QString& name)
{
    const QStringList parts = (name.isEmpty() ? QStringLiteral("?") : name).split(QLatin1Char(' '));
    QString out;
    for (int i = 0; i < std::min<int>(2, int(parts.size())); ++i)
        out += parts.at(i).left(1);
    return out.toUpper();
}

// The row is set only after every check has passed, so a result never holds both a row and an
// error. The name is checked first: while it is blank, no phone or salary message appears.
NewEmployee newEmployeeRow(const QString& name, const QString& role, const QString& phone,
    const QString& salary, const std::optional<QString>& branchId)
{
    NewEmployee out;
    if (name.trimmed().isEmpty())
        return out;
    const QString p = phone.trimmed();
    if (!p.isEmpty() && !phoneLengthOk(p)) {
        out.error = QStringLiteral("Phone must have 10 to 13 characters");
        return out;
    }
    // A blank salary is saved as 0, while text that does not parse is an error, so a typing
    // mistake cannot turn into zero pay.
    double pay = 0;
    if (!salary.trimmed().isEmpty()) {
        const std::optional<double> v = parseTypedNumber(salary);
        if (!v) {
            out.error = QStringLiteral("Enter the salary as a plain number, e.g. 1250");
            return out;
        }
        pay = *v;
    }
    Json row = Json::object();
    row["name"] = titleCased(name).toStdString();
    row["role"] = role.trimmed().toStdString();
    row["phone"] = p.toStdString();
    row["salary"] = pay;
    row["branch_id"] = branchId ? Json(branchId->toStdString()) : Json(nullptr);
    out.row = std::move(row);
    return out;
}

bool attendanceStillIn(const Json& row)
{
    const QDateTime in = parseIsoDateTime(rowText(row, "clock_in"));
    if (!in.isValid())
        return false;
    const QString outText = rowText(row, "clock_out");
    if (outText.isEmpty())
        return true;
    const QDateTime out = parseIsoDateTime(outText);
    if (!out.isValid())
        return true;
    // In at 09:00:00 and out at 09:01:30 is 90 seconds and still counts as on shift; one second
    // later does not. A clock-out earlier than the clock-in gives a negative difference and counts
    // as on shift too.
    return in.secsTo(out) <= 90;
}

// Without a branch every row passes, including those with no branch id; with one, rows whose
// branch id is null are dropped.
Rows attendanceHistoryFiltered(const Rows& history, const std::optional<QString>& branch)
{
    if (!branch)
        return history;
    Rows out;
    for (const Json& r : history)
        if (!rowField(r, "branch_id").is_null() && rowText(r, "branch_id") == *branch)
            out.push_back(r);
    return out;
}

Rows attendanceFiltered(const Rows& today, const std::optional<QString>& branch)
{
    Rows out = attendanceHistoryFiltered(today, branch);
    // Clock-in times are compared as text, which matches time order only while the rows share one
    // timestamp format and offset.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        const bool ia = attendanceStillIn(a), ib = attendanceStillIn(b);
        if (ia != ib)
            return ia;
        return QString::compare(rowText(a, "clock_in"), rowText(b, "clock_in")) > 0;
    });
    return out;
}

// Works in two passes: the first reduces the rows to one mark per employee and day, the second
// counts the marks. Counting rows directly would count a day twice when someone clocks in twice.
QList<AttendanceTally> attendanceTally(const Rows& rows)
{
    QList<AttendanceTally> out;
    QMap<QString, int> at;
    // employee -> day -> 0 absent, 1 present, 2 late
    std::map<QString, std::map<QString, int>> days;
    for (const Json& r : rows) {
        const Json& emp = rowField(r, "employee_id");
        if (emp.is_null())
            continue;
        const QString id = toText(emp);
        if (!at.contains(id)) {
            // The name comes from the employee's first row; later rows do not change it.
            const QString name = rowText(rowField(r, "employees"), "name");
            at.insert(id, int(out.size()));
            out.append({ id, name.isEmpty() ? QStringLiteral("—") : name });
        }
        const QString status = rowText(r, "status");
        // The numbers are ranks, so the larger one wins when a day has several rows: absent and
        // then late on one day leaves 2, one late day. A status other than "late" or "absent",
        // even an empty one, counts as present.
        const int kind = status == QLatin1String("late") ? 2 : status == QLatin1String("absent") ? 0 : 1;
        QString day = rowText(r, "date");
        // Falls back to the date part of the clock-in, its first ten characters. Rows of one
        // employee with neither value share an empty day and count as a single day.
        if (day.isEmpty())
            day = rowText(r, "clock_in").left(10);
        auto& slot = days[id];
        const auto it = slot.find(day);
        if (it == slot.end())
            slot.emplace(day, kind);
        else
            it->second = std::max(it->second, kind);
    }
    // Each day goes into exactly one counter, so the three add up to the employee's distinct days.
    // A late day is not also counted as present, and the sort below looks at present days alone.
    for (AttendanceTally& t : out)
        for (const auto& [day, kind] : days[t.employeeId])
            (kind == 2 ? t.late : kind == 1 ? t.present : t.absent) += 1;
    std::stable_sort(out.begin(), out.end(),
        [](const AttendanceTally& a, const AttendanceTally& b) { return a.present > b.present; });
    return out;
}

HrFigures hrFigures(const Rows& employees, const Json& onShift, const Rows& leave, const Rows& advances,
    const Rows& contracts, const Rows& ratings, const Json& gaps)
{
    HrFigures f;
    QSet<QString> ids;
    QMap<QString, QString> names, branchOf;
    QList<QPair<QString, int>> perBranch;
    for (const Json& e : employees) {
        const QString id = rowText(e, "id");
        ids.insert(id);
        const QString name = rowText(e, "name"), branch = rowText(e, "branch_name");
        names.insert(id, name.isEmpty() ? QStringLiteral("—") : name);
        branchOf.insert(id, branch.isEmpty() ? QStringLiteral("—") : branch);
        f.payroll += rowNumber(e, "salary");
        // Employees without a branch name are tallied under a dash, so their on-shift count has a
        // group too; that group is left out of the branch rows below.
        peopleTally(perBranch, branchOf.value(id));
    }
    f.headcount = int(employees.size());
    const Json shift = onShift.is_object() ? onShift : Json::object();
    const Json& idsJson = rowField(shift, "on_shift_ids");
    // A null list means no ids, but any other type throws, so a malformed answer is not shown as
    // nobody on shift.
    if (!idsJson.is_null() && !idsJson.is_array())
        throw std::runtime_error("on_shift_ids is not a list");
    const Json& worked = rowField(shift, "worked_24h");
    if (!worked.is_null() && !worked.is_number())
        throw std::runtime_error("worked_24h is not a number");
    QMap<QString, int> onShiftPerBranch;
    QSet<QString> seen;
    if (idsJson.is_array())
        for (const Json& v : idsJson) {
            const QString id = toText(v);
            // Ids that are empty, not in the employee list or already counted are skipped: with
            // only e1 employed, the list e1, e1, x9 gives 1. This keeps a branch's on-shift count
            // within its headcount when employee ids are unique.
            if (id.isEmpty() || !ids.contains(id) || seen.contains(id))
                continue;
            seen.insert(id);
            ++onShiftPerBranch[branchOf.value(id)];
        }
    f.onShiftNow = int(seen.size());
    f.workedToday = worked.is_number() ? wholeInt(worked.get<double>()).value_or(0) : 0;
    // Stricter than the checks above: null throws here as well, so having no gaps must arrive as
    // an empty list.
    if (!gaps.is_array())
        throw std::runtime_error("attendance gaps are not a list");
    f.gaps = rowsOf(gaps);
    // Staff without a branch still count in headcount, payroll and onShiftNow, so the branch rows
    // can add up to less than the totals.
    for (const auto& [branch, count] : perBranch)
        if (branch != QStringLiteral("—"))
            f.branches.append({ branch, count, onShiftPerBranch.value(branch) });
    std::stable_sort(f.branches.begin(), f.branches.end(),
        [](const HrBranchRow& a, const HrBranchRow& b) { return a.headcount > b.headcount; });
    f.leavePending = int(leave.size());
    // Only the preview stops at six; the pending count covers all rows. An employee id that is not
    // in the register shows a dash as its name.
    for (std::size_t i = 0; i < leave.size() && i < 6; ++i) {
        const Json& r = leave[i];
        const QString type = rowText(r, "leave_type");
        f.leavePreview.push_back(Json {
            { "name", names.value(rowText(r, "employee_id"), QStringLiteral("—")).toStdString() },
            { "leave_type", (type.isEmpty() ? QStringLiteral("Leave") : type).toStdString() },
            { "from", rowField(r, "from_date") }, { "to", rowField(r, "to_date") }, { "days", rowField(r, "days") } });
    }
    f.advancesPending = int(advances.size());
    for (const Json& a : advances)
        f.advancesTotal += rowNumber(a, "amount");
    f.contractsExpiring = int(contracts.size());
    for (std::size_t i = 0; i < contracts.size() && i < 6; ++i)
        f.contractPreview.push_back(Json {
            { "name", names.value(rowText(contracts[i], "employee_id"), QStringLiteral("—")).toStdString() },
            { "end_date", rowField(contracts[i], "end_date") } });
    double sum = 0;
    int n = 0;
    for (const Json& r : ratings) {
        const double v = rowNumber(r, "rating");
        // Zero or less means unrated and is left out of the average: 4, 0 and 5 give 4.5, not 3.
        // With no rating above zero the average is 0.
        if (v > 0) {
            sum += v;
            ++n;
        }
    }
    f.avgRating = n ? sum / n : 0;
    return f;
}

QString hrMoney(double value)
{
    return fmtEgpCompact(value);
}

// Both limits are inclusive: 3 of 4 gives 2 and 1 of 2 gives 1. A branch with no staff has ratio 0
// and so gets the lowest step.
int hrRatioTone(int onShift, int headcount)
{
    const double r = headcount ? double(onShift) / headcount : 0;
    return r >= 0.75 ? 2 : r >= 0.5 ? 1 : 0;
}

} // namespace app
