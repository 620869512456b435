#pragma once

// The people screens' shared rules: the dashboard's employee record and its data
// checks, the private-field display, the profile's figures, links and edit values, the
// attendance on-shift rule and report tally, and the HR hub's figures. Pure functions,
// callable without a widget.

#include "app/utils/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// --- the dashboard's employee record

struct EmpModel {
    QString id;
    QString name;
    QString role;
    QString branchId;
    QString joined;
    std::optional<QString> phone; // none when the row has no phone

    static EmpModel fromMap(const Json& row);
    // The branch's short code ("B101"), else the id's last three characters.
    QString branch() const;
    // The name trimmed, inner runs of white space as one blank.
    QString cleanName() const;
    // The data-quality findings, in rule order; empty when clean.
    QStringList issues() const;
    // The staff category of the role ("Kitchen", "FOH", ... "Other").
    QString category() const;
};

// The phone rule of the data checks and the edit forms: after trimming, 10 to 13
// characters.
bool phoneLengthOk(const QString& phone);

// What the Analytics tab shows of a list.
struct EmpAnalytics {
    int total = 0;
    int withIssues = 0;
    QList<QPair<QString, int>> byBranch; // first-met order
    QList<QPair<QString, int>> topRoles; // at most 8, highest first
    int uniqueRoles = 0;
    QList<QPair<int, int>> byYear; // ascending year; 0 for no readable year
    QList<QPair<QString, int>> categories; // highest first
    int branchScale() const;
    int roleScale() const;
    int yearScale() const;
};
EmpAnalytics empAnalytics(const QList<EmpModel>& list);
// A category's share of the whole, as a whole percent (halves away from zero).
int empCategoryPercent(int count, int total);
// The Issues tab's records: those with at least one finding, in list order.
QList<EmpModel> empWithIssues(const QList<EmpModel>& list);

// Everything the dashboard shows of a register read, made at once: the records in
// row order, their analytics and those with findings. Touches no widget, so a worker
// thread makes it while the interface stays free.
struct EmpRegister {
    QList<EmpModel> list;
    EmpAnalytics analytics;
    QList<EmpModel> withIssues;
};
EmpRegister empRegisterOf(Rows rows);

// The All Staff tab: search over name and role, branch-code filter, sort by column key
// ("name", "role", "branch", "joined").
QList<EmpModel> empFiltered(const QList<EmpModel>& list, const QString& search, const QString& branch,
    const QString& sortKey, bool ascending);
// The filter choices: every distinct branch code, ascending.
QStringList empBranchChoices(const QList<EmpModel>& list);

// --- private fields

// Whether the row carries private data for this user.
bool privateVisible(const Json& row);
// A private value as shown: the value when visible; otherwise its last four
// characters behind dots ("•••• 1234"), or "-" when there is nothing to hint at.
QString privateShown(const Json& row, std::string_view column);
// An account number shown without private access: the last four characters.
QString maskTail(const QString& value);

// --- the profile

// The currency label of the profile: "ج.م" in Arabic, else "EGP".
QString profileCurrency(bool arabic);
// An amount as whole number with no grouping.
QString profileWhole(double value);
double allowancesTotal(const Rows& allowances);

// Where the stored photo reference points: an object path to sign, or a link to use as
// it is (both empty for none).
struct PhotoRef {
    QString objectPath;
    QString link;
};
PhotoRef photoRef(const QString& photoUrl);

// How a stored document path opens: a link as it is, on the legacy site, or an object to
// sign. The link given back is https only (anything else is refused: empty).
enum class DocPathKind { Web, Legacy, Object };
DocPathKind docPathKind(const QString& path);
QString docSafeLink(const QString& link);

// The object name of a document upload: "doc_<code>_<Type_With_Underscores>_<ms>.<ext>",
// reduced to safe characters.
QString documentObjectName(
    const QString& legacyCode, const QString& type, qint64 msSinceEpoch, const QString& ext);

// One input of the edit sheet. A job title or department starts as its word in the
// interface language; `stored` then holds the value as stored, which an untouched input
// saves back.
struct EditField {
    QString key;
    QString label;
    QString initial;
    bool numeric = false;
    QString stored;
};
QList<EditField> profileEditFields(const Json& record, const QString& displayName);

// The sheet's new values from the typed texts. Fails (with the message) when the phone
// breaks the length rule, or the salary was typed but does not read in full; the salary
// left as shown keeps the stored value exactly.
struct EditValues {
    Json values = Json::object();
    QString error; // empty when the values may be sent
};
EditValues profileEditValues(
    const Json& record, const QList<EditField>& fields, const QMap<QString, QString>& typed);

// The new-employee row of the add sheet, or the message why it cannot be sent (an
// empty name gives neither: nothing happens).
struct NewEmployee {
    std::optional<Json> row;
    QString error;
};
NewEmployee newEmployeeRow(const QString& name, const QString& role, const QString& phone,
    const QString& salary, const std::optional<QString>& branchId);
// Title case: each blank-separated word capitalised, single blanks between.
QString titleCased(const QString& s);
// Initials of a name for the avatar (first two words); "?" for none.
QString nameInitials(const QString& name);

// --- attendance

// Whether the row is still on shift: clock-in parses, and clock-out is missing, does
// not parse, or lies 90 seconds or less after it.
bool attendanceStillIn(const Json& row);
// Today's rows after the branch filter, on-shift first, then latest clock-in first.
Rows attendanceFiltered(const Rows& today, const std::optional<QString>& branch);
Rows attendanceHistoryFiltered(const Rows& history, const std::optional<QString>& branch);

// One employee of the attendance report.
struct AttendanceTally {
    QString employeeId;
    QString name;
    int present = 0;
    int late = 0;
    int absent = 0;
};
// The report's records, most present first. Each employee's day counts once: a day with
// a late row is late, else a day with any row other than absent is present, else absent.
QList<AttendanceTally> attendanceTally(const Rows& rows);

// --- the HR hub

struct HrBranchRow {
    QString branch;
    int headcount = 0;
    int onShift = 0;
};
struct HrFigures {
    int headcount = 0;
    int onShiftNow = 0;
    int workedToday = 0;
    int lateToday = 0;
    double payroll = 0;
    double avgRating = 0;
    int leavePending = 0;
    int advancesPending = 0;
    double advancesTotal = 0;
    int contractsExpiring = 0;
    Rows gaps;
    Rows leavePreview; // name, leave_type, from, to, days
    Rows contractPreview; // name, end_date
    QList<HrBranchRow> branches;
};
// Throws std::runtime_error for a malformed RPC answer.
HrFigures hrFigures(const Rows& employees, const Json& onShift, const Rows& leave, const Rows& advances,
    const Rows& contracts, const Rows& ratings, const Json& gaps);
// The hub's money text: "EGP 1.2M", "EGP 46k", "EGP 950".
QString hrMoney(double value);
// The colour step of a branch card's on-shift ratio: 2 green, 1 amber, 0 red.
int hrRatioTone(int onShift, int headcount);

} // namespace app
