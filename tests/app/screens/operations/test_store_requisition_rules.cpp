/*
 * Checks the plain rules behind store requisitions without building any screen: board counts and
 * filters, date wording, cart splitting and the receiving of delivered lines. Tests that need data
 * build small JSON rows by hand, pass them to the app functions and compare exact results. The two
 * board tests share one seven-row fixture, so a changed row there can shift the expected numbers
 * in both. The receiving test instead drives one state object through a series of calls, where
 * later checks depend on the steps before them.
 */
#include "app/domain/operations/store_requisition_rules.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// A null branch or status is stored as a JSON null, so the key is present without a value; r2 and
// r5 use this to stand for missing data.
Json reqRulesRow(
    const char* id, const char* branch, const char* status, const char* created, const char* dept = "kitchen")
{
    Json r { { "id", id }, { "department", dept }, { "created_at", created } };
    r["branch_id"] = branch ? Json(branch) : Json(nullptr);
    r["status"] = status ? Json(status) : Json(nullptr);
    // Only a row with a branch gets the embedded branch object, which is where a chip name such as
    // "Branch b2" comes from.
    if (branch)
        r["branches"] = Json { { "name", std::string("Branch ") + branch } };
    return r;
}

// r2 lacks a status, r5 lacks a branch, b1 has two rows on 10 March and b2 one on each of two
// days. Keep the order: batches are expected in the order in which their first row appears here.
Rows reqRulesBoard()
{
    // Newest first, as the board loads them.
    return Rows {
        reqRulesRow("r1", "b1", "pending", "2026-03-10T09:00:00"),
        reqRulesRow("r2", "b1", nullptr, "2026-03-10T08:00:00", "bar"),
        reqRulesRow("r3", "b2", "pending", "2026-03-10T07:00:00"),
        reqRulesRow("r4", "b2", "pending", "2026-03-09T07:00:00"),
        reqRulesRow("r5", nullptr, "pending", "2026-03-09T06:00:00"),
        reqRulesRow("r6", "b1", "approved", "2026-03-09T05:00:00"),
        reqRulesRow("r7", "b3", "received", "2026-03-01T05:00:00"),
    };
}

// Keeps the row order, so comparing the result checks the sequence as well as the membership. The
// id must be a string, since get throws on a number.
QStringList reqRulesIds(const Rows& rows)
{
    QStringList out;
    for (const Json& r : rows)
        out << QString::fromStdString(r["id"].get<std::string>());
    return out;
}

} // namespace

class TestStoreRequisitionRules : public QObject {
    Q_OBJECT
private slots:
    void statusLabelsAndTools()
    {
        QCOMPARE(app::reqSegLabel(QStringLiteral("dispatched"), true), QStringLiteral("مُرسل"));
        QCOMPARE(app::reqSegLabel(QStringLiteral("pending"), false), QStringLiteral("Pending"));
        // A status without a label of its own falls back to the label of the "all" filter, not to
        // its raw key.
        QCOMPARE(app::reqSegLabel(QStringLiteral("in_transit"), false), QStringLiteral("All"));
        QCOMPARE(app::reqSegLabel(QStringLiteral("all"), true), QStringLiteral("الكل"));
        QCOMPARE(app::reqToolKeys(false), QStringList { QStringLiteral("direct") });
        // The flag adds three tools after the one offered in both cases, and their order is part
        // of the check.
        QCOMPARE(app::reqToolKeys(true), (QStringList { "direct", "pick", "replenish", "po" }));
    }

    // A row without status counts as pending in the pills but not in the pending test.
    void figuresCountPillsChipsAndBatches()
    {
        const app::ReqBoardFigures f
            = app::reqBoardFigures(reqRulesBoard(), QStringLiteral("all"), std::nullopt);
        // r1, r3, r4 and r5 carry the literal status, giving 4; the pill count adds r2 and reaches
        // 5.
        QCOMPARE(f.totalPending, 4);
        QCOMPARE(f.statusCounts.value("pending"), 5);
        QCOMPARE(f.statusCounts.value("approved"), 1);
        QCOMPARE(f.scopeTotal, 7);
        // Statuses with no rows, such as dispatched and rejected, get no pill.
        QCOMPARE(f.pillStatuses(), (QStringList { "pending", "approved", "received" }));
        // r5 has no branch and adds no chip, so seven rows give just b1, b2 and b3.
        QCOMPARE(f.branches.size(), 3);
        const QList<app::ReqBranch> chips = f.chipsByPending();
        QCOMPARE(chips.at(0).id, QStringLiteral("b2")); // 2 pending
        QCOMPARE(chips.at(1).id, QStringLiteral("b1")); // 1 pending (r2 has no status)
        QCOMPARE(chips.at(1).pending, 1);
        QCOMPARE(chips.at(2).id, QStringLiteral("b3"));
        QCOMPARE(chips.at(0).name, QStringLiteral("Branch b2"));
        // Batches by branch and date, in the order of their newest row.
        QCOMPARE(f.batches.size(), 6);
        // The batches run b1 on the 10th, b2 on the 10th, b2 on the 9th, no branch on the 9th, b1
        // on the 9th and b3 on the 1st. So r6 does not join r1 and r2 although it shares their
        // branch, and r5 lands at index 3.
        QCOMPARE(reqRulesIds(f.batches.at(0)), (QStringList { "r1", "r2" }));
        QCOMPARE(reqRulesIds(f.batches.at(3)), QStringList { "r5" });
        // A missing branch leaves the part before the bar empty, and the time of day is cut from
        // created_at.
        QCOMPARE(app::reqBatchKey(f.batches.at(3).front()), QStringLiteral("|2026-03-09"));
    }

    void filtersNarrowTheShownRows()
    {
        const Rows rows = reqRulesBoard();
        app::ReqBoardFigures f = app::reqBoardFigures(rows, QStringLiteral("pending"), QStringLiteral("b1"));
        QCOMPARE(reqRulesIds(f.shown), (QStringList { "r1", "r2" })); // missing status reads as pending
        // The scope follows the branch filter alone: r1, r2 and r6 make 3, although the pending
        // filter hides r6. The approved count of 1 is that same r6.
        QCOMPARE(f.scopeTotal, 3);
        QCOMPARE(f.statusCounts.value("approved"), 1);
        QCOMPARE(f.branches.size(), 3); // chips come from every loaded row
        // A filter whose count is zero stays and shows nothing.
        f = app::reqBoardFigures(rows, QStringLiteral("dispatched"), std::nullopt);
        QVERIFY(f.shown.empty());
        QVERIFY(!f.pillStatuses().contains("dispatched"));
        // A branch no longer loaded leaves the board empty.
        f = app::reqBoardFigures(rows, QStringLiteral("all"), QStringLiteral("gone"));
        QVERIFY(f.batches.isEmpty());
        QCOMPARE(f.scopeTotal, 0);
    }

    void humanDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("shown");
        QTest::newRow("today") << "2025-03-11" << false << "Today";
        // A date after today is not counted forward; it reads as today.
        QTest::newRow("future") << "2025-03-20" << false << "Today";
        QTest::newRow("yesterday") << "2025-03-10" << false << "Yesterday";
        QTest::newRow("yesterday ar") << "2025-03-10" << true << "أمس";
        QTest::newRow("two days") << "2025-03-09" << false << "2 days ago";
        QTest::newRow("six days ar") << "2025-03-05" << true << "منذ 6 أيام";
        // Six days back is still told in days, while eight days back is written out as a date.
        QTest::newRow("eight days") << "2025-03-03" << false << "3 Mar 2025";
        // Text that does not parse as a date comes back unchanged, and so does an empty string.
        QTest::newRow("not a date") << "soon" << false << "soon";
        QTest::newRow("empty") << "" << false << "";
    }
    void humanDate()
    {
        QFETCH(QString, date);
        QFETCH(bool, arabic);
        QFETCH(QString, shown);
        // Today is passed in as 11 March 2025, so the expected texts do not move with the clock.
        QCOMPARE(app::reqHumanDate(date, QDate(2025, 3, 11), arabic), shown);
    }

    void departmentOfRole()
    {
        QCOMPARE(app::reqDeptForRole(QStringLiteral("head_bar")), QStringLiteral("bar"));
        QCOMPARE(app::reqDeptForRole(QStringLiteral("head_shisha")), QStringLiteral("shisha"));
        QCOMPARE(app::reqDeptForRole(QStringLiteral("head_kitchen")), QStringLiteral("kitchen"));
        // A role tied to no department yields an empty string; QString compares null and empty as
        // equal, so either would pass.
        QCOMPARE(app::reqDeptForRole(QStringLiteral("manager")), QString());
    }

    // Lines chosen in three kitchen products and one bar product go out as two
    // requisitions, each with its own department, not all under the last one.
    void cartSplitsByDepartment()
    {
        // k2 has quantity 0 and is dropped, leaving 4 of 5 lines. The bar line sits between
        // kitchen lines, so grouping only neighbouring lines would give three groups instead of
        // two.
        const QList<app::ReqCartLine> cart { { "k1", "kitchen", 2 }, { "k2", "kitchen", 0 },
            { "b1", "bar", 1.5 }, { "k3", "kitchen", 4 }, { "k4", "kitchen", 1 } };
        const auto chosen = app::reqChosenLines(cart);
        QCOMPARE(chosen.size(), 4);
        const auto groups = app::reqSplitByDepartment(chosen);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QStringLiteral("kitchen"));
        QCOMPARE(groups.at(0).second.size(), 3);
        QCOMPARE(groups.at(1).first, QStringLiteral("bar"));
        QCOMPARE(groups.at(1).second.front().productId, QStringLiteral("b1"));

        QMap<QString, Json> index;
        // Only b1 is in the index; the k1 line further down shows that a product missing from it
        // still gets its row.
        index.insert("b1", Json { { "code", "B-1" }, { "name_ar", "ليمون" }, { "unit", "kg" } });
        const Json items = app::reqItemRows("req-9", groups.at(1).second, index);
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0]["requisition_id"], Json("req-9"));
        QCOMPARE(items[0]["code"], Json("B-1"));
        QCOMPARE(items[0]["qty_requested"], Json(1.5));
        // Compared as text because JSON 3 and 3.0 are equal as numbers; the dump shows that a
        // whole quantity is written without a decimal part.
        QCOMPARE(app::reqItemRows("req-9", { { "k1", "kitchen", 3 } }, index)[0]["qty_requested"].dump(),
            std::string("3"));
        QVERIFY(items[0]["qty_on_hand"].is_null());
        const Json header = app::reqHeaderRow("b7", "brand-1", "bar", std::nullopt);
        QCOMPARE(header["status"], Json("pending"));
        QCOMPARE(header["department"], Json("bar"));
        QCOMPARE(header["notes"], Json(""));
        QVERIFY(header["submitted_by"].is_null());
    }

    // Quantities are held between 0 and 99999, and a fraction inside that range passes unrounded.
    void cartQuantitiesAreHeld()
    {
        QCOMPARE(app::reqClampCartQty(-3), 0.0);
        QCOMPARE(app::reqClampCartQty(150000), 99999.0);
        QCOMPARE(app::reqClampCartQty(2.5), 2.5);
    }

    // The five lines cover a null receipt, a stored zero, no quantities at all, a partial receipt
    // and a quantity given as text.
    void receiveStartsFullAndOpensStoredShorts()
    {
        const Rows lines = {
            Json { { "id", 1 }, { "qty_dispatched", 10 }, { "qty_received", nullptr } },
            Json { { "id", "2" }, { "qty_dispatched", 5 }, { "qty_received", 0 } },
            Json { { "id", "3" } },
            Json { { "id", "4" }, { "qty_dispatched", 6 }, { "qty_received", 4 } },
            Json { { "id", "5" }, { "qty_dispatched", "2.5" } },
        };
        app::ReqReceiveState s = app::ReqReceiveState::start(lines);
        QCOMPARE(s.received.value("1"), 10.0);
        QCOMPARE(s.received.value("2"), 0.0);
        QCOMPARE(s.received.value("3"), 0.0);
        QCOMPARE(s.received.value("4"), 4.0);
        QCOMPARE(s.open, (QSet<QString> { "2", "4" }));
        QVERIFY(!s.isShort("3")); // nothing sent: never short
        QCOMPARE(s.fullCount(), 3);
        QCOMPARE(s.shortCount(), 2);
        QCOMPARE(s.footer(false), QStringLiteral("Sign off · 3 full, 2 short"));
        QCOMPARE(s.footer(true), QStringLiteral("تأكيد · 3 كامل، 2 ناقص"));

        // Steps are held within 0 and what was sent.
        s.set("1", 12);
        QCOMPARE(s.received.value("1"), 10.0);
        s.set("1", -3);
        QCOMPARE(s.received.value("1"), 0.0);
        // Nothing was sent on this line, so its upper limit is 0 and the step has no effect.
        s.set("3", 1);
        QCOMPARE(s.received.value("3"), 0.0);
        // Tapping a short line closes it back to full; a full closed one opens unchanged.
        s.toggle("1");
        QCOMPARE(s.received.value("1"), 10.0);
        QVERIFY(!s.open.contains("1"));
        s.toggle("5");
        QVERIFY(s.open.contains("5"));
        QCOMPARE(s.received.value("5"), 2.5);
        s.toggle("5");
        QVERIFY(!s.open.contains("5"));

        const Json rpc = s.rpcLines();
        QCOMPARE(rpc.size(), std::size_t(5));
        QCOMPARE(rpc[0]["item_id"], Json(1)); // the id as loaded
        QCOMPARE(rpc[0]["qty_received"], Json(10.0));
        QCOMPARE(rpc[3]["qty_received"], Json(4.0));
    }

    void receiveAllFullAndEmpty()
    {
        app::ReqReceiveState s
            = app::ReqReceiveState::start(Rows { Json { { "id", "a" }, { "qty_dispatched", 3 } } });
        // With no short line the footer drops the counts and uses a different wording.
        QCOMPARE(s.footer(false), QStringLiteral("Sign off — received in full"));
        QCOMPARE(s.rpcLines()[0]["qty_received"], Json(3.0));
        const app::ReqReceiveState none = app::ReqReceiveState::start(Rows {});
        QCOMPARE(none.fullCount(), 0);
        QCOMPARE(none.shortCount(), 0);
        QCOMPARE(none.footer(true), QStringLiteral("تأكيد استلام الكل"));
        // A null Json would also pass the empty check, so the type is tested separately: no lines
        // must still give an array.
        QVERIFY(none.rpcLines().is_array());
        QVERIFY(none.rpcLines().empty());
    }
};

// The class uses Q_OBJECT inside a .cpp, so the generated moc code has to be included after its
// definition.
QUILLORA_TEST(TestStoreRequisitionRules)
#include "test_store_requisition_rules.moc"
