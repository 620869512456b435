/*
 * Turns decoded database rows into the plain records the training tabs draw, and derives the
 * texts, colours, icons and compliance figures shown from them. A fromMap reads its columns
 * through the small checkers at the top, which throw on a wrong type, so a record is either
 * complete or not made at all. The select strings and the fromMap functions have to agree, since a
 * required column left out of a select reads as missing and throws. Compliance takes two steps:
 * trainingPassMap gathers the passes per employee, then trainingComplianceCounts sorts each
 * employee into one of three groups.
 */
#include "app/screens/hr/training_models.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/status_chip.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace app {

namespace {

// Names the column in the message, not the value or the row. Being noreturn, it lets a checker
// carry on after the call as if the value had passed, with no dummy return.
[[noreturn]] void trainingBadRow(const char* column)
{
    throw std::runtime_error(std::string("unexpected value in column ") + column);
}

// The column as text; nullopt when null or missing; a failure for any other type.
std::optional<QString> trainingOptText(const Json& row, const char* column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        trainingBadRow(column);
    return QString::fromStdString(v.get<std::string>());
}

// Builds on trainingOptText, so a null, a missing column and a value that is not text all end in
// the same failure. An empty string is text and passes.
QString trainingReqText(const Json& row, const char* column)
{
    std::optional<QString> v = trainingOptText(row, column);
    if (!v)
        trainingBadRow(column);
    return *v;
}

// Only a number held as an integer passes: 12 is read, while 12.5, and also 12.0, which the JSON
// library holds as a float, fail the row.
std::optional<int> trainingOptInt(const Json& row, const char* column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number_integer())
        trainingBadRow(column);
    return static_cast<int>(v.get<std::int64_t>());
}

// Accepts true and false alone; a 0, a 1 or the text "true" is a failure and not converted.
std::optional<bool> trainingOptBool(const Json& row, const char* column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_boolean())
        trainingBadRow(column);
    return v.get<bool>();
}

// The embedded row, or null when absent; a failure when it is not a map.
const Json& trainingEmbedded(const Json& row, const char* column)
{
    const Json& v = rowField(row, column);
    // Null is let through, because a row may have no partner in the joined table; the callers then
    // fall back to their defaults.
    if (!v.is_null() && !v.is_object())
        trainingBadRow(column);
    return v;
}


} // namespace

// Names the ten columns TrainingProg::fromMap reads. The programme list and the reads before the
// new-session dialog share it, so a column that fromMap requires has to be listed here or both
// fail.
QString trainingProgramSelect()
{
    return QStringLiteral("id, name, name_ar, category, description, duration_hours, passing_score, "
                          "is_mandatory, recurrence_months, is_active");
}

const QStringList& trainingCategoryKeys()
{
    // Built on the first call and kept until the program ends, which is what makes returning a
    // reference valid.
    static const QStringList keys { QStringLiteral("general"), QStringLiteral("food_safety"),
        QStringLiteral("hygiene"), QStringLiteral("service"), QStringLiteral("operations"),
        QStringLiteral("hr"), QStringLiteral("finance"), QStringLiteral("technical"),
        QStringLiteral("orientation") };
    return keys;
}

QString trainingCategoryLabel(const QString& key)
{
    // replace works in place, so it runs on a copy and the caller's key stays as stored.
    QString s = key;
    return s.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString trainingCategoryIcon(const QString& key)
{
    static const std::map<QString, QString> icons { { QStringLiteral("food_safety"),
                                                        QStringLiteral("kitchen") },
        { QStringLiteral("hygiene"), QStringLiteral("sparkle") },
        { QStringLiteral("service"), QStringLiteral("cup") },
        { QStringLiteral("operations"), QStringLiteral("gear") },
        { QStringLiteral("hr"), QStringLiteral("people") },
        { QStringLiteral("finance"), QStringLiteral("building") },
        { QStringLiteral("technical"), QStringLiteral("wrench") },
        { QStringLiteral("orientation"), QStringLiteral("flag") } };
    // "general" has no entry of its own and gets the fallback, as does a key outside the list.
    const auto it = icons.find(key);
    return it == icons.end() ? QStringLiteral("school") : it->second;
}

// Only id and name must be present. The other columns fall back when null: category to "general",
// hours to 1.0, mandatory to false. Description and recurrence stay nullopt, so the card can leave
// them out.
TrainingProg TrainingProg::fromMap(const Json& row)
{
    TrainingProg p;
    p.id = trainingReqText(row, "id");
    p.name = trainingReqText(row, "name");
    // Called for its check alone: the result is dropped, but a name_ar that is neither text nor
    // null still throws and fails the row. passing_score and is_active below are treated the same
    // way.
    trainingOptText(row, "name_ar");
    p.category = trainingOptText(row, "category").value_or(QStringLiteral("general"));
    p.description = trainingOptText(row, "description");
    const Json& hours = rowField(row, "duration_hours");
    // Hours may have a fraction, so every kind of JSON number is accepted here, where
    // trainingOptInt would refuse 1.5.
    if (!hours.is_null() && !hours.is_number())
        trainingBadRow("duration_hours");
    p.durationHours = hours.is_null() ? 1.0 : hours.get<double>();
    trainingOptInt(row, "passing_score");
    p.mandatory = trainingOptBool(row, "is_mandatory").value_or(false);
    p.recurrenceMonths = trainingOptInt(row, "recurrence_months");
    trainingOptBool(row, "is_active");
    return p;
}

QString trainingReal(double v)
{
    // Format g drops trailing zeros, so 2.0 comes out as "2" and gets its ".0" back, while 1.5 is
    // left alone. A large value such as 1e15 is written "1e+15", and the test for e keeps ".0"
    // from landing behind the exponent.
    QString s = QString::number(v, 'g', 12);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

QString trainingProgMeta(const TrainingProg& p)
{
    if (appIsArabic()) {
        // The English line's short units read as words in Arabic: "1.5 س · كل 12 شهرًا".
        QString s = app::tr(trainingCategoryLabel(p.category)) + QStringLiteral(" · ")
            + ltrIsolated(trainingReal(p.durationHours)) + QLatin1Char(' ') + app::tr(QStringLiteral("h"));
        if (p.recurrenceMonths)
            s += QStringLiteral(" · ") + app::tr(QStringLiteral("Every")) + QLatin1Char(' ')
                + fmtCount(*p.recurrenceMonths, QStringLiteral("months"));
        return s;
    }
    QString s = trainingCategoryLabel(p.category) + QStringLiteral(" · ") + trainingReal(p.durationHours)
        + QStringLiteral("h");
    if (p.recurrenceMonths)
        s += QStringLiteral(" · Every ") + QString::number(*p.recurrenceMonths) + QStringLiteral("mo");
    return s;
}

// Flattens a session row and its embedded rows: the programme gives the name and the mandatory
// flag, the branch its name, and the enrolments are reduced to a count. Without an embedded
// programme the name is empty and the flag false.
TrainingSess TrainingSess::fromMap(const Json& row)
{
    TrainingSess s;
    s.id = trainingReqText(row, "id");
    // Checked and then dropped, so program_id has to stay in the select although no field keeps
    // it.
    trainingReqText(row, "program_id");
    trainingOptText(row, "branch_id");
    const Json& prog = trainingEmbedded(row, "training_programs");
    s.programName = trainingOptText(prog, "name").value_or(QString());
    s.mandatory = trainingOptBool(prog, "is_mandatory").value_or(false);
    s.status = trainingOptText(row, "status").value_or(QStringLiteral("scheduled"));
    s.branchName = trainingOptText(trainingEmbedded(row, "branches"), "name");
    s.trainerName = trainingOptText(row, "trainer_name");
    s.location = trainingOptText(row, "location");
    s.sessionTime = trainingOptText(row, "session_time");
    // Only the first ten characters count, so a plain date and a timestamp read alike. Text that
    // is no real day, such as a 30 February, gives an invalid QDate and fails the row, so the
    // session card can use the date without testing it.
    s.sessionDate = QDate::fromString(trainingReqText(row, "session_date").left(10), Qt::ISODate);
    if (!s.sessionDate.isValid())
        trainingBadRow("session_date");
    s.capacity = trainingOptInt(row, "capacity");
    const Json& enrolments = rowField(row, "training_enrollments");
    if (!enrolments.is_null() && !enrolments.is_array())
        trainingBadRow("training_enrollments");
    // The embed holds one element per enrolment, so its length is the count; null counts as zero.
    s.enrolledCount = enrolments.is_array() ? static_cast<int>(enrolments.size()) : 0;
    return s;
}

QString trainingEnrolledText(const TrainingSess& s)
{
    QString n = QString::number(s.enrolledCount);
    if (s.capacity)
        n += QStringLiteral("/") + QString::number(*s.capacity);
    return n + QLatin1Char(' ') + app::tr(QStringLiteral("enrolled"));
}

QString trainingSessionStatusText(const QString& status)
{
    return statusText(status).toUpper();
}

QColor trainingSessionStatusColor(const QString& status, bool onSheet)
{
    if (status == QLatin1String("scheduled"))
        return colmera::info;
    if (status == QLatin1String("in_progress"))
        return colmera::warning;
    if (status == QLatin1String("completed"))
        return colmera::success;
    if (status == QLatin1String("cancelled"))
        return colmera::danger;
    return onSheet ? colmera::mutedText : colmera::info;
}

const QStringList& trainingOutcomes()
{
    static const QStringList outcomes { QStringLiteral("enrolled"), QStringLiteral("attended"),
        QStringLiteral("passed"), QStringLiteral("failed"), QStringLiteral("no_show"),
        QStringLiteral("excused") };
    return outcomes;
}

QColor trainingOutcomeColor(const QString& status)
{
    if (status == QLatin1String("enrolled"))
        return colmera::info;
    if (status == QLatin1String("attended"))
        return colmera::scheme().green;
    if (status == QLatin1String("passed"))
        return colmera::success;
    if (status == QLatin1String("failed"))
        return colmera::danger;
    if (status == QLatin1String("excused"))
        return colmera::warning;
    // "no_show" has no branch of its own and ends here together with any unknown status.
    return colmera::mutedText;
}

QString trainingOutcomeText(const QString& status)
{
    QString s = status;
    // The blanks go in before the lookup, so a translation is found under "no show" and not under
    // "no_show".
    return trFor(u"TrainingScreen", s.replace(QLatin1Char('_'), QLatin1Char(' ')));
}

// The match is exact: "enrolled", "no_show", "excused" and unknown statuses give false.
bool trainingOutcomeStampsCompletion(const QString& status)
{
    return status == QLatin1String("passed") || status == QLatin1String("attended")
        || status == QLatin1String("failed");
}

// session_id and score are checked but not kept, so a missing session_id or a score with a
// fraction fails the row. An enrolment without an embedded employee still gives a record, named
// "Unknown" and with no department.
TrainingEnroll TrainingEnroll::fromMap(const Json& row)
{
    TrainingEnroll e;
    e.id = trainingReqText(row, "id");
    e.employeeId = trainingReqText(row, "employee_id");
    trainingReqText(row, "session_id");
    trainingOptInt(row, "score");
    const Json& emp = trainingEmbedded(row, "employees");
    e.name = trainingOptText(emp, "name").value_or(QStringLiteral("Unknown"));
    e.department = trainingOptText(emp, "department");
    e.status = trainingOptText(row, "status").value_or(QStringLiteral("enrolled"));
    return e;
}

// Compliant needs every mandatory id among the passed ones; further passes change nothing. With A
// and B mandatory, passes in A, B and C give Compliant, a pass in A gives Partial and no pass
// gives NoTraining. A pass in C alone is Partial too, because the last test only asks whether
// passed is empty. Without mandatory programmes the loop does not run and everyone is Compliant,
// even with no passes, so the order of the two tests matters.
TrainingCompliance trainingComplianceOf(const QSet<QString>& passed, const QStringList& mandatoryIds)
{
    bool all = true;
    for (const QString& id : mandatoryIds)
        all = all && passed.contains(id);
    if (all)
        return TrainingCompliance::Compliant;
    return passed.isEmpty() ? TrainingCompliance::NoTraining : TrainingCompliance::Partial;
}

// Each employee row raises exactly one counter, so the three add up to the number of rows.
TrainingComplianceCounts trainingComplianceCounts(
    const Rows& employees, const std::map<QString, QSet<QString>>& passes, const QStringList& mandatoryIds)
{
    TrainingComplianceCounts c;
    for (const Json& e : employees) {
        const auto it = passes.find(rowText(e, "id"));
        // An employee without a pass has no entry in the map; this empty set is judged instead.
        const QSet<QString> none;
        switch (trainingComplianceOf(it == passes.end() ? none : it->second, mandatoryIds)) {
        case TrainingCompliance::Compliant:
            ++c.compliant;
            break;
        case TrainingCompliance::Partial:
            ++c.partial;
            break;
        case TrainingCompliance::NoTraining:
            ++c.noTraining;
            break;
        }
    }
    return c;
}

std::map<QString, QSet<QString>> trainingPassMap(const Rows& rows)
{
    std::map<QString, QSet<QString>> out;
    for (const Json& r : rows) {
        const Json& session = rowField(r, "training_sessions");
        const Json& program = rowField(session, "program_id");
        // A row counts only when its session is embedded and names a programme; a skipped row
        // creates no entry.
        if (!session.is_object() || program.is_null())
            continue;
        // The first pass creates the employee's set, and a programme passed twice stays a single
        // id. Ids are kept as text because they are compared with the texts in mandatoryIds.
        out[rowText(r, "employee_id")].insert(toText(program));
    }
    return out;
}

// A cut name also comes to eight characters: "Hygiene basics" becomes "Hygiene…".
QString trainingColumnHead(const QString& name)
{
    return name.size() <= 8 ? name : name.left(7) + QStringLiteral("…");
}

QString trainingTimeText(const QString& stored)
{
    // The fixed English locale makes AM and PM readable whatever language the system uses. The
    // patterns take "10:00 AM", "10:00AM" and "14:30" in turn, and trimming and capitals let "
    // 9:30 am" match as well.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QString& pattern : { QStringLiteral("h:mm AP"), QStringLiteral("h:mmAP"), QStringLiteral("H:mm") }) {
        const QTime t = english.toTime(stored.trimmed().toUpper(), pattern);
        if (t.isValid())
            return appIsArabic() ? fmtClockTime(t) : stored;
    }
    return stored;
}

// The time joins the date part, while the location is a part of its own, so leaving either out
// leaves no stray separator. An empty text counts as absent. Weekday and month are written in
// English whatever language the app shows.
QString trainingInvitationText(const QString& programName, const QDate& date,
    const std::optional<QString>& time, const std::optional<QString>& location)
{
    QStringList parts;
    parts << QStringLiteral("You are enrolled in ") + programName + QStringLiteral(" training");
    QString when
        = QStringLiteral("on ") + QLocale(QLocale::English).toString(date, QStringLiteral("ddd d MMM"));
    if (time && !time->isEmpty())
        when += QStringLiteral(" at ") + *time;
    parts << when;
    if (location && !location->isEmpty())
        parts << QStringLiteral("Location: ") + *location;
    return parts.join(QStringLiteral(". ")) + QStringLiteral(". Please attend.");
}

QStringList trainingInvitationPhones(const Rows& rows)
{
    QStringList phones;
    for (const Json& r : rows) {
        const QString p = rowText(r, "phone");
        // Trimming serves the test only. A phone found in two rows is listed twice.
        if (!p.trimmed().isEmpty())
            phones << p;
    }
    return phones;
}

std::optional<int> trainingTypedWhole(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> v = numberValue(text, NumberRules::whole());
    // The range is tested before the cast, because converting a double beyond the range of int is
    // undefined in C++: 3000000000 throws here. The test is symmetric, so the lowest int,
    // -2147483648, is refused as well.
    if (!v || std::abs(*v) > std::numeric_limits<int>::max())
        throw std::invalid_argument("not a whole number");
    return static_cast<int>(*v);
}

} // namespace app
