/*
 * Checks the navigation rules that need no widgets: the list of slot options, which slot is shown,
 * how quick actions are ranked and how far the bar sits from the bottom edge. Each rule is a plain
 * function called with values, so the tests share no state and can run in any order. Most cases
 * sit in data tables, where a new rule needs only a new row.
 */
#include "app/widgets/nav/nav_options.h"
#include "tests/support/test_registry.h"

#include <QTest>

namespace {

// Ranked actions are compared by the label a user sees, so renaming an action breaks the ranking
// tests too.
QStringList labels(const QList<app::QuickAction>& actions)
{
    QStringList out;
    for (const auto& a : actions)
        out << a.label;
    return out;
}

} // namespace

class TestNavOptions : public QObject {
    Q_OBJECT
private slots:
    void slotOptions()
    {
        QStringList ids;
        for (const auto& s : app::allNavOptions())
            ids << s.id;
        // The comparison covers order as well as content: inserting an option in the middle fails
        // here.
        QCOMPARE(ids,
            QStringList({ "ai", "hr", "finance", "inventory", "operations", "purchasing", "attendance",
                "payroll", "sales", "labour" }));
        QCOMPARE(app::navSlotById("labour").label, QStringLiteral("Labour Opt."));
        QCOMPARE(app::navSlotById("labour").screen, QStringLiteral("LabourOptimizerScreen"));
        // An unknown id yields the AI option rather than an error, so callers get a usable slot
        // for a stored id that no longer exists.
        QCOMPARE(app::navSlotById("nonsense").id, QStringLiteral("ai"));
        QCOMPARE(app::navSlotById("").label, QStringLiteral("AI"));
    }

    // The order of precedence is pick, then profile, then stored id. A profile without a slot of
    // its own, such as "store", leaves the stored "sales" in place, and a pick wins even over
    // "hr".
    void effectiveSlot_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("profile"); // "-" for none
        QTest::addColumn<QString>("slot");
        QTest::newRow("first launch, executive") << false << "ai"
                                                 << "executive"
                                                 << "ai";
        QTest::newRow("hr profile") << false << "ai"
                                    << "hr"
                                    << "hr";
        QTest::newRow("finance preview") << false << "ai"
                                         << "finance"
                                         << "finance";
        QTest::newRow("operations") << false << "ai"
                                    << "operations"
                                    << "operations";
        QTest::newRow("store profile keeps stored") << false << "sales"
                                                    << "store"
                                                    << "sales";
        QTest::newRow("no role key") << false << "ai"
                                     << "-"
                                     << "ai";
        QTest::newRow("pick wins over hr") << true << "sales"
                                           << "hr"
                                           << "sales";
        QTest::newRow("pick wins over none") << true << "payroll"
                                             << "-"
                                             << "payroll";
    }
    void effectiveSlot()
    {
        QFETCH(bool, picked);
        QFETCH(QString, stored);
        QFETCH(QString, profile);
        QFETCH(QString, slot);
        // The column holds plain strings, so "-" stands for an absent profile and is turned into
        // nullopt here.
        const std::optional<QString> p = profile == "-" ? std::nullopt : std::optional<QString>(profile);
        QCOMPARE(app::effectiveSlotId(picked, stored, p), slot);
    }

    // The result has five actions in each case: used ones first in the order given, then unused
    // ones in the default order.
    void ranking_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no usage") << QStringList {}
                                  << QStringList { "Log Void", "Signed/Comp Receipt", "Scan Settlement Slip",
                                         "Petty Cash Entry", "Submit Requisition" };
        QTest::newRow("workspace key skipped")
            << QStringList { "ws:waste_log", "direct_order", "petty_cash" }
            << QStringList { "Direct Order", "Petty Cash Entry", "Log Void", "Signed/Comp Receipt",
                   "Scan Settlement Slip" };
        // Six actions compete for five places, so the least used one drops out, although "Log
        // Void" leads when there is no usage.
        QTest::newRow("all six, void least")
            << QStringList { "direct_order", "store_requisition", "petty_cash", "receipt_scanner",
                   "signed_receipt", "void_receipt" }
            << QStringList { "Direct Order", "Submit Requisition", "Petty Cash Entry", "Scan Settlement Slip",
                   "Signed/Comp Receipt" };
        // The second "petty_cash" takes no place, so four defaults still follow.
        QTest::newRow("repeated key once")
            << QStringList { "petty_cash", "petty_cash" }
            << QStringList { "Petty Cash Entry", "Log Void", "Signed/Comp Receipt", "Scan Settlement Slip",
                   "Submit Requisition" };
    }
    void ranking()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, shown);
        QCOMPARE(labels(app::rankActions(keys)), shown);
    }

    // The offset does not simply grow with the inset: 0 and 5 both give 12, 10 gives 10, and 34
    // gives 22, which is 12 less than the inset.
    void barOffset_data()
    {
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("offset");
        QTest::newRow("none") << 0 << 12;
        QTest::newRow("small") << 5 << 12;
        QTest::newRow("ten") << 10 << 10;
        QTest::newRow("home indicator") << 34 << 22;
    }
    void barOffset()
    {
        QFETCH(int, inset);
        QFETCH(int, offset);
        QCOMPARE(app::barBottomOffset(inset), offset);
    }
};

QUILLORA_TEST(TestNavOptions)
#include "test_nav_options.moc"
