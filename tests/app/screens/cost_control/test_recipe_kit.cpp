/*
 * Checks the helpers that read typed recipe figures and line quantities, build the save
 * parameters, take a line's id and name from JSON, and empty a layout. The readers report a
 * refusal in two ways, as an empty optional and as a message in an out parameter, and the tests
 * hold both to account. The layout test builds real widgets and has to let deferred deletion run
 * before it can look at the result.
 */
#include "app/screens/cost_control/recipe_kit.h"
#include "app/widgets/placeholders.h"
#include "tests/support/test_registry.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using app::Json;

class TestRecipeKit : public QObject {
    Q_OBJECT
private slots:
    void recipeFigures_data()
    {
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("refusal"); // empty: read
        QTest::addColumn<double>("yieldValue");
        QTest::addColumn<bool>("hasPrice");
        // Only the yield has a default: left blank it is read as 1, while a blank price and target
        // stay absent.
        QTest::newRow("blank yield is 1") << QString() << QString() << QString() << QString() << 1.0 << false;
        QTest::newRow("all typed") << QStringLiteral("4") << QStringLiteral("120.5") << QStringLiteral("30")
                                   << QString() << 4.0 << true;
        // In the refused rows the last two columns are filler, because the test returns before it
        // compares them.
        QTest::newRow("yield text") << QStringLiteral("abc") << QString() << QString()
                                    << QStringLiteral("Y must be a plain number such as 1234.50 (no commas)")
                                    << 0.0 << false;
        // Zero is a well-formed number, so this refusal is about range. Its text says Yield and
        // does not use the label Y.
        QTest::newRow("yield zero") << QStringLiteral("0") << QString() << QString()
                                    << QStringLiteral("Yield must be above 0") << 0.0 << false;
        QTest::newRow("price with comma") << QStringLiteral("2") << QStringLiteral("1,234.50") << QString()
                                          << QStringLiteral("P must be a plain number such as 1234.50 (no commas)")
                                          << 0.0 << false;
        QTest::newRow("target decimal comma")
            << QStringLiteral("2") << QString() << QStringLiteral("12,5")
            << QStringLiteral("T must be a plain number such as 1234.50 (no commas)") << 0.0 << false;
    }
    void recipeFigures()
    {
        QFETCH(QString, yield);
        QFETCH(QString, price);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        QFETCH(double, yieldValue);
        QFETCH(bool, hasPrice);
        QString why;
        // Y, P and T go in as the field labels and come back at the head of the format refusals,
        // which shows which field was refused.
        const std::optional<app::RcpRecipeFigures> f = app::rcpReadRecipeFigures(
            yield, price, target, { QStringLiteral("Y"), QStringLiteral("P"), QStringLiteral("T") }, &why);
        QCOMPARE(why, refusal);
        QCOMPARE(f.has_value(), refusal.isEmpty());
        // The checks below dereference f, so the refused rows have to end here.
        if (!f)
            return;
        QCOMPARE(f->yield, yieldValue);
        QCOMPARE(f->price.has_value(), hasPrice);
        QCOMPARE(f->target.has_value(), !target.isEmpty());
        // The save call carries what was read, a blank as null.
        const Json p = app::rcpRecipeSaveParams(Json("r9"), *f, Json::array());
        QCOMPARE(p["p_recipe_id"], Json("r9"));
        QCOMPARE(p["p_yield_qty"].get<double>(), yieldValue);
        QCOMPARE(p["p_selling_price"].is_null(), !hasPrice);
        QCOMPARE(p["p_target_cost_pct"].is_null(), target.isEmpty());
    }

    void lineQty()
    {
        QString why;
        // A blank quantity counts as 0, unlike a blank yield, which counts as 1.
        QCOMPARE(app::rcpReadLineQty(QString(), QStringLiteral("Rice"), &why), std::optional<double>(0.0));
        QCOMPARE(app::rcpReadLineQty(QStringLiteral("0.25"), QStringLiteral("Rice"), &why),
            std::optional<double>(0.25));
        QVERIFY(why.isEmpty());
        QVERIFY(!app::rcpReadLineQty(QStringLiteral("-1"), QStringLiteral("Rice"), &why));
        QCOMPARE(why, QStringLiteral("The quantity of Rice cannot be below 0"));
        // why still holds the refusal of -1 at this point, so checking how it starts also shows
        // that a new refusal replaces the old text.
        QVERIFY(!app::rcpReadLineQty(QStringLiteral("1,5"), QStringLiteral("Rice"), &why));
        QVERIFY(why.startsWith(QStringLiteral("The quantity of Rice must be a plain number")));
    }

    // A detail line names its ingredient by the product first, else by the typed name.
    void lineSource_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("product wins")
            << QStringLiteral(R"({"product_id":"p1","product_name":"Rice","ingredient_name":"rice, long"})")
            << true << QStringLiteral("p1") << QStringLiteral("Rice");
        // A null product leaves the id output as it was, so it still reads keep and just the name
        // changes.
        QTest::newRow("typed ingredient") << QStringLiteral(R"({"product_id":null,"ingredient_name":"Salt"})")
                                          << true << QStringLiteral("keep") << QStringLiteral("Salt");
        // A false answer does not mean untouched outputs: the id becomes p2 while the name stays
        // keep.
        QTest::newRow("no name") << QStringLiteral(R"({"product_id":"p2","product_name":null})") << false
                                 << QStringLiteral("p2") << QStringLiteral("keep");
    }
    void lineSource()
    {
        QFETCH(QString, line);
        QFETCH(bool, named);
        QFETCH(QString, id);
        QFETCH(QString, name);
        // Both outputs start as keep, so a row can tell an output left alone from one that was
        // overwritten or reset.
        std::optional<QString> gotId = QStringLiteral("keep");
        QString gotName = QStringLiteral("keep");
        QCOMPARE(app::rcpLineSource(Json::parse(line.toStdString()), gotId, gotName), named);
        QCOMPARE(gotId.value_or(QString()), id);
        QCOMPARE(gotName, name);
    }

    // Clearing after the first items keeps them and deletes the rest, inner rows too.
    void clearFrom()
    {
        QWidget host;
        auto* col = new QVBoxLayout(&host);
        auto* title = new QWidget(&host);
        auto* below = new QWidget(&host);
        auto* inner = new QWidget(&host);
        col->addWidget(title);
        col->addWidget(below);
        // inner sits in a nested row layout, so it can be deleted only if the clearing goes down
        // into child layouts.
        auto* row = new QHBoxLayout;
        row->addWidget(inner);
        col->addLayout(row);
        // A QPointer turns null when its object is destroyed, so the deletion can be checked
        // without touching the raw pointers again.
        QPointer<QWidget> gone1(below), gone2(inner);
        // Three items are in the column. With 1 as the start index, title at index 0 stays, and
        // below and the whole row go.
        app::rcpClearFrom(col, 1);
        QCOMPARE(col->count(), 1);
        QCOMPARE(col->itemAt(0)->widget(), title);
        QTest::qWait(0);
        // An object released with deleteLater lives until its DeferredDelete event is delivered,
        // so those events are sent before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone1.isNull());
        QVERIFY(gone2.isNull());
        app::rcpClear(col);
        QCOMPARE(col->count(), 0);
    }
};

QUILLORA_TEST(TestRecipeKit)
#include "test_recipe_kit.moc"
