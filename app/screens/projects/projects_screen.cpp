/*
 * Lists the projects with their budget against actual under a card of overall totals, and creates
 * new ones from a bottom sheet. A load reads all projects and all costs, sums them on a worker
 * thread, stores the result in members and redraws from those. Saving checks the typed fields
 * through projectDraft, inserts the row and loads again, so a new project appears by way of the
 * same path. Each wait in a load is followed by a check that the screen still exists, and the
 * later ones also drop a load that a newer one has overtaken.
 */
#include "app/screens/projects/projects_screen.h"
#include "app/core/screens/screen_parts.h"
#include "app/theme/area_colors.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/screens/projects/projects_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format_finance.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <array>
#include <cmath>

namespace app {

namespace {

using platform::backend::SortOrder;


// `value` is the text stored in the row and `label` the English text handed to tr; changing a
// `value` would cut off rows already saved with it.
struct ProjectChoice {
    const char* value;
    const char* label;
};
// The combo offers the kinds in this order. projectKind has its own branch for each value, so a
// kind added here needs one there too.
constexpr std::array<ProjectChoice, 3> kProjectKinds { {
    { "branch_opening", "Branch Opening" },
    { "event", "Event" },
    { "capex", "Capex" },
} };
// Read both ways: the sheet fills its combo from it, and projectStatusLabel looks up the label of
// a stored value.
constexpr std::array<ProjectChoice, 4> kProjectStatuses { {
    { "planned", "Planned" },
    { "active", "Active" },
    { "on_hold", "On hold" },
    { "closed", "Closed" },
} };

// What a load hands the screen: the projects, the costs summed per project and the totals
// over all of them, worked out on a worker thread (thousands of projects would otherwise
// hold the interface thread).
struct ProjectsRead {
    // Shared and const, so that the list being drawn can hold on to its rows while a later load
    // puts another list in place.
    std::shared_ptr<const Rows> projects;
    QHash<QString, double> actuals;
    double budget = 0;
    double actual = 0;
};

// Takes both lists by value, so the worker owns its data and touches neither the screen nor a
// widget.
ProjectsRead projectsReadOf(Rows projects, Rows costs)
{
    ProjectsRead out;
    out.actuals = projectActuals(costs);
    for (const Json& p : projects) {
        out.budget += rowNumber(p, "budget");
        // Only costs of a listed project reach the total. With project A alone in the list and
        // costs of A 40 and B 10, the total is 40, though B keeps its entry in `actuals`.
        out.actual += out.actuals.value(rowText(p, "id"), 0);
    }
    // Moved only now, because the loop above still reads the rows.
    out.projects = std::make_shared<const Rows>(std::move(projects));
    return out;
}

} // namespace

// --- rules

QHash<QString, double> projectActuals(const Rows& costs)
{
    QHash<QString, double> out;
    for (const Json& r : costs) {
        const QString id = rowText(r, "project_id");
        // A cost without a project belongs to no tile, and is therefore left out of the totals as
        // well.
        if (id.isEmpty())
            continue;
        out[id] += rowNumber(r, "amount");
    }
    return out;
}

// Maps a stored kind to its chip label, text colour and tint. The flag says whether the label is
// English text for tr; a kind not known here comes back as stored with the flag false, and the
// tile then sends it through statusText instead.
ProjectKind projectKind(const QString& kind)
{
    QColor tint;
    if (kind == QLatin1String("branch_opening")) {
        tint = colmera::info;
        // Alpha runs from 0 to 255, so 0x14 is 20, a tint of about 8 percent.
        tint.setAlpha(0x14);
        return { QStringLiteral("Branch Opening"), true, colmera::info, tint };
    }
    if (kind == QLatin1String("event")) {
        tint = colmera::warning;
        tint.setAlpha(0x16);
        return { QStringLiteral("Event"), true, colmera::warning, tint };
    }
    if (kind == QLatin1String("capex")) {
        tint = colmera::success;
        tint.setAlpha(0x14);
        return { QStringLiteral("Capex"), true, colmera::success, tint };
    }
    const QColor grey = colmera::mutedText;
    const QColor cream = colmera::withOpacity(grey, 0.12);
    // A missing kind gets a label of our own, which can be translated; an unknown one below keeps
    // its own text.
    if (kind.isEmpty())
        return { QStringLiteral("Other"), true, grey, cream };
    return { kind, false, grey, cream };
}

QString projectStatusLabel(const QString& status)
{
    for (const ProjectChoice& c : kProjectStatuses)
        if (status == QLatin1String(c.value))
            return app::tr(QString::fromLatin1(c.label));
    // A status outside the table is shown as it is stored, so it stays visible instead of going
    // blank.
    return status;
}

// Checks the sheet's fields and builds the row to insert. The result holds either a refusal, in
// English for the caller to translate, or a row; callers tell them apart by whether `row` is set.
// The name is checked first, so with two bad fields only the name is reported.
ProjectDraft projectDraft(const QString& name, const QString& kind, const QString& status,
    const QString& typedBudget, const std::optional<QString>& branchId)
{
    ProjectDraft d;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        d.refusal = QStringLiteral("Enter a project name.");
        return d;
    }
    double budget = 0;
    // A blank budget is accepted as 0, while text that does not parse is refused and never turned
    // into 0.
    if (!typedBudget.trimmed().isEmpty()) {
        const std::optional<double> typed = numberValue(typedBudget, NumberRules::amount());
        if (!typed) {
            d.refusal = QStringLiteral("Enter the budget as a plain number, like 150000");
            return d;
        }
        budget = *typed;
    }
    Json row = Json::object();
    row["name"] = trimmed.toStdString();
    row["kind"] = kind.toStdString();
    row["status"] = status.toStdString();
    row["budget"] = budget;
    // Without a selected branch the key is left out altogether; an empty text is not stored as a
    // branch id.
    if (branchId && !branchId->isEmpty())
        row["branch_id"] = branchId->toStdString();
    d.row = row;
    return d;
}

// --- the screen

ProjectsScreen::ProjectsScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("ProjectsScreen"), QStringLiteral("Project Costing"),
        QStringLiteral("Budget vs actual by project"), [this] { _load(); });
    // Gives the screen a body before the first load is asked for.
    _rebuild();
    acctLoadWhenShown(this, [this] { _load(); });
}

QCoro::Task<> ProjectsScreen::_load()
{
    QPointer<ProjectsScreen> self(this);
    // Each load takes the next number. A load that wakes up and finds a higher one in the member
    // has been overtaken, and leaves the state to the newer load.
    const quint64 generation = ++_generation;
    _loading = true;
    _rebuild();
    try {
        auto projectsQuery = platform::backend::BackendClient::instance().from(QStringLiteral("projects"));
        projectsQuery.select(
            QStringLiteral("id, name, kind, branch_id, start_date, end_date, budget, status, created_at"));
        const QList<FinanceOrderTerm> newest { { QStringLiteral("created_at"), SortOrder::Descending } };
        Rows projects = co_await readAllPages(projectsQuery, newest);
        // The screen may have been closed during the read; from here on members are reached
        // through `self` only.
        if (!self)
            co_return;
        auto costsQuery = platform::backend::BackendClient::instance().from(QStringLiteral("project_costs"));
        costsQuery.select(QStringLiteral("project_id, amount"));
        // The order is for the paged read; the sums come out the same in any order.
        const QList<FinanceOrderTerm> byId { { QStringLiteral("id"), SortOrder::Descending } };
        Rows costs = co_await readAllPages(costsQuery, byId);
        if (!self || generation != self->_generation)
            co_return;
        // Both lists are moved in, not copied, so they must not be used here afterwards.
        QFuture<ProjectsRead> reading = QtConcurrent::run(projectsReadOf, std::move(projects), std::move(costs));
        ProjectsRead read = co_await reading;
        // Checked once more, as a refresh may have started another load while the worker was
        // adding up.
        if (!self || generation != self->_generation)
            co_return;
        // Nothing is awaited between these assignments and the redraw, so the list, the sums and
        // the totals on screen come from the same load.
        self->_actualByProject = std::move(read.actuals);
        self->_budgetTotal = read.budget;
        self->_actualTotal = read.actual;
        self->_projects = std::move(read.projects);
        self->_loading = false;
        self->_rebuild();
        emit self->loaded();
    } catch (...) {
        // A null target marks a screen that is gone or a load that was overtaken, whose failure no
        // longer concerns what is shown.
        endFailedLoad(
            self && generation == self->_generation ? self.data() : nullptr,
            QStringLiteral("Could not load projects: "), std::current_exception(), [](const std::exception_ptr& e) { return cashErrorText(e); },
            [self] {
                // An empty list and not a null pointer, because `_rebuild` and `_summaryCard`
                // dereference `_projects` without asking.
                self->_projects = std::make_shared<const Rows>();
                self->_actualByProject.clear();
                self->_budgetTotal = 0;
                self->_actualTotal = 0;
                self->_loading = false;
                self->_rebuild();
            },
            [self] { emit self->loaded(); });
    }
}

// Inserts the row and then loads again. The answer tells whether the insert went through: `_load`
// handles its own failures, so a failed reload still gives true and the sheet does not invite a
// second insert.
QCoro::Task<bool> ProjectsScreen::_saveProject(Json row)
{
    QPointer<ProjectsScreen> self(this);
    try {
        co_await acctInsert(QStringLiteral("projects"), row);
    } catch (...) {
        acctSaveFailed(self, QStringLiteral("Could not save project"));
        co_return false;
    }
    // With the screen closed there is nothing to reload, but the project has been saved all the
    // same.
    if (self)
        co_await self->_load();
    co_return true;
}

void ProjectsScreen::_openProjectDetail(const Json& project)
{
    // The whole row travels along, so the detail screen has the name and the id without reading
    // the project again.
    openScreenNamed(this, QStringLiteral("ProjectDetailScreen"), Json { { "project", project } });
}

void ProjectsScreen::_openCreateSheet()
{
    const AcctSheet form = acctSheet(this, QStringLiteral("newProjectSheet"), QStringLiteral("New Project"));
    platform::ui::BottomSheet* sheet = form.sheet;
    QWidget* content = form.content;
    QVBoxLayout* col = form.col;
    auto label = [&](const char* t) { col->addWidget(acctFieldLabel(QString::fromLatin1(t), content)); };
    label("Project name");
    QLineEdit* name = acctLineEdit(QStringLiteral("projectName"), {}, content);
    col->addWidget(name);
    label("Type");
    QComboBox* kind = acctCombo(QStringLiteral("projectKind"), content);
    // The translated label is what the user sees, and the stored value goes along as item data.
    // The save below reads the data, so the language in use does not affect what is saved.
    for (const ProjectChoice& c : kProjectKinds)
        kind->addItem(app::tr(QString::fromLatin1(c.label)), QString::fromLatin1(c.value));
    col->addWidget(kind);
    label("Status");
    QComboBox* status = acctCombo(QStringLiteral("projectStatus"), content);
    for (const ProjectChoice& c : kProjectStatuses)
        status->addItem(app::tr(QString::fromLatin1(c.label)), QString::fromLatin1(c.value));
    col->addWidget(status);
    label("Budget (EGP)");
    QLineEdit* budget = acctLineEdit(QStringLiteral("projectBudget"), QStringLiteral("0"), content);
    // The budget is a typed amount (blank is 0); a refused one says why under the field.
    auto* budgetField = new NumberField(budget, NumberRules::amount().optional(), content);
    col->addWidget(budgetField);
    QPushButton* save
        = acctSubmitButton(app::tr(QStringLiteral("Save Project")), QStringLiteral("saveProject"), content);
    col->addWidget(save);

    QPointer<ProjectsScreen> self(this);
    // The sheet and the screen can go away independently, so each has its own guard.
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The sheet is the context object, so the connection ends with it and the captured field
    // pointers are not used after the form is gone.
    connect(save, &QPushButton::clicked, sheet, [self, guard, save, name, kind, status, budget, budgetField] {
        // One insert at a time: the button stays disabled until the insert fails.
        if (!self || !guard || !save->isEnabled() || !budgetField->check())
            return;
        // The fields are read at the moment of the click, together with the branch selected then.
        const ProjectDraft draft = projectDraft(name->text(), kind->currentData().toString(),
            status->currentData().toString(), budget->text(), AppState::instance().selectedBranchId());
        if (!draft.row) {
            platform::ui::showSnack(guard, platform::ui::SnackTone::Neutral, app::tr(draft.refusal));
            return;
        }
        // The row is copied into the callback because `draft` ends with this handler, while the
        // insert runs on.
        acctSubmitSheet(guard, save, [self, row = *draft.row] { return self->_saveProject(row); });
    });
    // Opened last, once the fields and the button's handler are in place.
    acctOpenSheet(form);
}

QWidget* ProjectsScreen::_summaryCard(QWidget* parent)
{
    // Uses the totals from the load instead of adding up the rows again at each redraw. Without a
    // budget the bar stays empty here even when money was spent, as `fullWhenNoBudget` is left
    // false.
    const ProjectFigures f = projectFigures(_totalBudget(), _totalActual());
    const AcctDarkCard summary = acctDarkCard(parent, QStringLiteral("projectsSummary"), 10);
    QWidget* card = summary.card;
    QVBoxLayout* v = summary.v;
    const QColor onDark = summary.ink;
    const QColor pale = colmera::darkMutedText;
    auto* head = new QHBoxLayout;
    head->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::City, onDark, 18, card));
    head->addWidget(revenueText(app::tr(QStringLiteral("All Projects")), 14, QFont::Bold, onDark, card), 1);
    auto* count = revenueText(QString::number(_projects->size()), 14, QFont::Bold, onDark, card);
    count->setObjectName(QStringLiteral("projectCount"));
    head->addWidget(count);
    v->addLayout(head);
    auto* metrics = new QHBoxLayout;
    metrics->addWidget(projectMetric(QStringLiteral("Budget"), fmtFinanceWhole(f.budget), pale, onDark,
                           QStringLiteral("totalBudget"), card),
        1);
    metrics->addWidget(projectMetric(QStringLiteral("Actual"), fmtFinanceWhole(f.actual), pale,
                           colmera::accentOnDark, QStringLiteral("totalActual"), card),
        1);
    metrics->addWidget(
        projectMetric(f.over ? QStringLiteral("Over") : QStringLiteral("Remaining"),
            fmtFinanceWhole(std::fabs(f.remaining)), pale, f.over ? colmera::projectOverRed.current() : colmera::projectLeftGreen.current(),
            QStringLiteral("totalRemaining"), card),
        1);
    v->addLayout(metrics);
    v->addWidget(new CostsBar(f.progress, f.over ? colmera::projectOverRed.current() : colmera::accentOnDark, 6, card));
    return card;
}

QWidget* ProjectsScreen::_projectTile(const Json& project, QWidget* parent)
{
    const auto& s = colmera::scheme();
    // The actual is looked up by project id in the sums of the last load. Budget 1000 with actual
    // 1200 leaves −200, so the tile reads "Over" 200 with a full bar in the danger colour.
    const ProjectFigures f = projectFigures(rowNumber(project, "budget"), actualOf(rowText(project, "id")));
    // Has no parent at first; it is handed to acctTapCard at the end, which builds the tile around
    // it.
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    QString name = rowText(project, "name").trimmed();
    if (name.isEmpty())
        name = app::tr(QStringLiteral("Untitled project"));
    head->addWidget(revenueText(name, 14, QFont::Bold, s.ink, inner), 1);
    const ProjectKind kind = projectKind(rowText(project, "kind"));
    // Follows the flag set by projectKind: our own labels go through tr, a stored text through
    // statusText.
    auto* chip = cashPill(kind.translate ? app::tr(kind.label) : statusText(kind.label), kind.color, inner);
    chip->setObjectName(QStringLiteral("kindChip"));
    head->addWidget(chip, 0, Qt::AlignTop);
    v->addLayout(head);
    const QString status = rowText(project, "status").trimmed();
    // Without a status the line is left out, so the tile has no blank gap.
    if (!status.isEmpty())
        v->addWidget(revenueText(projectStatusLabel(status), 11, QFont::Normal, s.mutedText, inner));
    auto* metrics = new QHBoxLayout;
    metrics->addWidget(projectMetric(QStringLiteral("Budget"), fmtFinanceWhole(f.budget), s.mutedText, s.ink,
                           QStringLiteral("budget"), inner, 13),
        1);
    metrics->addWidget(projectMetric(QStringLiteral("Actual"), fmtFinanceWhole(f.actual), s.mutedText,
                           invInk(colmera::accent), QStringLiteral("actual"), inner, 13),
        1);
    metrics->addWidget(
        projectMetric(f.over ? QStringLiteral("Over") : QStringLiteral("Left"),
            fmtFinanceWhole(std::fabs(f.remaining)), s.mutedText, f.over ? colmera::danger : colmera::success,
            QStringLiteral("remaining"), inner, 13),
        1);
    v->addLayout(metrics);
    v->addWidget(new CostsBar(f.progress, f.over ? colmera::danger : colmera::accent, 5, inner));
    QPointer<ProjectsScreen> self(this);
    // The tile keeps its own copy of the row, since `project` is a reference into a list that a
    // later load replaces.
    return acctTapCard(parent, QStringLiteral("projectTile"), inner, [self, row = project] {
        if (self)
            self->_openProjectDetail(row);
    });
}

QWidget* ProjectsScreen::_emptyState(QWidget* parent)
{
    const AcctPanel panel = acctEmptyPanel(parent);
    panel.v->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::City, colmera::scheme().mutedText, 40, panel.box),
        0, Qt::AlignHCenter);
    acctEmptyText(panel, QStringLiteral("No projects yet"),
        QStringLiteral("Create a branch-opening, event, or capex project to start tracking costs."));
    return panel.box;
}

// Builds a new body from the current members and swaps it for the old one, so a change to them
// shows only after this runs. While loading, it does not touch the project list at all.
void ProjectsScreen::_rebuild()
{
    auto* body = new QWidget(this);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, body), 1);
    } else {
        const AcctPage list = acctScrollPage(body);
        QVBoxLayout* v = list.v;
        v->setSpacing(10);
        v->addWidget(_summaryCard(list.page));
        // The summary card is shown above the empty state too, with a count of 0.
        if (_projects->empty())
            v->addWidget(_emptyState(list.page));
        // The callback holds its own share of the list. Should a tile be built after a load has
        // replaced `_projects`, index i still means the same row and stays in range.
        pageListAsSeen(list.scroll, v, int(_projects->size()),
            [this, rows = _projects, page = list.page](int i, QWidget*) { return _projectTile((*rows)[std::size_t(i)], page); });
        acctFinishPage(list, col, body);
    }
    // The floating button stays through every load.
    QPointer<ProjectsScreen> self(this);
    col->addWidget(revenueFab(
                       app::tr(QStringLiteral("New Project")), QStringLiteral("newProjectButton"),
                       [self] {
                           if (self)
                               self->_openCreateSheet();
                       },
                       body),
        0, Qt::AlignRight);
    // The new body is complete before the swap, and its stretch factor is set afterwards because
    // the factor goes with the widget, not with its place.
    costsReplace(_col, _body, body);
    _col->setStretchFactor(_body, 1);
}

QUILLORA_REGISTER_SCREEN(ProjectsScreen)

} // namespace app
