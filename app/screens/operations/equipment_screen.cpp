/*
 * Shows a register of equipment with its preventive-maintenance state, and a detail page where
 * tasks are added, deleted and logged as done. Free functions hold the date, status and alert
 * rules, taking today's date as a parameter, and both screens draw from them. The register's load
 * reads assets, branches and schedules, publishes them together, redraws, and then posts alerts
 * for due tasks. The detail page starts from the rows the register hands it, and after each change
 * to a task it reloads its schedules and calls back so the register reloads too. Schedule rows
 * must stay in ascending due order, because the status rules stop at the first row that matters.
 * Coroutines hold their screen and sheet through QPointer, as either may be closed during a
 * request.
 */
#include "app/screens/operations/equipment_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/qr_code.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace app {

QUILLORA_REGISTER_SCREEN(EquipmentScreen)

namespace db = platform::backend;

namespace {

db::BackendClient& eqDb()
{
    return db::BackendClient::instance();
}

// toStdString encodes as UTF-8, so names in any script reach the JSON rows intact.
std::string eqStd(const QString& s)
{
    return s.toStdString();
}

// Plain text format keeps Qt from reading stored names or notes as rich text: a model called
// "<b>X" is shown with its brackets.
QLabel* eqCaption(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    paintInk(l, colmera::scheme().mutedText, 11);
    return l;
}

} // namespace

// ---- rules ----------------------------------------------------------------------

QDate equipmentLocalToday()
{
    return platform::clock().nowLocal().date();
}

// Counts calendar days from today to the date in the text, negative once it has passed. Only the
// first ten characters are parsed, so a timestamp counts by its date part and its time of day is
// ignored. Blank or unreadable text gives kEquipmentNoDue, which callers must test before
// comparing the result with day limits.
int equipmentDaysUntil(const QString& text, const QDate& today)
{
    if (text.trimmed().isEmpty())
        return kEquipmentNoDue;
    const QDate d = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    if (!d.isValid())
        return kEquipmentNoDue;
    return int(today.daysTo(d));
}

// Turns a day count into words: -3 gives "3d overdue", 0 gives "Due today" and 5 gives "Due in
// 5d", with the words translated. It does not test for kEquipmentNoDue, so the caller has to
// decide first that there is a date.
QString equipmentDueLabel(int days)
{
    if (days < 0)
        return QString::number(-days) + QStringLiteral("d ") + app::tr(QStringLiteral("overdue"));
    if (days == 0)
        return app::tr(QStringLiteral("Due today"));
    return app::tr(QStringLiteral("Due in")) + QLatin1Char(' ') + QString::number(days) + QLatin1Char('d');
}

// Adds calendar days, not months: 31 January plus 30 days is 2 March in a common year. An invalid
// date gives an empty string. The note in the service sheet and the value saved by _recordService
// both come from here, so the user sees the date that is stored.
QString equipmentNextDate(const QDate& done, int interval)
{
    return done.addDays(interval).toString(Qt::ISODate);
}

// Reads the typed repeat in days and accepts 1 to 36500. Blank gives 30 and "45" gives 45, while
// "0", "-7", "36501" or a value with a fraction gives nullopt, which _insertTask turns into an
// error at the field.
std::optional<int> equipmentTypedInterval(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return 30; // a field left empty takes the usual month
    const std::optional<double> v = numberValue(typed, NumberRules::whole());
    const std::optional<int> whole = v ? wholeInt(*v) : std::nullopt;
    // The !whole test must come first: whole is set only when v is, so it guards both dereferences
    // that follow. Comparing the int with the double refuses a number that lost something in the
    // conversion.
    if (!whole || double(*whole) != *v || *whole <= 0 || *whole > 36500)
        return std::nullopt;
    return whole;
}

// The moment is passed in rather than read here, so the result depends on the argument alone.
// _save stores this text in qr_code, and the detail page draws it as the sticker.
QString equipmentNewQrCode(qint64 epochMs)
{
    return QStringLiteral("QUILLORA-EQ-") + QString::number(epochMs);
}

// Matches the stored English status exactly, including case, so callers must pass the raw value
// and translate only what they display. Any other text, an empty one included, gets the muted
// colour; the cards replace an empty status with "Operational" before asking.
QColor equipmentStatusColor(const QString& status)
{
    if (status == QLatin1String("Operational"))
        return colmera::success;
    if (status == QLatin1String("Needs Service"))
        return colmera::warning;
    if (status == QLatin1String("Under Repair"))
        return colmera::accent;
    return colmera::mutedText;
}

// Sums up an asset's tasks in one word: "none" without tasks, "overdue" when due today or earlier,
// "soon" within 7 days, otherwise "ok". The first row within those limits decides, so the rows
// must be in ascending due order: day counts of 3 then -2 would answer "soon", while -2 then 3
// answers "overdue".
QString equipmentPmStatus(const Rows& tasks, const QDate& today)
{
    if (tasks.empty())
        return QStringLiteral("none");
    for (const Json& t : tasks) {
        const int d = equipmentDaysUntil(rowText(t, "next_due_at"), today);
        // An undated task says nothing about urgency, so it is passed over; an asset with only
        // such tasks ends as "ok".
        if (d == kEquipmentNoDue)
            continue;
        if (d <= 0)
            return QStringLiteral("overdue");
        if (d <= 7)
            return QStringLiteral("soon");
    }
    return QStringLiteral("ok");
}

// Describes the first task that is overdue or due within 7 days, and returns an empty string when
// there is none. It uses the same limits and relies on the same row order as equipmentPmStatus, so
// a card has a line exactly when that status is "overdue" or "soon".
QString equipmentTaskLine(const Rows& tasks, const QDate& today)
{
    for (const Json& t : tasks) {
        const int d = equipmentDaysUntil(rowText(t, "next_due_at"), today);
        if (d == kEquipmentNoDue || d > 7)
            continue;
        const QString name = rowText(t, "task_name");
        if (d < 0)
            return name + QStringLiteral(" — ") + QString::number(-d) + QStringLiteral("d ")
                + app::tr(QStringLiteral("overdue"));
        if (d == 0)
            return name + QStringLiteral(" — ") + app::tr(QStringLiteral("due today"));
        return name + QStringLiteral(" — ") + app::tr(QStringLiteral("due in")) + QLatin1Char(' ')
            + QString::number(d) + QLatin1Char('d');
    }
    return {};
}

// This tag ties an alert's text to its task and is not translated, so it can be found whatever
// language the rest is in. The closing bracket is part of the match: "[PM-4]" does not match the
// start of "[PM-42] ...". Changing the format would cut the link to alerts already stored.
QString equipmentOverdueMarker(const QString& taskId)
{
    return QStringLiteral("[PM-") + taskId + QLatin1Char(']');
}

// The marker has to stay at the front, because equipmentOverdueAlerts recognises earlier alerts by
// how they start. Passing both names to one arg call fills the places in a single pass, so a "%2"
// inside a task name is left as it is.
QString equipmentOverdueMessage(const Json& task, const Json& asset)
{
    return equipmentOverdueMarker(rowText(task, "id")) + QLatin1Char(' ')
        + app::tr(QStringLiteral("%1 overdue on %2")).arg(rowText(task, "task_name"), rowText(asset, "name"));
}

// Builds the alert rows for tasks due today or earlier that have no alert in known yet; it writes
// nothing to the database. The known set is changed as well: each new message is added, so a task
// met twice in one run gives one row. Assets without tasks and tasks without a due date are
// skipped.
Rows equipmentOverdueAlerts(
    const Rows& assets, const QHash<QString, Rows>& tasks, const QDate& today, QSet<QString>& known)
{
    const QString todayText = today.toString(Qt::ISODate);
    Rows out;
    for (const Json& asset : assets) {
        const auto it = tasks.constFind(rowText(asset, "id"));
        if (it == tasks.constEnd())
            continue;
        for (const Json& task : *it) {
            const QString due = rowText(task, "next_due_at");
            // ISO dates sort as text in calendar order, so no parsing is needed. A due date equal
            // to today is not greater than it, so a task due today does get an alert.
            if (due.isEmpty() || due > todayText)
                continue;
            // One alert a task, whichever language an earlier one was posted in.
            const QString marker = equipmentOverdueMarker(rowText(task, "id"));
            if (std::any_of(known.cbegin(), known.cend(), [&](const QString& m) { return m.startsWith(marker); }))
                continue;
            const QString message = equipmentOverdueMessage(task, asset);
            known.insert(message);
            // The branch is copied from the asset as raw JSON, which keeps a null branch null
            // instead of turning it into an empty string.
            out.push_back(Json { { "type", "pm_overdue" }, { "message", eqStd(message) },
                { "branch_id", rowField(asset, "branch_id") }, { "is_read", false },
                { "tenant_id", eqStd(AppState::tenantId()) } });
        }
    }
    return out;
}

// An empty string stands for "nobody signed in", so callers need not look at the session
// themselves.
QString equipmentUserId()
{
    const auto& s = eqDb().auth().currentSession();
    return s.isValid() ? s.userId() : QString();
}

// Fills in the "Done by" field of the service sheet, which starts empty when the session is not
// valid.
QString equipmentUserEmail()
{
    const auto& s = eqDb().auth().currentSession();
    return s.isValid() ? s.email() : QString();
}

// ---- shared pieces ----------------------------------------------------------------

QCoro::Task<bool> equipmentSheetInsert(QString table, Json row, QPointer<QWidget> sheet, QString failure)
{
    try {
        co_await eqDb().from(table).insert(row).execute();
        // The sheet may have been closed during the insert. The QPointer is then null, and
        // qobject_cast of null gives null, so the saved row still counts as a success.
        if (auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data()))
            s->finishWith(QStringLiteral("saved"));
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (sheet)
            platform::ui::showSnackBar(sheet, failureLine(failure, why), colmera::danger);
        co_return false;
    }
}

// Labels wrap by default and show stored text literally. The parent may be null when the label is
// handed straight to a card, as the empty service history does.
QLabel* equipmentText(const QString& t, int px, bool bold, const QColor& c, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    paintInk(l, c, px, bold ? 700 : 0);
    return l;
}

QComboBox* equipmentCombo(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(40);
    setKindInkStyle(box, QColor(), QStringLiteral("min-height:30px;padding:4px 10px;"));
    return box;
}

QPushButton* equipmentWideButton(
    const QString& label, const QColor& color, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setMinimumHeight(44);
    paintSolidButton(b, color.name(), 10, QStringLiteral("font-weight:700;"));
    return b;
}

// The Maximum width policy and the fixed height keep the pill as small as its text, even inside a
// layout that has room to stretch it.
QLabel* equipmentPill(const QString& t, const QColor& color, QWidget* parent)
{
    auto* pill = new QLabel(t, parent);
    pill->setTextFormat(Qt::PlainText);
    pill->setObjectName(QStringLiteral("pill"));
    pill->setFixedHeight(20);
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    paintTintedPill(pill, colmera::textWord(color), color, 0.12, 8, QStringLiteral("2px 8px"),
        QStringLiteral("font-size:10px;font-weight:800;"));
    return pill;
}

QWidget* equipmentStatTile(const QString& value, const QString& caption, const QColor& color, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("statTile"));
    paintBox(tile, colmera::scheme().surface, colmera::scheme().line, 10,
        QStringLiteral("border-top:3px solid %1;").arg(color.name()));
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(2);
    auto* val = equipmentText(value, 18, true, colmera::textWord(color), tile);
    val->setObjectName(QStringLiteral("statValue"));
    val->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // equipmentText turns wrapping on; the figure in a tile has to stay on one line.
    val->setWordWrap(false);
    v->addWidget(val);
    auto* cap = eqCaption(caption, tile);
    cap->setObjectName(QStringLiteral("statCaption"));
    v->addWidget(cap);
    return tile;
}

QPushButton* equipmentSmallButton(const QString& label, const QColor& color, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(28);
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    paintChip(b, colmera::withOpacity(color, 0.06), colmera::textWord(color),
        colmera::withOpacity(color, 0.35), 8,
        QStringLiteral("padding:2px 10px;font-size:12px;font-weight:700;min-height:22px;max-height:28px;"));
    return b;
}

// Builds chips that overwrite the days field with a fixed number, so "Quarterly" types 90. The
// chips belong to parent, but the returned layout belongs to nobody until the caller adds it to
// another layout.
QHBoxLayout* equipmentPresetRow(QLineEdit* days, QWidget* parent)
{
    auto* presets = new QHBoxLayout;
    presets->setSpacing(6);
    for (const auto& [label, n] : { std::pair { "Weekly", 7 }, std::pair { "Monthly", 30 },
             std::pair { "Quarterly", 90 }, std::pair { "Bi-annual", 180 }, std::pair { "Annual", 365 } }) {
        auto* chip = equipmentSmallButton(app::tr(QString::fromLatin1(label)), colmera::accent, parent);
        chip->setObjectName(QStringLiteral("presetChip"));
        // A plain copy is captured because n is a structured binding, which not every compiler
        // lets a lambda capture.
        const int value = n;
        // The days field is the context object, so Qt drops the connection when the field is
        // destroyed and the lambda cannot write to a dead widget.
        QObject::connect(
            chip, &QPushButton::clicked, days, [days, value] { days->setText(QString::number(value)); });
        presets->addWidget(chip);
    }
    presets->addStretch(1);
    return presets;
}

EquipmentQrView::EquipmentQrView(QString payload, int size, QWidget* parent)
    : QWidget(parent)
    , _payload(std::move(payload))
{
    setObjectName(QStringLiteral("qrView"));
    // The widget has to be square, since paintEvent works out the module size from the width alone
    // and uses it for both directions.
    setFixedSize(size, size);
}

// Encodes the payload again on each paint and draws it module by module. If the encoder returns
// nothing, the widget stays a plain white square.
void EquipmentQrView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The white ground does not depend on the theme, so dark modules keep their contrast in a dark
    // one too.
    p.fillRect(rect(), colmera::white);
    const QByteArray bytes = _payload.toUtf8();
    const platform::documents::QrCode code = platform::documents::encodeQrCode(bytes, QR_ECLEVEL_L);
    if (!code)
        return;
    const int n = code->width;
    // Two pixels are kept free on each side. With a 90 pixel widget and a symbol 21 modules wide,
    // a cell is (90 - 4) / 21, about 4.1 pixels.
    const qreal cell = qreal(width() - 4) / n;
    p.setPen(Qt::NoPen);
    // In the encoder's output the lowest bit of a module byte tells dark from light and the other
    // bits carry layout information, hence the & 1 below. Each square is drawn 0.2 pixels larger
    // than its cell, so neighbours overlap and no hairlines show between them at fractional
    // positions.
    p.setBrush(colmera::black);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.drawRect(QRectF(2 + x * cell, 2 + y * cell, cell + 0.2, cell + 0.2));
}

// ---- register -------------------------------------------------------------------

EquipmentScreen::EquipmentScreen(QWidget* parent)
    : QWidget(parent)
{
    // The order matters: rebuild fills _col and measures and raises _fab, so both must exist
    // before the first call. _load is not awaited; a QCoro task starts at once and carries on
    // after its returned object is dropped.
    setObjectName(QStringLiteral("EquipmentScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    auto* fab = taskFab(this, QString());
    fab->setObjectName(QStringLiteral("addEquipment"));
    QPointer<EquipmentScreen> self(this);
    connect(fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addEquipment();
    });
    _fab = fab;
    rebuild();
    _load();
}

void EquipmentScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The add button floats over the page outside the column layout, so it has to be placed again
    // whenever the size changes.
    taskPlaceFab(this, qobject_cast<QPushButton*>(_fab));
}

// Filters by name only, ignoring case, and an empty search lets each row through. The category is
// not tested here because _load already asked the server for that category.
Rows EquipmentScreen::_filtered() const
{
    Rows out;
    for (const Json& r : _rows)
        if (_search.isEmpty() || rowText(r, "name").contains(_search, Qt::CaseInsensitive))
            out.push_back(r);
    return out;
}

// An asset without an entry in _tasks yields an empty list, so its status is "none".
QString EquipmentScreen::_pmStatus(const QString& assetId) const
{
    return equipmentPmStatus(_tasks.value(assetId), equipmentLocalToday());
}

// Stores the search text and refills the list from rows already in memory, without a request.
// While the page is loading there is no list, so the text is only kept; rebuild calls this again
// with it once the list exists.
void EquipmentScreen::setSearch(const QString& t)
{
    _search = t;
    // Only the list is rebuilt, so the search field keeps its focus.
    if (!_list)
        return;
    opsClearLayout(_list);
    const Rows shown = _filtered();
    if (shown.empty())
        _list->addWidget(taskCentredText(app::tr(QStringLiteral("No equipment found")), this));
    feedRowsAsSeen(enclosingScroll(_list->parentWidget()), _list, shown, [this](const Json& r) { return _card(r); });
    _list->addStretch(1);
}

// The category is part of the query, so changing it needs a new load. The search text is kept and
// applied again to the new rows.
void EquipmentScreen::setCategory(const QString& category)
{
    _category = category;
    _load();
}

// Reads assets, then branches, then the schedules of those assets, and puts them into the members
// only when all three have arrived. A failure anywhere keeps the previous rows and shows an error.
// After each co_await the screen may be gone, so members are reached through self and only after
// testing it.
QCoro::Task<> EquipmentScreen::_load()
{
    QPointer<EquipmentScreen> self(this);
    // Each load takes a number, and only the newest may change the screen. If category A starts
    // load 5 and category B starts load 6, the answer to 5 no longer equals _generation and is
    // dropped, even when it arrives last.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto q = eqDb()
                     .from(QStringLiteral("equipment"))
                     .select(QStringLiteral(
                         "id, name, model, qr_code, status, category, branch_id, branches(name)"));
        // "All" is a choice on the screen and not a stored category, so it adds no condition.
        if (_category != QLatin1String("All"))
            q.eq(QStringLiteral("category"), _category);
        q.order(QStringLiteral("name"), db::SortOrder::Ascending).limit(200);
        const Json assets = co_await q.execute();
        if (!self)
            co_return;
        const Json branches = co_await eqDb()
                                  .from(QStringLiteral("branches"))
                                  .select(QStringLiteral("id, name"))
                                  .eq(QStringLiteral("is_active"), true)
                                  .limit(50)
                                  .execute();
        if (!self)
            co_return;
        const Rows assetRows = rowsOf(assets);
        QStringList ids;
        for (const Json& a : assetRows)
            if (!rowField(a, "id").is_null())
                ids << rowText(a, "id");
        QHash<QString, Rows> grouped;
        // With no asset ids there is nothing to look up, so the request is skipped and each asset
        // simply has no tasks.
        if (!ids.isEmpty()) {
            const Json tasks
                = co_await eqDb()
                      .from(QStringLiteral("equipment_pm_schedules"))
                      .select(QStringLiteral(
                          "id, equipment_id, task_name, interval_days, last_done_at, next_due_at"))
                      .in(QStringLiteral("equipment_id"), ids)
                      .order(QStringLiteral("next_due_at"), db::SortOrder::Ascending)
                      .limit(1000)
                      .execute();
            if (!self)
                co_return;
            // Rows are appended in the order the query returned them, so each asset's group stays
            // sorted by due date, as equipmentPmStatus and equipmentTaskLine need.
            for (const Json& t : rowsOf(tasks))
                grouped[rowText(t, "equipment_id")].push_back(t);
        }
        // Tested after the last request and before the first assignment, so an outdated load can
        // neither replace newer rows nor end the newer load's loading state.
        if (generation != self->_generation)
            co_return;
        self->_rows = assetRows;
        self->_branches = rowsOf(branches);
        self->_tasks = grouped;
        settleLoad(self.data(), self->_loading, &EquipmentScreen::rebuild);
        // Not awaited, so the register is shown without waiting for the alerts. The rows are
        // passed by value and live in that coroutine's own frame after this one has ended.
        self->_fireOverdueAlerts(assetRows, grouped);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // An outdated load fails silently: the newer one is still running and will report its own
        // result.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &EquipmentScreen::rebuild,
            failureLine(QStringLiteral("Could not load equipment: "), why));
    }
}

// Posts alerts for due tasks of the assets just loaded. Only unread alerts count as known, so a
// task that is still due after its alert was read gets a new one at the next load. alertsPassed is
// emitted after success and after failure, as long as the screen exists.
QCoro::Task<> EquipmentScreen::_fireOverdueAlerts(Rows assets, QHash<QString, Rows> tasks)
{
    QPointer<EquipmentScreen> self(this);
    try {
        QList<db::Condition> unreadOnly;
        // In SQL a null is not equal to false, so rows whose is_read was never set need a
        // condition of their own to count as unread.
        unreadOnly << db::Condition::eq(QStringLiteral("is_read"), false)
                   << db::Condition::is(QStringLiteral("is_read"), db::IsValue::Null);
        auto query = eqDb().from(QStringLiteral("alerts"));
        query.select(QStringLiteral("message"))
            .eq(QStringLiteral("type"), QStringLiteral("pm_overdue"))
            .orWhere(unreadOnly)
            .limit(500);
        const Json unread = co_await query.execute();
        QSet<QString> known;
        for (const Json& a : rowsOf(unread))
            known.insert(rowText(a, "message"));
        const Rows posts = equipmentOverdueAlerts(assets, tasks, equipmentLocalToday(), known);
        // Rows are inserted one after another, and the first failure ends the loop. Alerts already
        // posted are found as unread next time, so a later load adds only the ones still lacking.
        for (const Json& row : posts)
            co_await eqDb().from(QStringLiteral("alerts")).insert(row).execute();
        if (self)
            emit self->alertsPassed();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Overdue-maintenance alerts could not be posted: "), why), colmera::warning);
        emit self->alertsPassed();
    }
}

// Throws away the whole page and builds it again from the members, so anything that must survive a
// redraw, such as the search text or the category, has to be kept in a member. It runs at the
// start of a load, for the loading state, and again when the load settles.
void EquipmentScreen::rebuild()
{
    taskClearColumn(_col);
    // The old list layout went away with the column. Clearing the pointer lets setSearch see that
    // there is no list until a new one is made below.
    _list = nullptr;
    QPointer<EquipmentScreen> self(this);
    auto* actions = new QWidget(this);
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* qr = new QToolButton(actions);
    qr->setObjectName(QStringLiteral("printLabels"));
    qr->setText(QStringLiteral("QR"));
    qr->setToolTip(app::tr(QStringLiteral("Print QR Labels")));
    connect(qr, &QToolButton::clicked, this, [self] {
        if (self)
            openScreenNamed(self, QStringLiteral("EquipmentQrPrintScreen"));
    });
    ah->addWidget(qr);
    auto* parts = new QToolButton(actions);
    parts->setObjectName(QStringLiteral("orderParts"));
    parts->setText(QStringLiteral("\u2692"));
    parts->setToolTip(app::tr(QStringLiteral("Order Parts")));
    connect(parts, &QToolButton::clicked, this, [self] {
        if (self)
            openScreenNamed(
                self, QStringLiteral("SupplierPickerScreen"), Json { { "category", "maintenance" } });
    });
    ah->addWidget(parts);
    _col->addWidget(new AppTopBar(QStringLiteral("Equipment Registry"),
        QStringLiteral("Preventive maintenance & QR codes"), actions, this));

    // The counters sit in a row widget of their own, so the next rebuild takes them away
    // with it (tiles of a bare row layout would stay behind, shown where they stood).
    auto* counterRow = new QWidget(this);
    auto* counters = new QHBoxLayout(counterRow);
    counters->setContentsMargins(16, 12, 16, 4);
    counters->setSpacing(8);
    int overdue = 0;
    int repair = 0;
    for (const Json& r : _rows) {
        // Counted over all loaded rows, so typing a search does not change the tiles. "overdue"
        // includes tasks due today: an asset whose next task is due today adds one here.
        if (_pmStatus(rowText(r, "id")) == QLatin1String("overdue"))
            ++overdue;
        if (rowText(r, "status") != QLatin1String("Operational"))
            ++repair;
    }
    counters->addWidget(equipmentStatTile(
        QString::number(_rows.size()), app::tr(QStringLiteral("Total")), colmera::accent, counterRow));
    counters->addWidget(equipmentStatTile(
        QString::number(overdue), app::tr(QStringLiteral("PM Overdue")), colmera::danger, counterRow));
    counters->addWidget(equipmentStatTile(
        QString::number(repair), app::tr(QStringLiteral("Need Repair")), colmera::warning, counterRow));
    _col->addWidget(counterRow);

    auto* search = taskHintField(
        app::tr(QStringLiteral("Search equipment...")), QStringLiteral("searchField"), 38, this);
    // The text is set before textChanged is connected, so restoring it does not run setSearch in
    // the middle of the rebuild.
    search->setText(_search);
    connect(search, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->setSearch(t);
    });
    auto* searchBox = new QWidget(this);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(16, 6, 16, 6);
    searchRow->addWidget(search);
    _col->addWidget(searchBox);

    auto* chips = new QWidget(this);
    auto* ch = new QHBoxLayout(chips);
    ch->setContentsMargins(16, 0, 16, 6);
    ch->setSpacing(6);
    QStringList cats { QStringLiteral("All") };
    cats << equipmentCategories();
    // The raw category name is compared, captured and sent to the query; only the chip's label is
    // translated.
    for (const QString& c : cats) {
        const bool on = c == _category;
        auto* chip = new QPushButton(app::tr(c), chips);
        chip->setObjectName(QStringLiteral("categoryChip"));
        chip->setFixedHeight(30);
        chip->setCursor(Qt::PointingHandCursor);
        paintChip(chip, on ? colmera::accent : colmera::scheme().surface,
            on ? colmera::white : colmera::scheme().mutedText, on ? colmera::accent : colmera::scheme().line,
            14, QStringLiteral("padding:2px 12px;font-size:12px;min-height:24px;max-height:30px;"));
        connect(chip, &QPushButton::clicked, this, [self, c] {
            if (self)
                self->setCategory(c);
        });
        ch->addWidget(chip);
    }
    ch->addStretch(1);
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // The chips take 30 pixels plus a 6 pixel bottom margin, which leaves 22 pixels where a
    // horizontal scroll bar can show when they do not fit the width.
    chipScroll->setFixedHeight(58);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _col->addWidget(chipScroll);

    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else {
        // This call also sets _list to the layout inside the scroll area, so it has to come before
        // setSearch, which fills that layout.
        auto* scroll = taskScrollColumn(this, 20, 8, &_list);
        _col->addWidget(scroll, 1);
        // The list ends above the band the add button floats in.
        _col->addSpacing(taskFabBand(qobject_cast<QPushButton*>(_fab)));
        setSearch(_search);
    }
    if (_fab)
        _fab->raise();
}

// Builds the card for one asset. The text line, its colour and the badge on the right all follow
// the rules in equipmentPmStatus, so they agree: a task due in 3 days gives an amber line and "DUE
// SOON", one due today a red line and "OVERDUE".
QWidget* EquipmentScreen::_card(const Json& row)
{
    const QString id = rowText(row, "id");
    // value returns a temporary, and binding it to a const reference keeps it alive until the end
    // of the method.
    const Rows& tasks = _tasks.value(id);
    const QString statusText
        = rowText(row, "status").isEmpty() ? QStringLiteral("Operational") : rowText(row, "status");
    const QColor sc = equipmentStatusColor(statusText);
    const QString pm = _pmStatus(id);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("equipmentCard"));
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* edge = new QFrame(inner);
    edge->setFixedWidth(4);
    paintRoundedFill(edge, sc.name(), 2);
    h->addWidget(edge);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    mid->addWidget(equipmentText(rowText(row, "name"), 14, true, colmera::scheme().ink, inner));
    mid->addWidget(eqCaption(
        app::tr(rowText(row, "category")) + QStringLiteral(" · ") + rowText(rowField(row, "branches"), "name"),
        inner));
    if (!rowText(row, "model").isEmpty())
        mid->addWidget(eqCaption(rowText(row, "model"), inner));
    const QString line = equipmentTaskLine(tasks, equipmentLocalToday());
    if (!line.isEmpty()) {
        // A line exists only when the status is "overdue" or "soon", so anything other than
        // overdue can take the warning colour.
        auto* l = equipmentText(
            line, 11, true, pm == QLatin1String("overdue") ? colmera::danger : colmera::warning, inner);
        l->setObjectName(QStringLiteral("taskLine"));
        mid->addWidget(l);
    }
    h->addLayout(mid, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(equipmentPill(app::tr(statusText), sc, inner), 0, Qt::AlignRight);
    if (pm == QLatin1String("overdue"))
        right->addWidget(
            equipmentPill(app::tr(QStringLiteral("OVERDUE")), colmera::danger, inner), 0, Qt::AlignRight);
    else if (pm == QLatin1String("soon"))
        right->addWidget(
            equipmentPill(app::tr(QStringLiteral("DUE SOON")), colmera::warning, inner), 0, Qt::AlignRight);
    else
        right->addWidget(eqCaption(tasks.empty() ? QStringLiteral("QR")
                                                 : QStringLiteral("QR  ") + fmtCount(tasks.size(), QStringLiteral("tasks")),
                             inner),
            0, Qt::AlignRight);
    h->addLayout(right);
    QPointer<EquipmentScreen> self(this);
    AppCard::Options o;
    o.padding = QMargins(10, 10, 12, 10);
    // The row is copied into the handler, so a tap still has its data after _rows has been
    // replaced by a later load.
    o.onTap = [self, row] {
        if (self)
            self->_openDetail(row);
    };
    return new AppCard(inner, o);
}

// Hands the detail page its own copy of the asset and its tasks, plus a callback that reloads the
// register. The callback tests self because the register may have been closed by the time the
// detail page calls it.
void EquipmentScreen::_openDetail(const Json& row)
{
    QPointer<EquipmentScreen> self(this);
    auto* detail = new EquipmentDetailScreen(row, _tasks.value(rowText(row, "id")), [self] {
        if (self)
            self->_load();
    });
    openScreen(this, detail);
}

// Opens the form for a new asset and returns the sheet at once; the work happens in _save when the
// button is clicked. The branch choices come from the last successful load.
QWidget* EquipmentScreen::_addEquipment()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(
        this, QStringLiteral("addEquipmentSheet"), app::tr(QStringLiteral("Add Equipment")), &col);
    auto* name = taskField(col, QStringLiteral("Equipment Name"), QStringLiteral("nameField"), {}, false);
    auto* model = taskField(col, QStringLiteral("Brand / Model"), QStringLiteral("modelField"), {}, false);
    auto* serial = taskField(col, QStringLiteral("Serial Number"), QStringLiteral("serialField"), {}, false);
    auto* category = equipmentCombo(QStringLiteral("categoryBox"), sheet);
    // The names are added untranslated because currentText is saved as it stands, and the category
    // chips query for the same names.
    category->addItems(equipmentCategories());
    col->addWidget(eqCaption(QStringLiteral("Category"), sheet));
    col->addWidget(category);
    auto* branch = equipmentCombo(QStringLiteral("branchBox"), sheet);
    // The first entry carries an empty id, which _save turns into a null branch.
    branch->addItem(app::tr(QStringLiteral("Select Branch")), QString());
    for (const Json& b : _branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    col->addWidget(eqCaption(QStringLiteral("Branch"), sheet));
    col->addWidget(branch);
    auto* save = equipmentWideButton(
        app::tr(QStringLiteral("Save")), colmera::accent, QStringLiteral("saveButton"), sheet);
    col->addWidget(save);
    QPointer<EquipmentScreen> self(this);
    QPointer<QWidget> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, name, model, serial, category, branch] {
        if (self)
            self->_save(name->text(), model->text(), serial->text(), category->currentText(),
                branch->currentData().toString(), guard);
    });
    sheet->open();
    return sheet;
}

// Stores a new asset and reloads the register when that worked. A blank name, or a call while an
// earlier save is running, returns false without a message. The result is still returned if the
// screen was closed meanwhile.
QCoro::Task<bool> EquipmentScreen::_save(
    QString name, QString model, QString serial, QString category, QString branchId, QPointer<QWidget> sheet)
{
    QPointer<EquipmentScreen> self(this);
    if (name.trimmed().isEmpty() || _saving)
        co_return false;
    // Set before the first suspension, so a second click during the request finds it and cannot
    // insert the asset twice.
    _saving = true;
    const QString code = equipmentNewQrCode(platform::clock().nowUtc().toMSecsSinceEpoch());
    const Json row { { "name", eqStd(name.trimmed()) }, { "model", eqStd(model.trimmed()) },
        { "serial_no", eqStd(serial.trimmed()) }, { "category", eqStd(category) },
        { "branch_id", branchId.isEmpty() ? Json(nullptr) : Json(eqStd(branchId)) },
        { "status", "Operational" }, { "qr_code", eqStd(code) },
        { "tenant_id", eqStd(AppState::tenantId()) } };
    const bool ok = co_await equipmentSheetInsert(
        QStringLiteral("equipment"), row, sheet, QStringLiteral("Could not save: "));
    if (!self)
        co_return ok;
    // Reached after a failure too, because equipmentSheetInsert does not throw; otherwise the form
    // could not be submitted again.
    self->_saving = false;
    if (ok)
        co_await self->_load();
    co_return ok;
}

// ---- detail ---------------------------------------------------------------------

EquipmentDetailScreen::EquipmentDetailScreen(
    Json asset, Rows schedules, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
    , _asset(std::move(asset))
    , _schedules(std::move(schedules))
    , _refresh(std::move(refresh))
{
    // The page is drawn first from the rows it was given. Only when no schedules came along are
    // they fetched, while the service history is fetched each time the page opens.
    setObjectName(QStringLiteral("EquipmentDetailScreen"));
    _col = screenColumn(this);
    rebuild();
    if (_schedules.empty())
        _reloadSchedules();
    _loadLogs();
}

// Fetches the 30 latest service entries. On failure the entries already held are kept; in both
// cases the loading state ends, the page is redrawn and logsLoaded is emitted.
QCoro::Task<> EquipmentDetailScreen::_loadLogs()
{
    QPointer<EquipmentDetailScreen> self(this);
    try {
        // _asset is read through this while the query is being built, which happens before the
        // coroutine first suspends. After the wait only self may be used.
        const Json logs = co_await eqDb()
                              .from(QStringLiteral("equipment_service_logs"))
                              .select(QStringLiteral("id, task_name, done_at, done_by_name, notes"))
                              .eq(QStringLiteral("equipment_id"), rowText(_asset, "id"))
                              .order(QStringLiteral("done_at"), db::SortOrder::Descending)
                              .limit(30)
                              .execute();
        if (!self)
            co_return;
        self->_logs = rowsOf(logs);
    } catch (...) {
        if (!self)
            co_return;
    }
    self->_logsLoading = false;
    self->rebuild();
    emit self->logsLoaded();
}

// Fetches the asset's tasks again after an insert, a deletion or a logged service, redraws, and
// lets the register reload. It reports its own failure in a snack bar and does not throw, so a
// caller awaiting it carries on. schedulesLoaded is emitted either way.
QCoro::Task<> EquipmentDetailScreen::_reloadSchedules()
{
    QPointer<EquipmentDetailScreen> self(this);
    try {
        const Json rows = co_await eqDb()
                              .from(QStringLiteral("equipment_pm_schedules"))
                              .select(QStringLiteral(
                                  "id, equipment_id, task_name, interval_days, last_done_at, next_due_at"))
                              .eq(QStringLiteral("equipment_id"), rowText(_asset, "id"))
                              .order(QStringLiteral("next_due_at"), db::SortOrder::Ascending)
                              .limit(50)
                              .execute();
        if (!self)
            co_return;
        self->_schedules = rowsOf(rows);
        self->rebuild();
        // Calling an empty std::function throws, so a page opened without a callback needs this
        // test.
        if (self->_refresh)
            self->_refresh();
        emit self->schedulesLoaded();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not reload schedules: "), why), colmera::danger);
        emit self->schedulesLoaded();
    }
}

// Redraws the whole page from _asset, _schedules and _logs. It runs once before any answer has
// come and again after each successful reload, so each section must cope with having no rows.
void EquipmentDetailScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<EquipmentDetailScreen> self(this);
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("addTaskIcon"));
    add->setText(QStringLiteral("+"));
    add->setToolTip(app::tr(QStringLiteral("Add PM Task")));
    connect(add, &QToolButton::clicked, this, [self] {
        if (self)
            self->_addTask();
    });
    const QString model = rowText(_asset, "model");
    _col->addWidget(
        new AppTopBar(rowText(_asset, "name"), model.isEmpty() ? rowText(_asset, "category") : model, add, this));
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 10, &c);
    _col->addWidget(scroll, 1);

    // Header: the sticker's code and what identifies the asset.
    auto* head = new QWidget;
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(14);
    // An asset without a stored code still gets a sticker, drawn from its id.
    const QString code = rowField(_asset, "qr_code").is_null() ? rowText(_asset, "id") : rowText(_asset, "qr_code");
    hh->addWidget(new EquipmentQrView(code, 90, head), 0, Qt::AlignTop);
    auto* hv = new QVBoxLayout;
    hv->setSpacing(3);
    hv->addWidget(equipmentText(rowText(_asset, "name"), 15, true, colmera::scheme().ink, head));
    if (!model.isEmpty())
        hv->addWidget(eqCaption(model, head));
    if (!rowText(_asset, "serial_no").isEmpty())
        hv->addWidget(eqCaption(QStringLiteral("S/N: ") + rowText(_asset, "serial_no"), head));
    const QString status
        = rowText(_asset, "status").isEmpty() ? QStringLiteral("Operational") : rowText(_asset, "status");
    hv->addWidget(equipmentPill(status, equipmentStatusColor(status), head), 0, Qt::AlignLeading);
    hv->addWidget(eqCaption(app::tr(QStringLiteral("Print and stick on machine")), head));
    hv->addStretch(1);
    hh->addLayout(hv, 1);
    c->addWidget(new AppCard(head));

    auto* pmHead = new QHBoxLayout;
    pmHead->addWidget(equipmentText(app::tr(QStringLiteral("Preventive Maintenance")), 15, true,
                          colmera::scheme().ink, this),
        1);
    auto* addTask = equipmentSmallButton(app::tr(QStringLiteral("Add task")), colmera::accent, this);
    addTask->setObjectName(QStringLiteral("addTask"));
    connect(addTask, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addTask();
    });
    pmHead->addWidget(addTask);
    c->addLayout(pmHead);
    if (_schedules.empty()) {
        auto* empty = new QWidget;
        auto* ev = new QVBoxLayout(empty);
        ev->addWidget(equipmentText(app::tr(QStringLiteral("No PM tasks yet")), 13, false,
                          colmera::scheme().mutedText, empty),
            0, Qt::AlignHCenter);
        auto* first = equipmentSmallButton(app::tr(QStringLiteral("Add first task")), colmera::accent, empty);
        connect(first, &QPushButton::clicked, this, [self] {
            if (self)
                self->_addTask();
        });
        ev->addWidget(first, 0, Qt::AlignHCenter);
        c->addWidget(new AppCard(empty));
    }
    for (const Json& t : _schedules)
        c->addWidget(_taskCard(t));

    c->addWidget(
        equipmentText(app::tr(QStringLiteral("Service History")), 15, true, colmera::scheme().ink, this));
    // _logsLoading is true only until the first answer, so later reloads keep the old entries on
    // screen instead of showing the loading state again.
    if (_logsLoading)
        c->addWidget(new LoadingWidget({}, this));
    else if (_logs.empty())
        c->addWidget(new AppCard(equipmentText(app::tr(QStringLiteral("No service logs yet")), 13, false,
            colmera::scheme().mutedText, nullptr)));
    for (const Json& log : _logs) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("logCard"));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(equipmentText(QStringLiteral("\u2714"), 14, true, colmera::success, w), 0, Qt::AlignTop);
        auto* v = new QVBoxLayout;
        v->addWidget(equipmentText(rowText(log, "task_name"), 13, true, colmera::scheme().ink, w));
        if (!rowText(log, "done_by_name").isEmpty())
            v->addWidget(eqCaption(QStringLiteral("By: ") + rowText(log, "done_by_name"), w));
        if (!rowText(log, "notes").isEmpty())
            v->addWidget(eqCaption(rowText(log, "notes"), w));
        h->addLayout(v, 1);
        h->addWidget(eqCaption(rowText(log, "done_at"), w), 0, Qt::AlignTop);
        c->addWidget(new AppCard(w));
    }
    c->addStretch(1);
}

// Builds the card for one task, with buttons to log a service or delete the task. Its colours use
// the same limits as equipmentPmStatus: 0 days or fewer is red, 1 to 7 amber, 8 or more green.
QWidget* EquipmentDetailScreen::_taskCard(const Json& task)
{
    const QString due = rowText(task, "next_due_at");
    const int d = equipmentDaysUntil(due, equipmentLocalToday());
    const bool hasDue = !rowField(task, "next_due_at").is_null() && !due.isEmpty();
    // The missing date is tested first because d then holds kEquipmentNoDue, which is a marker and
    // not a number of days.
    const QColor color = !hasDue ? colmera::mutedText
        : d <= 0                 ? colmera::danger
        : d <= 7                 ? colmera::warning
                                 : colmera::success;
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("taskCard"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* v = new QVBoxLayout;
    v->addWidget(equipmentText(rowText(task, "task_name"), 13, true, colmera::scheme().ink, w));
    v->addWidget(
        eqCaption(QStringLiteral("Every ") + rowText(task, "interval_days") + QStringLiteral(" days"), w));
    if (!rowText(task, "last_done_at").isEmpty())
        v->addWidget(eqCaption(QStringLiteral("Last done: ") + rowText(task, "last_done_at"), w));
    h->addLayout(v, 1);
    auto* r = new QVBoxLayout;
    if (hasDue) {
        auto* label = equipmentText(equipmentDueLabel(d), 12, true, color, w);
        label->setObjectName(QStringLiteral("dueLabel"));
        r->addWidget(label, 0, Qt::AlignRight);
        r->addWidget(eqCaption(due, w), 0, Qt::AlignRight);
    } else {
        auto* none = eqCaption(app::tr(QStringLiteral("No date set")), w);
        none->setObjectName(QStringLiteral("dueLabel"));
        r->addWidget(none, 0, Qt::AlignRight);
    }
    auto* buttons = new QHBoxLayout;
    auto* done = equipmentSmallButton(app::tr(QStringLiteral("Done")), colmera::success, w);
    done->setObjectName(QStringLiteral("doneButton"));
    auto* del = equipmentSmallButton(QStringLiteral("\u2715"), colmera::danger, w);
    del->setObjectName(QStringLiteral("deleteTask"));
    buttons->addWidget(done);
    buttons->addWidget(del);
    r->addLayout(buttons);
    h->addLayout(r);
    QPointer<EquipmentDetailScreen> self(this);
    // The task is captured by copy, since a reload replaces _schedules while this handler may
    // still exist.
    connect(done, &QPushButton::clicked, this, [self, task] {
        if (self)
            self->_markDone(task);
    });
    // Deleting asks for confirmation first. self is tested again in the inner handler because the
    // page can close while the question is open.
    connect(del, &QPushButton::clicked, this, [self, task] {
        if (!self)
            return;
        QVBoxLayout* col = nullptr;
        auto* sheet = taskSheet(
            self, QStringLiteral("deleteTaskSheet"), app::tr(QStringLiteral("Delete task?")), &col);
        col->addWidget(equipmentText(
            QStringLiteral("Remove \"") + rowText(task, "task_name") + QStringLiteral("\" from this equipment?"),
            13, false, colmera::ink, sheet));
        auto* row = new QHBoxLayout;
        auto* cancel = equipmentSmallButton(app::tr(QStringLiteral("Cancel")), colmera::mutedText, sheet);
        auto* remove = equipmentSmallButton(app::tr(QStringLiteral("Delete")), colmera::danger, sheet);
        remove->setObjectName(QStringLiteral("confirmDelete"));
        row->addWidget(cancel);
        row->addWidget(remove);
        col->addLayout(row);
        QPointer<platform::ui::BottomSheet> guard(sheet);
        const QString id = rowText(task, "id");
        connect(cancel, &QPushButton::clicked, sheet, [guard] {
            if (guard)
                guard->finishWith({});
        });
        connect(remove, &QPushButton::clicked, sheet, [self, guard, id] {
            // The sheet is closed before the deletion starts, so a failure is reported on the page
            // itself. The id was copied beforehand and does not depend on the sheet.
            if (guard)
                guard->finishWith(QStringLiteral("delete"));
            if (self)
                self->_deleteTask(id);
        });
        sheet->open();
    });
    AppCard::Options o;
    // && binds tighter than ?:, so this reads as (hasDue && d <= 0) ? red : normal, and an undated
    // task keeps the normal border.
    o.borderColor = hasDue && d <= 0 ? colmera::withOpacity(colmera::danger, 0.3) : colmera::scheme().line;
    return new AppCard(w, o);
}

// Deletes one schedule row by id and then reloads, which also brings the register up to date. If
// the request fails, nothing is reloaded, so the card stays where it was. The id is taken by value
// because it has to outlive the click handler.
QCoro::Task<> EquipmentDetailScreen::_deleteTask(QString id)
{
    QPointer<EquipmentDetailScreen> self(this);
    try {
        co_await eqDb()
            .from(QStringLiteral("equipment_pm_schedules"))
            .remove()
            .eq(QStringLiteral("id"), id)
            .execute();
        if (self)
            co_await self->_reloadSchedules();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
    }
}

QWidget* EquipmentDetailScreen::_addTask()
{
    QVBoxLayout* col = nullptr;
    auto* sheet
        = taskSheet(this, QStringLiteral("addTaskSheet"), app::tr(QStringLiteral("Add PM Task")), &col);
    col->addWidget(
        eqCaption(app::tr(QStringLiteral("e.g. \"Clean filter\", \"Change oil\", \"Full service\"")), sheet));
    auto* name = taskField(col, QStringLiteral("Task name"), QStringLiteral("taskName"), {}, false);
    auto* daysEdit = taskField(col, QStringLiteral("Repeat every (days) — e.g. 30, 90, 180"),
        QStringLiteral("daysField"), QStringLiteral("30"), false);
    // The repeat is a typed whole number of days (blank takes a month); a refused one says
    // why under the field.
    NumberField* days = NumberField::replaceIn(col, daysEdit, NumberRules::whole().optional());
    col->addLayout(equipmentPresetRow(daysEdit, sheet));
    auto* add = equipmentWideButton(
        app::tr(QStringLiteral("Add Task")), colmera::accent, QStringLiteral("addTaskButton"), sheet);
    col->addWidget(add);
    QPointer<EquipmentDetailScreen> self(this);
    QPointer<QWidget> guard(sheet);
    connect(add, &QPushButton::clicked, sheet, [self, guard, name, days] {
        // check runs first and keeps input the field's own rules refuse from being sent;
        // _insertTask then applies the limits of equipmentTypedInterval.
        if (self && days->check())
            self->_insertTask(name->text(), days->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Inserts a task for this asset and reloads the list when that worked. A blank name or a write in
// progress returns false without a message, while a refused interval is explained to the user.
QCoro::Task<bool> EquipmentDetailScreen::_insertTask(QString name, QString days, QPointer<QWidget> sheet)
{
    QPointer<EquipmentDetailScreen> self(this);
    if (name.trimmed().isEmpty() || _writing)
        co_return false;
    // A repeat of 0 days or fewer would make a task that is always overdue.
    const std::optional<int> interval = equipmentTypedInterval(days);
    if (!interval) {
        const QString why = QStringLiteral("Enter a whole number of days above 0");
        auto* edit = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("daysField")) : nullptr;
        // The message goes under the days field if it can be found, which relies on the object
        // name given in _addTask and on the NumberField being the direct parent. Otherwise it
        // falls back to a snack bar on the sheet.
        if (auto* daysField = edit ? qobject_cast<NumberField*>(edit->parentWidget()) : nullptr)
            daysField->setError(why);
        else if (sheet)
            platform::ui::showSnackBar(sheet, app::tr(why), colmera::danger);
        co_return false;
    }
    _writing = true;
    // The row sends no next_due_at; _recordService writes that date when a service is logged. The
    // asset id is passed on as raw JSON and so keeps its type.
    const Json row { { "equipment_id", rowField(_asset, "id") }, { "task_name", eqStd(name.trimmed()) },
        { "interval_days", *interval }, { "tenant_id", eqStd(AppState::tenantId()) } };
    const bool ok = co_await equipmentSheetInsert(
        QStringLiteral("equipment_pm_schedules"), row, sheet, QStringLiteral("Error: "));
    if (!self)
        co_return ok;
    self->_writing = false;
    if (ok)
        co_await self->_reloadSchedules();
    co_return ok;
}

// Opens the form for logging a service and shows, before anything is saved, when the next one will
// fall due. The sheet is returned at once, and _recordService does the writing when the button is
// clicked.
QWidget* EquipmentDetailScreen::_markDone(const Json& task)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("serviceSheet"),
        QStringLiteral("Log Service: ") + rowText(task, "task_name"), &col);
    const QDate today = equipmentLocalToday();
    auto* date = new QDateEdit(today, sheet);
    date->setObjectName(QStringLiteral("doneOn"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    // The upper limit is today, so a service cannot be logged for a day still to come.
    date->setDateRange(QDate(2020, 1, 1), today);
    col->addWidget(eqCaption(QStringLiteral("Done on: "), sheet));
    col->addWidget(date);
    auto* by = taskField(col, QStringLiteral("Done by (name or email)"), QStringLiteral("doneBy"),
        equipmentUserEmail(), false);
    auto* notes = taskField(col, QStringLiteral("Notes (optional)"), QStringLiteral("notes"), {}, false);
    const int interval = wholeInt(rowNumber(task, "interval_days")).value_or(0);
    // Accepts an integer or a number stored as text. An interval stored as a fractional number, or
    // a null one, leaves the confirm button disabled, as does one of 0 or less.
    const bool whole
        = rowField(task, "interval_days").is_number_integer() || rowField(task, "interval_days").is_string();
    auto* note = equipmentText({}, 12, false, colmera::success, sheet);
    note->setObjectName(QStringLiteral("nextNote"));
    // Called once by hand for today and then at each date change. With an interval of 30, picking
    // 31 January in a common year names 2 March. The label is the context of the connection, so
    // the captured pointer is not used after the label is gone.
    auto showNext = [note, interval](const QDate& d) {
        note->setText(QStringLiteral("Next service will be scheduled in ") + QString::number(interval)
            + QStringLiteral(" days (") + equipmentNextDate(d, interval) + QStringLiteral(")"));
    };
    showNext(today);
    connect(date, &QDateEdit::dateChanged, note, showNext);
    col->addWidget(note);
    auto* confirm = new QPushButton(app::tr(QStringLiteral("Confirm Service Done")), sheet);
    confirm->setObjectName(QStringLiteral("confirmDone"));
    confirm->setMinimumHeight(44);
    paintSolidButton(confirm, colmera::success.name(), 10, QStringLiteral("font-weight:700;"));
    // A task without a whole interval gives no next date: it cannot be recorded here.
    confirm->setEnabled(whole && interval > 0);
    col->addWidget(confirm);
    QPointer<EquipmentDetailScreen> self(this);
    QPointer<QWidget> guard(sheet);
    connect(confirm, &QPushButton::clicked, sheet, [self, guard, task, date, by, notes] {
        if (self)
            self->_recordService(task, date->date(), by->text(), notes->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Supplies the wording for outcomes where the log entry and the task's dates may not both be
// settled, so the user is told what was written and what is not known. recordLeft starts with a
// dash because it continues another sentence.
void equipmentServiceTexts(RecordThenChange& job)
{
    job.changeNotKnown = app::tr(QStringLiteral("Not known: whether the task's next date was saved. Reload and check."));
    job.recordWritten = app::tr(QStringLiteral("The service was logged."));
    job.recordNotKnown = app::tr(QStringLiteral("Not known: whether the service log was taken out again."));
    job.recordLeft = QStringLiteral(" — the service was logged");
}

// Logs a service, moves the task's dates and marks its overdue alerts as read, in that order. Only
// when all three are done does the sheet close and the page reload. Any failure leaves the sheet
// open with its text, shows the reason and returns false.
QCoro::Task<bool> EquipmentDetailScreen::_recordService(
    Json task, QDate done, QString by, QString notes, QPointer<QWidget> sheet)
{
    QPointer<EquipmentDetailScreen> self(this);
    // _insertTask uses the same flag, so adding a task and logging a service cannot run at the
    // same time on one page.
    if (_writing)
        co_return false;
    _writing = true;
    try {
        const QString doneText = done.toString(Qt::ISODate);
        // The interval is read from the task again, as _markDone did for its note. A missing one
        // would count as 0 and make the next date equal the day of service; the disabled confirm
        // button keeps that from being reached.
        const QString next = equipmentNextDate(done, wholeInt(rowNumber(task, "interval_days")).value_or(0));
        const QString taskId = rowText(task, "id");
        Json log { { "equipment_id", rowField(_asset, "id") }, { "schedule_id", rowField(task, "id") },
            { "task_name", rowField(task, "task_name") }, { "done_at", eqStd(doneText) },
            { "done_by_name", eqStd(by.trimmed()) }, { "notes", eqStd(notes.trimmed()) },
            { "tenant_id", eqStd(AppState::tenantId()) } };
        Json dates = Json::object();
        dates["last_done_at"] = eqStd(doneText);
        dates["next_due_at"] = eqStd(next);
        // The log first, then the task's dates: a refused move takes the log out again,
        // and a retry after a lost answer logs the service once.
        RecordThenChange job;
        job.what = QStringLiteral("service log");
        job.recordTable = QStringLiteral("equipment_service_logs");
        job.record = std::move(log);
        // The update and the check below get the same dates object, so what is looked for
        // afterwards is exactly what was to be written.
        job.change = rowUpdate(QStringLiteral("equipment_pm_schedules"), taskId, dates);
        job.changed = rowHolds(QStringLiteral("equipment_pm_schedules"), taskId, dates);
        equipmentServiceTexts(job);
        co_await recordThenChange(std::move(job));
        Json read = Json::object();
        read["is_read"] = true;
        // The stars are wildcards, so the pattern finds the task's marker anywhere in a message.
        // For task 42 it looks for "[PM-42]", whatever language the alert was written in, and
        // likeLiteral is applied to the marker alone so that the stars keep their meaning.
        const QString marker = QStringLiteral("*")
            + db::likeLiteral(equipmentOverdueMarker(taskId)) + QStringLiteral("*");
        // A coroutine lambda reads its captures from the closure object and not from its own
        // frame. Keeping markRead and allRead as named locals holds those closures alive while
        // runWriteStep is awaited.
        const WriteStepWork markRead = [read, marker]() -> QCoro::Task<Json> {
            co_return co_await eqDb()
                .from(QStringLiteral("alerts"))
                .update(read)
                .eq(QStringLiteral("type"), QStringLiteral("pm_overdue"))
                .like(QStringLiteral("message"), marker)
                .execute();
        };
        // Answers whether the update took effect by looking for alerts of this task that are still
        // unread: an empty result means the step is done.
        const WriteStepCheck allRead = [marker]() -> QCoro::Task<bool> {
            const Json unread = co_await eqDb()
                                    .from(QStringLiteral("alerts"))
                                    .select(QStringLiteral("id"))
                                    .eq(QStringLiteral("type"), QStringLiteral("pm_overdue"))
                                    .like(QStringLiteral("message"), marker)
                                    .eq(QStringLiteral("is_read"), false)
                                    .execute();
            co_return rowsOf(unread).empty();
        };
        const WriteStep marked = co_await runWriteStep(markRead, allRead);
        // The log and the dates are already saved at this point, so the error says that the
        // service was logged and that only the state of the alerts is unknown.
        if (marked.unknown())
            throw WriteStepsUnknown(marked.failure,
                app::tr(QStringLiteral("Not known: whether the overdue alerts were marked read.")),
                app::tr(QStringLiteral("The service was logged.")));
        if (marked.refused())
            // Said with what was written, so a retry is not taken for a first try.
            throw std::runtime_error(
                (writeStepFailure(marked) + QLatin1Char(' ') + app::tr(QStringLiteral("The service was logged.")))
                    .toStdString());
        // Released before the reloads, so the page accepts the next write as soon as this one is
        // finished.
        if (self)
            self->_writing = false;
        if (auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data()))
            s->finishWith(QStringLiteral("done"));
        // The reloads run one after the other, and self is tested again in between because the
        // page may close during the first.
        if (self)
            co_await self->_reloadSchedules();
        if (self)
            co_await self->_loadLogs();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // Each failure above ends here, so the flag is released on this path too; otherwise the
        // page would refuse further writes.
        if (self)
            self->_writing = false;
        if (sheet)
            platform::ui::showSnackBar(sheet, failureLine(QStringLiteral("Error: "), why), colmera::danger);
        co_return false;
    }
}

} // namespace app
