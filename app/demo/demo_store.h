#pragma once

// The in-memory demo backend: a sample restaurant group seeded on first use, the
// database-function fakes that read it, and the role matrix of the preview. Pure,
// synchronous code over rows; changed only on the UI thread.

#include "app/demo/demo_storage.h"
#include "app/demo/demo_tables.h"
#include "app/utils/json.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace app {

// A database function or edge function the demo has no answer for.
class DemoNotAvailable : public std::runtime_error {
public:
    explicit DemoNotAvailable(const QString& name)
        : std::runtime_error("Not available in demo mode")
        , _name(name)
    {
    }
    const QString& name() const { return _name; }

private:
    QString _name;
};

// An edge function's refusal: answered with this error status and body, as the
// hosted function answers one.
class DemoFunctionRefusal : public std::runtime_error {
public:
    DemoFunctionRefusal(int status, Json body)
        : std::runtime_error("refused by the function")
        , _status(status)
        , _body(std::move(body))
    {
    }
    int status() const { return _status; }
    const Json& body() const { return _body; }

private:
    int _status;
    Json _body;
};

class DemoStore {
public:
    DemoStore() = delete;

    // The store; seeds it when absent. Never absent.
    static DemoTables& tables();
    // The objects of the storage service, seeded with the tables.
    static DemoStorage& storage();
    // Drops the store and its objects, so the next read seeds afresh (entering demo
    // mode does this).
    static void drop();
    // Whether the store is seeded right now (for tests and diagnostics).
    static bool isSeeded();

    // "de3aaaaa-0000-0000-0000-" and the id counter, twelve digits; then moves the
    // counter on. The counter is never reset.
    static std::string newId();

    // A database function's answer from the store; throws DemoNotAvailable for a
    // function the demo does not answer.
    static Json rpc(const QString& name, const Json& params);
    // An edge function's answer; throws DemoNotAvailable likewise.
    static Json invoke(const QString& name, const Json& body);
    // The rows of a view the demo computes from its tables when it is read (so what
    // a screen writes shows in it at once), or none when `name` is no such view.
    static std::optional<Rows> view(std::string_view name);

    // --- the parts below are internal to the demo backend; tests reach them directly

    // A fresh seeding run (does not touch the store itself).
    static DemoTables _seed();
    // A sales row's net sale: the four category revenues when they add up to more
    // than 0, else amount - service - tax + discount.
    static double _net(const Json& row);

    // Role matrix of the preview.
    static const std::vector<std::pair<std::string, std::string>>& _roleMatrix();
    static Json _previewRolePermissions(const std::optional<QString>& roleKey);
    static Json _dashboardUsers();

    static Json _homeDashboard(const Json& params);
    static Json _homeDashboardExtras(const Json& params);
    static Json _branchDashboard(const Json& params);

    static Json _rptSalesDaily(const Json& params);
    static Json _rptSalesMonthly(const Json& params);
    static Json _rptDiscounts(const Json& params);
    static Json _rptPayments(const Json& params);
    static Json _rptTalabat(const Json& params);
    static Json _deliverySummary();
    static Json _deliverySummaryByStore();
    static QString _branchName(const Json& id);
    // Private employee fields by id, for the ids of p_ids that the store holds.
    static Json _employeePrivate(const Json& params);
    // Employees who used to clock in and have not for three days or more.
    static Json _attendanceGaps();
    // The point-of-sale comps of a day: the signed receipts' amounts per bucket.
    static Json _shiftComps(const Json& body);

    // The current UTC moment as ISO-8601 text with milliseconds and "Z".
    static std::string _nowIso();
    static std::string _isoUtc(const QDateTime& t);

private:
    static std::unique_ptr<DemoTables> _tables;
    static std::unique_ptr<DemoStorage> _storage;
    static std::uint64_t _idCounter;
};

} // namespace app
