/*
 * Tests the training rules as plain functions: reading stored records, building rows from typed
 * drafts, wording in English and Arabic, compliance, invitations and roles. Stored records and
 * typed drafts fail differently: a bad record throws std::runtime_error, bad typed input throws
 * std::invalid_argument. The functions work on the values passed in, so no demo backend is needed.
 * The shared state is the app language, which the Arabic test switches and puts back to English.
 */
#include "app/app_state.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/screens/hr/training_models.h"
#include "app/screens/hr/training_screen.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

using app::Json;

class TestTrainingRules : public QObject {
    Q_OBJECT
private slots:
    // Missing values read as their defaults; a value of the wrong type fails the read.
    void programmeRecords()
    {
        // Each optional field is present but null, as a database row would send it, so the
        // defaults must cover null and not just a missing key.
        const Json bare { { "id", "p1" }, { "name", "Fire Safety" }, { "category", nullptr },
            { "duration_hours", nullptr }, { "recurrence_months", nullptr }, { "is_mandatory", nullptr } };
        const app::TrainingProg p = app::TrainingProg::fromMap(bare);
        QCOMPARE(p.category, QStringLiteral("general"));
        QCOMPARE(app::trainingCategoryIcon(p.category), QStringLiteral("school"));
        // A null duration reads as one hour, and without a recurrence the "Every" part is left out
        // of the line.
        QCOMPARE(app::trainingProgMeta(p), QStringLiteral("general · 1.0h"));
        QVERIFY(!p.mandatory);
        const Json full { { "id", "p2" }, { "name", "Food Safety" }, { "category", "food_safety" },
            { "duration_hours", 1.5 }, { "recurrence_months", 12 }, { "passing_score", 70 },
            { "is_mandatory", true } };
        // The underscore in the category becomes a space, and a recurrence of 12 adds "Every
        // 12mo".
        QCOMPARE(app::trainingProgMeta(app::TrainingProg::fromMap(full)),
            QStringLiteral("food safety · 1.5h · Every 12mo"));
        // An unknown category keeps its words and the school cap.
        QCOMPARE(app::trainingCategoryIcon(QStringLiteral("wine_service")), QStringLiteral("school"));
        QCOMPARE(app::trainingCategoryLabel(QStringLiteral("wine_service")), QStringLiteral("wine service"));

        Json fraction = full;
        // A score must be whole; 70.5 fails the read and is not rounded or cut to 70.
        fraction["passing_score"] = 70.5;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, app::TrainingProg::fromMap(fraction));
        Json noId = full;
        // There is no default for the id, so a record without one cannot be read.
        noId.erase("id");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, app::TrainingProg::fromMap(noId));
    }

    // The English line stays as written; the Arabic one has no Latin unit or word left, and a
    // typed clock time reads as an Arabic time while any other text stays as typed.
    void arabicLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QStringList>("arabicHas");
        // The Arabic column lists fragments, not the whole line, so the order of the parts is left
        // open while each one must appear.
        QTest::newRow("programme") << "meta" << "food safety · 1.5h · Every 12mo"
                                   << QStringList { "سلامة الغذاء", "1.5", "س", "كل", "12 شهرًا" };
        // Upper and lower case day halves, "AM" and "pm", must both be recognised as times.
        QTest::newRow("morning") << "10:00 AM" << "10:00 AM" << QStringList { "10:00", "ص" };
        QTest::newRow("evening") << "6:30 pm" << "6:30 pm" << QStringList { "6:30", "م" };
        QTest::newRow("not a time") << "after lunch" << "after lunch" << QStringList { "after lunch" };
        QTest::newRow("outcome") << "no_show" << "no show" << QStringList { "غاب" };
        QTest::newRow("enrolled count") << "3" << "3 Enrolled" << QStringList { "3 مسجلين" };
    }
    void arabicLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, english);
        QFETCH(QStringList, arabicHas);
        const Json full { { "id", "p2" }, { "name", "Food Safety" }, { "category", "food_safety" },
            { "duration_hours", 1.5 }, { "recurrence_months", 12 } };
        // Picks the function under test from the row's text. It is called once per language,
        // because the wording depends on the language set at the time of the call.
        const auto shown = [&] {
            if (text == QLatin1String("meta"))
                return app::trainingProgMeta(app::TrainingProg::fromMap(full));
            if (text == QLatin1String("no_show"))
                return app::trainingOutcomeText(text);
            if (text == QLatin1String("3"))
                return app::fmtCount(3, QStringLiteral("Enrolled"));
            return app::trainingTimeText(text);
        };
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(shown(), english);
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        const QString arabic = shown();
        // English returns before the checks below, since a failed check leaves the function at
        // once and would hand Arabic to the tests that expect English.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        for (const QString& part : arabicHas)
            QVERIFY2(arabic.contains(part), qPrintable(arabic));
        // Text that is not a time stays as typed, "after lunch" included, so that row is the one
        // allowed to keep Latin letters.
        if (QByteArray(QTest::currentDataTag()) != "not a time")
            QVERIFY2(!arabic.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(arabic));
    }

    // Typed numbers: blanks take the defaults, anything that does not read in full is refused.
    void programmeRow_data()
    {
        // The last three columns matter only for accepted input; refused rows fill them with
        // placeholders that are not compared.
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("recurrence");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("scoreOut");
        QTest::addColumn<QString>("recurrenceOut");
        QTest::newRow("defaults") << "1"
                                  << "70"
                                  << "" << false << 1.0 << "70"
                                  << "";
        // Only the duration has a default at this stage. A blank score stays blank and does not
        // turn into 70.
        QTest::newRow("blank duration is one hour") << " "
                                                    << ""
                                                    << "" << false << 1.0 << ""
                                                    << "";
        QTest::newRow("half hours, blanks around") << " 1.5 "
                                                   << " 80 "
                                                   << " 12 " << false << 1.5 << "80"
                                                   << "12";
        // A comma is not read as a decimal point, so "1,5" is refused instead of becoming 1 or 15.
        QTest::newRow("duration with a comma") << "1,5"
                                               << "70"
                                               << "" << true << 0.0 << ""
                                               << "";
        QTest::newRow("duration not a number") << "abc"
                                               << "70"
                                               << "" << true << 0.0 << ""
                                               << "";
        QTest::newRow("score with a fraction") << "1"
                                               << "70.5"
                                               << "" << true << 0.0 << ""
                                               << "";
        QTest::newRow("recurrence not whole") << "1"
                                              << "70"
                                              << "1.5" << true << 0.0 << ""
                                              << "";
        // Group separators are refused as well: "1,250" must not pass as 1250 or as 1.
        QTest::newRow("recurrence grouped") << "1"
                                            << "70"
                                            << "1,250" << true << 0.0 << ""
                                            << "";
    }
    void programmeRow()
    {
        QFETCH(QString, duration);
        QFETCH(QString, score);
        QFETCH(QString, recurrence);
        QFETCH(bool, refused);
        app::TrainingProgDraft d;
        // The name is padded and the description holds only blanks, so each accepted row also
        // checks that the one is trimmed and the other becomes null.
        d.name = QStringLiteral("  Hygiene  ");
        d.description = QStringLiteral("   ");
        d.duration = duration;
        d.passScore = score;
        d.recurrence = recurrence;
        if (refused) {
            // Refused rows end here, before the output columns are fetched.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, app::trainingProgramRow(d));
            return;
        }
        const Json row = app::trainingProgramRow(d);
        QFETCH(double, hours);
        QFETCH(QString, scoreOut);
        QFETCH(QString, recurrenceOut);
        QCOMPARE(app::rowText(row, "name"), QStringLiteral("Hygiene"));
        QVERIFY(row["description"].is_null());
        // The hours are stored as a floating number even when whole, so "1" gives 1.0 and not the
        // integer 1.
        QVERIFY(row["duration_hours"].is_number_float());
        QCOMPARE(row["duration_hours"].get<double>(), hours);
        QCOMPARE(app::rowText(row, "passing_score"), scoreOut);
        QCOMPARE(app::rowText(row, "recurrence_months"), recurrenceOut);
        // Seven keys for each accepted row, blank fields included, so a blank value does not drop
        // its key from the row.
        QCOMPARE(row.size(), std::size_t(7));
    }

    // Blank texts store nulls; a capacity that is not whole is refused, 0 stays 0.
    void sessionRow()
    {
        app::TrainingSessionDraft d;
        d.programId = QStringLiteral("p1");
        d.date = QDate(2026, 3, 11);
        // The time is blanks only while trainer and location are never set; both cases must store
        // null.
        d.time = QStringLiteral("  ");
        d.capacity = QStringLiteral("0");
        const Json row = app::trainingSessionRow(d);
        QVERIFY(row["trainer_name"].is_null() && row["location"].is_null() && row["session_time"].is_null());
        QVERIFY(row["branch_id"].is_null());
        // Zero is a real capacity and must not be taken for a missing one; the cleared field
        // further down is what stores null.
        QCOMPARE(row["capacity"], Json(0));
        QCOMPARE(app::rowText(row, "session_date"), QStringLiteral("2026-03-11"));
        // The whole text must be a number; reading the leading 12 and dropping the rest would hide
        // a typing mistake.
        d.capacity = QStringLiteral("12 seats");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, app::trainingSessionRow(d));
        d.capacity.clear();
        QVERIFY(app::trainingSessionRow(d)["capacity"].is_null());
    }

    void sessionAndEnrolmentRecords()
    {
        // The row has the nested shape of a joined query, with the programme as an object and the
        // enrolments as a list. It carries no status, branch or capacity.
        Json row { { "id", "s1" }, { "program_id", "p1" }, { "session_date", "2026-03-11" },
            { "training_programs", Json { { "name", "Fire Safety" }, { "is_mandatory", true } } },
            { "training_enrollments",
                Json::array(
                    { Json { { "id", "e1" } }, Json { { "id", "e2" } }, Json { { "id", "e3" } } }) } };
        app::TrainingSess s = app::TrainingSess::fromMap(row);
        QCOMPARE(s.status, QStringLiteral("scheduled"));
        QVERIFY(!s.branchName);
        // The number is the length of the enrolment list, here three; once a capacity is known it
        // follows after a slash, as in 3/20.
        QCOMPARE(app::trainingEnrolledText(s), QStringLiteral("3 enrolled"));
        row["capacity"] = 20;
        QCOMPARE(app::trainingEnrolledText(app::TrainingSess::fromMap(row)), QStringLiteral("3/20 enrolled"));
        QCOMPARE(
            app::trainingSessionStatusText(QStringLiteral("in_progress")), QStringLiteral("IN PROGRESS"));
        // An unknown status is blue on the card and grey on the sheet.
        QCOMPARE(
            app::trainingSessionStatusColor(QStringLiteral("postponed"), false), app::colmera::info);
        QCOMPARE(
            app::trainingSessionStatusColor(QStringLiteral("postponed"), true), app::colmera::mutedText);
        // The session date is required, so the read fails without it instead of falling back to
        // some day.
        row.erase("session_date");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, app::TrainingSess::fromMap(row));

        const app::TrainingEnroll e = app::TrainingEnroll::fromMap(Json {
            { "id", "e1" }, { "session_id", "s1" }, { "employee_id", "x" }, { "employees", nullptr } });
        // A null employee still gives a usable record, with Unknown for the name and enrolled for
        // the missing status.
        QCOMPARE(e.name, QStringLiteral("Unknown"));
        QCOMPARE(e.status, QStringLiteral("enrolled"));
        // As with programmes, a score with a fraction, here 7.5, fails the read.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            app::TrainingEnroll::fromMap(
                Json { { "id", "e1" }, { "session_id", "s1" }, { "employee_id", "x" }, { "score", 7.5 } }));
        // Failing a course still completes it, while not turning up does not, so only the first
        // stamps a completion.
        QVERIFY(app::trainingOutcomeStampsCompletion(QStringLiteral("failed")));
        QVERIFY(!app::trainingOutcomeStampsCompletion(QStringLiteral("no_show")));
    }

    // Compliant: every mandatory programme passed (or none defined); partial: some pass of
    // any programme; no training: no pass at all.
    void compliance_data()
    {
        QTest::addColumn<QStringList>("mandatory");
        QTest::addColumn<QStringList>("passed");
        QTest::addColumn<int>("state");
        const QStringList m { QStringLiteral("m1"), QStringLiteral("m2") };
        // Passes beyond the mandatory ones, here x, do no harm.
        QTest::newRow("all passed") << m << QStringList { "m1", "m2", "x" }
                                    << int(app::TrainingCompliance::Compliant);
        QTest::newRow("one of two") << m << QStringList { "m2" } << int(app::TrainingCompliance::Partial);
        // A pass of an optional programme lifts the employee out of no training even though
        // neither mandatory one is passed.
        QTest::newRow("only optional") << m << QStringList { "x" } << int(app::TrainingCompliance::Partial);
        QTest::newRow("nothing") << m << QStringList {} << int(app::TrainingCompliance::NoTraining);
        // With nothing mandatory the result is compliant even without a single pass, so the empty
        // list has to be decided before the missing passes are.
        QTest::newRow("no mandatory programmes")
            << QStringList {} << QStringList {} << int(app::TrainingCompliance::Compliant);
    }
    void compliance()
    {
        QFETCH(QStringList, mandatory);
        QFETCH(QStringList, passed);
        QFETCH(int, state);
        // Both sides are compared as int because the data column holds the state as int.
        QCOMPARE(
            int(app::trainingComplianceOf(QSet<QString>(passed.begin(), passed.end()), mandatory)), state);
    }

    // Only passes whose session names a programme count; the counts add up to the staff.
    void passesAndCounts()
    {
        // One employee per case: e1 passes two programmes, e2 only x, and the two passes of e3
        // name no programme, once through a null session and once through a null id.
        const app::Rows passes { Json { { "employee_id", "e1" },
                                     { "training_sessions", Json { { "program_id", "m1" } } } },
            Json { { "employee_id", "e1" }, { "training_sessions", Json { { "program_id", "m2" } } } },
            Json { { "employee_id", "e2" }, { "training_sessions", Json { { "program_id", "x" } } } },
            Json { { "employee_id", "e3" }, { "training_sessions", nullptr } },
            Json { { "employee_id", "e3" }, { "training_sessions", Json { { "program_id", nullptr } } } } };
        const auto map = app::trainingPassMap(passes);
        // An employee whose passes are all unusable gets no entry at all, not an empty one.
        QVERIFY(!map.contains(QStringLiteral("e3")));
        // The staff list decides who is counted; e4 has no passes and appears only here.
        const app::Rows staff { Json { { "id", "e1" } }, Json { { "id", "e2" } }, Json { { "id", "e3" } },
            Json { { "id", "e4" } } };
        const app::TrainingComplianceCounts c
            = app::trainingComplianceCounts(staff, map, { QStringLiteral("m1"), QStringLiteral("m2") });
        // With m1 and m2 mandatory, e1 is compliant, e2 partial, and e3 and e4 have no training: 1
        // + 1 + 2 = 4 staff.
        QCOMPARE(c.compliant, 1);
        QCOMPARE(c.partial, 1);
        QCOMPARE(c.noTraining, 2);
        // Up to eight characters fit unchanged. Longer names keep seven and gain an ellipsis, so
        // the nine of "Fire Safe" become "Fire Sa…", again eight wide.
        QCOMPARE(app::trainingColumnHead(QStringLiteral("Hygiene1")), QStringLiteral("Hygiene1"));
        QCOMPARE(app::trainingColumnHead(QStringLiteral("Fire Safe")), QStringLiteral("Fire Sa…"));
        QCOMPARE(app::trainingColumnHead(QStringLiteral("Allergen A")), QStringLiteral("Allerge…"));
    }

    // The invitation reads exactly as the product sends it, in English.
    void invitationText_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("message");
        // The time goes before the full stop and the place becomes a sentence of its own. The stop
        // after "training" is part of the expected wording, as the comparison is exact.
        QTest::newRow("time and place")
            << "10:00 AM"
            << "training room"
            << "You are enrolled in Food Safety training. on Tue 3 Mar at 10:00 AM. "
               "Location: training room. Please attend.";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "You are enrolled in Food Safety training. on Tue 3 Mar. Please attend.";
        QTest::newRow("place only")
            << ""
            << "Room 2"
            << "You are enrolled in Food Safety training. on Tue 3 Mar. Location: Room 2. Please attend.";
    }
    void invitationText()
    {
        QFETCH(QString, time);
        QFETCH(QString, location);
        QFETCH(QString, message);
        // The table writes a missing part as blank text, while the function takes an optional, so
        // it is converted here.
        const std::optional<QString> t = time.isEmpty() ? std::nullopt : std::optional<QString>(time);
        const std::optional<QString> l = location.isEmpty() ? std::nullopt : std::optional<QString>(location);
        QCOMPARE(
            app::trainingInvitationText(QStringLiteral("Food Safety"), QDate(2026, 3, 3), t, l), message);
        const app::Rows phones { Json { { "phone", " 010 123 " } }, Json { { "phone", "   " } },
            Json { { "phone", nullptr } }, Json { { "phone", " 010 123 " } } };
        // Blank and null phones are dropped. The others are returned as stored, with their blanks
        // and duplicates, so any tidying is left to the caller.
        QCOMPARE(app::trainingInvitationPhones(phones), (QStringList { " 010 123 ", " 010 123 " }));
    }

    void manageRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("manages");
        for (const char* r : { "owner", "super_admin", "operations", "hr" })
            QTest::newRow(r) << QString::fromLatin1(r) << true;
        // Role names match exactly: "Owner" and "HR" are refused although their lower case forms
        // manage. The empty role gets a tag of its own so the test log can name it.
        for (const char* r : { "manager", "gm", "Owner", "HR", "" })
            QTest::newRow(*r ? r : "empty") << QString::fromLatin1(r) << false;
    }
    void manageRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, manages);
        QCOMPARE(app::trainingRoleManages(role), manages);
    }
};

QUILLORA_TEST(TestTrainingRules)
#include "test_training_rules.moc"
