/*
 * Builds the shared page for the medical lists and carries out the writes started from it. A
 * subclass goes through the constructor first and then addList, which creates the column showCards
 * refills and the button resizeEvent places. Sheet writes go from openWithSave's click handler to
 * the subclass, and from there to saveFromSheet, directly or by way of insertFromSheet; deletes go
 * through removeAfterQuestion. Both write paths hold a QPointer to the screen and test it after
 * waiting, so a reply arriving after the screen is destroyed touches no widget.
 */
#include "app/screens/medical/medical_kit.h"

#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/medical/medical_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

MedicalListScreen::MedicalListScreen(
    const QString& name, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    _outer->addWidget(new AppTopBar(title, subtitle, nullptr, this));
}

void MedicalListScreen::addList(std::function<void()> add, std::function<void()> refresh)
{
    // _col is null until this point, so addList has to run before the first showCards. The stretch
    // of 1 gives the list all the height left over by the top bar, by anything the subclass put
    // into _outer earlier, and by the band under the list.
    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    _outer->addWidget(body, 1);
    _fab = taskFab(this, {});
    // The list ends above the add button's band, so the button never lies over a card's
    // delete button.
    _outer->addSpacing(taskFabBand(_fab));
    connect(_fab, &QPushButton::clicked, this, std::move(add));
    addAction(new platform::ui::RefreshAction(this, std::move(refresh)));
}

void MedicalListScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

void MedicalListScreen::showCards(
    const Rows& rows, const QString& empty, const std::function<QWidget*(const Json&)>& card)
{
    taskClearColumn(_col);
    // Loading is tested before the rows, so a reload shows the wheel even while the previous rows
    // are still held. A caller must clear _loading before redrawing to get its cards back.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (rows.empty()) {
        _col->addWidget(taskCentredText(empty, this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 90, 10, &c);
    for (const Json& r : rows)
        c->addWidget(card(r));
    // The trailing stretch takes up the spare height, so a short list stays at the top instead of
    // spreading its cards out.
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

QCoro::Task<> MedicalListScreen::saveFromSheet(QPointer<platform::ui::BottomSheet> sheet,
    QPointer<QPushButton> button, std::function<QCoro::Task<QString>()> write, QString failure,
    std::function<void()> reload)
{
    QPointer<MedicalListScreen> self(this);
    // Held in an optional so the failure branch can release the button before the message appears.
    // On an early return the guard goes away with the coroutine's frame.
    std::optional<SubmitGuard> busy;
    busy.emplace(button, QStringLiteral("..."));
    QString why;
    // Kept apart from the text, so an exception that yields an empty message still counts as a
    // failure. Without an exception, an empty `why` means success.
    bool threw = false;
    try {
        // `write` was taken by value, so the closure and its captures live in this coroutine's
        // frame until the write has finished.
        why = co_await write();
    } catch (...) {
        threw = true;
        why = taskErrorText(std::current_exception());
    }
    // With the screen gone there is no reload, message or signal, although the write itself may
    // have succeeded.
    if (!self)
        co_return;
    const bool ok = !threw && why.isEmpty();
    if (ok) {
        // On success the button is kept disabled, so the same form can't be submitted again while
        // its sheet closes.
        busy->keepDisabled();
        if (sheet)
            sheet->close();
        reload();
    } else {
        busy.reset();
        platform::ui::showSnackBar(self, failureLine(failure, why), medicalFailureColour());
    }
    emit self->saved(ok);
}

void MedicalListScreen::addTextsAndDelete(QHBoxLayout* line, QVBoxLayout* texts, QWidget* inner, const Json& row,
    std::function<void(QString)> onDelete)
{
    line->addLayout(texts, 1);
    auto* del = medicalDeleteButton(inner);
    line->addWidget(del, 0, Qt::AlignVCenter);
    QPointer<MedicalListScreen> self(this);
    // The id is copied out here because the handler runs long after the `row` reference may have
    // ended.
    const QString id = rowText(row, "id");
    connect(del, &QToolButton::clicked, this, [self, id, onDelete = std::move(onDelete)] {
        if (self)
            onDelete(id);
    });
}

void MedicalListScreen::openWithSave(platform::ui::BottomSheet* sheet, QVBoxLayout* col,
    std::function<void(QPointer<platform::ui::BottomSheet>, QPointer<QPushButton>)> onSave)
{
    auto* saveButton = medicalSaveButton(sheet->content());
    col->addWidget(saveButton);
    QPointer<MedicalListScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<QPushButton> button(saveButton);
    connect(saveButton, &QPushButton::clicked, this, [self, guard, button, onSave = std::move(onSave)] {
        // The enabled test makes a further click do nothing while saveFromSheet holds the button
        // busy.
        if (self && guard && button && button->isEnabled())
            onSave(guard, button);
    });
    sheet->open();
}

QCoro::Task<> MedicalListScreen::insertFromSheet(QPointer<platform::ui::BottomSheet> sheet,
    QPointer<QPushButton> button, QString table, std::optional<Json> row, QString failure,
    std::function<void()> reload)
{
    // Not a coroutine: a lambda made inside a co_await expression is not safe with this compiler.
    if (!row)
        return []() -> QCoro::Task<> { co_return; }();
    // The row is moved into the closure, which saveFromSheet then owns for the whole write. The
    // empty text at the end reports success; a failed insert arrives as an exception and is turned
    // into text there.
    return saveFromSheet(
        sheet, button,
        [table, row = *std::move(row)]() -> QCoro::Task<QString> {
            co_await platform::backend::BackendClient::instance().from(table).insert(row).execute();
            co_return QString();
        },
        failure, std::move(reload));
}

QCoro::Task<bool> MedicalListScreen::removeAfterQuestion(
    QString question, QString table, QString id, QString failure, std::function<void()> reload)
{
    QPointer<MedicalListScreen> self(this);
    // Declining ends here, before any request, and `deleted` is not emitted.
    if (!medicalConfirmDelete()(this, question))
        co_return false;
    bool ok = false;
    QString why;
    try {
        // The reply isn't inspected: a removal that raises no error counts as done, and the reload
        // then shows what the table holds.
        co_await platform::backend::BackendClient::instance().from(table).remove().eq(QStringLiteral("id"), id).execute();
        ok = true;
    } catch (...) {
        why = taskErrorText(std::current_exception());
    }
    // The caller still learns the real outcome when the screen has gone; only the reload, the
    // message and the signal are dropped.
    if (!self)
        co_return ok;
    if (ok)
        reload();
    else
        platform::ui::showSnackBar(self, failureLine(failure, why), medicalFailureColour());
    emit self->deleted(ok);
    co_return ok;
}

AppCard* medicalCard(QWidget* inner, const QString& name)
{
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    auto* c = new AppCard(inner, o);
    c->setObjectName(name);
    return c;
}

std::optional<QDate> medicalPickDate(
    QWidget* parent, const QDate& initial, const QDate& first, const QDate& last, const QString& title)
{
    return platform::ui::pickDate(parent, initial, first, last, title,
        medicalText(QStringLiteral("OK"), QStringLiteral("موافق")),
        medicalText(QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
}

QCoro::Task<Rows> medicalPolicyChoices()
{
    // There is no try here, so a failed request is thrown at the caller's co_await, and the caller
    // decides what to show.
    const Json policies = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("medical_policies"))
                              .select(QStringLiteral("id, name"))
                              .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                              .limit(50)
                              .execute();
    co_return rowsOf(policies);
}

} // namespace app
