// Long lists on the ledger, payables, receivables, payment runs, CRM, employees and
// campaigns screens are made as they are seen: opened on a table of hundreds of rows, a screen
// makes only the first rows' widgets, and the rest as the view is scrolled to the end.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

using app::Json;
using app::Rows;

namespace {

constexpr int kRows = 120;

// `count` more rows in the demo table, copies of its first seeded row with ids and
// names of their own.
void addRows(const char* table, int count)
{
    Rows& rows = app::DemoStore::tables().ensure(table);
    const Json model = rows.empty() ? Json::object() : rows.front();
    for (int i = 0; i < count; ++i) {
        Json row = model;
        row["id"] = app::DemoStore::newId();
        for (const char* name : { "name", "full_name", "memo" })
            if (row.contains(name))
                row[name] = std::string("Long list ") + std::to_string(i);
        rows.push_back(std::move(row));
    }
}

int widgetsNamed(QWidget* screen, const QRegularExpression& name)
{
    int n = 0;
    for (QWidget* w : screen->findChildren<QWidget*>())
        n += name.match(w->objectName()).hasMatch() ? 1 : 0;
    return n;
}

} // namespace

class TestListsAsSeen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void aLongListOpensWithItsFirstRowsOnly_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::newRow("journal entries") << "GeneralLedgerScreen" << "journal_entries" << "^entry\\d+$";
        QTest::newRow("bills payable") << "ApScreen" << "ap_bills" << "^billRow$";
        QTest::newRow("invoices receivable") << "ArScreen" << "ar_invoices" << "^invoiceRow$";
        QTest::newRow("payment runs") << "PaymentsScreen" << "payment_runs" << "^run\\d+$";
        QTest::newRow("guests") << "CrmScreen" << "crm_guests" << "^guestName$";
        QTest::newRow("employees") << "EmployeesScreen" << "employees" << "^employeeRow$";
        QTest::newRow("campaigns") << "MarketingScreen" << "marketing_campaigns" << "^campaignName$";
    }
    void aLongListOpensWithItsFirstRowsOnly()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QFETCH(QString, row);
        addRows(table.toLatin1().constData(), kRows);
        const QRegularExpression name(row);
        std::unique_ptr<QWidget> s(app::ScreenRegistry::instance().create(screen));
        QVERIFY(s);
        s->resize(420, 500);
        s->show();
        QTRY_VERIFY_WITH_TIMEOUT(widgetsNamed(s.get(), name) > 0, 10000);
        QTest::qWait(50);
        const int first = widgetsNamed(s.get(), name);
        qInfo("%s: %d of %d made at first", QTest::currentDataTag(), first, kRows);
        QVERIFY2(first < kRows * 3 / 4, qPrintable(QString::number(first)));

        QScrollArea* scroll = nullptr;
        for (QScrollArea* a : s->findChildren<QScrollArea*>())
            if (a->isVisible() && a->verticalScrollBar()->maximum() > 0)
                scroll = a;
        QVERIFY(scroll);
        int made = first;
        for (int still = 0; still < 5;) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(5);
            const int now = widgetsNamed(s.get(), name);
            still = now == made ? still + 1 : 0;
            made = now;
        }
        QVERIFY2(made >= kRows, qPrintable(QString::number(made)));
    }
};

QUILLORA_TEST(TestListsAsSeen)
#include "test_lists_as_seen.moc"
