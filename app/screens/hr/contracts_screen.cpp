/*
 * Shows employment contracts as cards and adds new ones through a bottom sheet. When drawing,
 * rebuild passes each loaded row's end date and one reading of the clock to the free functions,
 * which give the card its colour and warning, so expiry follows the date and not the stored
 * status. _load names the table and columns and leaves the reading to loadCases, while rebuild
 * draws the state held in _loading and _rows. A new contract travels from the sheet built by
 * _addContract into a ContractDraft, then through _save and contractRow to addFromSheet.
 */
#include "app/screens/hr/contracts_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// These English words are used as translation keys when a badge is drawn and are also handed to
// the new-contract sheet as its choices, so changing one affects both uses.
const QStringList& kContractTypes()
{
    static const QStringList types { QStringLiteral("Full Time"), QStringLiteral("Part Time"),
        QStringLiteral("Temporary"), QStringLiteral("Freelance") };
    return types;
}

std::optional<QDate> contractEndDate(const Json& row)
{
    // Only the first ten characters are parsed, so a value with a time part such as
    // "2026-01-31T00:00:00" still reads as 31 January 2026. Empty text gives an invalid date and
    // so no end date.
    const QDate d = QDate::fromString(rowText(row, "end_date").left(10), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

int contractDaysLeft(const QDate& end, const QDateTime& now)
{
    // Midnight is taken in the time zone of `now`; a different zone would shift the count by hours
    // and could move it across a day boundary.
    const QDateTime midnight(end, QTime(0, 0), now.timeZone());
    // With an end date of 31 January, noon on 30 January gives 43200 / 86400 = 0 and 18:00 on the
    // 31st gives -64800 / 86400 = 0. Noon on 1 February gives -129600 / 86400 = -1, the first
    // value that contractWarning words as expired.
    return int(now.secsTo(midnight) / 86400); // truncates toward zero
}

QColor contractStatusColor(const QString& status, const std::optional<QDate>& end, const QDateTime& now)
{
    // 2592000 seconds are 30 days. The date is tested before the status, so an active contract
    // that is close to its end, or past it, takes the warning colour. The limit matches the 30 in
    // contractWarning, so colour and text change at the same moment.
    if (end && QDateTime(*end, QTime(0, 0), now.timeZone()) < now.addSecs(2592000))
        return colmera::warning;
    if (status == QLatin1String("active"))
        return colmera::success;
    return colmera::mutedText;
}

QString contractWarning(const std::optional<QDate>& end, const QDateTime& now)
{
    if (!end)
        return {};
    const int days = contractDaysLeft(*end, now);
    // At exactly 30 days there is no warning, and at 29 there is. Past dates give negative counts,
    // so they pass this test and are split off by the next one.
    if (days >= 30)
        return {};
    if (days < 0)
        // Arabic puts "since" before the count ("انتهى منذ 45 يوماً"), English "ago" after it.
        return QStringLiteral("⚠ ") + app::trFor(u"ContractsScreen", QStringLiteral("Expired")) + QLatin1Char(' ') + fmtDayCount(-days)
            + (appIsArabic() ? QString() : QStringLiteral(" ago"));
    // Zero lands here too, so a contract within a day of its end midnight, on either side, reads
    // as expiring in 0 days.
    return QStringLiteral("⚠ ") + app::tr(QStringLiteral("Expires in")) + QLatin1Char(' ') + fmtDayCount(days);
}

QDate contractPickerLast(int yearsAhead)
{
    // The year comes from the Cairo business date and not from the device's own date, so around
    // New Year the range follows the business calendar.
    const int year = cairoBusinessDateOf(platform::clock().nowUtc()).year();
    // In business year 2026, 4 years ahead gives 1 January 2030, so the last selectable year
    // offers only its first day.
    return QDate(year + yearsAhead, 1, 1);
}

std::optional<Json> contractRow(const ContractDraft& draft)
{
    // Equal dates are refused as well as reversed ones: a contract from 1 March to 1 March gives
    // no row. _save relies on the empty result to show its message.
    if (!draft.start.isValid() || !draft.end.isValid() || draft.end <= draft.start)
        return std::nullopt;
    Json row;
    row["employee_id"] = platform::toUtf8(draft.employeeId);
    row["type"] = platform::toUtf8(draft.type);
    row["start_date"] = platform::toUtf8(draft.start.toString(Qt::ISODate));
    row["end_date"] = platform::toUtf8(draft.end.toString(Qt::ISODate));
    // A new row always starts as active. Nothing here writes an expired status, since the list
    // derives expiry from end_date.
    row["status"] = "active";
    row["notes"] = platform::toUtf8(draft.notes);
    return row;
}

namespace {

// A date button's label: "Start: 2026-01-31"; in Arabic the word's row and the date kept whole.
QString contractDateLabel(const QString& word, const QDate& date)
{
    return app::tr(word) + QStringLiteral(": ") + ltrIsolated(date.toString(Qt::ISODate));
}

} // namespace

ContractsScreen::ContractsScreen(QWidget* parent)
    : HrCaseScreen(QStringLiteral("ContractsScreen"), parent)
{
    // The column is drawn before the load starts, so the screen has content while the request is
    // running. The task is not awaited, because a constructor cannot suspend.
    rebuild();
    _load();
}

// The selected columns must cover what rebuild reads from a row, namely the type, the status and
// both dates. A field dropped here would disappear from the cards without a compile error.
QCoro::Task<LoadOutcome> ContractsScreen::_load()
{
    return loadCases(QStringLiteral("contracts"),
        QStringLiteral("id, type, status, start_date, end_date, employees(name, role)"),
        QStringLiteral("end_date"),
        QStringLiteral("Could not load contracts: "));
}

void ContractsScreen::rebuild()
{
    // The column is emptied and built again on each call, so no widget pointer from an earlier
    // call may be kept across a rebuild.
    casesClear(_col);
    QPointer<ContractsScreen> self(this);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Contracts")),
        fmtCount(_rows.size(), QStringLiteral("contracts")), nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else if (_rows.empty()) {
        _col->addWidget(peopleCentred(app::tr(QStringLiteral("No contracts yet")), this), 1);
    } else {
        const colmera::Scheme& s = colmera::scheme();
        // The clock is read once for the whole list, so a card's colour and warning cannot
        // disagree and cards are judged against the same moment.
        const QDateTime now = platform::clock().nowLocal();
        QWidget* host = nullptr;
        QVBoxLayout* list = hrListColumn(&host, 10);
        for (const Json& r : _rows) {
            const std::optional<QDate> end = contractEndDate(r);
            // This one colour marks the type badge, the warning line and the card itself.
            const QColor c = contractStatusColor(rowText(r, "status"), end, now);
            const HrCaseCard card = hrCaseCard(r);
            QWidget* body = card.body;
            QVBoxLayout* col = card.col;
            QLabel* type = schedulePill(app::tr(rowText(r, "type")), c, body);
            type->setObjectName(QStringLiteral("typeBadge"));
            card.head->addWidget(type);
            col->addWidget(peopleText(card.role, 12, QFont::Normal, s.mutedText, body));
            auto* dates = new QHBoxLayout;
            dates->setSpacing(6);
            dates->addWidget(
                new platform::ui::GlyphWidget(platform::ui::Glyph::Calendar, s.mutedText, 14, body));
            dates->addWidget(peopleText(rowText(r, "start_date") + QStringLiteral(" → ") + rowText(r, "end_date"),
                                 13, QFont::Normal, s.secondaryText, body),
                1);
            col->addLayout(dates);
            const QString warning = contractWarning(end, now);
            if (!warning.isEmpty()) {
                auto* w = peopleText(warning, 13, QFont::Bold, c, body);
                w->setObjectName(QStringLiteral("expiry"));
                col->addWidget(w);
            }
            list->addWidget(peopleCard(body, host, {}, c));
        }
        list->addStretch();
        _col->addWidget(peopleScroll(host, this), 1);
    }
    // The button is added after the loading, empty and filled branches, so a contract can be added
    // in any of these states.
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("New Contract")), QStringLiteral("newContract"), this, [self] {
            if (self)
                self->_addContract();
        }));
}

platform::ui::BottomSheet* ContractsScreen::_addContract()
{
    const HrCaseSheet form = hrCaseSheet(this, QStringLiteral("newContractSheet"),
        app::tr(QStringLiteral("New Contract")), _employees, false, kContractTypes());
    auto* sheet = form.sheet;
    QVBoxLayout* col = form.col;
    QWidget* body = form.body;
    QComboBox* picker = form.picker;
    QComboBox* type = form.type;
    // Both date buttons and the save button work on the same pair of dates. It is held by a shared
    // pointer because their handlers run after this method has returned.
    struct Dates {
        QDate start, end;
    };
    const QDateTime opened = platform::clock().nowLocal();
    // 31536000 seconds are 365 days and not a calendar year: opened on 1 June 2027, the end date
    // starts as 31 May 2028, because 29 February 2028 lies between.
    auto dates = std::make_shared<Dates>(Dates { opened.date(), opened.addSecs(31536000).date() });
    auto* row = new QHBoxLayout;
    auto* startBtn = new QPushButton(contractDateLabel(QStringLiteral("Start"), dates->start), body);
    startBtn->setObjectName(QStringLiteral("start"));
    auto* endBtn = new QPushButton(contractDateLabel(QStringLiteral("End"), dates->end), body);
    endBtn->setObjectName(QStringLiteral("end"));
    startBtn->setMinimumHeight(40);
    endBtn->setMinimumHeight(40);
    row->addWidget(startBtn, 1);
    row->addWidget(endBtn, 1);
    col->addLayout(row);
    connect(startBtn, &QPushButton::clicked, sheet, [sheet, dates, startBtn] {
        const QDate last = contractPickerLast(4);
        // The starting date is capped at the last selectable day, so the picker does not open on a
        // date beyond its own range. Cancelling returns no date and leaves the earlier choice in
        // place.
        const std::optional<QDate> d
            = platform::ui::pickDate(sheet, std::min(dates->start, last), QDate(2020, 1, 1), last,
                app::tr(QStringLiteral("Start")) + QStringLiteral(": "), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        if (!d)
            return;
        dates->start = *d;
        startBtn->setText(contractDateLabel(QStringLiteral("Start"), *d));
    });
    // The end may lie up to 9 years ahead against 4 for the start. Neither picker looks at the
    // other date; their order is checked when the contract is saved.
    connect(endBtn, &QPushButton::clicked, sheet, [sheet, dates, endBtn] {
        const QDate last = contractPickerLast(9);
        const std::optional<QDate> d
            = platform::ui::pickDate(sheet, std::min(dates->end, last), QDate(2020, 1, 1), last,
                app::tr(QStringLiteral("End")) + QStringLiteral(": "), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        if (!d)
            return;
        dates->end = *d;
        endBtn->setText(contractDateLabel(QStringLiteral("End"), *d));
    });
    auto* notes = new QLineEdit(body);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setPlaceholderText(app::tr(QStringLiteral("Notes (optional)")));
    notes->setMinimumHeight(36);
    col->addWidget(notes);
    auto* save = casesButton(app::tr(QStringLiteral("Save Contract")), colmera::accent, true, body);
    save->setObjectName(QStringLiteral("saveContract"));
    save->setMinimumHeight(46);
    col->addWidget(save);
    QPointer<ContractsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The raw widget pointers belong to the sheet's form, so they are read only after the guard
    // shows that the sheet still exists.
    connect(save, &QPushButton::clicked, sheet, [self, guard, picker, type, dates, notes] {
        if (!self || !guard)
            return;
        ContractDraft d;
        d.employeeId = casesPickedId(picker);
        // The type is taken from the item's data and not from its displayed text, which keeps the
        // stored value independent of the label.
        d.type = type->currentData().toString();
        d.start = dates->start;
        d.end = dates->end;
        d.notes = notes->text();
        self->_save(d, guard);
    });
    sheet->open();
    return sheet;
}

// The draft is taken by value, so the coroutine keeps its own copy while it is suspended. The
// result is false when nothing was sent.
QCoro::Task<bool> ContractsScreen::_save(ContractDraft draft, QPointer<platform::ui::BottomSheet> sheet)
{
    // A missing employee or a save already running ends the call without a message and leaves the
    // sheet as it is.
    if (draft.employeeId.isEmpty() || _saving)
        co_return false;
    // The message is shown on the sheet while it exists, and on the screen otherwise.
    QWidget* anchor = sheet ? static_cast<QWidget*>(sheet) : this;
    std::optional<Json> row = contractRow(draft);
    if (!row) {
        platform::ui::showSnackBar(
            anchor, app::tr(QStringLiteral("End date must be after start date")), colmera::danger);
        co_return false;
    }
    co_return co_await addFromSheet(QStringLiteral("contracts"), std::move(*row), sheet, &_saving,
        QStringLiteral("Could not save contract: "), true);
}

QUILLORA_REGISTER_SCREEN(ContractsScreen)

} // namespace app
