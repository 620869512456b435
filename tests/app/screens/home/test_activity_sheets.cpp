/*
 * Opens the sheets for one activity event and for a group of events, then reads back their text
 * blocks, buttons and heights. Each test builds its events as JSON and passes them, with a host
 * widget at the bottom of a navigator, to the open functions. Child widgets are found by object
 * name, and a click on the record button is followed to a pushed screen or a snack bar.
 */
#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/navigation/screen_registry.h"
#include "app/widgets/nav/activity_event_sheet.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QPushButton>
#include <QTest>

using app::Json;
using platform::ui::DraggableSheet;

namespace {

QStringList texts(QWidget* in, const char* name)
{
    QStringList out;
    for (auto* t : in->findChildren<platform::ui::TextBlock*>(QLatin1String(name)))
        out << t->text();
    return out;
}

// Anything but exactly one match gives a marker such as "<0 texts>", so a failed comparison shows
// the count instead of reading from an empty list.
QString oneText(QWidget* in, const char* name)
{
    const QStringList all = texts(in, name);
    return all.size() == 1 ? all.front() : QStringLiteral("<%1 texts>").arg(all.size());
}

// The subject goes into the id, the description and the supplier, while the total stays text, so a
// group can mix "150" with "n/a".
Json pettyCash(const char* subject, const char* total, const char* at = "2026-03-10T08:00:00Z")
{
    return Json { { "id", std::string("pc-") + subject }, { "happened_at", at }, { "module", "finance" },
        { "severity", "info" }, { "title", "Petty cash submitted" }, { "actor_name", "Mona" },
        { "description", std::string("Receipt from ") + subject }, { "record_table", "petty_cash" },
        { "record_id", "c1a0e0b2-1111-2222-3333-444455556666" },
        { "metadata", { { "supplier", subject }, { "total", total } } } };
}

} // namespace

class TestActivitySheets : public QObject {
    Q_OBJECT
    platform::ui::Navigator* _nav = nullptr;
    // Sits at depth 1 of the navigator, so a depth of 2 means one more screen was pushed.
    QWidget* _host = nullptr;

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        _nav = new platform::ui::Navigator;
        _nav->resize(400, 800);
        _host = new QWidget;
        _nav->push(_host);
        _nav->show();
        // The registry is shared by the whole process, so cleanup() has to take this entry out
        // again.
        app::ScreenRegistry::instance().add(
            QStringLiteral("PettyCashScreen"), [](const Json&) { return new QWidget; });
    }
    void cleanup()
    {
        app::ScreenRegistry::instance().remove(QStringLiteral("PettyCashScreen"));
        // Undoes arabicRows(), and does so even when that test stops at a failed check.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        delete _nav;
        _nav = nullptr;
        testsupport::leaveDemoBackend();
    }

    void bareEvent()
    {
        // With no actor the subtitle falls back to "System", and without time, branch, metadata or
        // record only the Severity row is left.
        DraggableSheet* sheet = app::openActivityEventSheet(
            _host, Json { { "title", "Cash short" }, { "severity", "critical" } });
        QCOMPARE(oneText(sheet, "sheetTitle"), QStringLiteral("Cash short"));
        QCOMPARE(oneText(sheet, "sheetSubtitle"), QStringLiteral("System")); // no age without a moment
        QCOMPARE(texts(sheet, "kvLabel"), QStringList({ "Severity" }));
        QCOMPARE(texts(sheet, "kvValue"), QStringList({ "critical" }));
        QVERIFY(!sheet->findChild<QPushButton*>("openRecord"));
        QCOMPARE(sheet->heightFraction(), 0.62);
        QCOMPARE(sheet->minFraction(), 0.40);
        QCOMPARE(sheet->maxHeightFraction(), 0.90);
    }

    void rowsAndDestination()
    {
        Json e = pettyCash("Nile Foods", "150");
        e["branch_name"] = "Zamalek";
        // Replaces the whole metadata object, so supplier and total are gone. The null notes and
        // the blank reason must give no row, while custom_key shows its raw key as the label.
        e["metadata"] = { { "amount", 12500 }, { "status", "approved" }, { "notes", nullptr },
            { "reason", "   " }, { "rating", 3 }, { "custom_key", "x" } };
        DraggableSheet* sheet = app::openActivityEventSheet(_host, e);
        QCOMPARE(
            oneText(sheet, "sheetSubtitle"), QStringLiteral("Finance · 11:00 AM")); // 60 min ago, same day
        QCOMPARE(texts(sheet, "kvLabel"),
            QStringList(
                { "Branch", "By", "Time", "Severity", "Amount", "Status", "Rating", "custom_key", "Ref" }));
        // 08:00 UTC is shown as 11:00 AM, three hours ahead. The rating becomes stars plus the
        // number, and the long record id is cut to its first eight characters.
        QCOMPARE(texts(sheet, "kvValue"),
            QStringList({ "Zamalek", "Mona", "10 Mar 2026, 11:00 AM", "info", "EGP 12,500", "approved",
                "★★★ (3)", "x", "petty_cash · c1a0e0b2…" }));
        auto* open = sheet->findChild<QPushButton*>("openRecord");
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Open Petty Cash"));
        // QPointer turns null once the sheet is destroyed, so the wait proves that the button
        // closes its own sheet.
        QPointer<DraggableSheet> guard(sheet);
        open->click();
        QTRY_VERIFY(!guard);
        QCOMPARE(_nav->depth(), 2); // the petty-cash screen on top of the host
    }

    void arabicRows()
    {
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        Json e { { "title", "Petty cash submitted" }, { "metadata", { { "amount", 12500 } } } };
        DraggableSheet* sheet = app::openActivityEventSheet(_host, e);
        QCOMPARE(texts(sheet, "kvLabel"), QStringList({ "الخطورة", "المبلغ" }));
        // The invisible marks isolate the right-to-left amount and, inside it, the left-to-right
        // digits, so neighbouring text cannot reorder them. They are part of the compared string.
        QCOMPARE(texts(sheet, "kvValue"),
            QStringList({ "معلومة", QStringLiteral("\u2067ج.م \u206612,500\u2069\u2069") }));
    }

    void destinations_data()
    {
        // An id alone gives neither button nor Ref row. A table with an id gives Ref even when it
        // leads nowhere, and a table alone can still give a button.
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("ref");
        QTest::newRow("id without table") << QByteArray(R"({"record_id":"12345678"})") << QString() << false;
        QTest::newRow("unlisted table")
            << QByteArray(R"({"record_table":"demo","record_id":"12345678"})") << QString() << true;
        QTest::newRow("alerts") << QByteArray(R"({"record_table":"alerts"})") << QStringLiteral("Open Alerts")
                                << false;
        QTest::newRow("unregistered screen")
            << QByteArray(R"({"record_table":"cheques","record_id":"12345678"})")
            << QStringLiteral("Open Cheques") << true;
    }
    void destinations()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, button);
        QFETCH(bool, ref);
        DraggableSheet* sheet = app::openActivityEventSheet(_host, Json::parse(event.toStdString()));
        auto* open = sheet->findChild<QPushButton*>("openRecord");
        QCOMPARE(open ? open->text() : QString(), button);
        QCOMPARE(texts(sheet, "kvLabel").contains("Ref"), ref);
        if (ref)
            QVERIFY(texts(sheet, "kvValue").last().endsWith(QStringLiteral(" · 12345678")));
        if (!open)
            return;
        open->click();
        // Registration of ChequesScreen is looked up at run time, so either outcome fits: a pushed
        // screen, or an unchanged stack with a snack bar.
        if (app::ScreenRegistry::instance().has(QStringLiteral("ChequesScreen"))
            || button.endsWith("Alerts")) {
            QTRY_COMPARE(_nav->depth(), 2);
        } else {
            QCOMPARE(_nav->depth(), 1);
            auto* snack = platform::ui::SnackBar::current(_host);
            QVERIFY(snack);
            QCOMPARE(snack->text(), app::notAvailableYetText());
        }
    }

    void groupSheet()
    {
        // The total is 150 + 250 = 400 because "n/a" is not a number, and Nile Foods is named once
        // in the subtitle although it has two rows.
        const app::ActivityGroup g { { pettyCash("Nile Foods", "150", "2026-03-10T08:00:00Z"),
            pettyCash("Delta Dairy", "250", "2026-03-10T07:00:00Z"),
            pettyCash("Nile Foods", "n/a", "2026-03-10T06:00:00Z") } };
        DraggableSheet* sheet = app::openActivityGroupSheet(_host, g);
        QCOMPARE(sheet->heightFraction(), 0.70);
        QCOMPARE(sheet->maxHeightFraction(), 0.92);
        QCOMPARE(oneText(sheet, "sheetTitle"), QStringLiteral("Petty cash submitted · 3"));
        QCOMPARE(oneText(sheet, "sheetSubtitle"), QStringLiteral("EGP 400  ·  Nile Foods, Delta Dairy"));
        QCOMPARE(texts(sheet, "groupRowMain"), QStringList({ "Nile Foods", "Delta Dairy", "Nile Foods" }));

        // A row opens that event's sheet above the group sheet, which stays open.
        const auto rows = sheet->findChildren<core::Tappable*>("groupRow");
        QCOMPARE(rows.size(), 3);
        // Row 1 is Delta Dairy, so finding that name in the new sheet shows that the row opened
        // its own event.
        QTest::keyClick(rows[1], Qt::Key_Space);
        DraggableSheet* eventSheet = nullptr;
        QTRY_VERIFY((eventSheet = _nav->findChild<DraggableSheet*>("activityEventSheet")));
        QCOMPARE(oneText(eventSheet, "sheetTitle"), QStringLiteral("Petty cash submitted"));
        QVERIFY(texts(eventSheet, "kvValue").contains("Delta Dairy"));
        QVERIFY(sheet->isVisible());
        eventSheet->reject();

        QPointer<DraggableSheet> guard(sheet);
        sheet->findChild<QPushButton*>("openRecord")->click();
        QTRY_VERIFY(!guard);
        QCOMPARE(_nav->depth(), 2);
    }

    void groupWithoutSubjects()
    {
        // With neither title nor metadata, the heading falls back to "Event", the description is
        // not used as row text, and both rows stay with empty text.
        Json a { { "happened_at", "2026-03-10T08:00:00Z" }, { "description", "x" } };
        DraggableSheet* sheet = app::openActivityGroupSheet(_host, { { a, a } });
        QCOMPARE(oneText(sheet, "sheetTitle"), QStringLiteral("Event · 2"));
        QVERIFY(texts(sheet, "sheetSubtitle").isEmpty());
        QCOMPARE(texts(sheet, "groupRowMain"), QStringList({ "", "" }));
        QVERIFY(!sheet->findChild<QPushButton*>("openRecord"));
    }
};

QUILLORA_TEST(TestActivitySheets)
#include "test_activity_sheets.moc"
