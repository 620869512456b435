/*
 * Holds the common frame of the HR screens: layout builders, widget looks, and the coroutines that
 * load, add, remove and decide rows. A register screen calls loadRows, which stores the rows in
 * _rows and redraws through the virtual rebuild; setFilter redraws without reading again. Writes
 * follow one pattern: set a busy flag, wait for the server, check that the screen still exists,
 * clear the flag, close the form, then load again. After each wait the screen may be gone, so
 * members and the busy flag, which usually lives in the screen, are touched only after a QPointer
 * test. The look functions just pass colours and sizes to the shared painters.
 */
#include "app/screens/hr/hr_kit.h"
#include "app/widgets/screen_scaffold.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <memory>

namespace app {

// Only the filter is lowered, not the stored status: "Sent" finds rows holding "sent". "All" must
// match exactly and returns a copy of everything, including rows with no status.
Rows hrRowsByStatus(const Rows& rows, const QString& filter)
{
    if (filter == QLatin1String("All"))
        return rows;
    Rows out;
    const QString want = filter.toLower();
    for (const Json& r : rows)
        if (rowText(r, "status") == want)
            out.push_back(r);
    return out;
}

// The filter change is queued rather than made in the click handler, because setFilter rebuilds
// the screen and may remove the very chip that is still emitting the signal. The screen is tested
// at the click and again when the queued call runs.
void hrFilterOnClick(QPushButton* chip, HrRegisterScreen* screen, const QString& filter)
{
    QPointer<HrRegisterScreen> self(screen);
    QObject::connect(chip, &QPushButton::clicked, screen, [self, filter] {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, filter] {
                    if (self)
                        self->setFilter(filter);
                },
                Qt::QueuedConnection);
    });
}

void hrTabsOnTap(QTabBar* tabs, QWidget* screen, int current, std::function<void(int)> show)
{
    // Set before the signal is connected, so restoring the current tab does not call `show`.
    tabs->setCurrentIndex(current);
    QPointer<QWidget> self(screen);
    // Queued for the same reason as the filter chips: `show` may rebuild the screen, and with it
    // the tab bar that is emitting.
    QObject::connect(tabs, &QTabBar::currentChanged, screen, [self, show](int i) {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, show, i] {
                    if (self)
                        show(i);
                },
                Qt::QueuedConnection);
    });
}

// Cancel is already wired to reject the dialog. Save has no handler yet; the caller connects the
// returned button and decides when the dialog closes.
QPushButton* hrDialogSaveRow(QDialog* dialog, QVBoxLayout* col)
{
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(app::tr(QStringLiteral("Cancel")), dialog);
    cancel->setFlat(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    actions->addWidget(cancel);
    auto* save = scheduleAccentButton(app::tr(QStringLiteral("Save")), dialog);
    save->setObjectName(QStringLiteral("save"));
    actions->addWidget(save);
    col->addLayout(actions);
    return save;
}

QCoro::Task<Rows> hrActiveStaffNames()
{
    co_return rowsOf(co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("employees"))
            .select(QStringLiteral("id, name"))
            .eq(QStringLiteral("tenant_id"), AppState::tenantId())
            .eq(QStringLiteral("is_active"), true)
            .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
            .limit(500)
            .execute());
}

// The widget put into `host` has no parent yet, so the caller must place it in a layout or a
// scroll area, or delete it.
QVBoxLayout* hrListColumn(QWidget** host, int spacing)
{
    *host = new QWidget;
    auto* list = new QVBoxLayout(*host);
    list->setContentsMargins(16, 12, 16, 16);
    list->setSpacing(spacing);
    return list;
}

// As with hrListColumn, the body is handed over without a parent and the caller has to place it.
QVBoxLayout* hrCardColumn(QWidget** body)
{
    *body = new QWidget;
    auto* col = new QVBoxLayout(*body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    return col;
}

// The slot is a layout of its own above the body, so a screen can replace its bar without touching
// what lies below. Call this before hrFrameBody, which needs the returned outer layout.
QVBoxLayout* hrBarFrame(QWidget* screen, QVBoxLayout** barSlot)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    *barSlot = new QVBoxLayout;
    (*barSlot)->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(*barSlot);
    return outer;
}

QVBoxLayout* hrFrameBody(QWidget* screen, QVBoxLayout* outer)
{
    auto* body = new QWidget(screen);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the body all the height that the bar slot leaves.
    outer->addWidget(body, 1);
    return col;
}

QVBoxLayout* hrScreenColumn(QWidget* screen, const QString& name, std::function<void()> refresh)
{
    screen->setObjectName(name);
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    screen->addAction(new platform::ui::RefreshAction(screen, std::move(refresh)));
    return col;
}

// Builds only the empty column. A virtual call from this constructor would not reach the subclass,
// so the subclass has to call rebuild and start its load in its own constructor, as HolidaysScreen
// does.
HrRegisterScreen::HrRegisterScreen(const QString& name, QWidget* parent)
    : QWidget(parent)
{
    _col = hrScreenColumn(this, name, [this] { refresh(); });
}

void HrRegisterScreen::setFilter(const QString& f)
{
    _filter = f;
    rebuild();
}

// Draws the loading state first, then hands the read and two handlers to _loads. On success the
// rows are stored; on failure _rows keeps what it had and the message is built from `failure` and
// the wording. `words` replaces friendlyError when given.
QCoro::Task<LoadOutcome> HrRegisterScreen::loadRows(
    std::function<QCoro::Task<Rows>()> read, QString failure, std::function<void()> also, Wording words)
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, std::move(read),
        [also = std::move(also)](HrRegisterScreen& s, Rows rows) {
            // The rows and whatever `also` stores must be in place before settleLoad, which is
            // given rebuild, so that the redraw sees both together.
            s._rows = std::move(rows);
            if (also)
                also();
            settleLoad(&s, s._loading, &HrRegisterScreen::rebuild);
        },
        [failure = std::move(failure), words](HrRegisterScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &HrRegisterScreen::rebuild,
                failureLine(failure, words ? words(e) : friendlyError(e)));
        });
}

// Does not test `busy` itself; callers do that before calling, as HolidaysScreen::_save does. The
// result tells whether the row was written, so it is true even when the screen closed during the
// wait.
QCoro::Task<bool> HrRegisterScreen::addRow(QString table, Json row, QPointer<QWidget> form,
    std::function<void()> close, bool* busy, QString failure, bool orScreen)
{
    QPointer<HrRegisterScreen> self(this);
    *busy = true;
    try {
        co_await platform::backend::BackendClient::instance().from(table).insert(std::move(row)).execute();
        // `busy` may point into the destroyed screen, so this return has to come before the flag
        // is cleared.
        if (!self)
            co_return true;
        *busy = false;
        // The user can dismiss the form while the insert is running; `close` is then skipped, but
        // the list is still loaded again.
        if (form)
            close();
        co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        *busy = false;
        // The message goes to the form if it is still open, else to the screen if `orScreen`
        // allows it, else nowhere.
        QWidget* anchor = form ? form.data() : (orScreen ? self.data() : nullptr);
        if (anchor)
            platform::ui::showSnackBar(anchor, failureLine(failure, why), colmera::danger);
        co_return false;
    }
}

// The closing lambda uses the sheet without a test because addRow receives the same sheet as its
// form and checks it first.
QCoro::Task<bool> HrRegisterScreen::addFromSheet(QString table, Json row,
    QPointer<platform::ui::BottomSheet> sheet, bool* busy, QString failure, bool orScreen)
{
    return addRow(table, std::move(row), sheet.data(), [sheet] { sheet->close(); }, busy, failure, orScreen);
}

// Loads again only after a successful delete; a failure shows its message and leaves _rows as they
// are. Takes no busy flag, so repeated calls are not held back here.
QCoro::Task<bool> HrRegisterScreen::removeRow(QString table, QString id, QString failure)
{
    QPointer<HrRegisterScreen> self(this);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(table)
            .remove()
            .eq(QStringLiteral("id"), id)
            .execute();
        if (self)
            co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(failure, why), colmera::danger);
        co_return false;
    }
}

void hrRoundedFill(QWidget* w, const QColor& fill)
{
    hrFillLook(w, fill, 10);
}

void hrFillLook(QWidget* w, const QColor& fill, int radius)
{
    paintRoundedFill(w, cssColor(fill), radius);
}

void hrBandLook(QWidget* w, const QColor& fill, int radius)
{
    paintBox(w, fill, QColor(), radius);
}

// A one-pixel edge goes to paintBox as its edge colour. Any other width passes no edge colour and
// adds its own rule, for example "border:2px solid" and the colour for width 2.
void hrFramedLook(QWidget* w, const QColor& fill, const QColor& edge, int radius, int width)
{
    if (width == 1)
        paintBox(w, fill, edge, radius);
    else
        paintBox(w, fill, QColor(), radius, QStringLiteral("border:%1px solid %2;").arg(width).arg(cssColor(edge)));
}

// An invalid `disabledFill` becomes an empty string, meaning that no separate disabled colour is
// given.
void hrFilledButtonLook(
    QWidget* b, const QColor& fill, int radius, const QString& extra, const QColor& disabledFill)
{
    paintSolidButton(b, cssColor(fill), radius, extra, disabledFill.isValid() ? cssColor(disabledFill) : QString());
}

void hrPillButtonLook(QWidget* b, const QColor& ground, const QColor& ink, int radius, const QString& extra)
{
    paintChip(b, ground, ink, QColor(), radius, extra);
}

// When `on` is true, the accent ground and white ink replace both off colours, which are then
// ignored.
void hrChoiceChipLook(
    QWidget* chip, bool on, const QColor& offGround, const QColor& offInk, int radius, const QString& extra)
{
    hrPillButtonLook(chip, on ? colmera::accent : offGround, on ? colmera::white : offInk, radius, extra);
}

void hrLabelPillLook(QWidget* l, const QColor& ink, const QColor& ground, int radius, const QString& padding,
    const QString& extra)
{
    paintPill(l, cssColor(ink), cssColor(ground), radius, padding, extra);
}

void hrLinkLook(QWidget* w, const QColor& ink, int weight)
{
    paintInk(w, ink, 0, weight);
}

void hrTextButtonLook(QWidget* b, const QColor& ink, const QString& extra)
{
    paintTextButton(b, cssColor(ink), 700, extra);
}

void hrInkLook(QWidget* w, const QColor& ink)
{
    paintInk(w, ink);
}

void hrInitialLook(QWidget* w, const QColor& ground, const QColor& ink, int radius, int fontPx)
{
    paintInk(w, ink, fontPx, 700, QStringLiteral("background:%1;border-radius:%2px;").arg(cssColor(ground)).arg(radius));
}

void hrOutlinedButtonLook(
    QWidget* b, const QColor& ground, const QColor& ink, const QColor& edge, int radius, const QString& extra)
{
    paintChip(b, ground, ink, edge, radius, extra);
}

// Unlike hrChoiceChipLook, this hands over both states at once: the given colours for unchecked,
// accent and white for checked. No new call is needed when the button is toggled.
void hrCheckChipLook(
    QWidget* b, const QColor& ground, const QColor& ink, const QColor& edge, int radius, const QString& extra)
{
    paintCheckableChip(b, ground, ink, edge, radius, extra, colmera::accent, colmera::white, QColor());
}

void hrProgressLook(QWidget* bar, const QColor& track, const QColor& chunk, int radius)
{
    paintProgressBar(bar, track, chunk, radius);
}

// Returns the pieces of a started form; the caller adds its further fields and the save button to
// `col`. The picker begins with a hint, but the type box has none, so its first type counts as
// chosen from the start.
HrCaseSheet hrCaseSheet(QWidget* screen, const QString& name, const QString& title, const Rows& employees,
    bool withRole, const QStringList& types)
{
    HrCaseSheet out;
    out.sheet = peopleSheet(screen, name, title, &out.col);
    out.body = out.sheet->content();
    out.picker = casesEmployeePicker(employees, app::tr(QStringLiteral("Select employee")), withRole, out.body);
    out.col->addWidget(out.picker);
    out.type = new QComboBox(out.body);
    out.type->setObjectName(QStringLiteral("type"));
    out.type->setMinimumHeight(36);
    // The translated word is shown and the untranslated one kept as item data, so read currentData
    // for storing, not the text.
    for (const QString& t : types)
        out.type->addItem(app::tr(t), t);
    out.col->addWidget(out.type);
    return out;
}

// While loading it returns null and leaves `host` unset, so the caller must stop there. The search
// field is added in both cases and stays usable during a load.
QVBoxLayout* hrSearchList(QVBoxLayout* col, QWidget* screen, const QString& text, const QString& hint, int top,
    int spacing, bool loading, std::function<void(const QString&)> onSearch, QWidget** host)
{
    // The text is given to the constructor, before textChanged is connected, so restoring an
    // earlier search does not trigger `onSearch`.
    auto* search = new QLineEdit(text, screen);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(hint);
    search->setClearButtonEnabled(true);
    QObject::connect(search, &QLineEdit::textChanged, screen, std::move(onSearch));
    auto* bar = new QWidget(screen);
    auto* bl = new QVBoxLayout(bar);
    bl->setContentsMargins(16, top, 16, 4);
    bl->addWidget(search);
    col->addWidget(bar);
    if (loading) {
        col->addWidget(new LoadingWidget({}, screen), 1);
        return nullptr;
    }
    *host = new QWidget;
    auto* list = new QVBoxLayout(*host);
    list->setContentsMargins(16, 6, 16, 16);
    list->setSpacing(spacing);
    col->addWidget(peopleScroll(*host, screen), 1);
    return list;
}

// The general form of addRow: `write` can be any sequence of requests and `then` is what follows
// success, usually a new load. Both are held by value in the coroutine, so they live across its
// waits. Like addRow it sets `busy` but does not test it.
QCoro::Task<bool> hrSheetWrite(QWidget* screen, bool* busy, QPointer<platform::ui::BottomSheet> sheet,
    std::function<QCoro::Task<>()> write, std::function<QCoro::Task<>()> then, QString failure, bool orScreen,
    HrRefusal refusal)
{
    QPointer<QWidget> self(screen);
    *busy = true;
    try {
        co_await write();
        // The write has landed, so the answer is true, but `then` is skipped because there is no
        // screen left to update.
        if (!self)
            co_return true;
        *busy = false;
        if (sheet)
            sheet->close();
        if (then)
            co_await then();
        co_return true;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        // `refusal` gets the first say and can word errors it recognises. An empty answer from it
        // falls back to the general failure line.
        QString said = refusal ? refusal(e) : QString();
        if (said.isEmpty())
            said = failureLine(failure, e);
        if (!self)
            co_return false;
        *busy = false;
        QWidget* anchor = sheet ? static_cast<QWidget*>(sheet.data()) : (orScreen ? self.data() : nullptr);
        if (anchor)
            platform::ui::showSnackBar(anchor, said, colmera::danger);
        co_return false;
    }
}

// The employee comes from the joined "employees" object. If that is not an object, the name label
// stays empty and the role unset, but the card is still built. `body` has no parent until the
// caller places it.
HrCaseCard hrCaseCard(const Json& row)
{
    HrCaseCard card;
    card.employee = rowField(row, "employees");
    const bool known = card.employee.is_object();
    if (known)
        card.role = app::tr(rowText(card.employee, "role"));
    card.col = hrCardColumn(&card.body);
    card.head = new QHBoxLayout;
    card.name = peopleText(
        known ? rowText(card.employee, "name") : QString(), 15, QFont::Bold, colmera::scheme().ink, card.body);
    // The name takes the free width, so anything the caller adds to `head` later, such as a status
    // badge, sits at the far end.
    card.head->addWidget(card.name, 1);
    card.col->addLayout(card.head);
    return card;
}

// Every button calls the same `decide` with its own status. Buttons drawn while `busy` is set are
// disabled, so the caller has to rebuild to enable them again.
void hrDecisionRow(QVBoxLayout* col, QWidget* body, int spacing, bool busy,
    const std::vector<HrDecision>& decisions, std::function<void(const QString&)> decide)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(spacing);
    for (const HrDecision& d : decisions) {
        QPushButton* b = casesButton(d.label, d.color, d.filled, body);
        b->setObjectName(d.name);
        b->setEnabled(!busy);
        actions->addWidget(b, 1);
        // Copied because `d` refers into the caller's vector, which may be gone by the time of a
        // click.
        const QString status = d.status;
        QObject::connect(b, &QPushButton::clicked, body, [decide, status] { decide(status); });
    }
    col->addLayout(actions);
}

// loadRows carries only one list of rows, so the staff travel beside it in a shared holder: the
// read fills it and the success handler moves it into _employees. If the read fails, _employees
// stays as it was.
QCoro::Task<LoadOutcome> HrCaseScreen::loadCases(
    QString table, QString columns, QString orderColumn, QString failure)
{
    // Not a coroutine: a lambda made inside a co_await expression is not safe with this compiler.
    auto staff = std::make_shared<Rows>();
    return loadRows(
        [table, columns, orderColumn, staff]() -> QCoro::Task<Rows> {
            CasesData data = co_await casesLoad(table, columns, orderColumn);
            *staff = std::move(data.employees);
            co_return std::move(data.cases);
        },
        failure, [this, staff] { _employees = std::move(*staff); });
}

// Runs one decision at a time; a second call while _busy is set returns false without a message.
// `decide` returns false when the row was no longer in the state the user saw, and throws when the
// request failed.
QCoro::Task<bool> HrCaseScreen::decideCase(
    std::function<QCoro::Task<bool>()> decide, QString already, QString failure)
{
    if (_busy)
        co_return false;
    QPointer<HrCaseScreen> self(this);
    _busy = true;
    // Redraws with _busy set, so that buttons drawn from it are disabled during the wait.
    rebuild();
    try {
        const bool written = co_await decide();
        if (!self)
            co_return written;
        // Cleared before the load below, whose redraws would otherwise still show the busy state.
        self->_busy = false;
        if (!written)
            platform::ui::showSnackBar(self, already, colmera::warning);
        // Runs for both answers: after a lost race the new load is what shows the user the
        // decision made by someone else.
        co_await self->_load();
        co_return written;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        self->_busy = false;
        // Nothing is read again after an error, so this redraw is what brings the buttons back for
        // another try.
        self->rebuild();
        platform::ui::showSnackBar(self, failureLine(failure, why), colmera::danger);
        co_return false;
    }
}

} // namespace app
