// The report table with the screen's page of 50, paired with two references: a bare
// QTableView over a lazy QAbstractTableModel that formats a cell only when the view asks
// for it (10,000, 100,000 and 1,000,000 rows), and, as before, one over a
// QStandardItemModel holding every cell text (10,000 and 100,000). Each case opens it
// (rows handed over as the screen hands them, built, laid out, the visible part painted)
// or goes to the end (the last page; the view scrolled to the bottom), in a window of
// 1000 x 700 whose visible part is grabbed.

#include "app/reports/report_models.h"
#include "app/reports/report_table.h"
#include "app/utils/values.h"
#include "bench/bench_pair.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>

#include <map>
#include <memory>

namespace {

QApplication& tableBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_report_table";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static one would go after Qt's own globals at exit and crash there.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

const std::vector<app::ReportColumn>& tableColumns()
{
    static const std::vector<app::ReportColumn> cols {
        { QStringLiteral("date"), QStringLiteral("Date"), app::ColType::date },
        { QStringLiteral("branch"), QStringLiteral("Branch"), app::ColType::text },
        { QStringLiteral("net"), QStringLiteral("Net"), app::ColType::money, app::TotalMode::sum },
        { QStringLiteral("covers"), QStringLiteral("Covers"), app::ColType::int_, app::TotalMode::sum },
        { QStringLiteral("share"), QStringLiteral("Share"), app::ColType::pct },
        { QStringLiteral("avg"), QStringLiteral("Avg"), app::ColType::money2, app::TotalMode::avg },
    };
    return cols;
}

// The rows of a result, shared as the screen shares its result's rows with the table.
const std::shared_ptr<const app::Rows>& tableRows(int count)
{
    static std::map<int, std::shared_ptr<const app::Rows>> bySize;
    auto& shared = bySize[count];
    if (!shared) {
        app::Rows out;
        out.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            out.push_back(app::Json { { "date",
                                          QStringLiteral("2025-%1-%2")
                                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                              .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                              .toStdString() },
                { "branch", "Branch " + std::to_string(i % 7) }, { "net", 1000.0 + (i * 37) % 9000 },
                { "covers", i % 300 }, { "share", (i % 1000) / 10.0 }, { "avg", 250.5 + i % 50 } });
        shared = std::make_shared<const app::Rows>(std::move(out));
    }
    return shared;
}

// A model that holds nothing of its own: a cell is formatted when the view asks for it.
class LazyRowsModel : public QAbstractTableModel {
public:
    explicit LazyRowsModel(const app::Rows& rows)
        : _rows(rows)
    {
        for (const auto& c : tableColumns())
            _keys.push_back(c.key.toStdString());
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_keys.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const auto c = std::size_t(index.column());
        return app::formatCell(app::rowField(_rows[std::size_t(index.row())], _keys[c]), tableColumns()[c].type);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return tableColumns()[std::size_t(section)].label;
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    const app::Rows& _rows;
    std::vector<std::string> _keys;
};

// A bare QTableView over the model, shown, maybe scrolled to the bottom, grabbed.
void showView(QAbstractItemModel& model, bool toEnd)
{
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    if (toEnd) {
        view.scrollToBottom();
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(view.grab());
}

void lazyTableView(const app::Rows& rows, bool toEnd)
{
    LazyRowsModel model(rows);
    showView(model, toEnd);
}

// The report table as a screen holds it: inside the page's scroll area, over the view
// the screen keeps of its result (shared with the result, its totals kept with it).
void reportTable(const app::RowView& rows, bool toEnd, bool onePage)
{
    app::ReportTable::Options o;
    o.columns = tableColumns();
    o.rows = rows;
    o.pageSize = onePage ? int(rows.size()) : 50;
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* table = new app::ReportTable(std::move(o));
    page.setWidget(table);
    page.resize(1000, 700);
    page.show();
    QApplication::processEvents();
    if (toEnd) {
        table->goToPage(table->pageCount() - 1);
        QApplication::processEvents();
    }
    benchmark::DoNotOptimize(page.grab());
}

void bareTableView(const app::Rows& rows, bool toEnd)
{
    const auto& cols = tableColumns();
    QStandardItemModel model(int(rows.size()), int(cols.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(cols.size()); ++c)
            model.setItem(r, c,
                new QStandardItem(
                    app::formatCell(rows[std::size_t(r)][cols[std::size_t(c)].key.toStdString()],
                        cols[std::size_t(c)].type)));
    showView(model, toEnd);
}

void BM_ReportTableVsTableView(benchmark::State& state)
{
    tableBenchApp();
    const auto& rows = tableRows(int(state.range(0)));
    const app::RowView kept(rows);
    const bool toEnd = state.range(1) == 1;
    const bool onePage = state.range(1) == 2;
    quillora_bench::runPaired(
        state, [&] { reportTable(kept, toEnd, onePage); }, [&] { bareTableView(*rows, toEnd); });
}
// (rows, 0 = first paint / 1 = to the end / 2 = every row on one page, first paint)
BENCHMARK(BM_ReportTableVsTableView)
    ->Args({ 10000, 0 })
    ->Args({ 10000, 1 })
    ->Args({ 10000, 2 })
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTableVsTableView)
    ->Args({ 100000, 0 })
    ->Args({ 100000, 1 })
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReportTableVsLazyModel(benchmark::State& state)
{
    tableBenchApp();
    const auto& rows = tableRows(int(state.range(0)));
    const app::RowView kept(rows);
    const bool toEnd = state.range(1) == 1;
    quillora_bench::runPaired(
        state, [&] { reportTable(kept, toEnd, false); }, [&] { lazyTableView(*rows, toEnd); });
}
// (rows, 0 = first paint / 1 = to the end)
BENCHMARK(BM_ReportTableVsLazyModel)
    ->Args({ 10000, 0 })
    ->Args({ 10000, 1 })
    ->Args({ 100000, 0 })
    ->Args({ 100000, 1 })
    ->Args({ 1000000, 0 })
    ->Args({ 1000000, 1 })
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
