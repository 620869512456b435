/*
 * Sums one project's budget lines and cost lines per category and shows the totals above one card
 * per category. `_load` takes a new generation number, shows the loading widget, reads the two
 * tables one after the other and merges them; `_rebuild` then draws whatever `_loading` and
 * `_rows` hold at that moment, so both must be set before it is called. Once the coroutine has
 * been suspended it reaches the screen only through a guarded pointer, and a result overtaken by a
 * newer load is dropped.
 */
#include "app/screens/projects/project_detail_screen.h"
#include "app/core/screens/screen_parts.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/screens/projects/projects_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

using platform::backend::SortOrder;

// The sum of `column` per category key; a line without a category goes under `none`.
QMap<QString, double> projectDetailSums(const Rows& lines, const char* column, const QString& none)
{
    QMap<QString, double> out;
    for (const Json& r : lines) {
        const Json& c = rowField(r, "category");
        // A key seen for the first time starts at 0. Lines of 100 and 50 under "Food" and one of
        // 20 with a null category give Food 150 and `none` 20; a line whose category text equals
        // `none` is added to that same sum.
        out[c.is_null() ? none : toText(c)] += rowNumber(r, column);
    }
    return out;
}

// The texts come in by value so that the coroutine owns them while it is suspended.
QCoro::Task<Rows> projectDetailLines(QString table, QString columns, QString projectId)
{
    auto q = platform::backend::BackendClient::instance().from(table);
    q.select(columns).eq(QStringLiteral("project_id"), projectId);
    // The order only serves the paged read: the sums do not depend on it, and projectCategoryRows
    // sorts the result itself.
    const QList<FinanceOrderTerm> byCategory { { QStringLiteral("category"), SortOrder::Descending } };
    Rows rows = co_await readAllPages(q, byCategory);
    co_return rows;
}

} // namespace

std::vector<ProjectCategoryRow> projectCategoryRows(
    const Rows& budgetLines, const Rows& costLines, const QString& uncategorized)
{
    const QMap<QString, double> budgets = projectDetailSums(budgetLines, "budget_amount", uncategorized);
    const QMap<QString, double> costs = projectDetailSums(costLines, "amount", uncategorized);
    // Starts from the budget categories and adds those found only in the costs, so a category is
    // listed once whichever side it comes from.
    QStringList categories = budgets.keys();
    for (const QString& c : costs.keys())
        if (!budgets.contains(c))
            categories.append(c);
    // Character codes, so "Zoning" sorts before "electrical".
    std::sort(categories.begin(), categories.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    std::vector<ProjectCategoryRow> out;
    out.reserve(std::size_t(categories.size()));
    // The side that lacks a category counts as 0: budgets of Food 100 with costs of Food 80 and
    // Paint 30 give Food 100/80 and Paint 0/30.
    for (const QString& c : categories)
        out.push_back({ c, budgets.value(c, 0), costs.value(c, 0) });
    return out;
}

ProjectDetailScreen::ProjectDetailScreen(Json projectRow, QWidget* parent)
    : QWidget(parent)
    , project(std::move(projectRow))
{
    setObjectName(QStringLiteral("ProjectDetailScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // A name is the project's own text; only the fallback is translated.
    const QString name = rowText(project, "name").trimmed();
    auto* bar = new AppTopBar(name.isEmpty() ? QStringLiteral("Project") : name,
        QStringLiteral("Budget vs actual by category"), nullptr, this);
    bar->setObjectName(QStringLiteral("projectDetailBar"));
    _col->addWidget(bar);
    QPointer<ProjectDetailScreen> self(this);
    // `_loading` is true from construction, so a refresh is ignored before the first load as well
    // as during one.
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self && !self->_loading)
            self->_load();
    }));
    // Puts the loading widget in place before any data is read.
    _rebuild();
    acctLoadWhenShown(this, [this] { _load(); });
}

QString ProjectDetailScreen::title() const
{
    // Trimmed as in the constructor, so a name of blanks falls back to "Project" in both places.
    const QString name = rowText(project, "name").trimmed();
    return name.isEmpty() ? app::tr(QStringLiteral("Project")) : name;
}

QCoro::Task<> ProjectDetailScreen::_load()
{
    QPointer<ProjectDetailScreen> self(this);
    // Marks this load as the newest. If load 1 is still waiting when load 2 starts, load 1 resumes
    // to find 2 in the member and leaves without touching the rows.
    const quint64 generation = ++_generation;
    _loading = true;
    _rebuild();
    // The id and the translated label are read before the first suspension; after it `this` may no
    // longer exist.
    const QString id = rowText(project, "id");
    const QString uncategorized = app::tr(QStringLiteral("Uncategorized"));
    try {
        // Thrown inside the try so that a row without an id ends like a failed read, and no query
        // is sent with an empty filter.
        if (id.isEmpty())
            throw std::runtime_error("The project has no id");
        const Rows budgets = co_await projectDetailLines(
            QStringLiteral("project_budget_lines"), QStringLiteral("id, category, budget_amount"), id);
        // Only the screen's lifetime matters here, as nothing is stored yet; the generation is
        // compared after the second read, just before the rows are replaced.
        if (!self)
            co_return;
        const Rows costs = co_await projectDetailLines(
            QStringLiteral("project_costs"), QStringLiteral("id, category, amount"), id);
        if (!self || generation != self->_generation)
            co_return;
        // Rows first, then the flag, then the redraw. The signal goes last, so a listener finds
        // `loading()` false and the new rows in `rows()`.
        self->_rows = projectCategoryRows(budgets, costs, uncategorized);
        self->_loading = false;
        self->_rebuild();
        emit self->loaded();
    } catch (...) {
        // The target is null when the screen is gone or a newer load has taken over, so that an
        // old failure is not reported against the newer load.
        endFailedLoad(
            self && generation == self->_generation ? self.data() : nullptr,
            QStringLiteral("Could not load categories: "), std::current_exception(), [](const std::exception_ptr& e) { return cashErrorText(e); },
            [self] {
                // Figures from an earlier load are dropped, so after a failure the page shows zero
                // totals and the empty state.
                self->_rows.clear();
                self->_loading = false;
                self->_rebuild();
            },
            [self] { emit self->loaded(); });
    }
}

QWidget* ProjectDetailScreen::_catTile(const ProjectCategoryRow& row, QWidget* parent)
{
    const auto& s = colmera::scheme();
    // Here a missing budget gives a full bar once money is spent: budget 0 and actual 30 leave
    // −30, which is over, with progress 1.
    const ProjectFigures f = projectFigures(row.budget, row.actual, true);
    QWidget* card = revenueBox(parent, QStringLiteral("categoryCard"), s.surface, s.line, 12);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(revenueText(app::tr(row.category), 14, QFont::Bold, s.ink, card), 1);
    // `f.remaining` is negative in the overspend case and is passed on with its sign; the summary
    // card strips the sign instead.
    const QString variance = f.over ? fmtProjectOverspend(f.remaining) : fmtFinanceWhole(f.remaining);
    auto* varianceText
        = revenueText(variance, 12, QFont::Bold, f.over ? colmera::danger : colmera::success, card);
    varianceText->setObjectName(QStringLiteral("variance"));
    head->addWidget(varianceText);
    v->addLayout(head);
    auto* line = new QHBoxLayout;
    line->addWidget(
        revenueText(app::tr(QStringLiteral("Budget")) + QLatin1Char(' ') + fmtFinanceWhole(f.budget), 11,
            QFont::Normal, s.mutedText, card),
        1);
    line->addWidget(
        revenueText(app::tr(QStringLiteral("Actual")) + QLatin1Char(' ') + fmtFinanceWhole(f.actual), 11,
            QFont::Normal, s.mutedText, card));
    v->addLayout(line);
    v->addWidget(new CostsBar(f.progress, f.over ? colmera::danger : colmera::accent, 5, card));
    return card;
}

void ProjectDetailScreen::_rebuild()
{
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else {
        const auto& s = colmera::scheme();
        // The totals are added up from the same rows as the cards, so the two cannot disagree.
        double budget = 0;
        double actual = 0;
        for (const ProjectCategoryRow& r : _rows) {
            budget += r.budget;
            actual += r.actual;
        }
        const ProjectFigures total = projectFigures(budget, actual);
        const AcctPage list = acctScrollPage(this);
        QWidget* page = list.page;
        QVBoxLayout* v = list.v;
        v->setSpacing(10);
        QWidget* card = revenueBox(
            page, QStringLiteral("detailSummary"), s.dark ? s.raised : colmera::ink, Qt::transparent, 16);
        auto* metrics = new QHBoxLayout(card);
        metrics->setContentsMargins(18, 16, 18, 16);
        const QColor onDark = s.dark ? s.ink : colmera::white;
        const QColor pale = colmera::darkMutedText;
        metrics->addWidget(projectMetric(QStringLiteral("Budget"), fmtFinanceWhole(total.budget), pale,
                               onDark, QStringLiteral("totalBudget"), card),
            1);
        metrics->addWidget(projectMetric(QStringLiteral("Actual"), fmtFinanceWhole(total.actual), pale,
                               colmera::accentOnDark, QStringLiteral("totalActual"), card),
            1);
        // The label carries the sign, so the amount is shown without one: budget 100 and actual
        // 130 read "Over" 30. Exactly 0 left reads "Remaining".
        metrics->addWidget(projectMetric(total.over ? QStringLiteral("Over") : QStringLiteral("Remaining"),
                               fmtFinanceWhole(std::fabs(total.remaining)), pale,
                               total.over ? colmera::darkColors.danger : colmera::darkColors.success,
                               QStringLiteral("totalRemaining"), card),
            1);
        v->addWidget(card);
        // The summary card stays above this notice, showing zeros.
        if (_rows.empty()) {
            auto* empty = new QWidget(page);
            empty->setObjectName(QStringLiteral("emptyState"));
            auto* ev = new QVBoxLayout(empty);
            ev->setContentsMargins(24, 32, 24, 32);
            ev->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Info, s.mutedText, 36, empty), 0,
                Qt::AlignHCenter);
            ev->addWidget(revenueText(app::tr(QStringLiteral("No budget lines or costs yet")), 14,
                              QFont::Bold, s.ink, empty),
                0, Qt::AlignHCenter);
            v->addWidget(empty);
        }
        for (const ProjectCategoryRow& r : _rows)
            v->addWidget(_catTile(r, page));
        v->addSpacing(24);
        // Takes up the spare height, which keeps a short list at the top.
        v->addStretch();
        list.scroll->setWidget(page);
        next = list.scroll;
    }
    costsReplace(_col, _body, next);
    // A stretch factor belongs to the widget in the layout, not to its place, so it has to be set
    // again for each new body.
    _col->setStretchFactor(_body, 1);
}

// The "project" key must match the one ProjectsScreen::_openProjectDetail puts in its arguments.
QUILLORA_REGISTER_SCREEN_WITH_ARGS(ProjectDetailScreen,
    [](const Json& args) -> QWidget* { return new ProjectDetailScreen(rowField(args, "project")); })

} // namespace app
