/*
 * Tests the ways to order from a supplier on the demo tables: the builder that stores a draft
 * purchase order, the picker that leads to it, and the direct order that leaves only as a chat
 * message. The screen tests build a screen, wait for its load, edit lines through its typing and
 * stepping calls, then compare its state with rows read straight from the tables. Helpers for
 * text, numbers and matching are tested on literal rows. Demo entry and exit wrap each test, so
 * orders written by one are not meant to reach the next.
 */
#include "app/demo/demo_store.h"
#include "app/screens/purchasing/direct_order_screen.h"
#include "app/screens/purchasing/po_builder_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using app::Json;
using app::Rows;

namespace {

// Finds a supplier by exact English name and returns a copy. An unknown name gives a null Json
// that the callers pass on unchecked, so the names used here must exist in the demo data.
Json pobSupplier(const char* name)
{
    for (const Json& s : app::DemoStore::tables().rows("suppliers"))
        if (app::rowText(s, "name_en") == QString::fromUtf8(name))
            return s;
    return nullptr;
}

// Reads the table anew on each call, so a test can call it again after an order to see whether the
// product's supplier has changed.
Json pobProductRow(const char* name)
{
    for (const Json& p : app::DemoStore::tables().rows("product_master"))
        if (app::rowText(p, "name_en") == QString::fromUtf8(name))
            return p;
    return nullptr;
}

// Returns a pointer to the row in the table, not a copy, and null for an unknown id. Use it before
// the next write to the table, which may move the rows.
const Json* pobOrderById(const QString& id)
{
    for (const Json& o : app::DemoStore::tables().rows("purchase_orders"))
        if (app::rowText(o, "id") == id)
            return &o;
    return nullptr;
}

// Returns copies of the order's lines, so they can be kept while other tables are walked; the
// result is empty when the order has none.
Rows pobLinesOf(const QString& id)
{
    Rows out;
    for (const Json& l : app::DemoStore::tables().rows("po_items"))
        if (app::rowText(l, "po_id") == id)
            out.push_back(l);
    return out;
}

} // namespace

class TestPoBuilderScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { opstest::enterDemo(); }
    void cleanup()
    {
        // Removes the recording launcher that directOrderSends installs. Doing it here covers a
        // test that returns early on a failed check.
        platform::launcher::setLauncher(nullptr);
        opstest::leaveDemo();
    }

    // The supplier's products start at their usual quantity and last price; creating
    // writes one draft with the lines through the order writer, an added item becoming
    // a catalogue product of the supplier.
    void buildsAndCreates()
    {
        const Json harvest = pobSupplier("Harvest Fresh Produce");
        app::PoBuilderScreen s(harvest, QStringLiteral("warehouse"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.fullCatalogue());
        QCOMPARE(s.subtitle(), QStringLiteral("Supplier's catalog"));
        const QString flour = app::rowText(pobProductRow("Flour"), "id");
        const QString tomatoes = app::rowText(pobProductRow("Tomatoes"), "id");
        const QString oil = app::rowText(pobProductRow("Olive Oil"), "id");
        QCOMPARE(s.usualQuantities().value(flour), 12.0);
        QCOMPARE(s.usualQuantities().value(tomatoes), 3.0);
        QCOMPARE(s.lastPrices().value(flour), 27.0);
        QCOMPARE(s.lastPrices().value(oil), 305.0);
        // Olive Oil has a last price but no usual quantity, so it starts at 0 and is left out of
        // the item count.
        QVERIFY(!s.usualQuantities().contains(oil));
        QCOMPARE(s.line(oil)->quantity, 0.0);
        QCOMPARE(s.itemCount(), 2);
        // 324 for flour and 117 for tomatoes, 441 together.
        QCOMPARE(s.total(), 12 * 27.0 + 3 * 39.0);

        // Typing: a negative becomes 0 and keeps its text; "1,5" is refused and blocks.
        s.typeQty(oil, QStringLiteral("-3"));
        QCOMPARE(s.line(oil)->quantity, 0.0);
        QCOMPARE(s.line(oil)->qtyText, QStringLiteral("-3"));
        s.typeQty(oil, QStringLiteral("1,5"));
        QVERIFY(s.line(oil)->qtyRefused);
        const std::size_t ordersBefore = app::DemoStore::tables().rows("purchase_orders").size();
        // _create() gives false while a line holds a refused quantity, and the unchanged row count
        // shows that it stopped before writing.
        QVERIFY(!testsupport::waitTask(s._create()));
        QCOMPARE(app::DemoStore::tables().rows("purchase_orders").size(), ordersBefore);
        // Clearing the text also lifts the refusal, so the step up starts from 0. Stepping back
        // down to 0 leaves the field empty, not showing a zero.
        s.typeQty(oil, QString());
        s.stepQty(oil, 1);
        QCOMPARE(s.line(oil)->quantity, 1.0);
        s.stepQty(oil, -1);
        QCOMPARE(s.line(oil)->qtyText, QString());

        // Added items: a blank name is refused, letters as quantity are refused, a
        // blank unit is "pcs"; a negative quantity stays as typed and is not ordered.
        QVERIFY(!s.addCustom(QStringLiteral("  "), QString(), QStringLiteral("1"), QString()).isEmpty());
        // addCustom() answers with the reason for a refusal, so an empty answer means that the
        // item was added.
        QVERIFY(
            !s.addCustom(QStringLiteral("Crates"), QString(), QStringLiteral("abc"), QString()).isEmpty());
        QVERIFY(s.addCustom(QStringLiteral(" Crates "), QString(), QStringLiteral("4"), QStringLiteral("55"))
                    .isEmpty());
        QVERIFY(s.addCustom(QStringLiteral("Ice"), QStringLiteral("bag"), QStringLiteral("-2"), QString())
                    .isEmpty());
        // Refused items take no number: after two refusals Crates is still custom-1 and Ice
        // custom-2.
        QCOMPARE(s.line(QStringLiteral("custom-1"))->unit, QStringLiteral("pcs"));
        QCOMPARE(s.line(QStringLiteral("custom-2"))->quantity, -2.0);
        s.setNotes(QStringLiteral("  deliver Sunday "));
        // A spy records only what is emitted after it is attached, so it has to exist before
        // _create(). The first argument of the signal is the id of the new order.
        QSignalSpy made(&s, &app::PoBuilderScreen::created);
        QVERIFY(testsupport::waitTask(s._create()));
        QCOMPARE(made.size(), 1);
        const QString id = made.front().front().toString();
        const Json* order = pobOrderById(id);
        QVERIFY(order);
        QCOMPARE(app::rowText(*order, "status"), QStringLiteral("draft"));
        QCOMPARE(app::rowText(*order, "category"), QStringLiteral("warehouse"));
        QCOMPARE(app::rowText(*order, "supplier"), QStringLiteral("Harvest Fresh Produce"));
        QCOMPARE(app::rowText(*order, "supplier_id"), app::rowText(harvest, "id"));
        QCOMPARE(app::rowText(*order, "notes"), QStringLiteral("deliver Sunday"));
        // 324 + 117 + 220 = 661.
        QCOMPARE(app::rowNumber(*order, "amount"), 12 * 27.0 + 3 * 39.0 + 4 * 55.0);
        QVERIFY(app::rowText(*order, "po_number").startsWith(QStringLiteral("PO-")));
        // Flour, Tomatoes and Crates. Ice at -2 and Olive Oil at 0 produce no line.
        const Rows lines = pobLinesOf(id);
        QCOMPARE(lines.size(), std::size_t(3));
        // The line is looked up by name, so the test does not depend on the order of the lines;
        // the name is stored without the spaces typed around it.
        Json crates = nullptr;
        for (const Json& l : lines)
            if (app::rowText(l, "item_name") == QLatin1String("Crates"))
                crates = l;
        QVERIFY(crates.is_object());
        // The checks inside the loop run only for a matching product. Without this flag the test
        // would pass even if the line pointed to no product at all.
        bool madeProduct = false;
        for (const Json& p : app::DemoStore::tables().rows("product_master"))
            if (app::rowText(p, "id") == app::rowText(crates, "product_master_id")) {
                madeProduct = true;
                QCOMPARE(app::rowText(p, "supplier_id"), app::rowText(harvest, "id"));
                QVERIFY(app::rowText(p, "code").startsWith(QLatin1Char('W')));
                QVERIFY(app::rowText(p, "code").endsWith(QStringLiteral("-1")));
            }
        QVERIFY(madeProduct);
    }

    // A line's price shows while it is ordered, at the last price paid, and a price typed
    // there counts; a reload keeps what was typed and adds no second line.
    void priceLineAndReload()
    {
        app::PoBuilderScreen s(pobSupplier("Harvest Fresh Produce"), QStringLiteral("warehouse"));
        s.resize(900, 700);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const QString flour = app::rowText(pobProductRow("Flour"), "id");
        const QString oil = app::rowText(pobProductRow("Olive Oil"), "id");
        // Searches for the row on every call, so no widget pointer is kept across a step that
        // might rebuild the rows.
        const auto rowOf = [&s](const QString& key) -> QWidget* {
            for (QWidget* r : s.findChildren<QWidget*>(QStringLiteral("pobRow")))
                if (r->property("lineKey").toString() == key)
                    return r;
            return nullptr;
        };
        // isHidden() looks at the widget's own state, whereas isVisible() would also be false
        // whenever a parent is not shown. A missing row counts as not shown, which is why the test
        // first makes sure that both rows exist.
        const auto priceShown = [&](const QString& key) {
            QWidget* row = rowOf(key);
            auto* line = row ? row->findChild<QWidget*>(QStringLiteral("pobPriceRow")) : nullptr;
            return line && !line->isHidden();
        };
        QVERIFY(rowOf(flour) && rowOf(oil));
        QVERIFY(priceShown(flour));
        QVERIFY(!priceShown(oil));
        s.stepQty(oil, 1);
        QVERIFY(priceShown(oil));
        auto* price = rowOf(oil)->findChild<QLineEdit*>(QStringLiteral("pobPrice"));
        QCOMPARE(price->text(), QStringLiteral("305"));
        // With the text selected, the typed digits replace 305 instead of being added to it. Key
        // events are used because setText() does not emit textEdited, so it would not stand in
        // fully for a user's typing.
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("300"));
        QCOMPARE(s.line(oil)->price, 300.0);
        // 441 for the two usual lines plus 300 for one olive oil at the typed price.
        QCOMPARE(s.total(), 12 * 27.0 + 3 * 39.0 + 300.0);
        s.stepQty(oil, -1);
        QVERIFY(!priceShown(oil));

        // 7 differs from the usual 12, so a reload that put the usual quantity back would be
        // noticed.
        s.typeQty(flour, QStringLiteral("7"));
        const qsizetype lines = s.basket().size();
        s._load();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QCOMPARE(s.basket().size(), lines);
        QCOMPARE(s.line(flour)->quantity, 7.0);
        // Oil is back at quantity 0 here, yet its typed price outlives both the step down and the
        // reload.
        QCOMPARE(s.line(oil)->price, 300.0);
    }

    // A supplier without tagged products is offered the whole catalogue; ordering
    // tags the untagged products to it and leaves other suppliers' products alone.
    void fullCatalogueTags()
    {
        const Json pack = pobSupplier("Cairo Packaging Supplies");
        app::PoBuilderScreen s(pack, QStringLiteral("maintenance"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(s.fullCatalogue());
        QCOMPARE(s.subtitle(), QStringLiteral("Full catalog · no items tagged to this supplier yet"));
        const QString napkins = app::rowText(pobProductRow("Napkins"), "id");
        const QString flour = app::rowText(pobProductRow("Flour"), "id");
        // Read before ordering, because the point is that the order must leave this value as it
        // was.
        const QString flourSupplier = app::rowText(pobProductRow("Flour"), "supplier_id");
        // Empties the other lines, so that the order holds just one product that should be tagged
        // and one that belongs to another supplier.
        for (const app::PobLine& l : s.basket())
            if (l.key != napkins && l.key != flour)
                s.typeQty(l.key, QString());
        s.typeQty(napkins, QStringLiteral("10"));
        s.typeQty(flour, QStringLiteral("5"));
        QSignalSpy made(&s, &app::PoBuilderScreen::created);
        QVERIFY(testsupport::waitTask(s._create()));
        // Fetched again, since a copy taken before the order would still show the old supplier.
        QCOMPARE(app::rowText(pobProductRow("Napkins"), "supplier_id"), app::rowText(pack, "id"));
        QCOMPARE(app::rowText(pobProductRow("Flour"), "supplier_id"), flourSupplier);
        QCOMPARE(app::rowText(*pobOrderById(made.front().front().toString()), "category"),
            QStringLiteral("maintenance"));
    }

    void pickerMatches()
    {
        // The match ignores letter case, searches the Arabic name even where the English one is
        // null, and keeps all rows for an empty query.
        const Rows rows = app::rowsOf(Json::parse(
            R"([{"name_en":"NILE BEVERAGES"},{"name_en":null,"name_ar":"مورد"},{"name_en":"Harvest"}])"));
        QCOMPARE(app::pobPickerMatches(rows, QStringLiteral("nile")).size(), std::size_t(1));
        QCOMPARE(app::pobPickerMatches(rows, QStringLiteral("مورد")).size(), std::size_t(1));
        QVERIFY(app::pobPickerMatches(rows, QStringLiteral("zzz")).empty());
        QCOMPARE(app::pobPickerMatches(rows, QString()).size(), std::size_t(3));
        app::SupplierPickerScreen picker(QStringLiteral("warehouse"));
        QTRY_VERIFY_WITH_TIMEOUT(!picker.loading(), 10000);
        for (const Json& s : picker.suppliers())
            QVERIFY(app::rowText(s, "name_en") != QLatin1String("Old Dairy Farm"));
        // An empty list would pass the loop above without checking anything.
        QVERIFY(!picker.suppliers().empty());
    }

    // The picker opens the builder for the chosen supplier and ends only once the
    // builder has closed, so its caller reloads after the order was written.
    void pickerWaitsForBuilder()
    {
        platform::ui::Navigator nav;
        auto* root = new QWidget;
        nav.push(root);
        nav.resize(900, 700);
        nav.show();
        bool done = false;
        // The coroutine reads its captures from the lambda object, not from its own frame, so run
        // must outlive the task. It is declared before task and therefore destroyed after it;
        // calling a temporary lambda here would leave the captures dangling after the first
        // suspension.
        auto run = [&]() -> QCoro::Task<> {
            co_await app::showSupplierPickerForPo(root, QStringLiteral("warehouse"));
            done = true;
        };
        // The task is kept but not waited for: it stays suspended in the picker while the test
        // goes on to click in it.
        auto task = run();
        platform::ui::BottomSheet* sheet = nullptr;
        // The assignment is part of the retried condition, so sheet is set once the macro has
        // passed.
        QTRY_VERIFY_WITH_TIMEOUT(
            (sheet = nav.window()->findChild<platform::ui::BottomSheet*>(QStringLiteral("pobPickerSheet"))),
            10000);
        QPushButton* row = nullptr;
        // Keeps the first row found; which supplier it is does not matter here.
        for (QPushButton* b : sheet->findChildren<QPushButton*>(QStringLiteral("pobSupplierRow")))
            row = row ? row : b;
        QVERIFY(row);
        row->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<app::PoBuilderScreen*>(nav.top()), 10000);
        // The builder is already on top, yet the picker call must still be pending.
        QVERIFY(!done);
        // Closing the builder is enough to end the wait; no order has to be created for it.
        QVERIFY(platform::ui::Navigator::popFrom(nav.top()));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    }

    // The direct order's text, layout line by line.
    void directOrderText()
    {
        app::DorOrder o;
        o.supplier = Json::parse(R"({"name_en":"Harvest","name_ar":"هارفست"})");
        o.products = app::rowsOf(
            Json::parse(R"([{"id":"a","name_en":"Flour","unit":"kg"},{"id":"b","name_en":"Mint"},
            {"id":"c","name_en":"Salt","unit":"kg"},{"id":"d","name_ar":"ملح"}])"));
        // Salt at -1 is left out just like the fourth product, which has no quantity at all.
        o.qty = { { QStringLiteral("a"), 2 }, { QStringLiteral("b"), 1.5 }, { QStringLiteral("c"), -1 } };
        // Names and amounts of free lines are trimmed. A line without an amount prints its name
        // alone, and one without a name is dropped even though it has an amount.
        o.custom = { { QStringLiteral(" Ice "), QString() },
            { QStringLiteral("Crates"), QStringLiteral(" 3 boxes ") }, { QString(), QStringLiteral("5") } };
        o.notes = QStringLiteral("  before 9 ");
        o.date = QStringLiteral("2026-12-15");
        // Without a branch name the text begins at the dash. Mint has no unit, so its line keeps
        // the space after 1.5.
        QCOMPARE(app::dorOrderText(o, false),
            QStringLiteral(" — Order: Harvest\nDate: 2026-12-15\n\n• Flour — 2 kg\n• Mint — 1.5 \n• Ice\n"
                           "• Crates — 3 boxes\n\nbefore 9\n"));
        // Flour, Mint, Ice and Crates: the same lines that the text prints.
        QCOMPARE(app::dorSelectedCount(o), 4);
        o.branchName = QStringLiteral("Downtown");
        QVERIFY(app::dorOrderText(o, true).startsWith(
            QStringLiteral("Downtown — طلب: هارفست\nالتاريخ: 2026-12-15\n")));
        // The name falls back to the other language first and to a dash only when both are absent.
        QCOMPARE(app::dorItemName(o.products[3], false), QStringLiteral("ملح"));
        QCOMPARE(app::dorItemName(Json::parse("{}"), false), QStringLiteral("—"));
    }

    void directOrderNumber_data()
    {
        QTest::addColumn<QByteArray>("supplier");
        QTest::addColumn<QString>("digits");
        QTest::newRow("whatsapp first")
            << QByteArray(R"({"whatsapp_number":"+20 (100) 111-2233","phone":"9"})") << "201001112233";
        QTest::newRow("phone when missing") << QByteArray(R"({"phone":"0100 5","contact":"9"})") << "01005";
        // A number that is present but empty is taken as given, so the phone is not tried. Only a
        // missing key moves on to the next field.
        QTest::newRow("empty stays empty") << QByteArray(R"({"whatsapp_number":"","phone":"9"})") << "";
        QTest::newRow("contact last") << QByteArray(R"({"contact":"012-3"})") << "0123";
        QTest::newRow("none") << QByteArray("{}") << "";
    }
    void directOrderNumber()
    {
        QFETCH(QByteArray, supplier);
        QFETCH(QString, digits);
        QCOMPARE(app::dorNumber(Json::parse(supplier.toStdString())), digits);
        // A raw ampersand would end the text parameter. Getting the whole text back from the query
        // shows that it was encoded.
        const QUrl url = app::dorWhatsappUrl(digits, QStringLiteral("a & b"));
        // With no digits the path is a single slash, so the link is still built without a number.
        QCOMPARE(url.path(), QStringLiteral("/") + digits);
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            QStringLiteral("a & b"));
    }

    // Sending opens the chat with the supplier's digits; the order exists only as that
    // message, so no purchase order or line is written, however often it is sent.
    void directOrderSends()
    {
        // Collects the links in opened. The test keeps its own shared pointer to read them and to
        // change the launcher's answer later.
        auto rec = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(rec);
        app::DirectOrderScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.suppliersLoading(), 10000);
        QStringList names;
        for (const Json& r : s.suppliers())
            names << app::rowText(r, "name_en");
        QVERIFY(names.contains(QStringLiteral("Harvest Fresh Produce")));
        QVERIFY(!names.contains(QStringLiteral("Old Dairy Farm")));
        QVERIFY(!names.contains(QStringLiteral("Nile Beverages Co.")));
        testsupport::waitTask(s._selectSupplier(pobSupplier("Harvest Fresh Produce")));
        QVERIFY(!s.fullCatalogue());
        const QString flour = app::rowText(pobProductRow("Flour"), "id");
        s.typeQty(flour, QStringLiteral("20"));
        s.addCustomLine(QStringLiteral("Paper bags"), QStringLiteral("2 packs"));
        // The typed flour and the free line. Tomatoes, which the builder presets to 3 for this
        // supplier, are not counted: a direct order starts without usual quantities.
        QCOMPARE(s.selectedCount(), 2);
        const std::size_t before = app::DemoStore::tables().rows("purchase_orders").size();
        const std::size_t linesBefore = app::DemoStore::tables().rows("po_items").size();
        for (int sends = 1; sends <= 2; ++sends) {
            testsupport::waitTask(s._sendWhatsapp());
            QCOMPARE(rec->opened.size(), sends);
            QCOMPARE(rec->opened.back().path(), QStringLiteral("/201001112233"));
            QVERIFY(QUrlQuery(rec->opened.back())
                        .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                        .contains(QStringLiteral("• Flour — 20 kg\n• Paper bags — 2 packs\n")));
            QCOMPARE(app::DemoStore::tables().rows("purchase_orders").size(), before);
            QCOMPARE(app::DemoStore::tables().rows("po_items").size(), linesBefore);
        }
        // A refused quantity stops the send and says why under its own field.
        for (const auto& [typed, reason] :
            { std::pair { "1,5", "Use a point for decimals and no thousands separators" },
                std::pair { ".", "Not a complete number" } }) {
            s.typeQty(flour, QString::fromLatin1(typed));
            testsupport::waitTask(s._sendWhatsapp());
            // Still the two links from the loop above, so the refused quantity opened nothing.
            QCOMPARE(rec->opened.size(), 2);
            app::NumberField* refused = nullptr;
            // The refused text stays in its field, which makes it usable for finding the field.
            for (auto* f : s.findChildren<app::NumberField*>())
                if (f->text() == QLatin1String(typed))
                    refused = f;
            QVERIFY(refused);
            QCOMPARE(refused->error(), QString::fromLatin1(reason));
        }
        // Another supplier clears the quantities; the free lines stay.
        testsupport::waitTask(s._selectSupplier(pobSupplier("Cairo Packaging Supplies")));
        QVERIFY(s.fullCatalogue());
        // Only Paper bags is left; the flour quantity belonged to the previous supplier.
        QCOMPARE(s.selectedCount(), 1);
        // From here the launcher reports failure. The sent signal is still emitted once, with the
        // failure text as its argument.
        rec->answer = false;
        QSignalSpy sent(&s, &app::DirectOrderScreen::sent);
        testsupport::waitTask(s._sendWhatsapp());
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.front().front().toString().contains(QStringLiteral("Could not open WhatsApp")));
    }
};

QUILLORA_TEST(TestPoBuilderScreen)
#include "test_po_builder_screen.moc"
