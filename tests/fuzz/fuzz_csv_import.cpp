// The data import from a CSV file: the plan of records for one of the import targets
// (selector byte), which keeps to the target's column allow-list, and the CSV reader
// and number reader it is built from. Input: one selector byte, then the file's bytes.

#include "app/screens/more/csv_import_rules.h"
#include "tests/fuzz/fuzz_main.h"

#include <cmath>
#include <variant>

namespace {

const QString kTenant = QStringLiteral("tenant-fuzz");

void checkPlan(const app::ImportTarget& target, const app::ImportPlan& plan)
{
    using fuzzsupport::require;
    require(!plan.records.empty() && int(plan.records.size()) <= plan.dataRows,
        "a plan holds at least one and at most one record per data row");
    for (const app::Json& record : plan.records) {
        require(record.is_object() && record.value("tenant_id", std::string()) == kTenant.toStdString(),
            "every record carries the program's tenant", QString::fromStdString(record.dump()));
        for (const auto& [key, value] : record.items()) {
            if (key == "tenant_id")
                continue;
            const QString column = QString::fromStdString(key);
            require(target.allowed.contains(column), "a record names only allowed columns", column);
            if (target.numeric.contains(column))
                require(value.is_number() && std::isfinite(value.get<double>()),
                    "a numeric column holds a finite number", column);
            else
                require(value.is_string(), "a text column holds text", column);
        }
        for (const QString& r : target.required)
            require(record.contains(r.toStdString()), "a record holds every required column", r);
        (void)record.dump(); // the text is valid UTF-8 (dump throws otherwise)
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    if (size < 1)
        return 0;
    const QList<app::ImportTarget>& targets = app::importTargets();
    const app::ImportTarget& target = targets.at(data[0] % targets.size());
    const QByteArray file = fuzzsupport::bytes(data + 1, size - 1);

    const auto plan = app::planImport(target, file, kTenant);
    if (const auto* p = std::get_if<app::ImportPlan>(&plan))
        checkPlan(target, *p);

    // The reader and the number rule on their own, over whatever the bytes decode to.
    const QList<QStringList> rows = app::parseCsv(QString::fromUtf8(file));
    for (const QStringList& row : rows) {
        fuzzsupport::require(!row.isEmpty(), "a kept line has a field");
        for (const QString& cell : row)
            if (const auto n = app::readImportNumber(cell))
                fuzzsupport::require(n->is_number() && std::isfinite(n->get<double>()),
                    "an imported number is a finite number", cell);
    }
    return 0;
}
