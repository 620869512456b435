#include "app/screens/operations/operations_monitor_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace app {

namespace {

struct OpsMonitorWording {
    const char* en;
    const char* ar;
};

constexpr OpsMonitorWording kOpsMonitorWordings[] = {
    { "Operations Monitor", "مراقبة العمليات" },
    { "Live multi-branch dashboard", "لوحة قيادة مباشرة" },
    { "Live", "مباشر" },
    { "Week", "الأسبوع" },
    { "Month", "الشهر" },
    { "Today", "اليوم" },
    { "Last 7 days", "آخر ٧ أيام" },
    { "Month to date", "الشهر حتى تاريخه" },
    { "Back office", "مكتب خلفي" },
    { "alerts", "تنبيهات" },
    { "On shift", "في الخدمة" },
    { "active staff", "موظف نشط" },
};

QString opsMonitorBranchKey(const Json& row)
{
    return rowText(row, "branch_id");
}

} // namespace

QString opsMonitorText(const char* english)
{
    if (appIsArabic())
        for (const OpsMonitorWording& w : kOpsMonitorWordings)
            if (std::strcmp(w.en, english) == 0)
                return QString::fromUtf8(w.ar);
    return QString::fromUtf8(english);
}

QString opsMonitorPeriodLabel(OpsPeriod period)
{
    switch (period) {
    case OpsPeriod::week:
        return opsMonitorText("Last 7 days");
    case OpsPeriod::month:
        return opsMonitorText("Month to date");
    case OpsPeriod::live:
        break;
    }
    return opsMonitorText("Today");
}

QString opsMonitorPeriodFrom(OpsPeriod period)
{
    switch (period) {
    case OpsPeriod::week:
        return cairoBusinessDaysAgo(6);
    case OpsPeriod::month:
        return cairoBusinessMonthStart();
    case OpsPeriod::live:
        break;
    }
    return cairoBusinessToday();
}

QHash<QString, double> opsMonitorRevenueByBranch(const Rows& sales)
{
    QHash<QString, double> out;
    for (const Json& r : sales)
        out[opsMonitorBranchKey(r)] += SalesRepo::revenue(r);
    return out;
}

QHash<QString, int> opsMonitorHeadcount(const Rows& employees)
{
    QHash<QString, int> out;
    for (const Json& r : employees) {
        const QString b = opsMonitorBranchKey(r);
        if (!b.isEmpty())
            ++out[b];
    }
    return out;
}

QHash<QString, int> opsMonitorOnShift(const Rows& attendance)
{
    QHash<QString, QSet<QString>> sets;
    for (const Json& r : attendance) {
        const QString b = opsMonitorBranchKey(r);
        if (!b.isEmpty())
            sets[b].insert(rowText(r, "employee_id"));
    }
    QHash<QString, int> out;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it)
        out.insert(it.key(), int(it.value().size()));
    return out;
}

QHash<QString, int> opsMonitorAlerts(const Rows& alerts)
{
    QHash<QString, int> out;
    for (const Json& r : alerts)
        ++out[opsMonitorBranchKey(r)];
    return out;
}

namespace {

// In Arabic a figure with its Latin unit reads as one left-to-right piece.
QString opsMonitorLtr(const QString& s)
{
    return appIsArabic() ? QChar(0x2066) + s + QChar(0x2069) : s;
}

} // namespace

QString opsMonitorAmount(double value)
{
    return withCurrencyAfter(fmtNum(roundHalfAway(value)));
}

OperationsMonitorScreen::OperationsMonitorScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OperationsMonitorScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    connect(&AppState::instance(), &AppState::changed, this, [this] { rebuild(); });
    rebuild();
    _load();
}

void OperationsMonitorScreen::_setPeriod(OpsPeriod period)
{
    if (period == _period)
        return;
    _period = period;
    rebuild();
    _load();
}

QCoro::Task<> OperationsMonitorScreen::_load()
{
    QPointer<OperationsMonitorScreen> self(this);
    const quint64 generation = ++_generation;
    // One period for the whole load: its start date and the choice of a second read.
    const OpsPeriod period = _period;
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        using platform::backend::SortOrder;
        const Json branches = co_await db.from(QStringLiteral("branches"))
                                  .select(QStringLiteral("id, name, is_back_office"))
                                  .eq(QStringLiteral("is_active"), true)
                                  .order(QStringLiteral("name"), SortOrder::Ascending)
                                  .limit(50)
                                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_branches = rowsOf(branches);
        const QString today = cairoBusinessToday();
        const QString from = opsMonitorPeriodFrom(period);
        const Json todaySales = co_await db.from(QStringLiteral("sales"))
                                    .select(QStringLiteral("branch_id, amount, discount_amount"))
                                    .eq(QStringLiteral("date"), today)
                                    .limit(1000)
                                    .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_todayRev = opsMonitorRevenueByBranch(rowsOf(todaySales));
        if (period == OpsPeriod::live) {
            self->_periodRev = self->_todayRev;
        } else {
            const Rows periodSales
                = co_await readAllPages(db.from(QStringLiteral("sales"))
                                            .select(QStringLiteral("branch_id, amount, discount_amount"))
                                            .gte(QStringLiteral("date"), from)
                                            .lte(QStringLiteral("date"), today),
                    {}, true, 5000);
            if (!self || generation != self->_generation)
                co_return;
            self->_periodRev = opsMonitorRevenueByBranch(periodSales);
        }
        const Json employees = co_await db.from(QStringLiteral("employees"))
                                   .select(QStringLiteral("branch_id"))
                                   .eq(QStringLiteral("is_active"), true)
                                   .limit(1000)
                                   .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_headcount = opsMonitorHeadcount(rowsOf(employees));
        const Rows attendance = co_await readAllPages(db.from(QStringLiteral("attendance"))
                                                          .select(QStringLiteral("branch_id, employee_id"))
                                                          .eq(QStringLiteral("date"), today),
            {}, true, 2000);
        if (!self || generation != self->_generation)
            co_return;
        self->_onShift = opsMonitorOnShift(attendance);
        using platform::backend::Condition;
        QList<Condition> unread;
        unread.append(Condition::eq(QStringLiteral("is_read"), false));
        unread.append(Condition::is(QStringLiteral("is_read"), platform::backend::IsValue::Null));
        auto alertQuery = db.from(QStringLiteral("alerts"));
        alertQuery.select(QStringLiteral("branch_id")).orWhere(unread).limit(200);
        const Json alerts = co_await alertQuery.execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_unreadAlerts = opsMonitorAlerts(rowsOf(alerts));
        settleLoad(self.data(), self->_loading, &OperationsMonitorScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &OperationsMonitorScreen::rebuild,
            failureLine(QStringLiteral("Could not load operations data: "), why));
    }
}

void OperationsMonitorScreen::rebuild()
{
    opsClearLayout(_col);
    QPointer<OperationsMonitorScreen> self(this);
    auto* actions = opsRefreshButton(nullptr, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Operations Monitor"), QStringLiteral("Live multi-branch dashboard"), actions, this));

    auto* tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("periodTabs"));
    auto* th = new QHBoxLayout(tabs);
    th->setContentsMargins(16, 8, 16, 8);
    th->setSpacing(8);
    th->addWidget(_periodTab(OpsPeriod::live, "Live"), 1);
    th->addWidget(_periodTab(OpsPeriod::week, "Week"), 1);
    th->addWidget(_periodTab(OpsPeriod::month, "Month"), 1);
    _col->addWidget(tabs);

    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    QList<QWidget*> cards;
    for (const Json& b : _branches)
        cards << _branchCard(b);
    QScrollArea* scroll = opsCardList(this, cards, QMargins(16, 8, 16, 24), 10);
    scroll->widget()->setObjectName(QStringLiteral("monitorList"));
    _col->addWidget(scroll, 1);
}

QWidget* OperationsMonitorScreen::_periodTab(OpsPeriod period, const char* label)
{
    const bool selected = period == _period;
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("periodTab_") + QString::fromLatin1(label).toLower());
    b->setText(opsMonitorText(label));
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(36);
    if (selected)
        paintChip(
            b, colmera::accent, colmera::white, {}, 10, QStringLiteral("font-weight:700;font-size:13px;"));
    else
        paintChip(b, colmera::scheme().surface, colmera::scheme().mutedText, colmera::scheme().line, 10,
            QStringLiteral("font-weight:600;font-size:13px;"));
    QPointer<OperationsMonitorScreen> self(this);
    connect(b, &QToolButton::clicked, this, [self, period] {
        if (self)
            self->_setPeriod(period);
    });
    return b;
}

QWidget* OperationsMonitorScreen::_branchCard(const Json& branch)
{
    const QString id = rowText(branch, "id");
    const bool backOffice = rowFlag(branch, "is_back_office");
    const int alerts = _unreadAlerts.value(id);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    auto* head = new QHBoxLayout;
    auto* name = opsText(rowText(branch, "name"), 15, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("branchName"));
    head->addWidget(name, 1);
    if (backOffice) {
        auto* tag = opsTag(opsMonitorText("Back office"), colmera::mutedText, 0.15, inner);
        tag->setObjectName(QStringLiteral("backOfficeTag"));
        head->addWidget(tag);
    } else if (alerts > 0) {
        auto* tag = opsTag(QString::number(alerts) + QLatin1Char(' ') + opsMonitorText("alerts"),
            colmera::danger, 0.12, inner);
        tag->setObjectName(QStringLiteral("alertsTag"));
        head->addWidget(tag);
    }
    col->addLayout(head);

    if (!backOffice) {
        auto* rev = opsText(
            opsMonitorPeriodLabel(_period) + QStringLiteral(": ") + opsMonitorAmount(_periodRev.value(id)),
            14, QFont::Bold, colmera::success, inner);
        rev->setObjectName(QStringLiteral("periodRevenue"));
        col->addWidget(rev);
        if (_period != OpsPeriod::live) {
            auto* today = opsText(opsMonitorPeriodLabel(OpsPeriod::live) + QStringLiteral(": ")
                    + opsMonitorAmount(_todayRev.value(id)),
                12, QFont::Normal, colmera::scheme().mutedText, inner);
            today->setObjectName(QStringLiteral("todayRevenue"));
            col->addWidget(today);
        }
    }

    const int present = _onShift.value(id);
    auto* staff = new QHBoxLayout;
    staff->setSpacing(6);
    auto* icon = new QLabel(inner);
    icon->setPixmap(shellIconPixmap(QStringLiteral("people"),
        present >= 1 ? colmera::success : colmera::scheme().mutedText, backOffice ? 20 : 16));
    staff->addWidget(icon);
    auto* line = opsText(opsMonitorText("On shift") + QStringLiteral(": ")
            + opsMonitorLtr(
                QString::number(present) + QStringLiteral(" / ") + QString::number(_headcount.value(id))),
        backOffice ? 16 : 13, backOffice ? QFont::ExtraBold : QFont::DemiBold, colmera::scheme().ink, inner);
    line->setObjectName(QStringLiteral("staffLine"));
    staff->addWidget(line);
    staff->addWidget(
        opsText(opsMonitorText("active staff"), 12, QFont::Normal, colmera::scheme().mutedText, inner));
    staff->addStretch();
    col->addLayout(staff);

    auto* card = new AppCard(inner, this);
    card->setObjectName(QStringLiteral("branch_") + id);
    return card;
}

QUILLORA_REGISTER_SCREEN(OperationsMonitorScreen)

} // namespace app
