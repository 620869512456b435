/*
 * Gathers five backend reads into one set of benefit figures and lays them out as tiles, attention
 * cards, bars per policy and a list of modules, from which other screens are opened by name.
 * _startLoad() hands the reads to _loads with one callback for success and one for failure; both
 * clear _loading and call rebuild(). The sections take their numbers from _figures and never from
 * the raw rows, which are dropped once medicalCentreFigures() has used them.
 */
#include "app/screens/medical/medical_command_center_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/theme/area_colors.h"

#include "app/l10n/language.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/medical/medical_ui.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/section_title.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/command_center_parts.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "platform/ui/mirror.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(MedicalCommandCenterScreen)

namespace {

// Fixed in both directions, so the link keeps its own width beside a section title instead of
// stretching.
QPushButton* medicalCentreLink(const QString& s, QWidget* parent)
{
    auto* l = new QPushButton(s, parent);
    l->setObjectName(QStringLiteral("detailsLink"));
    l->setFlat(true);
    l->setFixedHeight(22);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    l->setCursor(Qt::PointingHandCursor);
    paintLink(l, colmera::scheme().accent, QStringLiteral("font-weight:600;"));
    return l;
}

// What the centre reads: the five reads in flight together. The deductions and the
// enrolments are read in pages; the imported deductions have no id, so the employee, the
// month and the policy order their pages.
struct MedicalCentreReads {
    // One row per imported deduction, with the five columns that the select below names.
    Rows deductions;
    // Employees whose is_active is true; the other two counts here are taken without a filter.
    qint64 active = 0;
    qint64 policies = 0;
    // These rows carry employee_id alone: they serve to tell who is enrolled, not in what.
    Rows enrollments;
    qint64 dependants = 0;
};

// All five tasks are made before the first co_await, so the wait is about that of the slowest read
// and not the sum. Moving a task's creation down to its await would put the reads one after
// another. An exception from any of them leaves the function, so the caller gets either all five
// results or none.
QCoro::Task<MedicalCentreReads> readMedicalCentre()
{
    auto& db = platform::backend::BackendClient::instance();
    using platform::backend::SortOrder;
    // The order names every selected column. Rows that still tie are then equal in all that is
    // read, so it does not matter which of them falls on which side of a page boundary.
    const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("ihalvern_id"), SortOrder::Ascending },
        { QStringLiteral("ded_yr"), SortOrder::Ascending }, { QStringLiteral("ded_mnth"), SortOrder::Ascending },
        { QStringLiteral("pol_name"), SortOrder::Ascending }, { QStringLiteral("per_amt"), SortOrder::Ascending } };
    auto deductionsTask = readAllPages(db.from(QStringLiteral("med_insurance_deductions"))
                                           .select(QStringLiteral("ded_yr,ded_mnth,pol_name,per_amt,ihalvern_id")),
        pageOrder, false, 20000);
    auto activeTask
        = db.from(QStringLiteral("employees")).select(QStringLiteral("id")).eq(QStringLiteral("is_active"), true).count();
    auto policiesTask = db.from(QStringLiteral("medical_policies")).count();
    auto enrollmentsTask = readAllPages(
        db.from(QStringLiteral("medical_enrollments")).select(QStringLiteral("employee_id")), {}, true, 20000);
    auto dependantsTask = db.from(QStringLiteral("employee_family_members")).count();
    MedicalCentreReads r;
    // The order of the awaits does not affect when the reads run, only which failure is reported
    // if several fail. Each task is moved because its result is taken once.
    r.deductions = co_await std::move(deductionsTask);
    r.active = co_await std::move(activeTask);
    r.policies = co_await std::move(policiesTask);
    r.enrollments = co_await std::move(enrollmentsTask);
    r.dependants = co_await std::move(dependantsTask);
    co_return r;
}

} // namespace

MedicalCommandCenterScreen::MedicalCommandCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MedicalCommandCenterScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The bar is made once and sits outside _col, so rebuild() leaves it alone and the refresh
    // button survives its own click. Its subtitle is fixed text, so it has no need to be made
    // again.
    auto* refresh = peopleToolButton(
        platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), this, [this] { _load(); });
    outer->addWidget(new AppTopBar(
        QStringLiteral("Medical & Benefits"), QStringLiteral("Benefits Command Center"), refresh, this));
    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // _col has to be set by now, since rebuild() clears it without a test.
    rebuild();
    _load();
}

// The tiles, the attention cards, the details link and the module list all leave through here. The
// name must be one that the screen registry knows.
void MedicalCommandCenterScreen::_go(const QString& screen)
{
    openScreenNamed(this, screen);
}

// The outcome is dropped because the callbacks given in _startLoad() have already drawn the result
// or shown the failure.
QCoro::Task<> MedicalCommandCenterScreen::_load()
{
    co_await _startLoad();
}

// Not a coroutine: the callbacks are made and handed over here, outside any coroutine
// frame (g++ 12 mishandles the destruction of such temporaries inside one).
QCoro::Task<LoadOutcome> MedicalCommandCenterScreen::_startLoad()
{
    // Set before the run starts, so that the rebuild on the next line puts up the placeholder in
    // place of the old figures.
    _loading = true;
    rebuild();
    // The callbacks get the screen as an argument and capture nothing, so they hold no pointer to
    // it between the request and the answer.
    return _loads.run(this, readMedicalCentre,
        [](MedicalCommandCenterScreen& s, MedicalCentreReads r) {
            // Read when the answer arrives, so the figures follow the language in use then rather
            // than the one at the time of the request.
            const bool arabic = app::isArabic();
            // The month label of the previous figures is an input to the new ones. It is read
            // before the assignment replaces _figures, so the two must stay in one statement or
            // the label be saved first.
            s._figures = medicalCentreFigures(
                r.deductions, r.active, r.policies, r.enrollments, r.dependants, s._figures.monthLabel, arabic);
            s._loading = false;
            s.rebuild();
            emit s.loaded();
        },
        [](MedicalCommandCenterScreen& s, const std::exception_ptr& failure) {
            // _figures is not touched on failure: the page returns with the figures of the last
            // good load, or with the initial ones if there was none.
            platform::ui::showSnackBar(&s,
                failureLine(QStringLiteral("Could not load medical: "), taskErrorText(failure)),
                medicalFailureColour());
            s._loading = false;
            s.rebuild();
            emit s.loaded();
        });
}

// Builds the whole page again from _figures; nothing is updated in place. The sections are added
// in the order in which they appear from top to bottom.
void MedicalCommandCenterScreen::rebuild()
{
    taskClearColumn(_col);
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading benefits…"), this), 1);
        return;
    }
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(10);
    col->addWidget(_coverageHealth(page));
    col->addWidget(_needsAttention(page));
    // Null when there are no policies, in which case the section is left out with its heading.
    if (QWidget* byPolicy = _byPolicySection(page))
        col->addWidget(byPolicy);
    _modulesByPriority(page, col);
    col->addStretch(1);
    _col->addWidget(peopleScroll(page, this), 1);
}

QWidget* MedicalCommandCenterScreen::_coverageHealth(QWidget* page)
{
    const MedicalCentreFigures& f = _figures;
    auto* box = new QWidget(page);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new SectionTitle(QStringLiteral("Coverage Health"), nullptr, box));
    QPointer<MedicalCommandCenterScreen> self(this);
    // Makes the tap handler for a screen name. The name is turned into a QString held by the
    // handler, and the guarded pointer makes a late tap harmless once the screen is gone.
    const auto go = [self](const char* screen) {
        const QString name = QString::fromLatin1(screen);
        return [self, name] {
            if (self)
                self->_go(name);
        };
    };
    const double rate = f.coverageRate();
    const double avg = f.averagePerCovered();
    const qint64 uncovered = f.uncovered();
    QList<QWidget*> tiles;
    // Appends to tiles, so the order of the calls below is the order handed to the grid. The
    // object name is taken from the label as passed; for the deductions tile that includes
    // translated text and the month, so its name varies with both.
    const auto tile = [&](const QString& value, const QString& label, platform::ui::Glyph icon,
                          const QColor& c, std::function<void()> tap, const QString& sub = {}) {
        StatTile::Options o;
        o.onTap = std::move(tap);
        o.sub = sub;
        auto* t = new StatTile(value, label, icon, c, o, box);
        t->setObjectName(QStringLiteral("tile:") + label);
        tiles << t;
    };
    using platform::ui::Glyph;
    tile(medicalCentreCount(f.coveredStaff), QStringLiteral("Covered Staff"), Glyph::CheckCircle,
        colmera::success, go("MedInsuranceScreen"), f.monthLabel);
    // With no month label the word for month stands in, so the text after the dot is never empty.
    tile(medicalCentreMoney(double(f.totalPiastres) / 100.0),
        app::tr(QStringLiteral("Deductions")) + QStringLiteral(" · ") + (f.monthLabel.isEmpty() ? app::tr(QStringLiteral("Month")) : f.monthLabel),
        Glyph::Calendar, colmera::accentInk(), go("MedInsuranceScreen"));
    // A zero average is shown as a dash, as there is no meaningful amount to give.
    tile(avg > 0 ? medicalCentreMoney(avg) : QStringLiteral("—"), QStringLiteral("Avg / Staff"), Glyph::Info,
        medicalBlue(), go("MedInsuranceScreen"));
    // 86.5 is shown as 87%, and 0.4 as 0%; the dash appears only when the rate is not above zero.
    // The colour is chosen from the unrounded rate, so two tiles with the same text may differ in
    // colour near a limit.
    tile(rate > 0 ? QString::number(roundHalfAway(rate, 0), 'f', 0) + QLatin1Char('%') : QStringLiteral("—"),
        QStringLiteral("Coverage Rate"), Glyph::Check, medicalCoverageColor(rate),
        go("StaffEnrollmentScreen"));
    // Zero is the good case here, so it is muted and any other count takes the warning colour.
    tile(QString::number(uncovered), QStringLiteral("Not Covered"), Glyph::Warning,
        uncovered == 0 ? colmera::mutedText : colmera::warning, go("StaffEnrollmentScreen"));
    tile(QString::number(f.archivePolicies), QStringLiteral("Active Policies"), Glyph::Shop,
        colmera::scheme().ink, go("MedicalPoliciesScreen"));
    tile(medicalCentreCount(double(f.activeStaff)), QStringLiteral("Active Staff"), Glyph::City,
        colmera::mutedText, go("StaffEnrollmentScreen"));
    tile(QString::number(f.dependants), QStringLiteral("Dependants"), Glyph::Plus,
        f.dependants == 0 ? colmera::mutedText : colmera::success, go("FamilyEnrollmentScreen"));
    col->addWidget(new StatGrid(tiles, 4, 124, 10, box));
    return box;
}

// Which cards appear, and in what order, is decided by medicalAttention(); this only draws them.
// To add or change a warning, start there.
QWidget* MedicalCommandCenterScreen::_needsAttention(QWidget* page)
{
    auto* box = new QWidget(page);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new SectionTitle(QStringLiteral("Needs Attention"), nullptr, box));
    const auto& s = colmera::scheme();
    const std::vector<MedicalAttention> cards = medicalAttention(_figures);
    QPointer<MedicalCommandCenterScreen> self(this);
    for (const MedicalAttention& a : cards) {
        // The severity serves twice: as the text of the chip and as the key for the colour shared
        // by chip, action text and card.
        const QColor c = medicalSeverityColor(a.severity);
        auto* w = new QWidget;
        auto* line = new QHBoxLayout(w);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(3);
        auto* chip = new StatusChip(a.severity, c, w);
        mid->addWidget(chip, 0, Qt::AlignLeading);
        auto* title = styledText(a.title, TextStyle::of(13, QFont::Bold, s.ink), w);
        title->setObjectName(QStringLiteral("attentionTitle"));
        title->setWrap(true);
        mid->addWidget(title);
        if (!a.detail.isEmpty()) {
            auto* detail = styledText(a.detail, TextStyle::of(12, QFont::Normal, s.mutedText), w);
            detail->setWrap(true);
            mid->addWidget(detail);
        }
        line->addLayout(mid, 1);
        auto* action
            = styledText(platform::ui::Mirror::ofApplication().withForward(app::tr(a.action)), TextStyle::of(12, QFont::Bold, c), w);
        line->addWidget(action, 0, Qt::AlignVCenter);
        // A copy, because a refers into cards, which ends with this function while the card can be
        // tapped long after.
        const QString opens = a.opens;
        QWidget* card = peopleCard(
            w, box,
            [self, opens] {
                if (self)
                    self->_go(opens);
            },
            c);
        card->setObjectName(QStringLiteral("attentionCard"));
        col->addWidget(card);
    }
    // An empty list gets a card of its own, so the heading does not stand over a blank space.
    if (cards.empty()) {
        auto* inner = new QWidget;
        auto* line = new QHBoxLayout(inner);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(
            styledText(QStringLiteral("✓"), TextStyle::of(16, QFont::Bold, colmera::success), inner));
        auto* t = styledText(app::tr(QStringLiteral("All clear — staff coverage is in good standing.")),
            TextStyle::of(13, QFont::DemiBold, s.dark ? colmera::greenOnDark : colmera::success), inner);
        t->setWrap(true);
        line->addWidget(t, 1);
        AppCard::Options o;
        o.padding = QMargins(14, 12, 14, 12);
        // The green ground and line are set for the light theme only; in the dark theme the card
        // keeps its default colours and the text alone turns green.
        if (!s.dark) {
            o.color = colmera::allClearGround.current();
            o.borderColor = colmera::allClearLine.current();
        }
        auto* card = new AppCard(inner, o);
        card->setObjectName(QStringLiteral("allClearCard"));
        col->addWidget(card);
    }
    return box;
}

// Returns null with no policies, and rebuild() tests for that.
QWidget* MedicalCommandCenterScreen::_byPolicySection(QWidget* page)
{
    const MedicalCentreFigures& f = _figures;
    if (f.policies.empty())
        return nullptr;
    auto* box = new QWidget(page);
    box->setObjectName(QStringLiteral("byPolicySection"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<MedicalCommandCenterScreen> self(this);
    auto* detailsTap = medicalCentreLink(app::tr(QStringLiteral("Details")), box);
    connect(detailsTap, &QPushButton::clicked, this, [self] {
        if (self)
            self->_go(QStringLiteral("MedInsuranceScreen"));
    });
    const QString heading = app::tr(QStringLiteral("Coverage by Policy"))
        + (f.monthLabel.isEmpty() ? QString() : QStringLiteral(" · ") + f.monthLabel);
    col->addWidget(new SectionTitle(heading, detailsTap, box));
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* lines = new QVBoxLayout(inner);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    // The bars are measured against the first policy, not against the month's total, so the first
    // one is full whenever its amount is above zero. With 50000 piastres first and 20000 next, the
    // second bar stands at 400 of 1000. These lengths are therefore not the percentages that
    // MedInsuranceScreen shows.
    const qint64 first = f.policies.front().piastres;
    for (std::size_t i = 0; i < f.policies.size(); ++i) {
        const MedicalPolicyShare& p = f.policies[i];
        // Drawn before each row but the first, so dividers stand only between rows.
        if (i > 0) {
            lines->addWidget(ccDivider(inner));
        }
        auto* top = new QHBoxLayout;
        auto* name = styledText(p.name.isEmpty() ? QStringLiteral("—") : p.name,
            TextStyle::of(13, QFont::DemiBold, s.ink), inner);
        name->setObjectName(QStringLiteral("policyRowName"));
        top->addWidget(name, 1);
        auto* figs = styledText(fmtCount(p.employees, QStringLiteral("staff")) + QStringLiteral(" · ")
                + medicalCentreMoney(double(p.piastres) / 100.0),
            TextStyle::of(12, QFont::Normal, s.mutedText), inner);
        figs->setObjectName(QStringLiteral("policyRowFigures"));
        top->addWidget(figs);
        lines->addLayout(top);
        auto* bar = new QProgressBar(inner);
        bar->setRange(0, 1000);
        // The test avoids dividing by zero when the first amount is 0, and leaves the bars empty.
        // The clamp keeps an amount above the first, or a negative one, within the range.
        bar->setValue(first > 0 ? int(std::clamp(double(p.piastres) / double(first), 0.0, 1.0) * 1000) : 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(5);
        paintProgressBar(bar, s.line, medicalBlue(), 2);
        lines->addWidget(bar);
    }
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    col->addWidget(new AppCard(inner, o));
    return box;
}

// Adds to the column itself instead of returning a widget as the other sections do. Access is read
// on every rebuild, so a change in it shows after the next refresh.
void MedicalCommandCenterScreen::_modulesByPriority(QWidget* page, QVBoxLayout* col)
{
    QPointer<MedicalCommandCenterScreen> self(this);
    const Workspace ws = workspaceById(QStringLiteral("medical"));
    WorkspaceModulesLook look;
    look.iconSize = 36;
    look.sectionGap = 8;
    col->addWidget(workspaceModulesList(
        visibleSections(ws, currentModuleAccess()),
        [self](const ModuleEntry& e) {
            if (self)
                self->_go(e.screen);
        },
        look, page));
}

} // namespace app
