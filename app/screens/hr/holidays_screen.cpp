/*
 * Shows a tenant's holidays as a list of swipeable rows with a dialog for adding one. Data flows
 * one way: _load reads the rows through the base class's loadRows, which stores them and calls
 * rebuild, and rebuild draws the whole column again from _rows and _loading. Adding and deleting
 * never edit _rows; they write to the holidays table through addRow and removeRow, which then load
 * again. The free functions at the top work out the upcoming count, the past look and the type
 * colour from raw rows, so they need no screen. Lambdas tied to a row, a button or the dialog hold
 * the screen in a QPointer, because they can run after it is gone.
 */
#include "app/screens/hr/holidays_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// Compares each holiday's first moment, midnight in the time zone of `now`, strictly with `now`.
// At 09:00 on 2025-03-01 a holiday dated 2025-03-01 began nine hours ago and is left out, while
// 2025-03-02 counts.
int holidaysUpcoming(const Rows& rows, const QDateTime& now)
{
    int n = 0;
    for (const Json& r : rows) {
        // Ten characters are exactly "yyyy-MM-dd", so a stored value with a time part still
        // parses. Text that is no date gives an invalid QDate and is skipped by the next test.
        const QDate d = QDate::fromString(rowText(r, "date").left(10), Qt::ISODate);
        if (d.isValid() && QDateTime(d, QTime(0, 0), now.timeZone()) > now)
            ++n;
    }
    return n;
}

// Plain text order equals date order here because ISO dates have fixed width with the year first:
// "2025-03-01" sorts before "2025-03-02". `today` must have that same form. A row with an empty
// date sorts before any day and so counts as past.
bool holidayIsPast(const Json& row, const QString& today)
{
    return rowText(row, "date") < today;
}

// The fallback serves both the pill's text and its colour, so a row without a type looks the same
// as one stored as "public".
QString holidayType(const Json& row)
{
    const QString t = rowText(row, "type");
    return t.isEmpty() ? QStringLiteral("public") : t;
}

// Expects the stored English key, not the translated word. "optional" and any unknown type share
// the last colour.
QColor holidayTypeColor(const QString& type)
{
    if (type == QLatin1String("public"))
        return colmera::info;
    if (type == QLatin1String("company"))
        return colmera::success;
    return colmera::warning;
}

HolidaysScreen::HolidaysScreen(QWidget* parent)
    : HrRegisterScreen(QStringLiteral("HolidaysScreen"), parent)
{
    // Calling the virtual rebuild here works because this is the class that overrides it. The task
    // from _load is not awaited; its result reaches the screen through rebuild.
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> HolidaysScreen::_load()
{
    return loadRows(
        []() -> QCoro::Task<Rows> {
            // Sorted latest date first and cut at 200, so when a tenant has more rows it is the
            // oldest dates that drop out. The upcoming count in the top bar covers just the rows
            // read here.
            co_return rowsOf(co_await platform::backend::BackendClient::instance()
                    .from(QStringLiteral("holidays"))
                    .select(QStringLiteral("id, date, name, type"))
                    .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                    .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
                    .limit(200)
                    .execute());
        },
        QStringLiteral("Could not load holidays: "));
}

// Draws one of three states: loading, empty or the list. The add button comes last, so it is
// present for the empty and list states but not while loading.
void HolidaysScreen::rebuild()
{
    scheduleClear(_col);
    QPointer<HolidaysScreen> self(this);
    // One clock reading serves both the upcoming count and the past test, so the two cannot
    // disagree around midnight.
    const QDateTime now = platform::clock().nowLocal();
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Public Holidays")),
        QString::number(holidaysUpcoming(_rows, now)) + app::tr(QStringLiteral(" upcoming this year")),
        nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_rows.empty()) {
        _col->addWidget(peopleCentred(app::tr(QStringLiteral("No holidays configured")), this), 1);
    } else {
        const QString today = now.date().toString(Qt::ISODate);
        const colmera::Scheme& s = colmera::scheme();
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(16, 8, 16, 16);
        list->setSpacing(8);
        for (const Json& r : _rows) {
            const QString type = holidayType(r);
            const QColor c = scheduleInk(holidayTypeColor(type));
            const bool past = holidayIsPast(r, today);
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("holidayRow"));
            w->setAttribute(Qt::WA_StyledBackground);
            hrFramedLook(w, past ? s.raised : s.surface, s.line, 12);
            auto* row = new QHBoxLayout(w);
            row->setContentsMargins(12, 10, 12, 10);
            row->setSpacing(12);
            auto* tile = new QWidget(w);
            tile->setFixedSize(40, 40);
            tile->setAttribute(Qt::WA_StyledBackground);
            hrRoundedFill(tile, colmera::withOpacity(c, 0.12));
            auto* tl = new QHBoxLayout(tile);
            tl->setContentsMargins(0, 0, 0, 0);
            tl->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Calendar, c, 20, tile), 0,
                Qt::AlignCenter);
            row->addWidget(tile);
            auto* mid = new QVBoxLayout;
            mid->setSpacing(2);
            auto* name = peopleText(rowText(r, "name"), 14, QFont::DemiBold, past ? s.mutedText : s.ink, w);
            name->setObjectName(QStringLiteral("holidayName"));
            mid->addWidget(name);
            mid->addWidget(peopleText(scheduleLtr(rowText(r, "date")), 12, QFont::Normal, s.mutedText, w));
            row->addLayout(mid, 1);
            QLabel* pill = schedulePill(statusText(type), c, w);
            pill->setObjectName(QStringLiteral("typePill"));
            row->addWidget(pill);
            auto* swipe = new ScheduleSwipeRow(w, host);
            // The id is copied out because `r` refers into _rows, which the next load replaces
            // while the swipe handler may still be held.
            const QString id = rowText(r, "id");
            swipe->onSwiped = [self, id] {
                if (self)
                    self->_delete(id);
            };
            list->addWidget(swipe);
        }
        // Takes up the spare height so that a short list stays at the top instead of spreading its
        // rows.
        list->addStretch();
        _col->addWidget(peopleScroll(host, this), 1);
    }
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("Add Holiday")), QStringLiteral("addHoliday"), this, [self] {
            if (self)
                self->_add();
        }));
}

// Opens the dialog and returns at once; open() does not wait for an answer. The dialog deletes
// itself on closing, so a caller must not keep the returned pointer beyond that.
QDialog* HolidaysScreen::_add()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addHolidayDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(app::tr(QStringLiteral("Add Holiday")));
    dialog->setMinimumWidth(360);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    col->addWidget(
        peopleText(app::tr(QStringLiteral("Add Holiday")), 18, QFont::Bold, colmera::scheme().ink, dialog));
    QLineEdit* name = peopleField(app::tr(QStringLiteral("Holiday Name")), {}, dialog, col);
    name->setObjectName(QStringLiteral("holidayName"));
    col->addWidget(peopleText(
        app::tr(QStringLiteral("Date")), 12, QFont::DemiBold, colmera::scheme().mutedText, dialog));
    // Shared by the date button and the save button: the picker writes the new day into it and the
    // save handler reads it at the click, so the last picked day is the one stored.
    auto date = std::make_shared<QDate>(platform::clock().nowLocal().date());
    auto* dateBtn = new QPushButton(date->toString(Qt::ISODate), dialog);
    dateBtn->setObjectName(QStringLiteral("holidayDate"));
    dateBtn->setMinimumHeight(36);
    col->addWidget(dateBtn);
    connect(dateBtn, &QPushButton::clicked, dialog, [dialog, date, dateBtn] {
        // The picker reaches five years either side of the business year.
        const int year = cairoBusinessDateOf(platform::clock().nowUtc()).year();
        // The lower bound is the earlier of 2020 and five years back: for 2023 it is 2018-01-01,
        // for 2027 it is still 2020-01-01. The upper bound for 2027 is 2033-01-01.
        const std::optional<QDate> d = platform::ui::pickDate(dialog, *date,
            QDate(std::min(2020, year - 5), 1, 1), QDate(year + 6, 1, 1), app::tr(QStringLiteral("Date")),
            app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // No value means nothing was picked; the earlier day and the button text both stay.
        if (!d)
            return;
        *date = *d;
        dateBtn->setText(ltrIsolated(d->toString(Qt::ISODate)));
    });
    col->addWidget(peopleText(
        app::tr(QStringLiteral("Type")), 12, QFont::DemiBold, colmera::scheme().mutedText, dialog));
    auto* type = new QComboBox(dialog);
    type->setObjectName(QStringLiteral("holidayType"));
    // The first item is selected to begin with, so an untouched dialog saves "public".
    for (const QString& t : { QStringLiteral("public"), QStringLiteral("company"), QStringLiteral("optional") })
        type->addItem(appIsArabic() ? statusText(t) : t, t); // stored as the English key
    col->addWidget(type);
    QPushButton* save = hrDialogSaveRow(dialog, col);
    QPointer<HolidaysScreen> self(this);
    QPointer<QDialog> guard(dialog);
    connect(save, &QPushButton::clicked, dialog, [self, guard, name, date, type] {
        if (self && guard)
            self->_save(name->text(), *date, type->currentData().toString(), guard);
    });
    dialog->open();
    return dialog;
}

// The _saving test stops a second click from inserting the same holiday twice: addRow sets the
// flag before its request and clears it when the answer arrives. A refused call returns false and
// leaves the dialog open.
QCoro::Task<bool> HolidaysScreen::_save(QString name, QDate date, QString type, QPointer<QDialog> dialog)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !date.isValid() || _saving)
        co_return false;
    Json row;
    row["tenant_id"] = platform::toUtf8(AppState::tenantId());
    row["name"] = platform::toUtf8(trimmed);
    row["date"] = platform::toUtf8(date.toString(Qt::ISODate));
    row["type"] = platform::toUtf8(type);
    // Dereferences the dialog without a test of its own; addRow calls it only after finding the
    // form still alive.
    const std::function<void()> close = [dialog] { dialog->accept(); };
    // The final false means that a failure after the dialog was closed is not reported on the
    // screen behind it.
    co_return co_await addRow(QStringLiteral("holidays"), std::move(row), dialog.data(), close, &_saving,
        QStringLiteral("Could not save holiday: "), false);
}

// Not a coroutine itself: it hands on the task from removeRow, which loads the list again after a
// successful delete and shows the message after a failed one.
QCoro::Task<bool> HolidaysScreen::_delete(QString id)
{
    return removeRow(QStringLiteral("holidays"), id, QStringLiteral("Could not delete holiday: "));
}

QUILLORA_REGISTER_SCREEN(HolidaysScreen)

} // namespace app
