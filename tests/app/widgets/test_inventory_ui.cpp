/*
 * Pins down how inventory requests and stock are presented: colours, labels, progress, icons, item
 * names, quantity text and card styling. The checks pass literal input to free functions and
 * compare the results, and the two widgets are read through their accessors without being shown. A
 * status string is the common key, and the badge and the progress strip are held to the same
 * colours as reqStatusColor. Letter case and values without an entry of their own are treated
 * differently from function to function, so the rows spell both out.
 */
#include "app/widgets/inventory_ui.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

class TestInventoryUi : public QObject {
    Q_OBJECT
private slots:
    // Statuses share colours in groups, matched without regard to case, as DISPATCHED and Placed
    // show. A status with no group, such as in_transit, and an empty one both take the neutral
    // #6b6359.
    void statusColour_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::newRow("received") << "received"
                                  << "#276b4b";
        QTest::newRow("completed") << "completed"
                                   << "#276b4b";
        QTest::newRow("delivered") << "delivered"
                                   << "#276b4b";
        QTest::newRow("capitals") << "DISPATCHED"
                                  << "#7a5230";
        QTest::newRow("picking") << "picking"
                                 << "#5b4a9e";
        QTest::newRow("placed") << "Placed"
                                << "#5b4a9e";
        QTest::newRow("approved") << "approved"
                                  << "#1a4a7a";
        QTest::newRow("pending") << "pending"
                                 << "#80600a";
        QTest::newRow("awaiting") << "awaiting"
                                  << "#80600a";
        QTest::newRow("submitted") << "submitted"
                                   << "#80600a";
        QTest::newRow("rejected") << "rejected"
                                  << "#b91c1c";
        QTest::newRow("cancelled") << "cancelled"
                                   << "#b91c1c";
        QTest::newRow("unknown") << "in_transit"
                                 << "#6b6359";
        QTest::newRow("empty") << ""
                               << "#6b6359";
    }
    void statusColour()
    {
        QFETCH(QString, status);
        QFETCH(QString, colour);
        QCOMPARE(app::reqStatusColor(status).name(), colour);
    }

    void statusLabelsAndBadge()
    {
        QCOMPARE(app::reqStatusLabel(QStringLiteral("REJECTED"), false), QStringLiteral("Rejected"));
        QCOMPARE(app::reqStatusLabel(QStringLiteral("pending"), false), QStringLiteral("Awaiting approval"));
        QCOMPARE(app::reqStatusLabel(QStringLiteral("dispatched"), true), QStringLiteral("في الطريق"));
        // picking has a colour but no label of its own, so its text comes back unchanged; the
        // badge then shows it in capitals.
        QCOMPARE(app::reqStatusLabel(QStringLiteral("picking"), false), QStringLiteral("picking"));
        const app::StatusBadge picking(QStringLiteral("picking"), false);
        QCOMPARE(picking.label(), QStringLiteral("PICKING"));
        QCOMPARE(picking.color(), app::reqStatusColor(QStringLiteral("picking")));
        const app::StatusBadge arabic(QStringLiteral("received"), true);
        QCOMPARE(arabic.label(), QStringLiteral("تم الاستلام"));
    }

    void progressSteps()
    {
        // Four steps have three bars between them, and bar i is filled once the step after it is
        // reached, that is when i + 1 < done. For dispatched, done is 3: bars 0 and 1 are filled
        // and bar 2 is not. For pending, done is 1 and no bar is filled.
        const app::ReqProgress dispatched(QStringLiteral("dispatched"), false);
        QCOMPARE(dispatched.done(), 3);
        QCOMPARE(dispatched.statusColor().name(), QStringLiteral("#7a5230"));
        QVERIFY(dispatched.barDone(0));
        QVERIFY(dispatched.barDone(1));
        QVERIFY(!dispatched.barDone(2));
        const app::ReqProgress pending(QStringLiteral("pending"), false);
        QCOMPARE(pending.done(), 1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!pending.barDone(i));
        QCOMPARE(app::reqProgressDone(QStringLiteral("received")), 4);
        // An unknown status counts as the first step, not as zero.
        QCOMPARE(app::reqProgressDone(QStringLiteral("whatever")), 1);
        // A rejected request has no progress to show, and the empty size hint keeps a layout from
        // reserving room for it.
        const app::ReqProgress rejected(QStringLiteral("Rejected"), false);
        QVERIFY(!rejected.shown());
        QCOMPARE(rejected.sizeHint(), QSize(0, 0));
        QCOMPARE(app::reqProgressSteps(true).size(), 4);
    }

    // The numeric values are part of the contract because stockLevelAt turns an index back into a
    // level; reordering the enum would change what an index means. An index past the end, such as
    // 7, reads as healthy.
    void stockLevelsKeepTheirOrder()
    {
        QCOMPARE(int(app::StockLevel::critical), 0);
        QCOMPARE(int(app::StockLevel::low), 1);
        QCOMPARE(int(app::StockLevel::healthy), 2);
        QCOMPARE(app::stockLevelAt(0), app::StockLevel::critical);
        QCOMPARE(app::stockLevelAt(1), app::StockLevel::low);
        QCOMPARE(app::stockLevelAt(7), app::StockLevel::healthy);
        QCOMPARE(app::stockLevelColor(app::StockLevel::low).name(), QStringLiteral("#80600a"));
    }

    void departments()
    {
        QCOMPARE(app::deptIcon(QStringLiteral("BAR")), app::DeptIcon::BarGlass);
        QCOMPARE(app::deptIcon(QStringLiteral("kitchen")), app::DeptIcon::Restaurant);
        QCOMPARE(app::deptIcon(QStringLiteral("shisha")), app::DeptIcon::Cloud);
        QCOMPARE(app::deptIcon(QString()), app::DeptIcon::Box);
        QVERIFY(!app::deptIconPixmap(QStringLiteral("shisha"), Qt::black, 20).isNull());
        // Label lookup is case-sensitive, unlike deptIcon: kitchen is translated, while Kitchen
        // comes back unchanged even when Arabic is asked for. hr has no entry and is also returned
        // as it is.
        QCOMPARE(app::reqDeptLabel(QStringLiteral("Kitchen"), false), QStringLiteral("Kitchen"));
        QCOMPARE(app::reqDeptLabel(QStringLiteral("Kitchen"), true), QStringLiteral("Kitchen"));
        QCOMPARE(app::reqDeptLabel(QStringLiteral("kitchen"), true), QStringLiteral("المطبخ"));
        QCOMPARE(app::reqDeptLabel(QStringLiteral("general"), false), QStringLiteral("General"));
        QCOMPARE(app::reqDeptLabel(QStringLiteral("hr"), true), QStringLiteral("hr"));
    }

    // A name may come from the row itself, its product_master or its inventory record. A missing
    // translation falls back to the name there is, in both directions, and a row with none gives a
    // dash.
    void itemName_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("product name only") << R"({"product_master":{"name_en":"Flour"}})"
                                           << "Flour"
                                           << "Flour";
        QTest::newRow("both names") << R"({"name_ar":"دقيق","name_en":"Flour"})"
                                    << "Flour"
                                    << "دقيق";
        QTest::newRow("nothing") << R"({})"
                                 << "—"
                                 << "—";
        QTest::newRow("stock name") << R"({"inventory":{"name":"Old sugar"}})"
                                    << "Old sugar"
                                    << "Old sugar";
        QTest::newRow("arabic only") << R"({"name_ar":"سكر","product_master":null})"
                                     << "سكر"
                                     << "سكر";
        // An empty string counts as a name: the fallback starts at a missing value, so neither
        // language shows the dash here.
        QTest::newRow("empty english kept") << R"({"name_en":""})"
                                            << ""
                                            << "";
    }
    void itemName()
    {
        QFETCH(QString, row);
        QFETCH(QString, english);
        QFETCH(QString, arabic);
        const Json r = Json::parse(row.toStdString());
        QCOMPARE(app::reqItemName(r, false), english);
        QCOMPARE(app::reqItemName(r, true), arabic);
    }

    // Quantities are written in the shortest form that reads back as the same double, with no
    // trailing .0 and no rounding. The sum 0.1 + 0.2 is not exactly 0.3, so its text needs 17
    // digits.
    void quantityText()
    {
        QCOMPARE(app::reqQtyText(4.0), QStringLiteral("4"));
        QCOMPARE(app::reqQtyText(0.5), QStringLiteral("0.5"));
        QCOMPARE(app::reqQtyText(2.5), QStringLiteral("2.5"));
        QCOMPARE(app::reqQtyText(0.25), QStringLiteral("0.25"));
        QCOMPARE(app::reqQtyText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
        QCOMPARE(app::reqQtyText(99999), QStringLiteral("99999"));
    }

    // A comma is refused instead of guessed at, since it could mark decimals as in 12,5 or
    // thousands as in 1,250. The value column is not compared for refused rows.
    void typedQuantityIsStrict_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "12" << true << 12.0;
        QTest::newRow("decimal") << "2.5" << true << 2.5;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("grouped") << "1,250" << false << 0.0;
        QTest::newRow("comma decimal") << "12,5" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void typedQuantityIsStrict()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, value);
        const app::InvTypedQty read = app::invReadTypedQty(typed, false);
        // A failed QCOMPARE returns from the test, so the dereference below runs with a value
        // present. A refused text must come with a reason.
        QCOMPARE(read.value.has_value(), accepted);
        if (accepted)
            QCOMPARE(*read.value, value);
        else
            QVERIFY(!read.refusal.isEmpty());
    }

    void cardDecoration()
    {
        const app::InvCardDecoration d = app::invCardDecoration();
        QCOMPARE(d.radius, 18.0);
        QCOMPARE(d.border.name(), QStringLiteral("#e5dbc8"));
        QCOMPARE(int(d.shadows.size()), 2);
        QCOMPARE(app::invCardDecoration(Qt::red).border, QColor(Qt::red));
    }
};

QUILLORA_TEST(TestInventoryUi)
#include "test_inventory_ui.moc"
