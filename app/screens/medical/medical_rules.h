#pragma once

// Rules of the medical benefits screens, callable without a widget: the deductions
// archive (months, per-month figures in piastres, the trend bars, money texts), the
// benefits command centre's figures and attention cards, the enrollment activity test,
// the policy form's numbers and the family members' relation words.

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace app {

// Raised when an archive row holds a number column of another kind than a number.
class MedicalArchiveError : public std::runtime_error {
public:
    explicit MedicalArchiveError(const std::string& what)
        : std::runtime_error(what)
    {
    }
};

// The fixed English or Arabic text by the application's language.
QString medicalText(const QString& en, const QString& ar);

// --- the deductions archive

// An archive number: a number as it is, a missing value 0; anything else throws.
double medicalArchiveNumber(const Json& row, std::string_view column);
// EGP to whole piastres, halves away from zero.
qint64 medicalPiastres(double egp);
// "YYYY-MM" of a row, empty when the year or the month is missing.
QString medicalMonthKey(const Json& row);
// Every month key of the rows once, newest first.
QStringList medicalMonthList(const Rows& rows);
// The rows of a month key (year and month compared as numbers).
Rows medicalForMonth(const Rows& rows, const QString& key);
// "Mar 2024" of "2024-03"; the one-letter name ("M") for the chart.
QString medicalMonthLabel(const QString& key);
QString medicalMonthLetter(const QString& key);

struct MedicalPolicyShare {
    QString name;
    qint64 piastres = 0;
    int employees = 0;
};

struct MedicalMonthFigures {
    qint64 totalPiastres = 0;
    int employees = 0;
    qint64 perEmployeePiastres = 0;
    std::vector<MedicalPolicyShare> policies; // largest amount first
};

// The figures of one month's rows: rows without a code count together as one employee.
MedicalMonthFigures medicalMonthFigures(const Rows& monthRows);
// A policy's share of the month's total in percent, 0 when the total is not above 0.
double medicalShare(qint64 part, qint64 total);
// "EGP 12.5K" / "ج.م 1.25M" / "EGP 850".
QString medicalDeductionMoney(double egp, bool arabic);

struct MedicalTrendBar {
    QString key;
    qint64 piastres = 0;
    int height = 4; // 4..64 px
};
// The newest twelve months, oldest first, with their bar heights.
std::vector<MedicalTrendBar> medicalTrend(const Rows& rows, const QStringList& months);

// --- the benefits command centre

struct MedicalCentreFigures {
    int coveredStaff = 0;
    qint64 activeStaff = 0;
    int archivePolicies = 0;
    qint64 totalPiastres = 0;
    qint64 appPolicies = 0;
    int enrolledStaff = 0;
    qint64 dependants = 0;
    QString monthLabel;
    std::vector<MedicalPolicyShare> policies; // employees = staff with a code

    qint64 uncovered() const;
    double coverageRate() const;
    double averagePerCovered() const; // EGP
};

// Reduces the reads; `previousLabel` is kept when the archive holds no month. Throws
// MedicalArchiveError on a number column that is not a number.
MedicalCentreFigures medicalCentreFigures(const Rows& deductions, qint64 activeStaff, qint64 appPolicies,
    const Rows& enrollments, qint64 dependants, const QString& previousLabel, bool arabic);
// "#,##0"; "2.3M", "47k", "850".
QString medicalCentreCount(double v);
QString medicalCentreMoney(double egp);
QColor medicalCoverageColor(double rate);

struct MedicalAttention {
    QString severity; // "HIGH", "MEDIUM", "LOW"
    QString title;
    QString detail;
    QString action;
    QString opens; // screen class
};
std::vector<MedicalAttention> medicalAttention(const MedicalCentreFigures& f);
QColor medicalSeverityColor(const QString& severity);

// --- policies, enrollments, family

// An enrollment is active while its end (a plain date: the start of that local day)
// lies after `now`; no end or an unreadable one counts as active.
bool medicalEnrollmentActive(const Json& row, const QDateTime& now);

// A typed amount of the policy form: empty gives null; a text that does not read in
// full as a number gives no value (the form refuses it).
std::optional<Json> medicalTypedAmount(const QString& text);
// A number as its plain text, without grouping ("50000", "1250.5").
QString medicalPlainNumber(const Json& v);

const QStringList& medicalRelations();
// The badge glyph name of a relation ("heart", "baby", "elder", "group", "person").
QString medicalRelationIcon(const QString& relation);
// "spouse · 1990-04-02" (the relation, "other" when missing).
QString medicalMemberLine(const Json& row);
// The text after " · " pieces of an enrollment card.
QString medicalEnrollmentPolicyLine(const Json& row);
QString medicalEnrollmentDates(const Json& row);

} // namespace app
