/*
 * Checks what DemoStore answers to RPC and edge function calls: first that the answers match the
 * types DemoContract declares, then that reports and lists give exact values from the seeded
 * tables. Calls go through DemoStore::rpc or DemoStore::invoke, and the JSON that comes back is
 * compared by value, by key order or as dumped text. Several tests change rows through
 * DemoStore::tables() before calling, so the tables are shared state between the test and the code
 * it tests. That works because the clock is pinned and the store dropped before each test, which
 * lets the expected dates and counts be written as constants.
 */
#include "app/demo/demo_contract.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "tests/app/demo/demo_requests.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QRegularExpression>
#include <QTest>
#include <set>

using app::DemoStore;
using app::Json;

namespace {

using demotest::argumentsFor;
using demotest::kDowntown;

// Leaving out params passes a JSON null, not an empty object, so calls such as
// rpcCall("delivery_summary") also cover the case of no arguments at all.
Json rpcCall(const char* name, const Json& params = nullptr)
{
    return DemoStore::rpc(QString::fromLatin1(name), params);
}

// Gives the keys in the order the object holds them. Comparing the result with a QStringList
// therefore checks the column order as well as the names, so a fake that adds its fields in
// another order fails.
QStringList keysOf(const Json& object)
{
    QStringList out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out << QString::fromStdString(it.key());
    return out;
}

// Whether a value of an answer is one the contract's type gives (null always is).
bool fitsType(const Json& v, const std::string& type)
{
    // Null passes for every type, so a field that is null by mistake is not caught here; tests
    // that care about a value compare it themselves.
    if (v.is_null() || type == "jsonb")
        return true;
    // A whole number stored as a float counts as an integer: 28.0 passes because it equals its own
    // floor, 28.5 does not.
    if (type == "integer")
        return v.is_number_integer() || (v.is_number_float() && v.get<double>() == std::floor(v.get<double>()));
    if (type == "numeric")
        return v.is_number();
    if (type == "boolean")
        return v.is_boolean();
    // Dates are matched by form alone, four, two and two digits with dashes, so "2026-03-10"
    // passes, while "2026-3-10" or a date followed by a time does not.
    if (type == "date") {
        // Static so that the pattern is built once and shared by the calls made for each date
        // value.
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        return v.is_string() && day.match(QString::fromStdString(v.get<std::string>())).hasMatch();
    }
    // For array types the elements are not looked at; an array of numbers would pass as text[].
    if (type.ends_with("[]"))
        return v.is_array();
    return v.is_string(); // text, timestamptz
}

// The contract's type of a result's field; empty when it names no such field.
std::string fieldType(const app::DemoContract::RpcResult& result, const std::string& key)
{
    // A contract field whose name begins with '<' stands for any key, as in objects keyed by an
    // id. The first match in contract order wins, so a named field listed after such an entry
    // would get the entry's type instead of its own.
    for (const auto& [name, type] : result.fields)
        if (name == key || name.starts_with('<'))
            return type;
    // The empty type is the signal for an unknown key; the caller tests for it before calling
    // fitsType, which would otherwise treat it as a text type.
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the _data slots, which supply the
// rows for the test of the same name. A failed QCOMPARE or QVERIFY returns from the slot at once,
// so the checks after it do not run.
class TestDemoRpc : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and again before every data row. Changes a test makes
    // to the tables are thus gone by the next one, and no test may count on rows left by another.
    void init()
    {
        // The expected values below take today to be 2026-03-10, for example the seven days since
        // 2026-03-03 in attendanceGaps. Moving the pinned day means working those numbers out
        // again.
        testsupport::pinDefaultClock();
        DemoStore::drop();
    }

    void namesWithFakes_data()
    {
        // The expected answers are JSON text, so a plain string keeps its quotes ("owner" with
        // them) and the order of rows and keys counts.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("current role") << "current_user_role" << QByteArray(R"("owner")");
        QTest::newRow("preview without role") << "preview_role_permissions" << QByteArray("[]");
        QTest::newRow("roles")
            << "dashboard_roles"
            << QByteArray(
                   R"([{"key":"gm"},{"key":"om"},{"key":"branch_manager"},{"key":"branch_supervisor"},)"
                   R"({"key":"head_kitchen"},{"key":"hr"},{"key":"finance"},{"key":"master_kitchen"},)"
                   R"({"key":"maintenance_supervisor"},{"key":"it"}])");
    }
    void namesWithFakes()
    {
        // The parameters are null for each row, so a name belongs in this table if it can answer
        // without arguments.
        QFETCH(QString, name);
        QFETCH(QByteArray, answer);
        QCOMPARE(QByteArray::fromStdString(DemoStore::rpc(name, nullptr).dump()), answer);
    }

    // Every function the demo answers answers in the shape the contract gives: rows whose
    // columns the contract lists, one object whose fields it lists, or one value, each
    // value of its declared type.
    void answersHaveTheContractShape()
    {
        const auto& c = app::DemoContract::product();
        int answered = 0;
        QStringList wrong;
        // Both halves of the contract are walked: read-only functions are called and their answers
        // checked, while for the others the test stops at asking that the contract gives them a
        // result shape.
        for (bool readOnly : { true, false }) {
            for (const std::string& name : c.rpcNames(readOnly)) {
                const app::DemoContract::RpcResult* result = c.rpcResult(name);
                QVERIFY(result);
                QVERIFY2(!result->shape.empty(), name.c_str());
                if (!readOnly)
                    continue; // a write's answer needs its own setting up
                Json answer;
                try {
                    answer = DemoStore::rpc(QString::fromStdString(name), argumentsFor(name));
                } catch (const app::DemoNotAvailable&) {
                    // A function without a fake is allowed and is left out of the count. Any other
                    // exception is not caught here and fails the test.
                    continue;
                }
                ++answered;
                const QString at = QString::fromStdString(name) + QStringLiteral(": ");
                // Problems are gathered in a list instead of failing at the first one, so a single
                // run names every function and field that disagrees with the contract.
                const auto check = [&](const Json& object) {
                    for (auto it = object.begin(); it != object.end(); ++it) {
                        const std::string type = fieldType(*result, it.key());
                        if (type.empty())
                            wrong << at + QStringLiteral("answers %1, which the contract lacks").arg(QString::fromStdString(it.key()));
                        else if (!fitsType(it.value(), type))
                            wrong << at + QStringLiteral("%1 is %2, not %3")
                                              .arg(QString::fromStdString(it.key()), QString::fromStdString(it.value().dump()),
                                                  QString::fromStdString(type));
                    }
                };
                // An empty set passes with no column checked, since there is no row to look at.
                // Columns are verified just for functions whose seeded data or arguments give at
                // least one row.
                if (result->shape == "setof") {
                    if (!answer.is_array())
                        wrong << at + QStringLiteral("not a set of rows");
                    for (const Json& row : answer)
                        row.is_object() ? check(row) : void(wrong << at + QStringLiteral("a row is not an object"));
                } else if (result->shape == "jsonb" && !result->fields.empty()) {
                    // This branch needs listed fields. A jsonb result for which the contract lists
                    // none falls through to fitsType, where jsonb accepts any value.
                    answer.is_object() ? check(answer) : void(wrong << at + QStringLiteral("not an object"));
                } else if (!fitsType(answer, result->shape)) {
                    wrong << at + QStringLiteral("%1 is not %2").arg(QString::fromStdString(answer.dump()),
                                      QString::fromStdString(result->shape));
                }
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // Keeps the test from passing on nothing: if the fakes stopped being found, each call
        // would be skipped and the list of problems would stay empty. The floor may be raised as
        // fakes are added.
        QVERIFY(answered >= 40);
    }

    // Every edge function the demo answers answers with the fields the contract lists for
    // its answer (or for its refusal), each of its type, unless the contract leaves the
    // whole answer unread.
    void functionAnswersHaveTheContractShape()
    {
        const auto& c = app::DemoContract::product();
        // A body from the request fields the contract lists, with the actions the program sends.
        std::map<std::string, Json> bodies;
        // Function name, then field name, to declared type. Fields of the answer and of the
        // refusal share one map, so a fake may return either form; if both list the same field,
        // the type of the later line holds.
        std::map<std::string, std::map<std::string, std::string>> answers;
        std::vector<std::string> names;
        for (const app::DemoContract::Line& l : c.lines()) {
            if (l.entry != app::DemoContract::Entry::Function)
                continue;
            // A line without a member declares the function itself; lines with a member describe
            // one field of its request or its answer.
            if (l.member.empty()) {
                names.push_back(l.name);
                continue;
            }
            // Cuts off everything up to the first dot, so "request.phones" gives "phones". With no
            // dot, find returns npos, npos + 1 wraps to 0 and the whole member is kept.
            const std::string field = l.member.substr(l.member.find('.') + 1);
            if (l.member.starts_with("request.") && field != "*") {
                Json& b = bodies[l.name];
                // One sample value per type, with "demo" for types not named here. A jsonb field
                // is sent as null, so a fake has to accept null there.
                b[field] = l.type == "boolean" ? Json(true)
                    : l.type == "integer"      ? Json(5)
                    : l.type == "text[]"       ? Json::array({ "+201005550100" })
                    : l.type == "jsonb"        ? Json(nullptr)
                    : l.type == "date"         ? Json("2026-03-10")
                                               : Json("demo");
            } else if (!l.member.starts_with("request.")) {
                // A "request.*" line reaches neither branch: it names no field to fill in, and it
                // must not be taken for the "*" that marks an unread answer.
                answers[l.name][field] = l.type;
            }
        }
        // Fields that choose what a function does need a value it knows, where the generic "demo"
        // would not select anything. A new fake that branches on such a field needs an entry here
        // for its answer to be checked.
        const std::map<std::string, Json> actions { { "access-request", Json { { "action", "lookup" } } },
            { "apex-proxy", Json { { "action", "orders_today" } } }, { "task-otp", Json { { "action", "send" } } },
            { "staff-portal", Json { { "action", "send" } } }, { "notify-sms", Json { { "reason", "offer" } } },
            { "analyze-receipt", Json { { "type", "void" } } } };
        int answered = 0;
        QStringList wrong;
        for (const std::string& name : names) {
            Json body = bodies.count(name) ? bodies[name] : Json::object();
            // Done after the generic body is built, because update overwrites equal keys: for
            // task-otp an "action" of "demo" becomes "send", while the other sample fields stay.
            if (const auto it = actions.find(name); it != actions.end())
                body.update(it->second);
            Json answer;
            try {
                answer = DemoStore::invoke(QString::fromStdString(name), body);
            } catch (const app::DemoNotAvailable&) {
                continue;
            }
            // Counted before the "*" test below, so functions whose answer the contract leaves
            // unread still count towards the floor at the end.
            ++answered;
            // For a function with no answer fields in the contract, the lookup adds an empty map,
            // and every key it answers with is then reported.
            const auto& fields = answers[name];
            if (fields.count("*"))
                continue;
            const QString at = QString::fromStdString(name) + QStringLiteral(": ");
            if (!answer.is_object()) {
                wrong << at + QStringLiteral("not an object");
                continue;
            }
            for (auto it = answer.begin(); it != answer.end(); ++it) {
                const auto field = fields.find(it.key());
                if (field == fields.end())
                    wrong << at + QStringLiteral("answers %1, which the contract lacks").arg(QString::fromStdString(it.key()));
                else if (!fitsType(it.value(), field->second))
                    wrong << at + QStringLiteral("%1 is %2, not %3")
                                      .arg(QString::fromStdString(it.key()), QString::fromStdString(it.value().dump()),
                                          QString::fromStdString(field->second));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // Same guard as for the RPCs: without a floor, a run in which every function was skipped
        // would pass.
        QVERIFY(answered >= 15);
    }

    // A function the demo has no answer for is refused, never answered with no rows.
    void namesWithoutFakesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bootstrap") << "bootstrap_session";
        QTest::newRow("report without fake") << "rpt_not_a_report";
        QTest::newRow("unknown") << "approve_stock_take";
        // The same name in lower case has an answer in namesWithFakes, so this row shows that
        // names are compared exactly.
        QTest::newRow("case matters") << "Current_user_role";
    }
    void namesWithoutFakesAreRefused()
    {
        // Each name is tried both as an RPC and as an edge function, since the two are looked up
        // by separate calls and both have to throw DemoNotAvailable.
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(app::DemoNotAvailable, DemoStore::rpc(name, nullptr));
        QVERIFY_THROWS_EXCEPTION(app::DemoNotAvailable, DemoStore::invoke(name, Json::object()));
    }

    // Answers registered beside their screens are asked after the built-in ones, and the
    // registered seeders fill the store after the built-in seeding.
    void registeredAnswers()
    {
        app::DemoExtensions::addRpc(QStringLiteral("test_extension_rpc"), [](const Json& p) {
            return Json { { "echo", p.value("x", 0) } };
        });
        app::DemoExtensions::addFunction(QStringLiteral("test-extension-fn"), [](const Json& body) {
            return Json { { "got", body.is_object() } };
        });
        // Static because the seeder stays registered after this test returns and reads the flag at
        // each later seeding; a captured local would be gone by then. It also lets the lambda use
        // the flag without a capture.
        static bool seederOn = true; // later tests see the store as it ships
        app::DemoExtensions::addSeeder("zz_test_extension", [](app::DemoTables& t) {
            if (!seederOn)
                return;
            // The row records how many branches exist while the seeder runs. A count above zero is
            // the proof that the built-in seeding came first.
            const app::Rows& branches = t.rows("branches");
            t.ensure("test_extension_rows").push_back(Json { { "branches", branches.size() } });
        });
        // Seeders run when the store is filled, so the store is dropped after registering to make
        // the next access seed again with the new one included.
        DemoStore::drop();
        QCOMPARE(QByteArray::fromStdString(rpcCall("test_extension_rpc", Json { { "x", 3 } }).dump()),
            QByteArray(R"({"echo":3})"));
        // The body passed is null, yet the function must report an object: invoke is expected to
        // hand registered functions an object in place of null.
        QCOMPARE(
            QByteArray::fromStdString(DemoStore::invoke(QStringLiteral("test-extension-fn"), nullptr).dump()),
            QByteArray(R"({"got":true})"));
        const app::Rows& seeded = DemoStore::tables().rows("test_extension_rows");
        QCOMPARE(seeded.size(), std::size_t(1));
        QVERIFY(seeded.front().value("branches", 0) > 0);
        // The built-in answer of a name wins over a registered one.
        app::DemoExtensions::addRpc(
            QStringLiteral("current_user_role"), [](const Json&) { return Json("nobody"); });
        QCOMPARE(rpcCall("current_user_role"), Json("owner"));
        // The flag is cleared before the drop, so that the next seeding already skips the extra
        // row.
        seederOn = false;
        DemoStore::drop();
    }

    // The functions the built screens call have answers from the seeded rows.
    void screensFunctionsAnswerFromTheStore()
    {
        const app::Rows& employees = DemoStore::tables().rows("employees");
        QVERIFY(employees.size() >= 2);
        // Two known ids and one unknown: the answer is an object keyed by employee id, and its
        // size of 2 shows that "nobody" is left out instead of coming back as an empty entry.
        const Json ids = Json::array({ employees[0]["id"], employees[1]["id"], "nobody" });
        const Json privateFields = rpcCall("employee_private", Json { { "p_ids", ids } });
        QCOMPARE(privateFields.size(), std::size_t(2));
        QCOMPARE(privateFields[employees[0]["id"].get<std::string>()]["salary"], employees[0]["salary"]);
        QVERIFY(rpcCall("hr_attendance_gaps").is_array());

        app::Rows& receipts = DemoStore::tables().ensure("signed_receipts");
        // Replaces all seeded receipts, so the sums depend on these three rows alone. On
        // 2026-03-10 the officer receipts give 100 + 50.5 = 150.5 over both branches; the discount
        // receipt is from the day before.
        receipts = { Json { { "date", "2026-03-10" }, { "receipt_type", "officer" }, { "check_amount", 100 },
                         { "branch_id", "b1" } },
            Json { { "date", "2026-03-10" }, { "receipt_type", "officer" }, { "check_amount", 50.5 },
                { "branch_id", "b2" } },
            Json { { "date", "2026-03-09" }, { "receipt_type", "discount" }, { "check_amount", 7 },
                { "branch_id", "b1" } } };
        const Json comps
            = DemoStore::invoke(QStringLiteral("apex-shift-delivery"), Json { { "date", "2026-03-10" } });
        QCOMPARE(comps["comps"][0], (Json { { "bucket", "officer" }, { "amount", 150.5 } }));
        // A bucket without receipts that day is still listed, with amount 0, so the positions in
        // comps can be relied on.
        QCOMPARE(comps["comps"][2], (Json { { "bucket", "discount" }, { "amount", 0 } }));
        // With branch b1 the 50.5 of b2 drops out, leaving 100.
        const Json one = DemoStore::invoke(
            QStringLiteral("apex-shift-delivery"), Json { { "date", "2026-03-10" }, { "branch_id", "b1" } });
        QCOMPARE(one["comps"][0]["amount"], Json(100));
    }

    // One SMS function answers every screen that sends through it, whichever area registered last.
    void smsFunctionTakesEveryReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sent");
        QTest::newRow("voucher") << "voucher" << true;
        QTest::newRow("offer") << "offer" << true;
        QTest::newRow("training") << "training" << true;
        QTest::newRow("maintenance") << "maintenance" << true;
        QTest::newRow("unknown") << "lottery" << false;
    }
    void smsFunctionTakesEveryReason()
    {
        QFETCH(QString, reason);
        QFETCH(bool, sent);
        const Json answer = DemoStore::invoke(QStringLiteral("notify-sms"),
            Json { { "phones", Json::array({ "01001112233" }) }, { "message", "Hello" },
                { "reason", reason.toStdString() } });
        // A missing "ok" counts as false. An unknown reason is thus an ordinary answer carrying
        // "error", not an exception, and a sent message must carry no "error" key.
        QCOMPARE(answer.value("ok", false), sent);
        QCOMPARE(answer.contains("error"), !sent);
    }

    // A stopped attendance: clocked in a week ago, not since.
    void attendanceGaps()
    {
        app::Rows& attendance = DemoStore::tables().ensure("attendance");
        const Json& employee = DemoStore::tables().rows("employees").front();
        // The employee's seeded attendance has to go first: a more recent row would shorten the
        // gap, and older ones would raise days_present above the two days added here.
        std::erase_if(attendance, [&](const Json& a) { return a["employee_id"] == employee["id"]; });
        attendance.push_back(Json { { "employee_id", employee["id"] }, { "date", "2026-03-03" } });
        attendance.push_back(Json { { "employee_id", employee["id"] }, { "date", "2026-03-02" } });
        const Json gaps = rpcCall("hr_attendance_gaps");
        const auto it = std::find_if(
            gaps.begin(), gaps.end(), [&](const Json& g) { return g["employee_id"] == employee["id"]; });
        QVERIFY(it != gaps.end());
        // Counted from the latest attendance, 2026-03-03, to the pinned 2026-03-10: 7 days. The
        // earlier row of 2026-03-02 adds to days_present but not to the gap.
        QCOMPARE((*it)["days_since"], Json(7));
        QCOMPARE((*it)["days_present"], Json(2));
        QCOMPARE((*it)["name"], employee["name"]);
        QVERIFY(!(*it)["branch_name"].get<std::string>().empty());
    }

    void dashboardUsers()
    {
        const Json users = rpcCall("dashboard_users");
        QCOMPARE(users.size(), std::size_t(10));
        QCOMPARE(keysOf(users[0]), (QStringList { "name", "role_key", "branch_id", "branch" }));
        QCOMPARE(users[0]["name"], Json("Demo Owner"));
        QCOMPARE(users[2]["branch"], Json("Azure Bistro Downtown"));
        QCOMPARE(users[7]["branch_id"], Json("de300000-0000-0000-0000-000000000190"));
        // A set drops duplicates, so ten names in it means that no two of the ten users share one.
        std::set<std::string> names;
        for (const Json& u : users)
            names.insert(u["name"].get<std::string>());
        QCOMPARE(names.size(), std::size_t(10));
    }

    void roleMatrix_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("rows");
        QTest::newRow("gm") << "gm" << 28;
        QTest::newRow("om") << "om" << 12;
        QTest::newRow("branch_manager") << "branch_manager" << 17;
        QTest::newRow("branch_supervisor") << "branch_supervisor" << 2;
        QTest::newRow("head_kitchen") << "head_kitchen" << 1;
        QTest::newRow("hr") << "hr" << 8;
        QTest::newRow("finance") << "finance" << 9;
        QTest::newRow("master_kitchen") << "master_kitchen" << 6;
        QTest::newRow("maintenance_supervisor") << "maintenance_supervisor" << 3;
        QTest::newRow("it") << "it" << 7;
        // A key without permissions gives an empty list, not an error; the empty string is treated
        // the same way.
        QTest::newRow("owner is not in the matrix") << "owner" << 0;
        QTest::newRow("empty key") << "" << 0;
    }
    void roleMatrix()
    {
        QFETCH(QString, role);
        QFETCH(int, rows);
        const Json answer
            = rpcCall("preview_role_permissions", Json { { "p_role_key", role.toStdString() } });
        QCOMPARE(int(answer.size()), rows);
        // Starts empty, so the first module must have a name. The strict comparison below then
        // demands ascending order and rules out two rows for the same module.
        std::string previous;
        for (const Json& r : answer) {
            QCOMPARE(
                keysOf(r), (QStringList { "module", "can_view", "can_create", "can_edit", "can_delete" }));
            QVERIFY(r["module"].get<std::string>() > previous); // alphabetical
            previous = r["module"].get<std::string>();
        }
    }

    void roleMatrixOddEntries()
    {
        // Returns a copy of the role's row for the module, or a JSON null when the role has none;
        // the checks on missing modules rely on that null.
        auto rowOf = [](const char* role, const char* module) {
            for (const Json& r : rpcCall("preview_role_permissions", Json { { "p_role_key", role } }))
                if (r["module"] == module)
                    return r;
            return Json();
        };
        QCOMPARE(QByteArray::fromStdString(
                     rpcCall("preview_role_permissions", Json { { "p_role_key", "head_kitchen" } }).dump()),
            QByteArray(
                R"([{"module":"store_orders","can_view":true,"can_create":true,"can_edit":false,"can_delete":false}])"));
        // The four flags are independent: this role may edit contracts without being able to view
        // them, so code reading the matrix must not derive one flag from another.
        const Json contracts = rowOf("branch_manager", "contracts");
        QCOMPARE(contracts["can_edit"], Json(true));
        QCOMPARE(contracts["can_view"], Json(false));
        QCOMPARE(contracts["can_create"], Json(false));
        QCOMPARE(contracts["can_delete"], Json(false));
        QCOMPARE(rowOf("gm", "store_orders")["can_delete"], Json(false));
        QCOMPARE(rowOf("gm", "roles")["can_delete"], Json(true));
        for (const char* missing : { "it", "devices", "branch_kpis" })
            QVERIFY(rowOf("gm", missing).is_null());
        // A null role key gives the same empty list as a call with no parameters.
        QCOMPARE(rpcCall("preview_role_permissions", Json { { "p_role_key", nullptr } }), Json::array());
    }

    void salesDaily()
    {
        // A null p_branches means all outlets, hence three rows for the single day.
        const Json one = rpcCall("rpt_sales_daily",
            Json { { "p_from", "2026-03-09" }, { "p_to", "2026-03-09" }, { "p_branches", nullptr } });
        QCOMPARE(one.size(), std::size_t(3));
        QCOMPARE(keysOf(one[0]),
            (QStringList { "branch_id", "branch_name", "brand_name", "date", "covers", "gross", "discount",
                "charged", "service", "tax", "net", "food", "beverage", "shisha", "dessert" }));
        for (const Json& r : one) {
            // Recent days carry the point of sale's category split, adding up to the net.
            double split = 0;
            for (const char* c : { "food", "beverage", "shisha", "dessert" })
                split += r[c].get<double>();
            QCOMPARE(split, r["net"].get<double>());
            QCOMPARE(r["gross"].get<double>(), r["charged"].get<double>() + r["discount"].get<double>());
        }
        QCOMPARE(one[0]["branch_name"], Json("Azure Bistro Downtown"));

        // Without p_from there is no report, even though p_to is given.
        QCOMPARE(rpcCall("rpt_sales_daily", Json { { "p_to", "2026-03-09" } }), Json::array());
        // p_to may be left out: from 2026-03-01 to the last seeded day, 2026-03-10, that is 10
        // days x 3 outlets = 30 rows, oldest first.
        const Json open = rpcCall("rpt_sales_daily", Json { { "p_from", "2026-03-01" } });
        QCOMPARE(open.size(), std::size_t(30));
        QCOMPARE(open.front()["date"], Json("2026-03-01"));
        QCOMPARE(open.back()["date"], Json("2026-03-10"));
        // An empty branch list selects no outlet, unlike null or a missing list, which select all.
        // A value that is not a list, as in the next check, also gives no rows.
        QCOMPARE(
            rpcCall("rpt_sales_daily", Json { { "p_from", "2026-03-01" }, { "p_branches", Json::array() } }),
            Json::array());
        QCOMPARE(rpcCall("rpt_sales_daily", Json { { "p_from", "2026-03-01" }, { "p_branches", "x" } }),
            Json::array());
        QCOMPARE(rpcCall("rpt_sales_daily",
                     Json { { "p_from", "2026-03-01" }, { "p_branches", Json::array({ kDowntown }) } })
                     .size(),
            std::size_t(10));
    }

    void salesNetFallbackAndBadValues()
    {
        // With both category revenues at zero, the net has to come from the other amounts: 1000 +
        // 40 - 100 - 140 = 800. The date lies after the seeded days, so this is the one row in
        // range, and its missing covers come out as 0.
        DemoStore::tables().ensure("sales").push_back(Json { { "branch_id", kDowntown },
            { "date", "2026-04-01" }, { "amount", 1000 }, { "service", 100 }, { "tax_amount", 140 },
            { "discount_amount", 40 }, { "food_revenue", 0 }, { "beverage_revenue", 0 } });
        const Json row
            = rpcCall("rpt_sales_daily", Json { { "p_from", "2026-04-01" }, { "p_to", "2026-04-01" } });
        QCOMPARE(row.size(), std::size_t(1));
        QCOMPARE(row[0]["net"], Json(800.0));
        QCOMPARE(row[0]["covers"], Json(0));
        // An amount stored as text is not converted but makes the report throw. The call leaves
        // out p_to, and the row is reached although it lies after the pinned day, so an open end
        // is not cut at today.
        DemoStore::tables().ensure("sales").push_back(
            Json { { "branch_id", kDowntown }, { "date", "2026-04-02" }, { "amount", "1000" } });
        QVERIFY_THROWS_EXCEPTION(
            std::exception, rpcCall("rpt_sales_daily", Json { { "p_from", "2026-04-02" } }));
    }

    void salesMonthly()
    {
        const Json months
            = rpcCall("rpt_sales_monthly", Json { { "p_from", "2026-02-01" }, { "p_to", "2026-03-10" } });
        QCOMPARE(months.size(), std::size_t(6)); // two months x three outlets
        QCOMPARE(keysOf(months[0]),
            (QStringList { "month_key", "branch_id", "branch_name", "brand_name", "trading_days", "covers",
                "gross", "discount", "net" }));
        // Rows go by month and then by outlet, so index 0 is the first February row and index 3
        // the first March row. February 2026 has 28 days, and March is cut at the 10th by p_to.
        QCOMPARE(months[0]["month_key"], Json("2026-02"));
        QCOMPARE(months[0]["trading_days"], Json(28));
        QCOMPARE(months[3]["trading_days"], Json(10));
        QVERIFY(months[0]["covers"].is_number_integer());
    }

    void payments()
    {
        const Json rows
            = rpcCall("rpt_payments", Json { { "p_from", "2026-03-09" }, { "p_to", "2026-03-10" } });
        QCOMPARE(rows.size(), std::size_t(6));
        for (const Json& r : rows) {
            // Yesterday's card slips are in and today's are not, so the two days cover both states
            // of an outlet.
            const bool downtownYesterday = r["branch_id"] == kDowntown && r["date"] == "2026-03-09";
            if (downtownYesterday) {
                QCOMPARE(r["slips"], Json(1));
                QCOMPARE(r["reconciled"], Json(true));
                QCOMPARE(r["card_total"], Json(29980.0));
            }
            if (r["branch_id"] == kDowntown && r["date"] == "2026-03-10") {
                QCOMPARE(r["slips"], Json(0));
                QCOMPARE(r["reconciled"], Json(false));
                // With no slips, no card total is taken off, and the whole charged amount is left
                // as implied other payment.
                QCOMPARE(r["other_implied"], r["charged"]);
            }
        }
        QCOMPARE(keysOf(rows[0]),
            (QStringList { "branch_id", "branch_name", "date", "charged", "visa", "mastercard", "meeza",
                "amex", "other_card", "card_total", "slips", "reconciled", "other_implied" }));
    }

    void discounts()
    {
        // The added void has no reason and no item type, and the added receipt has no type. They
        // exercise the fallback labels "(no reason)" and "other", which are expected in the last
        // group of their lists.
        DemoStore::tables()
            .ensure("void_authorizations")
            .push_back(Json { { "branch_id", kDowntown }, { "date", "2026-03-10" }, { "amount", 50 },
                { "is_flagged", true } });
        DemoStore::tables()
            .ensure("signed_receipts")
            .push_back(Json { { "branch_id", kDowntown }, { "date", "2026-03-10" }, { "check_amount", 10 },
                { "discount_amount", 5 }, { "is_flagged", true } });
        const Json d
            = rpcCall("rpt_discounts", Json { { "p_from", "2026-03-08" }, { "p_to", "2026-03-10" } });
        QCOMPARE(keysOf(d),
            (QStringList {
                "daily", "comps", "comp_rows", "voids_by_branch", "voids_by_reason", "void_rows" }));
        // Four seeded voids in the three days plus the one added above.
        QCOMPARE(d["void_rows"].size(), std::size_t(5));
        QCOMPARE(d["void_rows"][0]["branch_name"], Json("Azure Bistro Downtown"));
        const Json& reasons = d["voids_by_reason"];
        QCOMPARE(reasons.back()["reason"], Json("(no reason)"));
        QCOMPARE(reasons.back()["item_type"], Json("other"));
        const Json& downtown = d["voids_by_branch"][0];
        // Two seeded voids and the added one; the amount is 640 + 1040 + 50 = 1730. One of the
        // seeded two is flagged, as is the added one.
        QCOMPARE(downtown["count"], Json(3));
        QCOMPARE(
            downtown["amount"], Json(2 * 320.0 + 4 * 260 + 50)); // two menu-priced voids and the added one
        QCOMPARE(downtown["flagged"], Json(2));
        const Json& comps = d["comps"];
        QCOMPARE(comps.back()["receipt_type"], Json("other"));
        QCOMPARE(comps.back()["flagged"], Json(1));
        QCOMPARE(comps[0]["receipt_type"], Json("officer"));
        QCOMPARE(comps[0]["flagged"], Json(1));
        // One row per outlet and day: 3 x 3.
        QCOMPARE(d["daily"].size(), std::size_t(9));
    }

    void talabat()
    {
        const Json groups
            = rpcCall("rpt_talabat", Json { { "p_from", "2026-03-04" }, { "p_to", "2026-03-10" } });
        QCOMPARE(groups.front()["order_date"], Json("2026-03-10"));
        QCOMPARE(groups.back()["order_date"], Json("2026-03-04"));
        std::map<std::string, int> perDay;
        int orders = 0;
        for (const Json& g : groups) {
            // Counts groups per day, not orders; the orders are summed separately from each
            // group's own count.
            ++perDay[g["order_date"].get<std::string>()];
            orders += g["orders"].get<int>();
            QCOMPARE(g["fees"].get<double>(), 35.0 * g["orders"].get<int>());
        }
        QCOMPARE(perDay.size(), std::size_t(7));
        for (const auto& [day, n] : perDay)
            QVERIFY(n <= 2 * 3 * 3);
        // The range covers every seeded order, so the sum must equal the table size; a lower or
        // higher total would mean that grouping loses orders or counts them twice.
        QCOMPARE(orders, int(DemoStore::tables().rows("talabat_orders").size()));
    }

    void deliverySummaries()
    {
        int todayOrders = 0;
        // The comparison adds 1 or 0 for each row, giving the expected count straight from the
        // table.
        for (const Json& o : DemoStore::tables().rows("talabat_orders"))
            todayOrders += o["order_date"] == "2026-03-10";
        // The date passed is deliberately absurd: the counts must still be those of the pinned
        // day, which shows that p_today does not steer the answer.
        const Json brands = rpcCall("delivery_summary", Json { { "p_today", "1999-01-01" } });
        QCOMPARE(brands.size(), std::size_t(2));
        QCOMPARE(brands[0]["brand"], Json("Azure Bistro"));
        QCOMPARE(brands[0]["today_count"].get<int>() + brands[1]["today_count"].get<int>(), todayOrders);
        QVERIFY(brands[0]["total_revenue"].is_number_integer());

        const Json stores = rpcCall("delivery_summary_by_store");
        QVERIFY(stores.size() >= 3);
        // Stores come by falling revenue; equal neighbours are allowed. Starting at 1 keeps the
        // index i - 1 valid.
        for (std::size_t i = 1; i < stores.size(); ++i)
            QVERIFY(stores[i - 1]["total_revenue"].get<double>() >= stores[i]["total_revenue"].get<double>());
        QCOMPARE(keysOf(stores[0]),
            (QStringList { "brand", "branch_code", "branch", "today_count", "today_revenue", "total_count",
                "total_revenue" }));

        app::Rows* orders = DemoStore::tables().find("talabat_orders");
        // With no orders left the summary is an empty list, not brands with zero counts.
        orders->clear();
        QCOMPARE(rpcCall("delivery_summary"), Json::array());
    }
};

// The .moc include has to stay below the class: Q_OBJECT is used in a .cpp file, so the code moc
// generates is compiled as part of it and needs the full class definition first.
QUILLORA_TEST(TestDemoRpc)
#include "test_demo_rpc.moc"
