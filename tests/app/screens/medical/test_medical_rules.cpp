/*
 * Pins down the sums, texts and refusals of the medical insurance rules with hand-made rows, with
 * no store and no loaded screen. Archive rows go from a month list to the rows of one month and on
 * to its figures, or straight to the centre figures and the attention cards drawn from them. Form
 * drafts go the other way, into a row to store or into nothing when they are refused. Money is
 * added up in whole piastres, a hundredth of a pound each. The one shared state touched is the
 * app's language source, which is set for a single call and then put back.
 */
#include "app/app_state.h"
#include "app/screens/medical/family_enrollment_screen.h"
#include "app/screens/medical/medical_policies_screen.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/medical/staff_enrollment_screen.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Each field is taken as Json, so a test can pass null, or a value of the wrong kind such as text
// for the amount.
Json medRow(Json y, Json m, Json pol, Json amt, Json code)
{
    return Json { { "ded_yr", y }, { "ded_mnth", m }, { "pol_name", pol }, { "per_amt", amt },
        { "ihalvern_id", code } };
}

} // namespace

class TestMedicalRules : public QObject {
    Q_OBJECT
private slots:
    void monthFiguresAddUpToThePiastre()
    {
        // One employee under two policies; a row without a code; a row without a policy.
        const Rows rows {
            medRow(2024, 3, "AXA", 100.10, 1001),
            medRow(2024, 3, "Dental", 45.05, 1001),
            medRow(2024, 3, "AXA", 0.1, 1002),
            medRow(2024, 3, "AXA", 0.2, nullptr),
            medRow(2024, 3, nullptr, 12.0, 1003),
            medRow(2024, 2, "AXA", 999.0, 1004),
            medRow(nullptr, 3, "AXA", 5.0, 1005),
        };
        const QStringList months = app::medicalMonthList(rows);
        // Months come newest first and once each. The row with a null year yields no month.
        QCOMPARE(months, (QStringList { "2024-03", "2024-02" }));
        const Rows march = app::medicalForMonth(rows, months.front());
        // Of seven rows, the February one and the one without a year drop out. Rows lacking a code
        // or a policy still belong to March, or their money would be lost from the total.
        QCOMPARE(int(march.size()), 5);
        const app::MedicalMonthFigures f = app::medicalMonthFigures(march);
        // Each amount is turned into whole piastres before adding: 10010 + 4505 + 10 + 20 + 1200 =
        // 15745. Adding doubles instead could drift, since 0.1 + 0.2 is not exactly 0.3.
        QCOMPARE(f.totalPiastres, qint64(10010 + 4505 + 10 + 20 + 1200));
        qint64 sum = 0;
        // The parts must make up the whole; this would break if the row with no policy were
        // skipped instead of grouped.
        for (const auto& p : f.policies)
            sum += p.piastres;
        QCOMPARE(sum, f.totalPiastres);
        QCOMPARE(f.employees, 4); // 1001, 1002, 1003 and "no code" together
        QCOMPARE(f.perEmployeePiastres, qint64(3936)); // 157.45 / 4 = 39.3625
        QCOMPARE(f.policies.front().name, QStringLiteral("AXA"));
        // AXA counts 1001, 1002 and the row without a code, which stands as one employee. Its
        // amount is 10010 + 10 + 20 = 10040 piastres, ahead of Dental at 4505 and Unknown at 1200.
        QCOMPARE(f.policies.front().employees, 3);
        QCOMPARE(f.policies.back().name, QStringLiteral("Unknown"));
        QCOMPARE(f.policies.at(1).name, QStringLiteral("Dental"));
        // A share of a zero total is 0, not the NaN that 0/0 would give.
        QCOMPARE(app::medicalShare(0, 0), 0.0);
        QCOMPARE(app::medicalMonthLabel(QStringLiteral("2024-03")), QStringLiteral("Mar 2024"));
        // An unreadable month number leaves the name empty, but the space and the year stay.
        QCOMPARE(app::medicalMonthLabel(QStringLiteral("2024-xx")), QStringLiteral(" 2024"));
        QCOMPARE(app::medicalMonthLetter(QStringLiteral("2024-09")), QStringLiteral("S"));
    }

    void archiveRefusesOtherKinds()
    {
        // The amount is the text "12.5". It could be read as a number, yet both ways into the
        // archive throw instead of converting it or counting it as 0.
        const Rows bad { medRow(2024, 3, "AXA", "12.5", 1001) };
        QVERIFY_THROWS_EXCEPTION(app::MedicalArchiveError, app::medicalMonthFigures(bad));
        QVERIFY_THROWS_EXCEPTION(
            app::MedicalArchiveError, app::medicalCentreFigures(bad, 1, 0, {}, 0, {}, false));
    }

    void moneyTexts_data()
    {
        // One amount per row with four expected texts: the deduction style and the centre style,
        // each in English and in Arabic.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("deductionAr");
        QTest::addColumn<QString>("centreAr");
        QTest::newRow("small") << 850.0 << "EGP 850"
                               << "850" << "ج.م 850" << "850";
        // The two styles round differently: 12480 is 12.48 thousand, shown with one decimal as
        // 12.5K for deductions and as whole thousands, 12k, for the centre.
        QTest::newRow("thousands") << 12480.0 << "EGP 12.5K"
                                   << "12k" << "12.5 ألف ج.م" << "12 ألف";
        QTest::newRow("half up") << 1500.0 << "EGP 1.5K"
                                 << "2k" << "1.5 ألف ج.م" << "2 ألف";
        QTest::newRow("47k") << 47300.0 << "EGP 47.3K"
                             << "47k" << "47.3 ألف ج.م" << "47 ألف";
        // For millions both styles gain a decimal: 2.345678 becomes 2.35M for deductions and 2.3M
        // for the centre.
        QTest::newRow("millions") << 2345678.0 << "EGP 2.35M"
                                  << "2.3M" << "2.35 مليون ج.م" << "2.3 مليون";
        QTest::newRow("zero") << 0.0 << "EGP 0"
                              << "0" << "ج.م 0" << "0";
    }
    void moneyTexts()
    {
        QFETCH(double, amount);
        QFETCH(QString, deduction);
        QFETCH(QString, centre);
        QFETCH(QString, deductionAr);
        QFETCH(QString, centreAr);
        QCOMPARE(app::medicalDeductionMoney(amount, false), deduction);
        QCOMPARE(app::medicalCentreMoney(amount), centre);
        // Arabic reads the scale in words, with no Latin letter (direction isolates aside).
        const auto plain = [](QString s) {
            // Direction isolates are invisible and the no-break space looks like a plain one;
            // without this step, texts that look equal would compare as different.
            s.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
            return s.replace(QChar(0x00A0), QLatin1Char(' '));
        };
        QCOMPARE(plain(app::medicalDeductionMoney(amount, true)), deductionAr);
        // The deduction text takes its language as an argument, but the centre text asks the app,
        // so the app's source has to be switched for this call.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        const QString centreInArabic = plain(app::medicalCentreMoney(amount));
        // Put back before the comparison: a failed QCOMPARE leaves the function, and the tests
        // after it would then run in Arabic.
        app::setAppLanguageSource({});
        QCOMPARE(centreInArabic, centreAr);
    }

    void trendBars()
    {
        Rows rows;
        // Amounts rise from 100 in January to 1200 in December, so the last bar is the tallest.
        for (int m = 1; m <= 12; ++m)
            rows.push_back(medRow(2024, m, "AXA", 100.0 * m, 1));
        rows.push_back(medRow(2023, 12, "AXA", 5000.0, 1)); // the thirteenth month is left out
        const auto bars = app::medicalTrend(rows, app::medicalMonthList(rows));
        QCOMPARE(int(bars.size()), 12);
        // The bars run from oldest to newest, while the month list they are made from runs the
        // other way.
        QCOMPARE(bars.front().key, QStringLiteral("2024-01"));
        // 1200 gets the full 64. The scale comes from the twelve months shown; the 5000 of
        // December 2023 would otherwise have pushed this bar down to about 15.
        QCOMPARE(bars.back().height, 64);
        QCOMPARE(bars.front().height, 5); // 100/1200 × 64 = 5.3
        const Rows one { medRow(2024, 1, "AXA", 0.0, 1) };
        // A month of zero still gets a bar 4 high, and a highest amount of zero must not lead to a
        // division by zero.
        QCOMPARE(app::medicalTrend(one, app::medicalMonthList(one)).front().height, 4);
    }

    void centreFigures()
    {
        const Rows rows {
            medRow(2025, 3, "AXA", 30000.0, 1),
            medRow(2025, 3, "AXA", 17300.0, 2.0),
            medRow(2025, 3, "Bupa", 1500.0, 2),
            medRow(2025, 3, nullptr, 100.0, nullptr),
            medRow(2025, 2, "Old plan", 99999.0, 3),
        };
        const Rows enrolled { { { "employee_id", "a" } }, { { "employee_id", "a" } },
            { { "employee_id", "" } }, { { "employee_id", "b" } } };
        // The 10 is the number of active staff, and the label "old" is a fallback used only when
        // the archive holds no month.
        const app::MedicalCentreFigures f
            = app::medicalCentreFigures(rows, 10, 0, enrolled, 3, QStringLiteral("old"), false);
        QCOMPARE(f.monthLabel, QStringLiteral("Mar 2025"));
        QCOMPARE(f.coveredStaff, 2); // 2 and 2.0 are one code; a missing code covers nobody
        QCOMPARE(f.archivePolicies, 3);
        // Only the newest month counts: 30000 + 17300 + 1500 + 100 = 48900 pounds, or 4890000
        // piastres. The 99999 of February stays out.
        QCOMPARE(f.totalPiastres, qint64(4890000));
        // Employee "a" is listed twice and counts once, and the empty id counts for nobody, which
        // leaves a and b.
        QCOMPARE(f.enrolledStaff, 2);
        // 10 active less 2 covered leaves 8, and 2 of 10 is 20%. Coverage goes by the archive's
        // codes, not by the in-app enrollments.
        QCOMPARE(f.uncovered(), qint64(8));
        QCOMPARE(f.coverageRate(), 20.0);
        QCOMPARE(f.policies.front().name, QStringLiteral("AXA"));
        QCOMPARE(f.policies.front().employees, 2);
        QCOMPARE(app::medicalCentreMoney(double(f.policies.front().piastres) / 100), QStringLiteral("47k"));
        const auto cards = app::medicalAttention(f);
        QCOMPARE(int(cards.size()), 2);
        // MEDIUM stands before HIGH, so the list must not be taken as sorted with the gravest card
        // first.
        QCOMPARE(cards.at(0).severity, QStringLiteral("MEDIUM"));
        QCOMPARE(cards.at(1).severity, QStringLiteral("HIGH"));
        QCOMPARE(cards.at(1).title, QStringLiteral("8 active staff not on insurance"));
        QCOMPARE(cards.at(1).detail,
            QStringLiteral("Coverage is 20% — enroll eligible staff or confirm probation"));

        // Empty archive: the label stays, nothing covered, the rate rule fires HIGH at 0%.
        const app::MedicalCentreFigures e = app::medicalCentreFigures({}, 5, 2, {}, 0, f.monthLabel, false);
        QCOMPARE(e.monthLabel, QStringLiteral("Mar 2025"));
        QCOMPARE(e.uncovered(), qint64(5));
        QCOMPARE(app::medicalCoverageColor(e.coverageRate()), app::colmera::danger);
        const auto ec = app::medicalAttention(e);
        QCOMPARE(int(ec.size()), 2);
        QCOMPARE(ec.at(0).severity, QStringLiteral("HIGH"));
        QCOMPARE(ec.at(1).title, QStringLiteral("Policies exist but no staff enrolled in-app"));

        // Codes of leavers: above 100 %, none uncovered; no active staff: no rate rule.
        const app::MedicalCentreFigures over = app::medicalCentreFigures(rows, 1, 1, enrolled, 0, {}, false);
        // Two covered codes against one active employee give 200%; the uncovered count stops at 0
        // instead of going to -1.
        QCOMPARE(over.uncovered(), qint64(0));
        QCOMPARE(over.coverageRate(), 200.0);
        QVERIFY(app::medicalAttention(over).empty());
        // With no active staff the rate is 0, as there is nothing to divide by.
        QCOMPARE(app::medicalCentreFigures(rows, 0, 1, enrolled, 0, {}, false).coverageRate(), 0.0);
        QCOMPARE(app::medicalCentreCount(12345), QStringLiteral("12,345"));
    }

    void enrollmentActivity_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("active");
        QTest::newRow("open") << QString() << true;
        // The end date is exclusive: on the very day it names, the enrollment is already over.
        QTest::newRow("ends today") << "2026-05-10" << false;
        QTest::newRow("ends tomorrow") << "2026-05-11" << true;
        QTest::newRow("ended") << "2025-01-01" << false;
        // A date that can't be read is treated like no end date, so the enrollment stays active.
        QTest::newRow("unreadable") << "soon" << true;
    }
    void enrollmentActivity()
    {
        QFETCH(QString, end);
        QFETCH(bool, active);
        // The moment is fixed and carries its own zone, so the outcome depends on neither the
        // clock nor the zone of the machine.
        const QDateTime now(QDate(2026, 5, 10), QTime(9, 30), QTimeZone("Africa/Cairo"));
        Json row { { "end_date", end.isEmpty() ? Json(nullptr) : Json(end.toStdString()) } };
        QCOMPARE(app::medicalEnrollmentActive(row, now), active);
    }

    void enrollmentRow()
    {
        app::MedicalEnrollmentDraft d;
        d.start = QDate(2026, 3, 1);
        // A start date alone is not enough: without employee and policy there is no row to store.
        QVERIFY(!app::medicalEnrollmentRow(d));
        d.employeeId = QStringLiteral("e1");
        d.policyId = QStringLiteral("p1");
        auto row = app::medicalEnrollmentRow(d);
        QVERIFY(row);
        // An open enrollment has a null end date, the same form that medicalEnrollmentActive reads
        // as active.
        QVERIFY((*row)["end_date"].is_null());
        QCOMPARE(app::rowText(*row, "start_date"), QStringLiteral("2026-03-01"));
        d.end = QDate(2026, 1, 1); // an end before the start follows the start
        QCOMPARE(app::rowText(*app::medicalEnrollmentRow(d), "end_date"), QStringLiteral("2026-03-01"));
    }

    void policyAmounts_data()
    {
        // In the "stored" column the word "null" stands for a JSON null, and refused rows leave
        // the column empty.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "50000" << true << "50000";
        QTest::newRow("decimal") << "260.5" << true << "260.5";
        // Blank input is accepted and means no amount; it is not an error and not a zero.
        QTest::newRow("empty") << "  " << true << "null";
        QTest::newRow("grouped") << "50,000" << false << "";
        QTest::newRow("text") << "abc" << false << "";
        QTest::newRow("negative") << "-5" << false << "";
    }
    void policyAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        const app::MedicalPolicyBuilt built
            = app::medicalPolicyRow({ QStringLiteral(" Gold "), {}, typed, QStringLiteral("100"), {} });
        // For a named policy, exactly one of the two is present: a row, or the text that says why
        // the amount was refused.
        QCOMPARE(bool(built.row), accepted);
        QCOMPARE(built.refusal.isEmpty(), accepted);
        if (accepted) {
            const Json& v = (*built.row)["coverage_amount"];
            QCOMPARE(v.is_null() ? QStringLiteral("null") : app::medicalPlainNumber(v), stored);
            QCOMPARE(app::rowText(*built.row, "name"), QStringLiteral("Gold"));
            QVERIFY((*built.row)["provider"].is_string()); // empty text, not null
        }
        // A blank name gives neither a row nor a refusal text, so a caller must test the row
        // itself and not take an empty refusal for success.
        QVERIFY(!app::medicalPolicyRow({ QStringLiteral("   "), {}, {}, {}, {} }).row);
        QVERIFY(app::medicalPolicyRow({ QStringLiteral("   "), {}, {}, {}, {} }).refusal.isEmpty());
    }

    void memberRows()
    {
        const QDate today(2026, 5, 10);
        app::MedicalMemberDraft d;
        d.employeeId = QStringLiteral("e1");
        d.name = QStringLiteral("   ");
        // The name is trimmed before the check, so spaces alone count as no name.
        QVERIFY(!app::medicalMemberRow(d, today));
        d.name = QStringLiteral("  Mona  ");
        auto row = app::medicalMemberRow(d, today);
        QVERIFY(row);
        QCOMPARE(app::rowText(*row, "name"), QStringLiteral("Mona"));
        // The draft's relation was never set; it starts out as spouse.
        QCOMPARE(app::rowText(*row, "relation"), QStringLiteral("spouse"));
        // A policy or birth date left out is stored as null.
        QVERIFY((*row)["policy_id"].is_null());
        QVERIFY((*row)["date_of_birth"].is_null());
        d.dateOfBirth = today.addDays(1); // a birth date in the future is refused
        QVERIFY(!app::medicalMemberRow(d, today));
        d.dateOfBirth = QDate(1990, 4, 2);
        QCOMPARE(app::rowText(*app::medicalMemberRow(d, today), "date_of_birth"), QStringLiteral("1990-04-02"));
        QCOMPARE(app::medicalMemberLine(Json { { "relation", "child" } }), QStringLiteral("child"));
        // A null relation reads as "other", and the date is cut to its day: "2019-01-05T00:00"
        // gives "2019-01-05". With no date, as above, the separator goes too.
        QCOMPARE(
            app::medicalMemberLine(Json { { "relation", nullptr }, { "date_of_birth", "2019-01-05T00:00" } }),
            QStringLiteral("other · 2019-01-05"));
        QCOMPARE(
            app::FamilyEnrollmentScreen::_relationIcon(QStringLiteral("spouse")), QStringLiteral("heart"));
        // A relation the icon table does not know falls back to the person icon.
        QCOMPARE(
            app::FamilyEnrollmentScreen::_relationIcon(QStringLiteral("cousin")), QStringLiteral("person"));
    }
};

QUILLORA_TEST(TestMedicalRules)
#include "test_medical_rules.moc"
