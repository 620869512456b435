#pragma once

// The records and rules of the training screens: programmes, sessions and enrolments as
// read from their rows, the programme categories, the status colours, the compliance
// rule per employee and the text of the invitation SMS. No widget here, so the rules are
// reachable without a screen.

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace app {

// The select of every full read of `training_programs`.
QString trainingProgramSelect();

// The nine category keys in their fixed order (chips and the dialog's choice list).
const QStringList& trainingCategoryKeys();
// The key with every "_" replaced by a blank.
QString trainingCategoryLabel(const QString& key);
// The icon name of a category's card; the school cap for a key outside the list.
QString trainingCategoryIcon(const QString& key);

// A programme as the training screens hold it.
struct TrainingProg {
    QString id;
    QString name;
    QString category = QStringLiteral("general");
    std::optional<QString> description;
    double durationHours = 1.0;
    std::optional<int> recurrenceMonths;
    bool mandatory = false;

    // Throws std::runtime_error when a column holds a value of the wrong type (a missing
    // id or name, a passing score with a fraction, ...): the whole read fails.
    static TrainingProg fromMap(const Json& row);
};

// The card's grey line: "food safety · 1.5h · Every 12mo".
QString trainingProgMeta(const TrainingProg& p);
// A real number written with at least one decimal (1 -> "1.0", 1.5 -> "1.5").
QString trainingReal(double v);

// A session of the list query (programme, branch and enrolment ids embedded).
struct TrainingSess {
    QString id;
    QString programName;
    QString status = QStringLiteral("scheduled");
    bool mandatory = false;
    std::optional<QString> branchName;
    std::optional<QString> trainerName;
    std::optional<QString> location;
    std::optional<QString> sessionTime;
    QDate sessionDate;
    std::optional<int> capacity;
    int enrolledCount = 0;

    static TrainingSess fromMap(const Json& row);
};

// "3 enrolled" or "3/20 enrolled".
QString trainingEnrolledText(const TrainingSess& s);
// "IN PROGRESS": the status with "_" as blanks, in capitals.
QString trainingSessionStatusText(const QString& status);
// The colour of a session status; an unknown one is blue on the card, grey on the sheet.
QColor trainingSessionStatusColor(const QString& status, bool onSheet);

// The six outcomes in the order of the outcome choice.
const QStringList& trainingOutcomes();
QColor trainingOutcomeColor(const QString& status);
// "no show": the outcome with "_" as blanks.
QString trainingOutcomeText(const QString& status);
// The outcomes that stamp `completed_at`.
bool trainingOutcomeStampsCompletion(const QString& status);

// An enrolment of the session sheet's query.
struct TrainingEnroll {
    QString id;
    QString employeeId;
    QString name = QStringLiteral("Unknown");
    std::optional<QString> department;
    QString status = QStringLiteral("enrolled");

    static TrainingEnroll fromMap(const Json& row);
};

// Where an employee stands against the mandatory programmes.
enum class TrainingCompliance { Compliant, Partial, NoTraining };
TrainingCompliance trainingComplianceOf(const QSet<QString>& passed, const QStringList& mandatoryIds);

struct TrainingComplianceCounts {
    int compliant = 0;
    int partial = 0;
    int noTraining = 0;
};
// Counts over the employees (`id` of each row) with the pass map employee id -> passed
// programme ids.
TrainingComplianceCounts trainingComplianceCounts(
    const Rows& employees, const std::map<QString, QSet<QString>>& passes, const QStringList& mandatoryIds);
// Builds the pass map from rows of "employee_id, training_sessions(program_id)".
std::map<QString, QSet<QString>> trainingPassMap(const Rows& rows);
// A column head: up to 8 characters whole, else the first 7 and "…".
QString trainingColumnHead(const QString& name);

// The English invitation: "You are enrolled in X training. on Tue 3 Mar at 10:00 AM.
// Location: room. Please attend."
// A session's time of day as typed ("10:00 AM"): as stored in English; in Arabic, when it
// reads as a clock time, the Arabic clock form; anything else as stored.
QString trainingTimeText(const QString& stored);
QString trainingInvitationText(const QString& programName, const QDate& date,
    const std::optional<QString>& time, const std::optional<QString>& location);
// The phones to text, as stored: rows' `phone` that are not blank once trimmed.
QStringList trainingInvitationPhones(const Rows& rows);

// A whole number typed into a field: nullopt for the empty text (after trimming);
// throws std::invalid_argument for anything that is not a whole number in full.
std::optional<int> trainingTypedWhole(const QString& text);

} // namespace app
