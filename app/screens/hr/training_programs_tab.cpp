/*
 * Draws the programme catalogue and keeps it in step with a category filter. A chip goes through
 * _chip, which stores the filter and calls _load; _load hands its query to readList, and takeRows
 * turns the rows into _programs. rebuild draws what _filter, _programs and _loading hold at that
 * moment, so they have to be set before it runs. The add dialog gets a callback that runs the same
 * _load again.
 */
#include "app/screens/hr/training_programs_tab.h"

#include "app/l10n/translations.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {


} // namespace

TrainingProgramsTab::TrainingProgramsTab(bool canManage, QWidget* parent)
    : TrainingListTab(QStringLiteral("programsTab"), canManage, parent)
{
    // Called here because a virtual call in the base constructor would not reach this class's
    // override. The first drawing comes before any programme is read. The task of _load is not
    // awaited: QCoro starts it at once and lets it finish by itself.
    rebuild();
    _load();
}

void TrainingProgramsTab::_chip(const std::optional<QString>& category)
{
    _filter = category;
    _load();
}

QCoro::Task<LoadOutcome> TrainingProgramsTab::_load()
{
    // A copy taken at the call, so a query already under way keeps its category when another chip
    // is tapped.
    const std::optional<QString> filter = _filter;
    return readList(
        this,
        [filter]() -> QCoro::Task<Json> {
            auto query = platform::backend::BackendClient::instance()
                             .from(QStringLiteral("training_programs"))
                             .select(trainingProgramSelect())
                             .eq(QStringLiteral("is_active"), true);
            // No filter means no condition on the category at all, which differs from asking for a
            // null category.
            if (filter)
                query.eq(QStringLiteral("category"), *filter);
            // Descending puts true before false, so mandatory programmes lead and each group runs
            // by name. Beyond 200 rows the cut falls at the end of this order, on the optional
            // ones first.
            query.order(QStringLiteral("is_mandatory"), platform::backend::SortOrder::Descending)
                .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                .limit(200);
            co_return co_await query.execute();
        },
        QStringLiteral("Could not load programs: "));
}

void TrainingProgramsTab::takeRows(const Rows& rows)
{
    // Filled apart from the member: if fromMap throws on a row, _programs still holds the previous
    // list.
    QList<TrainingProg> list;
    for (const Json& r : rows)
        list << TrainingProg::fromMap(r);
    _programs = list;
}

TrainingAddProgDialog* TrainingProgramsTab::openAddDialog()
{
    // Reads as null once the tab is destroyed, so a late callback skips the reload.
    QPointer<TrainingProgramsTab> self(this);
    auto* d = new TrainingAddProgDialog(
        [self] {
            if (self)
                self->_load();
        },
        this);
    d->open();
    return d;
}

QWidget* TrainingProgramsTab::_card(const TrainingProg& p)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("programCard"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new QLabel(w);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    // One ink serves the icon at full strength and the tile behind it at 12 percent, so the two
    // stay matched.
    const QColor ink = scheduleInk(colmera::accent);
    hrRoundedFill(tile, colmera::withOpacity(ink, 0.12));
    tile->setPixmap(shellIconPixmap(trainingCategoryIcon(p.category), ink, 24));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = peopleText(p.name, 15, QFont::DemiBold, s.ink, w);
    name->setObjectName(QStringLiteral("programName"));
    texts->addWidget(name);
    auto* meta = peopleText(trainingProgMeta(p), 12, QFont::Normal, s.mutedText, w);
    meta->setObjectName(QStringLiteral("programMeta"));
    texts->addWidget(meta);
    if (p.description) {
        auto* d = peopleText(*p.description, 12, QFont::Normal, s.secondaryText, w);
        d->setMaxLines(1);
        texts->addWidget(d);
    }
    row->addLayout(texts, 1);
    if (p.mandatory)
        row->addWidget(trainingMandatoryTag(w), 0, Qt::AlignTop);
    AppCard::Options options;
    if (p.mandatory)
        options.borderColor = colmera::mandatoryEdge.current();
    return new AppCard(w, options);
}

void TrainingProgramsTab::rebuild()
{
    // The whole column is built anew each time, so the old widgets have to go first or chips and
    // cards would pile up.
    scheduleClear(_col);
    QPointer<TrainingProgramsTab> self(this);

    auto* chips = new QWidget;
    auto* cr = new QHBoxLayout(chips);
    cr->setContentsMargins(16, 10, 16, 6);
    cr->setSpacing(6);
    std::vector<std::pair<std::optional<QString>, QString>> options { { std::nullopt,
        app::tr(QStringLiteral("All")) } };
    for (const QString& k : trainingCategoryKeys())
        options.emplace_back(k, app::tr(trainingCategoryLabel(k)));
    for (const auto& [key, label] : options) {
        auto* chip = new platform::ui::ChoiceChip(label, chips);
        chip->setObjectName(QStringLiteral("chip_") + key.value_or(QStringLiteral("all")));
        chip->setCheckable(true);
        // Comparing the optionals covers the first chip too: nullopt equals nullopt, so All is
        // checked while no filter is set.
        chip->setChecked(key == _filter);
        chip->setSelectedColor(colmera::accent);
        // options is local and gone by the time of a click, so the lambda needs its own copy.
        const std::optional<QString> k = key;
        connect(chip, &QAbstractButton::clicked, this, [self, k] {
            if (self)
                self->_chip(k);
        });
        cr->addWidget(chip);
    }
    cr->addStretch();
    auto* chipScroll = new QScrollArea(this);
    // The layout has to be on chips before this call, as QScrollArea requires.
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Taken from the finished chips, so the strip scrolls sideways and claims no spare height from
    // the list below.
    chipScroll->setFixedHeight(chips->sizeHint().height() + 12);
    chipScroll->viewport()->setAutoFillBackground(false);
    // setWidget switches automatic background filling on, so switching it off has to come after
    // that call.
    chips->setAutoFillBackground(false);
    _col->addWidget(chipScroll);

    TrainingTabBody body;
    body.loading = _loading;
    body.empty = _programs.isEmpty();
    body.emptyIcon = QStringLiteral("document");
    body.emptyText = QStringLiteral("No programs");
    // Reads _programs when it is called, not when it is assigned.
    body.fill = [this](QVBoxLayout* list) {
        for (const TrainingProg& p : _programs)
            list->addWidget(_card(p));
    };
    body.canManage = _canManage;
    body.addName = QStringLiteral("addProgram");
    body.add = [self] {
        if (self)
            self->openAddDialog();
    };
    trainingTabBody(_col, this, body);
}

} // namespace app
