/*
 * Checks the supplier register in two steps: first the free functions that derive status, terms,
 * contract warning, search result and saved record, fed with small hand-made rows, then the screen
 * itself against the demo store. The functions need no demo, so just the last test enters it. A
 * row becomes a SupplierForm through fromRow, and supplierRecord turns the form back into columns.
 */
#include "app/demo/demo_store.h"
#include "app/screens/purchasing/suppliers_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using app::Json;
using app::Rows;

class TestSuppliersScreen : public QObject {
    Q_OBJECT
private slots:
    // This runs after a failed test as well, where a failing check has returned early, so demo
    // mode does not leak into the next one.
    void cleanup() { opstest::leaveDemo(); }

    void statusAndTerms()
    {
        // is_active decides when no status is stored, and a row with neither counts as active. A
        // stored status wins: "suspended" stays although is_active is true.
        QCOMPARE(app::supplierEffectiveStatus(Json { { "is_active", false } }), QStringLiteral("inactive"));
        QCOMPARE(app::supplierEffectiveStatus(Json::object()), QStringLiteral("active"));
        QCOMPARE(app::supplierEffectiveStatus(Json { { "status", "suspended" }, { "is_active", true } }),
            QStringLiteral("suspended"));
        // Credit without days yields a text with a question mark, not an empty result; a row
        // without terms gives none.
        QCOMPARE(*app::supplierTermsText(Json { { "payment_terms", "credit" } }), QStringLiteral("Net ?"));
        QCOMPARE(
            *app::supplierTermsText(Json { { "payment_terms", "credit" }, { "payment_terms_days", 45 } }),
            QStringLiteral("Net 45"));
        QCOMPARE(*app::supplierTermsText(Json { { "payment_terms", "cash" } }), QStringLiteral("Cash"));
        QVERIFY(!app::supplierTermsText(Json::object()));
    }

    void contractWarnings_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("warning");
        QTest::newRow("today") << "2026-03-10"
                               << "Contract expiring soon";
        QTest::newRow("yesterday") << "2026-03-09"
                                   << "Contract expired";
        // Counted from 2026-03-10, 31 days ahead is 2026-04-10, the last end date that warns; one
        // day more gives no text.
        QTest::newRow("31 days ahead") << "2026-04-10"
                                       << "Contract expiring soon";
        QTest::newRow("32 days ahead") << "2026-04-11"
                                       << "";
        QTest::newRow("not a date") << "soon"
                                    << "";
    }
    void contractWarnings()
    {
        QFETCH(QString, end);
        QFETCH(QString, warning);
        // The clock is fixed, so the dates in the table stay valid. It reads 11:00 on 10 March,
        // yet a contract ending that day is not expired: whole days are compared, not instants.
        const QDateTime now(QDate(2026, 3, 10), QTime(11, 0), QTimeZone("Africa/Cairo"));
        const auto w = app::supplierContractWarning(Json { { "contract_end", end.toStdString() } }, now);
        QCOMPARE(w ? w->text : QString(), warning);
    }

    // The search is a literal, case-blind containment on the name, as typed.
    void searchIsLiteral()
    {
        // The second row has no English name, so it can be found by its Arabic one alone.
        const Rows rows { Json { { "name_en", "NILE (Co.)" } },
            Json { { "name_en", nullptr }, { "name_ar", "بلو ويف" } }, Json { { "name_en", "50% Foods" } },
            Json { { "name_en", "Nile.Co" } } };
        QCOMPARE(int(app::supplierRegisterFiltered(rows, "").size()), 4);
        QCOMPARE(int(app::supplierRegisterFiltered(rows, "nile (").size()), 1);
        QCOMPARE(int(app::supplierRegisterFiltered(rows, "%").size()), 1);
        // Matches "NILE (Co.)" and "Nile.Co". Taken as a pattern, the dot would match all four.
        QCOMPARE(int(app::supplierRegisterFiltered(rows, ".").size()), 2);
        QCOMPARE(int(app::supplierRegisterFiltered(rows, "بلو").size()), 1);
        QCOMPARE(int(app::supplierRegisterFiltered(rows, "nile ").size()), 1); // spaces count
    }

    void recordColumns()
    {
        app::SupplierForm f
            = app::SupplierForm::fromRow(Json { { "name_en", nullptr }, { "name_ar", "بلو ويف" },
                { "payment_terms", "credit" }, { "payment_terms_days", 60 }, { "is_direct_order", true },
                { "whatsapp_number", "+20 100" }, { "contract_end", "2026-05-01" } });
        QCOMPARE(f.name, QStringLiteral("بلو ويف"));
        f.terms = QStringLiteral("cash"); // back from credit: the days go
        f.directOrder = false; // the number goes with the switch
        f.contact = QStringLiteral("   ");
        const Json r = *app::supplierRecord(f);
        // The record carries its full set of 19 columns, emptied ones as null, so saving it clears
        // what the form left blank.
        QCOMPARE(int(r.size()), 19);
        QCOMPARE(app::rowText(r, "name_en"), QStringLiteral("بلو ويف"));
        QVERIFY(app::rowField(r, "payment_terms_days").is_null());
        QVERIFY(app::rowField(r, "whatsapp_number").is_null());
        QVERIFY(app::rowField(r, "contact").is_null());
        QCOMPARE(app::rowText(r, "contract_end"), QStringLiteral("2026-05-01"));
        QVERIFY(app::rowField(r, "contract_start").is_null());
        // is_active is derived from the form's status: true here, where the row gave none, and
        // false for the suspended supplier below.
        QCOMPARE(app::rowField(r, "is_active"), Json(true));
        f.name = QStringLiteral("   ");
        QVERIFY(!app::supplierRecord(f));
        app::SupplierForm credit;
        credit.name = QStringLiteral("X");
        credit.terms = QStringLiteral("credit");
        credit.status = QStringLiteral("suspended");
        const Json c = *app::supplierRecord(credit);
        QVERIFY(app::rowField(c, "payment_terms_days").is_null());
        QCOMPARE(app::rowField(c, "is_active"), Json(false));
    }

    void loadsAndSavesThroughTheDemo()
    {
        opstest::enterDemo();
        app::SuppliersScreen screen;
        QTRY_VERIFY(!screen.loading());
        QVERIFY(screen.rows().size() >= 5);
        screen.setSearch("HARVEST");
        QCOMPARE(int(screen._filtered().size()), 1);
        const int before = int(app::DemoStore::tables().rows("suppliers").size());
        app::SupplierForm f;
        f.name = QStringLiteral("  Alexandria Bakery Supply ");
        f.terms = QStringLiteral("credit");
        f.creditDays = 45;
        QSignalSpy saved(&screen, &app::SuppliersScreen::savedSupplier);
        // An empty id makes this an insert, so the table grows by one. The edit below passes the
        // id and the count stays the same.
        screen._saveSupplier(f, {}, {});
        QTRY_COMPARE(saved.count(), 1);
        // The signal alone is not enough: the rows searched next come from the reload, so that has
        // to end too.
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(int(app::DemoStore::tables().rows("suppliers").size()), before + 1);
        screen.setSearch("alexandria");
        QCOMPARE(int(screen._filtered().size()), 1);
        const Json added = screen._filtered().front();
        QCOMPARE(app::rowNumber(added, "payment_terms_days"), 45.0);
        // Editing writes by id; blank fields clear their columns.
        app::SupplierForm edit = app::SupplierForm::fromRow(added);
        edit.category = QStringLiteral("bakery");
        screen._saveSupplier(edit, app::rowText(added, "id"), {});
        QTRY_COMPARE(saved.count(), 2);
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(int(app::DemoStore::tables().rows("suppliers").size()), before + 1);
        QCOMPARE(app::rowText(screen._filtered().front(), "category"), QStringLiteral("bakery"));
    }
};

QUILLORA_TEST(TestSuppliersScreen)
#include "test_suppliers_screen.moc"
