/*
 * Lists training sessions as cards, filtered by upcoming, past or all. A chip calls setFilter,
 * which stores the key and starts _load; readList runs the query and takeRows turns its rows into
 * _sessions, from which rebuild makes the cards. A tap on a card opens the session sheet, and the
 * add button runs _newSession, which reads programmes and branches before it opens its dialog.
 * Sheet and dialog each get a callback that loads the list again, and these callbacks hold the tab
 * through a QPointer because they may outlast it.
 */
#include "app/screens/hr/training_sessions_tab.h"
#include "app/screens/hr/hr_kit.h"

#include "app/l10n/translations.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The icon is a pixmap painted in the scheme's muted colour of the moment, so it keeps that colour
// until the card is built again.
QWidget* sessionsIconText(const QString& icon, const QString& label, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(3);
    auto* i = new QLabel(w);
    i->setPixmap(shellIconPixmap(icon, colmera::scheme().mutedText, 13));
    r->addWidget(i);
    r->addWidget(peopleText(label, 11, QFont::Normal, colmera::scheme().mutedText, w));
    return w;
}

} // namespace

TrainingSessionsTab::TrainingSessionsTab(bool canManage, QWidget* parent)
    : TrainingListTab(QStringLiteral("sessionsTab"), canManage, parent)
{
    // Draws once before any row has been read, so the filter chips are there from the start.
    rebuild();
    _load();
}

// The key is stored as given. _load knows "upcoming" and "past"; any other key, "all" included,
// adds no condition.
void TrainingSessionsTab::setFilter(const QString& key)
{
    _filter = key;
    _load();
}

QCoro::Task<LoadOutcome> TrainingSessionsTab::_load()
{
    // The query works on this copy, so a filter changed while it runs affects the next load only.
    const QString filter = _filter;
    return readList(
        this,
        [filter]() -> QCoro::Task<Json> {
            // The local day of the app's clock, written year first. It is taken while the query is
            // built, so a reload after midnight compares with the new day.
            const QString today = platform::clock().nowLocal().date().toString(Qt::ISODate);
            // TrainingSess::fromMap throws without id, program_id or session_date, so these have
            // to stay in the select. Enrolments are asked for by id alone, since only their number
            // is used.
            auto query = platform::backend::BackendClient::instance()
                             .from(QStringLiteral("training_sessions"))
                             .select(QStringLiteral(
                                 "id, program_id, trainer_name, location, session_date, session_time, "
                                 "status, capacity, branch_id, training_programs(name,is_mandatory), "
                                 "branches(name), training_enrollments(id)"));
            // Today belongs to upcoming, because gte includes the day and lt leaves it out: on the
            // 10th, a session of the 10th is upcoming and one of the 9th is past. Cancelled
            // sessions are dropped from upcoming only, so one cancelled for today or later appears
            // under "all" alone.
            if (filter == QLatin1String("upcoming"))
                query.gte(QStringLiteral("session_date"), today)
                    .neq(QStringLiteral("status"), QStringLiteral("cancelled"));
            else if (filter == QLatin1String("past"))
                query.lt(QStringLiteral("session_date"), today);
            // Past sessions run newest first, so the limit of 300 keeps the latest ones, while
            // upcoming ones start with the nearest date.
            query
                .order(QStringLiteral("session_date"),
                    filter == QLatin1String("past") ? platform::backend::SortOrder::Descending
                                                    : platform::backend::SortOrder::Ascending)
                .limit(300);
            co_return co_await query.execute();
        },
        QStringLiteral("Could not load sessions: "));
}

void TrainingSessionsTab::takeRows(const Rows& rows)
{
    // A row that fromMap refuses throws before the assignment below, so the earlier list stays
    // whole.
    QList<TrainingSess> list;
    for (const Json& r : rows)
        list << TrainingSess::fromMap(r);
    _sessions = list;
}

TrainingSessionSheet* TrainingSessionsTab::_openDetail(const TrainingSess& s)
{
    QPointer<TrainingSessionsTab> self(this);
    auto* sheet = new TrainingSessionSheet(
        s, _canManage,
        [self] {
            if (self)
                self->_load();
        },
        window());
    sheet->open();
    return sheet;
}

// Reads the two choice lists one after the other and opens the dialog only when both are there.
// The result is null when a read or the conversion of a programme row fails, and when the tab is
// destroyed meanwhile.
QCoro::Task<TrainingAddSessionDialog*> TrainingSessionsTab::_newSession()
{
    QPointer<TrainingSessionsTab> self(this);
    // Read anew for each dialog and kept out of the tab's members, so a programme added a moment
    // ago can be offered and _sessions is not touched.
    QList<TrainingProg> programs;
    Rows branches;
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json progRows = co_await db.from(QStringLiteral("training_programs"))
                                  .select(trainingProgramSelect())
                                  .eq(QStringLiteral("is_active"), true)
                                  .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                  .limit(200)
                                  .execute();
        for (const Json& r : rowsOf(progRows))
            programs << TrainingProg::fromMap(r);
        const Json branchRows = co_await db.from(QStringLiteral("branches"))
                                    .select(QStringLiteral("id, name"))
                                    .eq(QStringLiteral("is_active"), true)
                                    .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                    .limit(50)
                                    .execute();
        branches = rowsOf(branchRows);
    } catch (...) {
        // Captured inside the handler, because current_exception gives null once the handler has
        // ended. The message needs the tab, so it is left out when the tab is gone.
        const std::exception_ptr failure = std::current_exception();
        if (self)
            trainingFailure(self, QStringLiteral("Could not load data: "), failure);
        co_return nullptr;
    }
    // Both reads can suspend this coroutine, and the tab may be destroyed during either; the
    // dialog below is given the tab, so it must still exist.
    if (!self)
        co_return nullptr;
    auto* dialog = new TrainingAddSessionDialog(
        programs, branches,
        [self] {
            if (self)
                self->_load();
        },
        self);
    dialog->open();
    co_return dialog;
}

QWidget* TrainingSessionsTab::_card(const TrainingSess& s)
{
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<TrainingSessionsTab> self(this);
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("sessionCard"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The fixed width makes the programme names start at the same place on each card.
    auto* date = new QWidget(w);
    date->setFixedWidth(50);
    date->setMinimumHeight(54); // grows with the day and month lines rather than cutting them
    date->setObjectName(QStringLiteral("dateBlock"));
    date->setAttribute(Qt::WA_StyledBackground);
    hrBandLook(date, colmera::withOpacity(scheduleInk(colmera::accent), 0.12), 10);
    auto* dc = new QVBoxLayout(date);
    dc->setContentsMargins(0, 4, 0, 4);
    dc->setSpacing(0);
    auto* day = peopleText(
        QString::number(s.sessionDate.day()), 18, QFont::Bold, scheduleInk(colmera::accent), date);
    day->setHAlign(Qt::AlignHCenter);
    dc->addWidget(day);
    // The formatter is given a QDateTime, so the day is paired with midnight; only the month is
    // printed. A session on 10 March shows 10 above the short month name.
    auto* month = peopleText(fmtDate(QDateTime(s.sessionDate, QTime(0, 0)), QStringLiteral("MMM")), 11,
        QFont::DemiBold, scheduleInk(colmera::accent), date);
    month->setHAlign(Qt::AlignHCenter);
    dc->addWidget(month);
    row->addWidget(date, 0, Qt::AlignTop);
    auto* body = new QVBoxLayout;
    body->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (s.mandatory)
        first->addWidget(trainingMandatoryTag(w));
    // The name takes the width the mandatory tag leaves and is held to one line, so a long one
    // does not push the rows below it down.
    auto* name = peopleText(s.programName, 15, QFont::DemiBold, sc.ink, w);
    name->setObjectName(QStringLiteral("sessionProgram"));
    name->setMaxLines(1);
    first->addWidget(name, 1);
    body->addLayout(first);
    // The row is added only when it has something to show; an empty one would still take up
    // spacing in the card.
    if (s.branchName || s.trainerName) {
        auto* second = new QHBoxLayout;
        second->setSpacing(10);
        if (s.branchName)
            second->addWidget(sessionsIconText(QStringLiteral("pin"), *s.branchName, w));
        if (s.trainerName)
            second->addWidget(sessionsIconText(QStringLiteral("person"), *s.trainerName, w));
        second->addStretch();
        body->addLayout(second);
    }
    auto* third = new QHBoxLayout;
    third->setSpacing(10);
    QWidget* enrolled = sessionsIconText(QStringLiteral("people"), trainingEnrolledText(s), w);
    enrolled->setObjectName(QStringLiteral("enrolled"));
    third->addWidget(enrolled);
    if (s.sessionTime)
        third->addWidget(sessionsIconText(QStringLiteral("clock"), trainingTimeText(*s.sessionTime), w));
    third->addStretch();
    body->addLayout(third);
    row->addLayout(body, 1);
    QLabel* pill
        = trainingPill(trainingSessionStatusText(s.status), trainingSessionStatusColor(s.status, false), w);
    pill->setObjectName(QStringLiteral("statusPill"));
    row->addWidget(pill, 0, Qt::AlignTop);
    // s refers to an element of _sessions, which takeRows replaces on the next load, so the tap
    // handler keeps its own copy.
    const TrainingSess copy = s;
    return peopleCard(w, nullptr, [self, copy] {
        if (self)
            self->_openDetail(copy);
    });
}

void TrainingSessionsTab::rebuild()
{
    // Removes the chips and cards of the previous drawing; the rest of the method makes them again
    // from the current state.
    scheduleClear(_col);
    QPointer<TrainingSessionsTab> self(this);
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(16, 10, 16, 6);
    chips->setSpacing(6);
    for (const QString& key : { QStringLiteral("upcoming"), QStringLiteral("past"), QStringLiteral("all") }) {
        // The label is the key with its first letter raised, "upcoming" giving "Upcoming", and the
        // translation is looked up in that form. The object name below keeps the raw key.
        auto* chip = new platform::ui::ChoiceChip(app::tr(key.left(1).toUpper() + key.mid(1)), this);
        chip->setObjectName(QStringLiteral("filter_") + key);
        chip->setCheckable(true);
        // The mark comes from _filter and not from the click, so a rebuild shows the key that the
        // next _load will use.
        chip->setChecked(key == _filter);
        chip->setSelectedColor(colmera::accent);
        connect(chip, &QAbstractButton::clicked, this, [self, key] {
            if (self)
                self->setFilter(key);
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    _col->addLayout(chips);
    TrainingTabBody body;
    body.loading = _loading;
    body.empty = _sessions.isEmpty();
    body.emptyIcon = QStringLiteral("school");
    // The phrase is put together before the lookup, so a translation has to exist for the whole of
    // it, as in "No upcoming sessions", and not for its words.
    body.emptyText = app::tr(QStringLiteral("No ") + _filter + QStringLiteral(" sessions"));
    body.fill = [this](QVBoxLayout* list) {
        for (const TrainingSess& s : _sessions)
            list->addWidget(_card(s));
    };
    // Decides on the add button, while the cards open for every user; the sheet is given
    // _canManage separately in _openDetail.
    body.canManage = _canManage;
    body.addName = QStringLiteral("addSession");
    body.add = [self] {
        // The returned task is dropped: QCoro has already started it, and _newSession reports a
        // failed read itself.
        if (self)
            self->_newSession();
    };
    trainingTabBody(_col, this, body);
}

} // namespace app
