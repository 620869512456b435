#include "app/screens/hr/overtime_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/domain/hr/employee_model.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/list_place.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// "#,##0" with Western digits.
QString overtimeMoney(double v)
{
    return QLocale(QLocale::English).toString(roundHalfAway(v), 'f', 0);
}

QString overtimeOneDecimal(double v)
{
    return QString::number(roundHalfAway(v, 1), 'f', 1);
}

} // namespace

double overtimeAmount(double monthlySalary, double hours)
{
    return monthlySalary / 26.0 / 8.0 * hours * 1.5;
}

std::optional<double> overtimeHours(const QString& typed)
{
    const std::optional<double> v = parseTypedNumber(typed);
    if (!v || !(*v > 0) || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

Rows overtimeMerge(const Json& punches, const Rows& logs)
{
    Rows out;
    for (const Json& p : rowsOf(punches)) {
        Json e;
        e["auto"] = true;
        e["name"] = platform::toUtf8(rowText(p, "name"));
        e["hours"] = rowNumber(p, "ot_hours");
        e["amount"] = rowNumber(p, "amount");
        e["date"] = platform::toUtf8(rowText(p, "work_date"));
        e["worked"] = rowNumber(p, "worked_hours");
        out.push_back(std::move(e));
    }
    for (const Json& l : logs) {
        Json e;
        e["auto"] = false;
        e["id"] = rowField(l, "id");
        e["name"] = platform::toUtf8(rowText(rowField(l, "employees"), "name"));
        e["hours"] = rowNumber(l, "hours");
        e["amount"] = rowNumber(l, "amount");
        e["date"] = platform::toUtf8(rowText(l, "date"));
        e["reason"] = platform::toUtf8(rowText(l, "reason"));
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowText(a, "date") > rowText(b, "date"); });
    return out;
}

OvertimeScreen::OvertimeScreen(QWidget* parent)
    : HrRegisterScreen(QStringLiteral("OvertimeScreen"), parent)
{
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> OvertimeScreen::_load()
{
    QPointer<OvertimeScreen> self(this);
    return loadRows(
        [self]() -> QCoro::Task<Rows> {
            auto& db = platform::backend::BackendClient::instance();
            Json params { { "p_days", 30 }, { "p_min_hours", 9 } };
            // At most the backend's own answer cap of punches (the logs keep their 100).
            const Json punches = co_await db.rpcRows(QStringLiteral("quillora_overtime_from_punches"),
                std::move(params), platform::backend::kMaxAnswerRows);
            if (!self)
                co_return Rows();
            const Json logs = co_await db.from(QStringLiteral("overtime_logs"))
                                  .select(QStringLiteral(
                                      "id, hours, amount, date, reason, employee_id, employees(name, role)"))
                                  .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                                  .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
                                  .limit(100)
                                  .execute();
            co_return overtimeMerge(punches, rowsOf(logs));
        },
        app::tr(QStringLiteral("Could not load overtime: ")));
}

void OvertimeScreen::rebuild()
{
    scheduleClear(_col);
    QPointer<OvertimeScreen> self(this);
    double hours = 0, amount = 0;
    for (const Json& e : _rows) {
        hours += rowNumber(e, "hours");
        amount += rowNumber(e, "amount");
    }
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Overtime Tracker")),
        overtimeOneDecimal(hours) + app::tr(QStringLiteral(" hrs · "))
            + withCurrency(overtimeMoney(amount), QLatin1Char(' ')),
        nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    const colmera::Scheme& s = colmera::scheme();
    if (_rows.empty()) {
        auto* empty = new QWidget(this);
        auto* ec = new QVBoxLayout(empty);
        ec->addStretch();
        ec->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, s.mutedText, 48, empty), 0,
            Qt::AlignHCenter);
        ec->addWidget(peopleCentred(app::tr(QStringLiteral("No overtime logged")), empty));
        ec->addStretch();
        _col->addWidget(empty, 1);
    } else {
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(16, 8, 16, 16);
        list->setSpacing(8);
        list->addStretch();
        auto* scroll = static_cast<QScrollArea*>(peopleScroll(host, this));
        _scroll = scroll;
        _col->addWidget(scroll, 1);
        // A month of punches is hundreds of cards: they are made as they come into view.
        feedColumnAsSeen(scroll, list, 0, int(_rows.size()), [self, host](int i) -> QWidget* {
            if (!self || std::size_t(i) >= self->_rows.size())
                return nullptr;
            return self->_card(self->_rows[std::size_t(i)], host);
        });
    }
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("Log Overtime")), QStringLiteral("logOvertime"), this, [self] {
            if (self)
                self->_add();
        }));
}

std::size_t OvertimeScreen::shownCards() const
{
    return std::size_t(rowsMadeAsSeen(_scroll));
}

QWidget* OvertimeScreen::_card(const Json& e, QWidget* host)
{
    QPointer<OvertimeScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    const bool arabic = appIsArabic();
    const bool isAuto = rowFlag(e, "auto");
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(10);
    const QString name = rowText(e, "name").trimmed();
    row->addWidget(peopleAvatar(
        name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), 38, 15, 19, colmera::deepGreen, w));
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    auto* n = peopleText(rowText(e, "name"), 14, QFont::DemiBold, s.ink, w);
    n->setMaxLines(1);
    nameRow->addWidget(n, 1);
    if (isAuto) {
        QLabel* badge = schedulePill(app::tr(QStringLiteral("Auto")), colmera::success, w);
        badge->setObjectName(QStringLiteral("autoBadge"));
        nameRow->addWidget(badge);
    }
    mid->addLayout(nameRow);
    mid->addWidget(peopleText(overtimeOneDecimal(rowNumber(e, "hours")) + QLatin1Char(' ')
            + app::tr(QStringLiteral("hrs OT")) + QStringLiteral(" · ") + rowText(e, "date"),
        12, QFont::Normal, s.mutedText, w));
    const QString third = isAuto
        ? peopleLine(QStringLiteral("BioTime · ") + app::tr(QStringLiteral("worked")) + QLatin1Char(' ')
            + overtimeOneDecimal(rowNumber(e, "worked")) + app::tr(QStringLiteral("h")))
        : rowText(e, "reason");
    if (!third.isEmpty())
        mid->addWidget(peopleText(third, 12, QFont::Normal, s.mutedText, w));
    row->addLayout(mid, 1);
    auto* money = peopleText(profileCurrency(arabic) + QLatin1Char(' ') + overtimeMoney(rowNumber(e, "amount")), 14,
        QFont::Bold, scheduleInk(colmera::warning), w);
    money->setObjectName(QStringLiteral("amount"));
    row->addWidget(money);
    QWidget* card = peopleCard(w, host, {}, isAuto ? colmera::success : colmera::warning);
    card->setObjectName(QStringLiteral("overtimeCard"));
    if (isAuto)
        return card;
    auto* swipe = new ScheduleSwipeRow(card, host);
    const QString id = rowText(e, "id");
    swipe->onSwiped = [self, id] {
        if (self)
            self->_delete(id);
    };
    return swipe;
}

QCoro::Task<QDialog*> OvertimeScreen::_add()
{
    QPointer<OvertimeScreen> self(this);
    Rows employees;
    try {
        Rows rows = co_await hrActiveStaffNames();
        employees = co_await EmployeePrivate::merge(std::move(rows));
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not load employees: "), why), colmera::danger);
    }
    if (!self)
        co_return nullptr;
    self->_dialogEmployees = employees;
    auto* dialog = new QDialog(self);
    dialog->setObjectName(QStringLiteral("overtimeDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(app::tr(QStringLiteral("Log Overtime")));
    dialog->setMinimumWidth(360);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    col->addWidget(
        peopleText(app::tr(QStringLiteral("Log Overtime")), 18, QFont::Bold, colmera::scheme().ink, dialog));
    col->addWidget(peopleText(
        app::tr(QStringLiteral("Employee")), 12, QFont::DemiBold, colmera::scheme().mutedText, dialog));
    auto* pick = new QComboBox(dialog);
    pick->setObjectName(QStringLiteral("employee"));
    for (const Json& e : employees)
        pick->addItem(rowText(e, "name"), rowText(e, "id"));
    pick->setCurrentIndex(-1);
    col->addWidget(pick);
    // Hours are a typed amount; a refused one says why under the field.
    NumberField* hours
        = peopleNumberField(app::tr(QStringLiteral("Hours")), {}, NumberRules::amount(), dialog, col);
    hours->edit()->setObjectName(QStringLiteral("hours"));
    QLineEdit* reason = peopleField(app::tr(QStringLiteral("Reason")), {}, dialog, col);
    reason->setObjectName(QStringLiteral("reason"));
    QPushButton* save = hrDialogSaveRow(dialog, col);
    QPointer<QDialog> guard(dialog);
    QObject::connect(save, &QPushButton::clicked, dialog, [self, guard, pick, hours, reason] {
        if (!self || !guard || pick->currentIndex() < 0)
            return;
        if (!hours->checkedPositive(app::tr(QStringLiteral("Enter valid hours > 0"))))
            return;
        self->_save(pick->currentData().toString(), hours->text(), reason->text(), guard);
    });
    dialog->open();
    co_return dialog;
}

QCoro::Task<bool> OvertimeScreen::_save(
    QString employeeId, QString hoursText, QString reason, QPointer<QDialog> dialog)
{
    if (employeeId.isEmpty() || _saving)
        co_return false;
    QWidget* anchor = dialog ? static_cast<QWidget*>(dialog) : this;
    const std::optional<double> hours = overtimeHours(hoursText);
    if (!hours) {
        platform::ui::showSnackBar(anchor, app::tr(QStringLiteral("Enter valid hours > 0")), colmera::danger);
        co_return false;
    }
    double salary = 0;
    for (const Json& e : _dialogEmployees)
        if (rowText(e, "id") == employeeId)
            salary = rowNumber(e, "salary");
    Json row;
    row["tenant_id"] = platform::toUtf8(AppState::tenantId());
    row["employee_id"] = platform::toUtf8(employeeId);
    row["hours"] = *hours;
    row["amount"] = overtimeAmount(salary, *hours);
    row["reason"] = platform::toUtf8(reason);
    row["date"] = platform::toUtf8(platform::clock().nowLocal().date().toString(Qt::ISODate));
    const std::function<void()> close = [dialog] { dialog->accept(); };
    co_return co_await addRow(QStringLiteral("overtime_logs"), std::move(row), dialog.data(), close, &_saving,
        app::tr(QStringLiteral("Could not save overtime: ")), false);
}

QCoro::Task<bool> OvertimeScreen::_delete(QString id)
{
    return removeRow(
        QStringLiteral("overtime_logs"), id, app::tr(QStringLiteral("Could not delete entry: ")));
}

QUILLORA_REGISTER_SCREEN(OvertimeScreen)

} // namespace app
