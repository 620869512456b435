#include "app/screens/hr/payroll_adjustments_screen.h"
#include "app/screens/hr/hr_kit.h"
#include "app/utils/money.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/payroll_history_screen.h"
#include "app/domain/hr/payroll_rules.h"
#include "app/screens/hr/payroll_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace app {

QUILLORA_REGISTER_SCREEN(PayrollAdjustmentsScreen)

namespace {

QLabel* payrollAdjustmentsPill(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* b = new QLabel(label, parent);
    b->setTextFormat(Qt::PlainText);
    hrLabelPillLook(b, colour, colmera::withOpacity(colour, 0.14), 8, QStringLiteral("3px 8px"),
        QStringLiteral("font-size:11px;font-weight:700;"));
    return b;
}

QWidget* payrollAdjustmentsLine(
    const QString& reason, double amount, const QColor& colour, const QString& sign, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(peopleText(reason.isEmpty() ? QStringLiteral("—") : reason, 12, QFont::Normal,
                     colmera::scheme().secondaryText, w),
        1);
    r->addWidget(
        peopleText(sign + withCurrency(payrollWhole(amount), QLatin1Char(' ')), 12, QFont::DemiBold, colour, w));
    return w;
}

// The adjustments of `month` of `year` (none for no month), by employee, their private
// details merged in.
QCoro::Task<QList<PayrollAdjustmentRoll>> readAdjustmentRolls(int year, int month)
{
    Rows lines;
    if (month != 0) {
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("payroll_adjustments"))
                                .select(QStringLiteral(
                                    "ihalvern_id, employee_id, type, amount, reason, employees(name, role)"))
                                .eq(QStringLiteral("year"), year)
                                .eq(QStringLiteral("month"), month)
                                .limit(500)
                                .execute();
        lines = rowsOf(answer);
    }
    if (!lines.empty()) {
        EmployeePrivate::MergeOptions privacy;
        privacy.idKey = QStringLiteral("employee_id");
        privacy.nested = QStringLiteral("employees");
        lines = co_await EmployeePrivate::merge(std::move(lines), privacy);
    }
    co_return payrollAdjustmentRolls(lines);
}

} // namespace

QList<PayrollAdjustmentRoll> payrollAdjustmentRolls(const Rows& lines)
{
    QList<PayrollAdjustmentRoll> rolls;
    QMap<qint64, qsizetype> at;
    for (const Json& l : lines) {
        const qint64 code = wholeNumber(payrollHistoryNumber(l, "ihalvern_id")).value_or(0);
        const double amount = payrollHistoryNumber(l, "amount");
        if (!at.contains(code)) {
            PayrollAdjustmentRoll r;
            r.code = code;
            const Json& emp = rowField(l, "employees");
            const QString name = rowText(emp, "name");
            r.name = name.isEmpty() ? QStringLiteral("Employee %1").arg(code) : name;
            r.role = rowText(emp, "role");
            r.salary = rowNumber(emp, "salary");
            at.insert(code, rolls.size());
            rolls.append(r);
        }
        PayrollAdjustmentRoll& r = rolls[at.value(code)];
        if (rowText(l, "type") == QLatin1String("deduction")) {
            r.deductions.push_back(l);
            r.dedTotal = payrollFromPiastres(payrollPiastres(r.dedTotal) + payrollPiastres(amount));
        } else {
            r.earnings.push_back(l);
            r.earnTotal = payrollFromPiastres(payrollPiastres(r.earnTotal) + payrollPiastres(amount));
        }
    }
    for (PayrollAdjustmentRoll& r : rolls)
        r.net = payrollFromPiastres(
            payrollPiastres(r.salary) + payrollPiastres(r.earnTotal) - payrollPiastres(r.dedTotal));
    std::stable_sort(rolls.begin(), rolls.end(),
        [](const PayrollAdjustmentRoll& a, const PayrollAdjustmentRoll& b) { return a.net > b.net; });
    return rolls;
}

QList<PayrollAdjustmentRoll> payrollAdjustmentFiltered(
    const QList<PayrollAdjustmentRoll>& rolls, const QString& search)
{
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return rolls;
    QList<PayrollAdjustmentRoll> out;
    for (const PayrollAdjustmentRoll& r : rolls)
        if (r.name.toLower().contains(q) || QString::number(r.code).contains(q))
            out.append(r);
    return out;
}

QList<int> payrollAdjustmentMonths(const Rows& rows)
{
    std::set<int> months;
    for (const Json& r : rows) {
        const Json& m = rowField(r, "month");
        if (const std::optional<int> month = m.is_number() ? wholeInt(m.get<double>()) : std::nullopt)
            months.insert(*month);
    }
    return QList<int>(months.begin(), months.end());
}

QString payrollAdjustmentMonthLabel(int month, int year)
{
    if (month < 1 || month > 12)
        return {};
    return payrollHistoryLabel(QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0')));
}

PayrollAdjustmentsScreen::PayrollAdjustmentsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PayrollAdjustmentsScreen"));
    _year = platform::clock().nowLocal().date().year();
    QVBoxLayout* outer = hrBarFrame(this, &_barSlot);
    auto* panel = new QWidget(this);
    auto* pc = new QVBoxLayout(panel);
    pc->setContentsMargins(16, 8, 16, 8);
    _chips = new QWidget(panel);
    auto* cr = new QHBoxLayout(_chips);
    cr->setContentsMargins(0, 0, 0, 0);
    cr->setSpacing(6);
    _chips->setMinimumHeight(36);
    pc->addWidget(_chips);
    _searchField = new QLineEdit(panel);
    _searchField->setObjectName(QStringLiteral("adjustmentSearch"));
    _searchField->setPlaceholderText(app::tr(QStringLiteral("Search by name or ID")));
    _searchField->setMinimumHeight(44);
    QPointer<PayrollAdjustmentsScreen> self(this);
    connect(_searchField, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->setSearch(t);
    });
    pc->addWidget(_searchField);
    outer->addWidget(panel);
    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _bootstrap();
}

QList<PayrollAdjustmentRoll> PayrollAdjustmentsScreen::_filtered() const
{
    return payrollAdjustmentFiltered(_rolls, _search);
}

void PayrollAdjustmentsScreen::setSearch(const QString& t)
{
    _search = t;
    rebuildList();
}

void PayrollAdjustmentsScreen::selectMonth(int month)
{
    _month = month;
    _load();
}

QCoro::Task<> PayrollAdjustmentsScreen::_bootstrap()
{
    QPointer<PayrollAdjustmentsScreen> self(this);
    try {
        // One row of each month tells whether the month has adjustments: twelve small
        // reads instead of the month of every row of the year.
        const int year = _year;
        Rows found;
        for (int month = 1; month <= 12; ++month) {
            const Json one = co_await platform::backend::BackendClient::instance()
                                 .from(QStringLiteral("payroll_adjustments"))
                                 .select(QStringLiteral("month"))
                                 .eq(QStringLiteral("year"), year)
                                 .eq(QStringLiteral("month"), month)
                                 .limit(1)
                                 .execute();
            if (!self)
                co_return;
            for (const Json& r : rowsOf(one))
                found.push_back(r);
        }
        self->_months = payrollAdjustmentMonths(found);
        self->_month = self->_months.isEmpty() ? 0 : self->_months.back();
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self)
            co_return;
        self->_months.clear();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load payroll months: "), why), colmera::danger);
    }
    co_await self->_load();
}

QCoro::Task<LoadOutcome> PayrollAdjustmentsScreen::_load()
{
    const int year = _year;
    const int month = _month;
    _loading = true;
    rebuild();
    return _loads.run(
        this, [year, month] { return readAdjustmentRolls(year, month); },
        [](PayrollAdjustmentsScreen& s, QList<PayrollAdjustmentRoll> rolls) {
            s._rolls = std::move(rolls);
            settleLoad(&s, s._loading, &PayrollAdjustmentsScreen::rebuild);
        },
        [](PayrollAdjustmentsScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &PayrollAdjustmentsScreen::rebuild,
                failureLine(QStringLiteral("Could not load adjustments: "), taskErrorText(e)));
        });
}

void PayrollAdjustmentsScreen::rebuild()
{
    const QString subtitle = payrollAdjustmentMonthLabel(_month, _year);
    if (!_bar || _barSubtitle != subtitle) {
        delete _bar;
        _barSubtitle = subtitle;
        _bar = new AppTopBar(QStringLiteral("Payroll Adjustments"), subtitle, nullptr, this);
        _barSlot->addWidget(_bar);
    }
    auto* cr = static_cast<QHBoxLayout*>(_chips->layout());
    while (QLayoutItem* item = cr->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QPointer<PayrollAdjustmentsScreen> self(this);
    for (int m : _months) {
        const bool on = m == _month;
        auto* chip = new QPushButton(payrollAdjustmentMonthLabel(m, _year), _chips);
        chip->setObjectName(QStringLiteral("monthChip:%1").arg(m));
        chip->setFixedHeight(30);
        chip->setCursor(Qt::PointingHandCursor);
        hrChoiceChipLook(chip, on, colmera::scheme().raised, colmera::mutedText, 14,
            QStringLiteral("padding:0 14px;font-weight:600;min-height:30px;max-height:30px;"));
        connect(chip, &QPushButton::clicked, this, [self, m] {
            if (self)
                self->selectMonth(m);
        });
        cr->addWidget(chip);
    }
    cr->addStretch(1);
    rebuildList();
}

void PayrollAdjustmentsScreen::rebuildList()
{
    taskClearColumn(_col);
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (!_rolls.isEmpty()) {
        qint64 earn = 0, ded = 0;
        for (const PayrollAdjustmentRoll& r : _rolls) {
            earn += payrollPiastres(r.earnTotal);
            ded += payrollPiastres(r.dedTotal);
        }
        auto* band = new QWidget(this);
        band->setObjectName(QStringLiteral("adjustmentSummary"));
        band->setAttribute(Qt::WA_StyledBackground);
        hrFillLook(band, colmera::ink);
        auto* br = new QHBoxLayout(band);
        br->setContentsMargins(16, 10, 16, 10);
        br->addWidget(
            peopleText(fmtCount(_rolls.size(), QStringLiteral("staff")),
                14, QFont::Bold, colmera::white, band),
            1);
        auto* plus
            = payrollAdjustmentsPill(egp() + QStringLiteral(" + ") + payrollWhole(payrollFromPiastres(earn)),
                colmera::gainOnInk.current(), band);
        plus->setObjectName(QStringLiteral("totalEarn"));
        br->addWidget(plus);
        auto* minus
            = payrollAdjustmentsPill(egp() + QStringLiteral(" − ") + payrollWhole(payrollFromPiastres(ded)),
                colmera::lossOnInk.current(), band);
        minus->setObjectName(QStringLiteral("totalDed"));
        br->addWidget(minus);
        _col->addWidget(band);
    }
    const QList<PayrollAdjustmentRoll> rolls = _filtered();
    if (rolls.isEmpty()) {
        _col->addWidget(peopleCentred(app::tr(QStringLiteral("No adjustments for this month")), this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 8, &c);
    auto kept = std::make_shared<const QList<PayrollAdjustmentRoll>>(rolls);
    QPointer<PayrollAdjustmentsScreen> self(this);
    pageListAsSeen(scroll, c, int(kept->size()), [self, kept](int i, QWidget*) -> QWidget* {
        return self ? self->_card((*kept)[i]) : nullptr;
    });
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

QWidget* PayrollAdjustmentsScreen::_card(const PayrollAdjustmentRoll& roll)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* avatar = payrollAvatar(roll.name, inner);
    head->addWidget(avatar, 0, Qt::AlignTop);
    auto* mid = new QVBoxLayout;
    auto* name = peopleText(roll.name, 14, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("rollName"));
    mid->addWidget(name);
    mid->addWidget(peopleText(QStringLiteral("#%1").arg(roll.code)
            + (roll.role.isEmpty() ? QString() : QStringLiteral(" · ") + app::tr(roll.role)),
        12, QFont::Normal, colmera::scheme().mutedText, inner));
    auto* chips = new QHBoxLayout;
    chips->addWidget(
        payrollAdjustmentsPill(app::tr(QStringLiteral("Base")) + QLatin1Char(' ') + payrollWhole(roll.salary),
            colmera::mutedText, inner));
    if (moneySign(roll.earnTotal) > 0)
        chips->addWidget(payrollAdjustmentsPill(
            QStringLiteral("+ ") + payrollWhole(roll.earnTotal), colmera::success, inner));
    if (moneySign(roll.dedTotal) > 0)
        chips->addWidget(payrollAdjustmentsPill(
            QStringLiteral("− ") + payrollWhole(roll.dedTotal), colmera::danger, inner));
    chips->addStretch(1);
    mid->addLayout(chips);
    head->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    auto* net = peopleText(payrollMoney(roll.net), 15, QFont::Bold, colmera::scheme().ink, inner);
    net->setObjectName(QStringLiteral("rollNet"));
    net->setHAlign(Qt::AlignTrailing);
    end->addWidget(net);
    auto* netWord
        = peopleText(app::tr(QStringLiteral("net")), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    netWord->setHAlign(Qt::AlignTrailing);
    end->addWidget(netWord);
    end->addStretch(1);
    head->addLayout(end);
    col->addLayout(head);
    auto* details = new QWidget(inner);
    details->setObjectName(QStringLiteral("rollDetails"));
    auto* dc = new QVBoxLayout(details);
    dc->setContentsMargins(46, 6, 0, 0);
    if (moneySign(roll.salary) > 0)
        dc->addWidget(payrollAdjustmentsLine(
            app::tr(QStringLiteral("Fixed salary")), roll.salary, colmera::mutedText, QString(), details));
    for (const Json& l : roll.earnings)
        dc->addWidget(payrollAdjustmentsLine(
            rowText(l, "reason"), rowNumber(l, "amount"), colmera::success, QStringLiteral("+ "), details));
    for (const Json& l : roll.deductions)
        dc->addWidget(payrollAdjustmentsLine(
            rowText(l, "reason"), rowNumber(l, "amount"), colmera::danger, QStringLiteral("− "), details));
    auto* rule = new QFrame(details);
    rule->setFrameShape(QFrame::HLine);
    dc->addWidget(rule);
    auto* total = new QHBoxLayout;
    total->addWidget(
        peopleText(app::tr(QStringLiteral("Net pay")), 13, QFont::Bold, colmera::scheme().ink, details), 1);
    total->addWidget(peopleText(payrollMoney(roll.net), 13, QFont::Bold, colmera::accent, details));
    dc->addLayout(total);
    details->setVisible(false);
    col->addWidget(details);
    QPointer<QWidget> open(details);
    QWidget* card = peopleCard(inner, nullptr, [open] {
        if (open)
            open->setVisible(!open->isVisible());
    });
    card->setObjectName(QStringLiteral("rollCard"));
    return card;
}

} // namespace app
