/*
 * Shows a tenant's tax filings as a column of cards under a bar that sums up what is pending, and
 * lets the user add a filing or mark one as filed. The free functions turn rows into header
 * figures and a dialog draft into a record or a refusal text, and touch no widget. Both writes run
 * as coroutines that end in a reload, which redraws the screen from the stored rows, and then
 * announce the change. Because the screen or dialog can be destroyed during a wait, the coroutines
 * go through guarded pointers and test them again after it.
 */
#include "app/screens/more/etax_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// Sums the rows handed in, so the header covers the loaded filings and not the whole table. Rows
// of 1000 pending, 500 filed and 250.5 pending give a count of 2 and 1250.5 due.
EtaxHeader etaxHeaderOf(const Rows& rows)
{
    EtaxHeader h;
    for (const Json& r : rows)
        if (rowText(r, "status") == QLatin1String("pending")) {
            ++h.pending;
            h.due += rowNumber(r, "amount");
        }
    return h;
}

// Fixed to US English so that grouping and digits don't follow the app language: 12500 reads
// "12,500".
QString etaxAmount(double v)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(roundHalfAway(v), 'f', 0);
}

// The total is rounded once, after summing, so it can differ from the sum of the card amounts: two
// pending filings of 0.4 read 0 on their cards and 1 here.
QString etaxSubtitle(const EtaxHeader& h)
{
    return QString::number(h.pending) + QLatin1Char(' ') + app::tr(QStringLiteral("pending")) + QStringLiteral(" · ")
        + withCurrency(etaxAmount(h.due), QLatin1Char(' ')) + QLatin1Char(' ') + app::tr(QStringLiteral("due"));
}

// The upper limit of the due date picker. From 29 February 2024 it gives 28 February 2034, since
// addYears falls back to the last day of a shorter month.
QDate etaxLastDueDay(const QDate& today)
{
    return today.addYears(10);
}

// Yields either the row to insert or the translated reason for refusing, and the caller tells them
// apart by the variant's type. The period is tested before the amount, so a draft that fails both
// reports the period. The type may be empty, as it is trimmed but not checked. A new record starts
// as pending, the status the header counts.
std::variant<Json, QString> etaxRecordOf(const EtaxDraft& d, const QString& tenantId)
{
    const QString period = d.period.trimmed();
    if (period.isEmpty())
        return app::tr(QStringLiteral("Enter the period the filing covers"));
    const std::optional<double> amount = numberValue(d.amount, NumberRules::amount());
    if (!amount)
        return app::tr(QStringLiteral("Enter the amount as a number, such as 12500 or 12500.50"));
    Json r { { "tenant_id", tenantId.toStdString() }, { "period", period.toStdString() },
        { "type", d.type.trimmed().toStdString() }, { "amount", *amount }, { "status", "pending" } };
    // Without a picked date the key is left out altogether. With one it holds the ISO form, such
    // as "2026-03-05".
    if (d.due)
        r["due_date"] = d.due->toString(Qt::ISODate).toStdString();
    return r;
}

// Builds the form but does not save: Cancel closes it here, while the Save button is wired up by
// EtaxScreen::_addFiling. That way the dialog stays open, with what was typed, until the insert
// has succeeded.
EtaxFilingDialog::EtaxFilingDialog(QWidget* parent)
    : platform::ui::ModalDialog(parent, app::tr(QStringLiteral("Add Tax Filing")))
{
    setObjectName(QStringLiteral("filingDialog"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    _period = intakeField(
        col, app::tr(QStringLiteral("Period (e.g. Jun 2025)")), {}, QStringLiteral("periodField"));
    _type = intakeField(col, app::tr(QStringLiteral("Type")), {}, QStringLiteral("typeField"));
    _type->setText(app::tr(QStringLiteral("VAT Return")));
    // The amount is typed; a refused one says why under the field.
    _amount = intakeField(col, app::tr(QStringLiteral("Amount")), {}, QStringLiteral("amountField"));
    // These are the rules etaxRecordOf parses with. Change both together, or the field could
    // accept an amount that the record then refuses.
    _amountNumber = NumberField::replaceIn(col, _amount, NumberRules::amount());
    col->addWidget(intakeText(
        app::tr(QStringLiteral("Due Date")), 12, QFont::DemiBold, colmera::scheme().secondaryText, content));
    _dueText = intakeText(
        app::tr(QStringLiteral("Tap to select")), 13, QFont::Normal, colmera::scheme().mutedText, nullptr);
    _dueText->setObjectName(QStringLiteral("dueText"));
    auto* box = intakeTintBox(_dueText, colmera::scheme().field, colmera::scheme().line, nullptr);
    QPointer<EtaxFilingDialog> self(this);
    auto* tap = new core::Tappable(
        box,
        [self] {
            if (!self)
                return;
            // The picker opens on the date already chosen, else 30 days ahead: on 10 January 2026
            // it starts at 9 February 2026.
            const QDate today = platform::clock().nowLocal().date();
            const std::optional<QDate> picked
                = platform::ui::pickDate(self, self->_due.value_or(today.addDays(30)), QDate(2020, 1, 1),
                    etaxLastDueDay(today), app::tr(QStringLiteral("Due Date")), app::tr(QStringLiteral("OK")),
                    app::tr(QStringLiteral("Cancel")));
            // The dialog may have gone while the picker was open, so it is tested a second time. A
            // cancelled picker leaves the earlier date in place.
            if (self && picked)
                self->setDueDate(*picked);
        },
        10, false, content);
    tap->setObjectName(QStringLiteral("dueBox"));
    col->addWidget(tap);
    setContent(content);
    QPushButton* cancel = addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _save = addAction(app::tr(QStringLiteral("Save")), true);
    _save->setObjectName(QStringLiteral("saveButton"));
}

// Hands over the texts exactly as typed. Trimming and parsing are left to etaxRecordOf, and the
// due date stays empty until one has been picked.
EtaxDraft EtaxFilingDialog::draft() const
{
    return EtaxDraft { _period->text(), _type->text(), _amount->text(), _due };
}

// Keeps the stored date and the visible text in step, so a due date should be set through here and
// not by writing _due. The colour change marks the end of the muted "Tap to select" hint.
void EtaxFilingDialog::setDueDate(const QDate& d)
{
    _due = d;
    _dueText->setText(d.toString(Qt::ISODate));
    _dueText->setColor(colmera::scheme().ink);
}

EtaxScreen::EtaxScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EtaxScreen"));
    // The column has to exist before rebuild and _load run, because both put widgets into it.
    _col = app::screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

// Several loads can overlap, from the refresh action and after writes, and the newest one wins. If
// loads 1 and 2 are both waiting, _generation is 2, so the answer to load 1 is dropped even when
// it arrives last.
QCoro::Task<> EtaxScreen::_load()
{
    QPointer<EtaxScreen> self(this);
    const quint64 generation = ++_generation;
    // Swaps the list for the loading body at once. _rows is not cleared, so the header goes on
    // showing the previous figures, and a failed load leaves the earlier rows in memory.
    _loading = true;
    rebuild();
    try {
        // Latest due dates come first and undated filings last. Filings beyond the first 24 reach
        // neither the list nor the header sums.
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("tax_filings"))
                                .select(QStringLiteral("id, period, type, status, amount, ref, due_date"))
                                .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                                .order(QStringLiteral("due_date"), platform::backend::SortOrder::Descending,
                                    platform::backend::Nulls::Last)
                                .limit(24)
                                .execute();
        // self must be tested first, since reading _generation from a destroyed screen would be
        // invalid.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(answer);
        app::settleLoad(self.data(), self->_loading, &EtaxScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // An outdated load keeps its failure to itself as well, or it would put an error over the
        // newer load's result.
        if (!self || generation != self->_generation)
            co_return;
        app::settleLoad(self.data(), self->_loading, &EtaxScreen::rebuild,
            failureLine(QStringLiteral("Could not load tax filings: "), why));
    }
}

// The strings are taken by value so that they live in the coroutine across its waits; references
// to the click handler's captures could dangle once the card is replaced.
QCoro::Task<> EtaxScreen::_markFiled(QString id, QString seenStatus)
{
    // Allows one write at a time per filing, while other filings can still be marked. Inserting
    // the id does not redraw the card, so its button stays clickable and a second click is stopped
    // here.
    if (_marking.contains(id))
        co_return;
    QPointer<EtaxScreen> self(this);
    _marking.insert(id);
    try {
        // Only a filing still in the state shown is marked; none left means someone was first.
        Json change = Json::object();
        change["status"] = "filed";
        change["filed_at"]
            = platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
        // The captures live in the lambda object and not in the task it returns, so the object
        // must outlast the wait. It does, being a local of this coroutine. Selecting the id asks
        // for the changed rows back, which is how an update that matched nothing can be noticed.
        const WriteStepWork mark = [id, seenStatus, change]() -> QCoro::Task<Json> {
            co_return co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("tax_filings"))
                .update(change)
                .eq(QStringLiteral("id"), id)
                .eq(QStringLiteral("status"), seenStatus)
                .select(QStringLiteral("id"))
                .execute();
        };
        // A lost answer: the filing standing as filed means it was marked.
        const WriteStepCheck marked = rowHolds(QStringLiteral("tax_filings"), id, Json { { "status", "filed" } });
        const bool moved = co_await runDecisionStep(
            mark, marked, app::tr(QStringLiteral("Not known: whether the filing was marked filed. Reload and check.")));
        if (!self)
            co_return;
        // Must come before the reload, because rebuild disables the button of any id still in
        // _marking.
        self->_marking.remove(id);
        if (!moved)
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("This filing was already marked filed")), colmera::warning);
        // Runs even when nothing was moved, so that the card takes on the status someone else gave
        // it. The signal waits for the reload, so listeners find the new rows in place.
        co_await self->_load();
        if (self)
            emit self->changed();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // Without this release the test at the top would turn down later attempts for the same
        // filing.
        self->_marking.remove(id);
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not mark filed: "), why), colmera::danger);
    }
}

// Returns at once, since open does not block. The dialog deletes itself on closing, so a caller
// that keeps the returned pointer needs a guard of its own. The dialog is also the context of the
// connection, which therefore ends with it.
EtaxFilingDialog* EtaxScreen::_addFiling()
{
    auto* dialog = new EtaxFilingDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<EtaxScreen> self(this);
    QPointer<EtaxFilingDialog> guard(dialog);
    connect(dialog->saveButton(), &QPushButton::clicked, dialog, [self, guard] {
        if (self && guard)
            self->_saveFiling(guard);
    });
    dialog->open();
    return dialog;
}

// Validates, inserts, closes the dialog and reloads, in that order. Cancelling the dialog during
// the insert does not stop the write: the coroutine carries on and the new filing still appears
// after the reload.
QCoro::Task<> EtaxScreen::_saveFiling(QPointer<EtaxFilingDialog> dialog)
{
    if (_saving || !dialog)
        co_return;
    QPointer<EtaxScreen> self(this);
    // A refused amount ends the save here, before etaxRecordOf looks at the period.
    if (!dialog->amountNumber()->check())
        co_return;
    auto made = etaxRecordOf(dialog->draft(), AppState::tenantId());
    if (const QString* refusal = std::get_if<QString>(&made)) {
        platform::ui::showSnackBar(dialog, *refusal, colmera::danger);
        co_return;
    }
    // The flag belongs to the screen, so it also holds back a save from a second dialog. The
    // failure and success paths below must both clear it, or no further filing could be saved.
    _saving = true;
    dialog->saveButton()->setEnabled(false);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("tax_filings"))
            .insert(std::get<Json>(made))
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            self->_saving = false;
        // The dialog stays open with its values, so the user can retry without typing them again.
        if (dialog) {
            dialog->saveButton()->setEnabled(true);
            platform::ui::showSnackBar(
                dialog, failureLine(QStringLiteral("Could not save filing: "), why), colmera::danger);
        }
        co_return;
    }
    if (dialog)
        dialog->accept();
    if (!self)
        co_return;
    // Cleared before the reload, so another filing can be saved while the list is still loading.
    self->_saving = false;
    co_await self->_load();
    if (self)
        emit self->changed();
}

// Replaces the bar and the body as a whole from _rows, _loading and _marking, so change those
// first and then call this. Pointers to the old widgets should not be kept across a call.
void EtaxScreen::rebuild()
{
    if (_topBar) {
        // deleteLater keeps the old bar alive until the event loop runs, so it is taken out of the
        // layout now to give up its place to the new one.
        _col->removeWidget(_topBar);
        _topBar->deleteLater();
    }
    intakeSetBody(_col, _body, nullptr);
    _topBar = new AppTopBar(QStringLiteral("E-Tax"), etaxSubtitle(etaxHeaderOf(_rows)), nullptr, this);
    _topBar->setObjectName(QStringLiteral("etaxTopBar"));
    _col->insertWidget(0, _topBar);
    QPointer<EtaxScreen> self(this);
    auto* holder = new QWidget(this);
    auto* hc = new QVBoxLayout(holder);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(0);
    if (_loading) {
        hc->addWidget(new LoadingWidget({}, holder), 1);
    } else if (_rows.empty()) {
        hc->addWidget(intakeCentred(app::tr(QStringLiteral("No tax filings yet")), holder), 1);
    } else {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(8);
        for (const Json& r : _rows) {
            // Any status other than "filed" gets the clock and the Mark Filed button, whereas the
            // header counts "pending" alone.
            const bool filed = rowText(r, "status") == QLatin1String("filed");
            auto* inner = new QWidget;
            auto* h = new QHBoxLayout(inner);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            h->addWidget(new platform::ui::GlyphWidget(
                filed ? platform::ui::Glyph::CheckCircle : platform::ui::Glyph::Clock,
                filed ? colmera::success : colmera::warning, 24, inner));
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            // The period is stored as "Feb 2026": shown with the language's month name.
            const QDate month = QLocale(QLocale::English).toDate(rowText(r, "period"), QStringLiteral("MMM yyyy"));
            // The period is free text in the dialog. "Feb 2026" parses to 1 February 2026 and is
            // reformatted, while "Q1 2026" does not parse and is shown as stored.
            const QString period = month.isValid()
                ? fmtDate(month.startOfDay(), QStringLiteral("MMM yyyy"))
                : rowText(r, "period");
            auto* title = intakeText(period + QStringLiteral(" — ") + app::tr(rowText(r, "type")), 14,
                QFont::Bold, colmera::scheme().ink, inner);
            title->setObjectName(QStringLiteral("filingTitle"));
            names->addWidget(title);
            // The reference and the due date are optional, and an empty one gets no line instead
            // of a bare label.
            if (!rowText(r, "ref").isEmpty())
                names->addWidget(intakeText(app::tr(QStringLiteral("Ref:")) + QLatin1Char(' ') + rowText(r, "ref"), 11, QFont::Normal,
                    colmera::scheme().mutedText, inner));
            if (!rowText(r, "due_date").isEmpty()) {
                auto* due = intakeText(app::tr(QStringLiteral("Due:")) + QLatin1Char(' ') + rowText(r, "due_date"), 11, QFont::Normal,
                    colmera::scheme().mutedText, inner);
                due->setObjectName(QStringLiteral("dueLine"));
                names->addWidget(due);
            }
            h->addLayout(names, 1);
            auto* end = new QVBoxLayout;
            end->setSpacing(4);
            auto* amount = intakeText(egp() + QLatin1Char(' ') + etaxAmount(rowNumber(r, "amount")), 14,
                QFont::Bold, colmera::scheme().ink, inner);
            amount->setObjectName(QStringLiteral("filingAmount"));
            amount->setHAlign(Qt::AlignTrailing);
            end->addWidget(amount);
            if (filed) {
                auto* label
                    = intakeText(app::tr(QStringLiteral("Filed")), 12, QFont::Bold, colmera::success, inner);
                label->setObjectName(QStringLiteral("filedLabel"));
                label->setHAlign(Qt::AlignTrailing);
                end->addWidget(label);
            } else {
                auto* mark = intakeOutlined(app::tr(QStringLiteral("Mark Filed")), colmera::warning, inner);
                mark->setObjectName(QStringLiteral("markFiled"));
                mark->setMinimumHeight(30);
                // Copied out of the row because the handler outlives this loop and a later load
                // replaces _rows. The status is the one this card shows, and _markFiled makes its
                // update depend on it.
                const QString id = rowText(r, "id");
                const QString seen = rowText(r, "status");
                mark->setEnabled(!_marking.contains(id));
                connect(mark, &QPushButton::clicked, this, [self, id, seen] {
                    if (self)
                        self->_markFiled(id, seen);
                });
                end->addWidget(mark, 0, Qt::AlignTrailing);
            }
            h->addLayout(end);
            auto* card = new AppCard(inner, page);
            card->setObjectName(QStringLiteral("filingCard"));
            col->addWidget(card);
        }
        // Takes up the spare height, so a few cards stay together at the top.
        col->addStretch();
        hc->addWidget(intakeScroll(page, holder), 1);
    }
    // Sits outside the three cases above, so a filing can be added while the list is loading or
    // empty too.
    auto* bar = new QWidget(holder);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(16, 8, 16, 16);
    bl->addStretch();
    auto* add
        = intakeButton(QStringLiteral("+  ") + app::tr(QStringLiteral("Add Filing")), colmera::accent, bar);
    add->setObjectName(QStringLiteral("addFiling"));
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addFiling();
    });
    bl->addWidget(add);
    hc->addWidget(bar);
    intakeSetBody(_col, _body, holder);
}

QUILLORA_REGISTER_SCREEN(EtaxScreen)

} // namespace app
