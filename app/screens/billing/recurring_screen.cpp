/*
 * Shows the recurring invoice schedules with their combined monthly value, and lets the user add
 * one. _load() fetches the rows page by page into _schedules, and _rebuild() draws the whole body
 * again from _schedules and _loading. The create sheet turns its fields into a row with
 * recurringRowOf(), and _save() inserts that row and then calls _load(), so a new schedule appears
 * through a fresh fetch and is not added to the list by hand. The sheet and the screen can each be
 * closed while a request is running, so both are held through QPointer and tested after each wait.
 */
#include "app/screens/billing/recurring_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel* recurringPill(const QString& s, const QColor& fill, const QColor& ink, QWidget* parent)
{
    auto* l = invoiceLabel(s, 11, true, ink, parent);
    addGroundStyle(l, fill, 8, QStringLiteral("padding:2px 8px;"));
    return l;
}

// Fetches one slice of the schedules, earliest next run first; fetchAllRows() calls it for the
// slices it needs. The tiles and the totals read their values from the columns selected here, so a
// value newly shown on screen has to be added to the list.
QCoro::Task<Json> recurringPage(int first, int last)
{
    return platform::backend::BackendClient::instance()
        .from(QStringLiteral("recurring_invoices"))
        .select(QStringLiteral("id, name, amount, cadence, next_run_date, status, created_at"))
        .order(QStringLiteral("next_run_date"))
        .range(first, last)
        .execute();
}

} // namespace

// A schedule with a null status counts as active, and case is ignored, so "Active" passes too.
// Other values, such as "paused" or "ended", do not count.
bool recurringIsActive(const Json& schedule)
{
    const Json& s = rowField(schedule, "status");
    return s.is_null() || toText(s).toLower() == QLatin1String("active");
}

// Adds up the active schedules as a monthly figure: a quarterly amount counts for a third, and any
// other cadence counts in full. For example, 300 monthly and 900 quarterly give 300 + 300 = 600. A
// negative amount lowers the total.
double recurringMrr(const Rows& schedules)
{
    double mrr = 0;
    for (const Json& s : schedules) {
        if (!recurringIsActive(s))
            continue;
        const double amount = rowNumber(s, "amount");
        mrr += rowText(s, "cadence") == QLatin1String("quarterly") ? amount / 3.0 : amount;
    }
    return mrr;
}

int recurringActiveCount(const Rows& schedules)
{
    int n = 0;
    for (const Json& s : schedules)
        n += recurringIsActive(s);
    return n;
}

// The headline and the tile amounts both pass through here, which keeps their format the same.
QString recurringMoney(double value)
{
    return acctWholeMoney(value);
}

// First and last date offered for the next run. For a today in June 2025 they are 1 January 2024
// and 1 January 2030.
QPair<QDate, QDate> recurringDateLimits(const QDate& today)
{
    return { QDate(today.year() - 1, 1, 1), QDate(today.year() + 5, 1, 1) };
}

// Builds the row to insert, or returns a draft without a row when the name or date is blank or the
// amount is not a valid number, so the caller must test draft.row before using it. The date is
// checked just for being present and goes in as given; its format comes from the picker in the
// sheet.
RecurringDraft recurringRowOf(const QString& name, const QString& amount, const QString& date,
    const QString& cadence, const std::optional<QString>& branchId)
{
    const QString n = name.trimmed();
    const QString d = date.trimmed();
    const std::optional<double> a = numberValue(amount, NumberRules::signedAmount());
    if (n.isEmpty() || !a || d.isEmpty())
        return {};
    Json row = Json::object();
    row["name"] = n.toStdString();
    row["amount"] = *a;
    row["cadence"] = cadence.toStdString();
    row["next_run_date"] = d.toStdString();
    row["status"] = "active";
    // With no branch selected the key is left out entirely instead of being sent empty.
    if (branchId && !branchId->isEmpty())
        row["branch_id"] = branchId->toStdString();
    return { row };
}

// The column and the New button must exist before _rebuild(), which adds the body to the one and
// raises the other.
RecurringScreen::RecurringScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("RecurringScreen"), QStringLiteral("Recurring Billing"),
        QStringLiteral("Scheduled invoices & MRR"), [this] { _load(); });
    _fab = taskFab(this, app::tr(QStringLiteral("New")));
    QPointer<RecurringScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_openCreateSheet();
    });
    _rebuild();
    _load();
}

// The New button floats over the list, so it has to be placed again whenever the screen changes
// size.
void RecurringScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

// Reloads the list and emits loaded() whether the fetch succeeds or fails, unless a newer load has
// begun or the screen is gone. A failure empties the list, so no rows from an earlier load stay on
// screen beside the error message.
QCoro::Task<> RecurringScreen::_load()
{
    QPointer<RecurringScreen> self(this);
    // Each load takes the next number and keeps its own copy. If load 4 is still running when load
    // 5 starts, load 4 later finds 4 != 5 and stops, so a slow older reply cannot overwrite the
    // newer one.
    const quint64 generation = ++_generation;
    _loading = true;
    _rebuild();
    try {
        const PageRoutine page = recurringPage;
        const Rows rows = co_await fetchAllRows(page);
        // self is tested first, because reading _generation through a null pointer would crash if
        // the screen was destroyed during the wait.
        if (!self || generation != self->_generation)
            co_return;
        self->_schedules = rows;
        self->_loading = false;
        self->_rebuild();
        emit self->loaded();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_schedules.clear();
        self->_loading = false;
        self->_rebuild();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load recurring invoices: "), why), colmera::danger);
        emit self->loaded();
    }
}

// Builds and opens the form for a new schedule and returns the sheet. The handlers use the sheet
// as their context object, so Qt disconnects them when it is destroyed.
QWidget* RecurringScreen::_openCreateSheet()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(
        this, QStringLiteral("recurringSheet"), app::tr(QStringLiteral("New Recurring Schedule")), &col);
    QWidget* content = col->parentWidget();
    auto* name = taskHintField(
        app::tr(QStringLiteral("Schedule name")), QStringLiteral("scheduleName"), 42, content);
    // The amount is typed (a credit schedule may go below zero); its reason shows under it.
    auto* amount = new NumberField(
        taskHintField(app::tr(QStringLiteral("Amount (EGP)")), QStringLiteral("scheduleAmount"), 42, content),
        NumberRules::signedAmount(), content);
    auto* date = taskHintField(
        app::tr(QStringLiteral("Next run date")), QStringLiteral("scheduleDate"), 42, content);
    // Read-only, so the text can come just from the picker and has the yyyy-MM-dd form that is
    // stored as next_run_date.
    date->setReadOnly(true);
    col->addWidget(name);
    col->addWidget(amount);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(date, 1);
    auto* pick = new QPushButton(app::tr(QStringLiteral("Pick")), content);
    pick->setObjectName(QStringLiteral("pickDate"));
    dateRow->addWidget(pick);
    col->addLayout(dateRow);
    col->addWidget(
        invoiceLabel(app::tr(QStringLiteral("Cadence")), 12, true, colmera::secondaryText, content));
    // Held in a shared pointer because the chip and save handlers run after this function has
    // returned and must all see the same choice.
    auto cadence = std::make_shared<QString>(QStringLiteral("monthly"));
    auto* chips = new QHBoxLayout;
    QList<QPushButton*> chipButtons;
    for (const auto& [value, label] : { qMakePair(QStringLiteral("monthly"), QStringLiteral("Monthly")),
             qMakePair(QStringLiteral("quarterly"), QStringLiteral("Quarterly")) }) {
        auto* chip = new QPushButton(app::tr(label), content);
        // The object name also carries the value: the click handler cuts off the first 8
        // characters, the length of "cadence_", so "cadence_quarterly" gives "quarterly". A change
        // to this prefix needs the same change there.
        chip->setObjectName(QStringLiteral("cadence_") + value);
        chip->setCheckable(true);
        chip->setChecked(value == *cadence);
        chip->setMinimumHeight(38);
        paintCheckableChip(chip, QColor(), QColor(), colmera::line, 10, {}, colmera::accentTint, colmera::accent,
            colmera::accent, QStringLiteral("border-width:2px;font-weight:700;"));
        chipButtons << chip;
        chips->addWidget(chip, 1);
    }
    for (QPushButton* chip : chipButtons)
        connect(chip, &QPushButton::clicked, sheet, [chip, chipButtons, cadence] {
            *cadence = chip->objectName().mid(8);
            // Sets both chips again on each click. A checkable button switches itself off when
            // clicked while on, so without this a second click on the chosen chip would leave
            // neither marked.
            for (QPushButton* other : chipButtons)
                other->setChecked(other == chip);
        });
    col->addLayout(chips);
    QPushButton* save
        = acctSubmitButton(app::tr(QStringLiteral("Save schedule")), QStringLiteral("saveSchedule"), content);
    save->setMinimumHeight(44);
    col->addWidget(save);
    QPointer<QWidget> guard(sheet);
    connect(pick, &QPushButton::clicked, sheet, [guard, date] {
        const QDate today = platform::clock().nowLocal().date();
        const auto limits = recurringDateLimits(today);
        const std::optional<QDate> d = platform::ui::pickDate(guard, today, limits.first, limits.second,
            app::tr(QStringLiteral("Next run date")), app::tr(QStringLiteral("OK")),
            app::tr(QStringLiteral("Cancel")));
        // The sheet may have closed while the picker was open, so guard is tested before the field
        // is touched. If no date was picked, the earlier text stays.
        if (d && guard)
            date->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
    });
    QPointer<RecurringScreen> self(this);
    connect(save, &QPushButton::clicked, sheet, [self, guard, name, amount, date, cadence, save] {
        if (!save->isEnabled() || !self)
            return; // one insert at a time
        // The amount is checked first, so a bad number is explained under its own field before the
        // general message about missing values can appear.
        if (!amount->check())
            return;
        const RecurringDraft draft = recurringRowOf(
            name->text(), amount->text(), date->text(), *cadence, AppState::instance().selectedBranchId());
        if (!draft.row) {
            platform::ui::showSnackBar(
                guard, app::tr(QStringLiteral("Fill name, amount and next run date.")), colmera::warning);
            return;
        }
        self->_save(guard, save, *draft.row);
    });
    sheet->open();
    return sheet;
}

// Inserts the row and reports the outcome through savedSchedule(). On success it closes the sheet
// and reloads the list; on failure the sheet stays open with its input, so the user can try again.
// The arguments are taken by value because they must last through the wait.
QCoro::Task<> RecurringScreen::_save(QPointer<QWidget> sheet, QPushButton* button, Json row)
{
    QPointer<RecurringScreen> self(this);
    const SubmitGuard busy(button);
    try {
        co_await acctInsert(QStringLiteral("recurring_invoices"), row);
        // Comes before close(), so the button cannot send the same row again while the sheet is
        // going away.
        busy.keepDisabled();
        // The sheet and the screen are tested separately: the user may have dismissed the sheet
        // while the screen is still there, and then the list must still be reloaded.
        if (sheet)
            sheet->close();
        if (!self)
            co_return;
        emit self->savedSchedule(true);
        self->_load();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (sheet) {
            platform::ui::showSnackBar(
                sheet, failureLine(QStringLiteral("Save failed"), why), colmera::danger);
        }
        if (self)
            emit self->savedSchedule(false);
    }
}

// Replaces the body with either the loading sign or the summary card and tiles. Widgets are
// created anew each time, so no pointer to one of them should be kept across calls.
void RecurringScreen::_rebuild()
{
    invoiceSwapBody(_col, _body, nullptr);
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        // A newly created child lies above its older siblings, so the New button has to be raised
        // again after each new body, here and at the end.
        _fab->raise();
        return;
    }
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 88, 10, &col);
    QWidget* page = col->parentWidget();
    auto* sumInner = new QWidget;
    auto* sc = new QVBoxLayout(sumInner);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->addWidget(invoiceLabel(
        app::tr(QStringLiteral("Monthly Recurring Revenue")), 12, true, colmera::darkMutedText, sumInner));
    auto* mrr = invoiceLabel(egp() + QLatin1Char(' ') + recurringMoney(recurringMrr(_schedules)), 28, true,
        colmera::white, sumInner);
    mrr->setObjectName(QStringLiteral("mrr"));
    sc->addWidget(mrr);
    // Gives active schedules first and then the full count: with three schedules, one of them
    // paused, the figures are 2 and 3.
    auto* counts = invoiceLabel(fmtCount(recurringActiveCount(_schedules), QStringLiteral("active schedules")) + QStringLiteral(" · ")
            + QString::number(_schedules.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("total")),
        12, false, colmera::darkText, sumInner);
    counts->setObjectName(QStringLiteral("counts"));
    sc->addWidget(counts);
    AppCard::Options so;
    so.color = colmera::darkSurface;
    so.borderColor = colmera::darkSurface;
    so.padding = QMargins(18, 16, 18, 16);
    col->addWidget(new AppCard(sumInner, so, page));
    // Also reached after a failed load, which clears the list. The summary card above is still
    // shown, with zero totals.
    if (_schedules.empty()) {
        auto* empty = new QWidget(page);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* ec = new QVBoxLayout(empty);
        ec->setContentsMargins(0, 40, 0, 0);
        auto* a = invoiceLabel(
            app::tr(QStringLiteral("No recurring schedules yet")), 15, true, colmera::scheme().ink, empty);
        a->setAlignment(Qt::AlignHCenter);
        ec->addWidget(a);
        auto* b = invoiceLabel(app::tr(QStringLiteral("Add a schedule to start automated billing.")), 12,
            false, colmera::scheme().mutedText, empty);
        b->setAlignment(Qt::AlignHCenter);
        ec->addWidget(b);
        col->addWidget(empty);
    }
    for (const Json& s : _schedules) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        auto* names = new QVBoxLayout;
        names->setSpacing(4);
        const QString name = rowText(s, "name").trimmed();
        auto* title = invoiceLabel(name.isEmpty() ? app::tr(QStringLiteral("Untitled")) : name, 14, true,
            colmera::scheme().ink, inner);
        title->setObjectName(QStringLiteral("scheduleName"));
        names->addWidget(title);
        auto* meta = new QHBoxLayout;
        // Anything other than "quarterly" is labelled Monthly, the same split recurringMrr()
        // makes, so the pill agrees with the way the amount is counted.
        const bool quarterly = rowText(s, "cadence") == QLatin1String("quarterly");
        meta->addWidget(
            recurringPill(app::tr(quarterly ? QStringLiteral("Quarterly") : QStringLiteral("Monthly")),
                colmera::withOpacity(colmera::info, 0.08), colmera::info, inner));
        if (const QString next = rowText(s, "next_run_date"); !next.isEmpty())
            meta->addWidget(invoiceLabel(app::tr(QStringLiteral("Next")) + QStringLiteral(": ") + next, 11,
                false, colmera::scheme().mutedText, inner));
        meta->addStretch();
        names->addLayout(meta);
        h->addLayout(names, 1);
        auto* end = new QVBoxLayout;
        // Shows the amount billed per run, not its monthly share: a quarterly 900 reads 900 here
        // but adds 300 to the headline.
        auto* amount = invoiceLabel(egp() + QLatin1Char(' ') + recurringMoney(rowNumber(s, "amount")), 14, true,
            colmera::scheme().ink, inner);
        amount->setAlignment(invoiceEndAlign());
        end->addWidget(amount);
        // Uses the same test as the totals, so the tiles marked Active are the ones counted above.
        // Any status that is not active appears as Paused.
        const bool active = recurringIsActive(s);
        auto* pill = active
            ? recurringPill(app::tr(QStringLiteral("Active")), colmera::withOpacity(colmera::success, 0.08),
                colmera::success, inner)
            : recurringPill(app::tr(QStringLiteral("Paused")), colmera::scheme().raised, colmera::scheme().mutedText, inner);
        pill->setObjectName(QStringLiteral("statusPill"));
        end->addWidget(pill, 0, Qt::AlignTrailing);
        h->addLayout(end);
        auto* card = new AppCard(inner, page);
        card->setObjectName(QStringLiteral("scheduleTile"));
        col->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // page.
    col->addStretch();
    // Remembered so that the next _rebuild() can swap this body out.
    _body = scroll;
    _col->addWidget(_body, 1);
    _fab->raise();
}

QUILLORA_REGISTER_SCREEN(RecurringScreen)

} // namespace app
