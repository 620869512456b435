/*
 * Shows the signed-in account's own HR page and lets that employee ask for leave. _load matches
 * the account's email to an employees row, reads payslip, attendance, balance, leave requests and
 * shifts, and stores the results in the screen's fields; rebuild then draws the whole page from
 * those fields. The card builders read _employee, _payslip and the row lists without fetching
 * anything, so the fields must be set before rebuild runs. _requestLeave collects a LeaveDraft in
 * a sheet and hands it to _submitLeave, whose success step calls _load again. A generation counter
 * and QPointer checks keep late replies from touching a newer load or a deleted screen.
 */
#include "app/screens/hr/my_hr_screen.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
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
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>

namespace app {

namespace {

// One read of the page that keeps its failure for later, so the five reads can run
// side by side and every one of them is awaited.
struct MyHrRead {
    // Stays null when the read fails or is skipped; error tells the two apart, since a skipped
    // read leaves it empty.
    Json value = nullptr;
    QString error;
};

// The query is taken by value so that it lives in this coroutine's frame while the request runs,
// even after the caller's own builder has gone out of scope. A failure ends up as text in error
// and is not thrown to whoever awaits the task.
QCoro::Task<MyHrRead> myHrRead(platform::backend::QueryBuilder q)
{
    MyHrRead r;
    try {
        r.value = co_await q.execute();
    } catch (...) {
        r.error = friendlyError(std::current_exception());
    }
    co_return r;
}

// Turns the reply of a single-row query into an optional: an object is the row, and anything else,
// null included, means there is none.
std::optional<Json> myHrOne(const Json& v)
{
    if (v.is_object())
        return v;
    return std::nullopt;
}

// One label and value row. A valid colour paints both texts; an invalid one, passed as {}, gives a
// muted label and an ink value. strong raises both from 13 to 15 and makes them bold, which marks
// the total lines of the payslip.
QWidget* myHrLine(
    const QString& label, const QString& value, const QColor& color, bool strong, QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 2, 0, 2);
    const QColor labelColor = color.isValid() ? color : s.mutedText;
    const QColor valueColor = color.isValid() ? color : s.ink;
    row->addWidget(
        peopleText(label, strong ? 15 : 13, strong ? QFont::Bold : QFont::Normal, labelColor, w), 1);
    auto* v = peopleText(value, strong ? 15 : 13, strong ? QFont::Bold : QFont::DemiBold, valueColor, w);
    // The name carries the label as displayed, so for translated labels it changes with the
    // language.
    v->setObjectName(QStringLiteral("figure:") + label);
    row->addWidget(v);
    return w;
}

QWidget* myHrDivider(QWidget* parent)
{
    auto* d = new QWidget(parent);
    d->setFixedHeight(1);
    d->setAttribute(Qt::WA_StyledBackground);
    hrFillLook(d, colmera::scheme().line);
    return d;
}

QLabel* myHrEmpty(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("emptyText"));
    // Plain text keeps any markup characters in the message literal; QLabel would otherwise guess
    // whether it is rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    hrInkLook(l, colmera::scheme().mutedText);
    return l;
}

} // namespace

// The language comes in as an argument, so a card can look it up once and use it for all its
// lines.
QString myHrMoney(double v, bool arabic)
{
    return withCurrencyIn(arabic, fmtNum(v), QLatin1Char(' '));
}

// Gives a stored timestamp as local HH:mm, or a dash when the value is not a string, is empty or
// does not parse. A bare time such as "09:00" has no date part, so it also becomes a dash. A
// timestamp with a UTC mark or offset is shifted to the device's zone: 07:30Z reads 09:30 at
// UTC+2.
QString myHrTime(const Json& v)
{
    if (!v.is_string())
        return QStringLiteral("—");
    const QString s = QString::fromStdString(v.get<std::string>());
    if (s.isEmpty())
        return QStringLiteral("—");
    QDateTime m = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!m.isValid())
        m = QDateTime::fromString(s, Qt::ISODate);
    if (!m.isValid())
        return QStringLiteral("—");
    return m.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// Whole balances lose their decimals and others keep one: 12.0 gives "12", 7.5 gives "7.5".
QString myHrBalance(double v)
{
    if (std::floor(v) == v)
        return wholeText(v);
    return QString::number(v, 'f', 1);
}

// Month name and year of a payslip. A month that is missing, not whole or outside 1 to 12 leaves
// the name empty, and trimmed() then removes the leading space, so month 13 of 2025 gives just
// "2025".
QString myHrPeriod(const Json& payslip)
{
    const int m = wholeInt(rowNumber(payslip, "pay_mnth")).value_or(0);
    // Only the month name is printed, so the year 2000, the first day and noon are mere fillers to
    // make a valid date.
    const QString month
        = m >= 1 && m <= 12 ? fmtDate(QDateTime(QDate(2000, m, 1), QTime(12, 0)), QStringLiteral("MMMM")) : QString();
    return (month + QLatin1Char(' ') + rowText(payslip, "pay_yr")).trimmed();
}

// Counts rows that have a clock_in, not distinct dates: two clocked rows on one day add 2. A row
// without clock_in adds nothing.
int myHrDaysPresent(const Rows& attendance)
{
    int n = 0;
    for (const Json& r : attendance)
        n += rowText(r, "clock_in").isEmpty() ? 0 : 1;
    return n;
}

// One-day requests show a single date and longer ones a range, as in "Sick · 2025-03-03" against
// "Sick · 2025-03-03→2025-03-05". A missing to_date is treated like a one-day request.
QString myHrRequestLine(const Json& request)
{
    QString line = app::tr(rowText(request, "leave_type")) + QStringLiteral(" · ") + rowText(request, "from_date");
    const QString to = rowText(request, "to_date");
    if (!to.isEmpty() && to != rowText(request, "from_date"))
        line += QStringLiteral("→") + to;
    return line;
}

// A request with no stored status counts as pending. The leave card takes both the pill's text and
// its colour from this result, so the two agree.
QString myHrStatus(const Json& request)
{
    const QString s = rowText(request, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

// The match is exact and in lower case; every other status, "pending" among them, gets the warning
// colour.
QColor myHrStatusColor(const QString& status)
{
    if (status == QLatin1String("approved"))
        return colmera::success;
    if (status == QLatin1String("rejected"))
        return colmera::danger;
    return colmera::warning;
}

MyHrScreen::MyHrScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MyHrScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // Refreshing does nothing until an employee row is held. From then on it runs the full load
    // again, employee lookup included.
    addAction(new platform::ui::RefreshAction(this, [this] {
        if (_employee)
            _load();
    }));
    rebuild();
    // Nothing awaits this task. It starts running at once and deals with its own failures, so no
    // exception is left for a caller to catch.
    _load();
}

// Loads in two stages: first the employee row by email, then the reads that need its id or code.
// Results stay in locals until everything has arrived, and the fields are then replaced in one go
// with no suspension in between, so the cards don't mix data from two loads.
QCoro::Task<> MyHrScreen::_load()
{
    // The screen can be deleted while a request is pending, so after a co_await its fields are
    // touched only through this pointer, once it has been checked.
    QPointer<MyHrScreen> self(this);
    // Marks this run as the newest. If load 1 is still waiting when a refresh starts load 2,
    // _generation becomes 2; load 1 then sees 1 != 2 and leaves without changing a field or
    // clearing _loading, which now belongs to load 2.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString email = casesSignedInAccount().email;
        std::optional<Json> employee;
        // An account without an email skips the query, so employee stays empty and the page ends
        // in the same not-linked state as an email with no match.
        if (!email.isEmpty()) {
            const Json found
                = co_await db.from(QStringLiteral("employees"))
                      .select(QStringLiteral("id, name, name_ar, role, department, branch_name, ihalvern_id"))
                      .eq(QStringLiteral("email"), email)
                      .maybeSingle()
                      .execute();
            employee = myHrOne(found);
        }
        if (!employee) {
            if (!self || generation != self->_generation)
                co_return;
            // Dropping the employee is enough to hide older data: rebuild returns before it
            // reaches the cards when _employee is empty.
            self->_employee.reset();
            settleLoad(self.data(), self->_loading, &MyHrScreen::rebuild);
            co_return;
        }
        Rows single;
        single.push_back(*employee);
        Rows merged = co_await EmployeePrivate::merge(std::move(single));
        // merge works on a list, so the single row is wrapped for it; if nothing comes back, the
        // row as first read is used.
        const Json emp = merged.empty() ? *employee : merged.front();
        const QString id = rowText(emp, "id");
        const Json code = rowField(emp, "ihalvern_id");
        // Payslip and leave balance are keyed by this code, while the other three reads use the
        // employee id. Without a code those two reads are skipped and their results stay null with
        // no error, so the load still succeeds.
        const bool hasCode = !code.is_null() && !rowText(emp, "ihalvern_id").isEmpty();
        const QDate today = platform::clock().nowLocal().date();
        // The first of the current month as ISO text, the lower bound for attendance: on
        // 2025-03-18 this is "2025-03-01".
        const QString monthStart = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
        const QString todayText = today.toString(Qt::ISODate);

        // Five reads at once: each is started before the first is awaited.
        std::optional<QCoro::Task<MyHrRead>> payslipTask;
        std::optional<QCoro::Task<MyHrRead>> balanceTask;
        if (hasCode) {
            auto q = db.from(QStringLiteral("payroll_history"));
            // Year sorts ahead of month, so January 2025 comes before December 2024, and the limit
            // of 1 keeps only the latest payslip.
            q.select(
                 QStringLiteral("pay_mnth, pay_yr, basic_sal, ttl_allow_pay, ttl_ern, tax, si_empl, med_ins, "
                                "ttl_ded, net_pay, d_day, o_day, a_day, s_day, ul_day"))
                .eq(QStringLiteral("ihalvern_id"), rowText(emp, "ihalvern_id"))
                .order(QStringLiteral("pay_yr"), platform::backend::SortOrder::Descending)
                .order(QStringLiteral("pay_mnth"), platform::backend::SortOrder::Descending)
                .limit(1);
            payslipTask.emplace(myHrRead(q));
        }
        auto aq = db.from(QStringLiteral("attendance"));
        // Newest first, because the attendance card lists rows from the front and stops early.
        aq.select(QStringLiteral("date, clock_in, clock_out, status"))
            .eq(QStringLiteral("employee_id"), id)
            .gte(QStringLiteral("date"), monthStart)
            .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
            .limit(60);
        QCoro::Task<MyHrRead> attendanceTask = myHrRead(aq);
        if (hasCode) {
            auto q = db.from(QStringLiteral("leave_balances"));
            q.select(QStringLiteral("al_bal, s_bal, ph_bal, o_bal, ul_bal, a_bal"))
                .eq(QStringLiteral("ihalvern_id"), rowText(emp, "ihalvern_id"))
                .maybeSingle();
            balanceTask.emplace(myHrRead(q));
        }
        auto lq = db.from(QStringLiteral("leave_requests"));
        // The five requests created last, whatever dates they cover.
        lq.select(QStringLiteral("leave_type, from_date, to_date, status, days"))
            .eq(QStringLiteral("employee_id"), id)
            .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
            .limit(5);
        QCoro::Task<MyHrRead> leaveTask = myHrRead(lq);
        auto sq = db.from(QStringLiteral("shifts"));
        // Today's shift is included, and the ascending order puts the nearest shift first.
        sq.select(QStringLiteral("date, clock_in, clock_out, shift_type, status"))
            .eq(QStringLiteral("employee_id"), id)
            .gte(QStringLiteral("date"), todayText)
            .order(QStringLiteral("date"), platform::backend::SortOrder::Ascending)
            .limit(10);
        QCoro::Task<MyHrRead> shiftTask = myHrRead(sq);

        // A QCoro task starts when it is created, so these awaits only collect results. Their
        // order does not make one read wait for another.
        MyHrRead payslip;
        if (payslipTask)
            payslip = co_await std::move(*payslipTask);
        MyHrRead attendance = co_await std::move(attendanceTask);
        MyHrRead balance;
        if (balanceTask)
            balance = co_await std::move(*balanceTask);
        MyHrRead leaves = co_await std::move(leaveTask);
        MyHrRead shifts = co_await std::move(shiftTask);
        // One message is shown even if several reads fail, and the first in this order wins: with
        // attendance and shifts both failing, the attendance error is used.
        const QString failed = !payslip.error.isEmpty() ? payslip.error
            : !attendance.error.isEmpty()               ? attendance.error
            : !balance.error.isEmpty()                  ? balance.error
            : !leaves.error.isEmpty()                   ? leaves.error
                                                        : shifts.error;
        // Thrown before any field is assigned, so a failed refresh leaves the earlier employee and
        // card data as they were.
        if (!failed.isEmpty())
            throw std::runtime_error(failed.toStdString());
        // This check must stay between the last co_await and the first write through self.
        if (!self || generation != self->_generation)
            co_return;
        self->_employee = emp;
        const Rows slips = rowsOf(payslip.value);
        self->_payslip = slips.empty() ? std::nullopt : std::optional<Json>(slips.front());
        self->_balance = myHrOne(balance.value);
        self->_attendance = rowsOf(attendance.value);
        self->_leaves = rowsOf(leaves.value);
        self->_shifts = rowsOf(shifts.value);
        settleLoad(self.data(), self->_loading, &MyHrScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &MyHrScreen::rebuild,
            failureLine(QStringLiteral("Could not load: "), why));
    }
}

// Clears the column and builds the page afresh, so pointers to widgets from an earlier build must
// not be kept. The loading view appears only while there is no employee; a refresh with one
// already held keeps the cards in place.
void MyHrScreen::rebuild()
{
    casesClear(_col);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("My HR")),
        app::tr(QStringLiteral("Your payslip, attendance & leave")), nullptr, this));
    if (_loading && !_employee) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (!_employee) {
        _col->addWidget(_notLinked(), 1);
        return;
    }
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 12, 16, 16);
    list->setSpacing(12);
    list->addWidget(_headerCard(host));
    list->addWidget(_payslipCard(host));
    list->addWidget(_attendanceCard(host));
    list->addWidget(_leaveCard(host));
    list->addWidget(_shiftsCard(host));
    list->addStretch();
    _col->addWidget(peopleScroll(host, this), 1);
}

// The stretches above and below hold the icon and the two texts in the middle of the free height.
QWidget* MyHrScreen::_notLinked()
{
    const colmera::Scheme& s = colmera::scheme();
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("notLinked"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(40, 24, 40, 24);
    col->addStretch();
    col->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Info, s.mutedText, 56, w), 0, Qt::AlignHCenter);
    auto* t = peopleText(app::tr(QStringLiteral("Profile not linked yet")), 16, QFont::Bold, s.ink, w);
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    auto* h = peopleText(
        app::tr(QStringLiteral("Your login email is not matched to an employee record. Ask HR to set your email on your employee profile.")),
        13, QFont::Normal, s.mutedText, w);
    h->setHAlign(Qt::AlignHCenter);
    col->addWidget(h);
    col->addStretch();
    return w;
}

// Common frame of the cards: a title row with an optional widget at its end, and the content
// below. trailing may be null but content may not. Callers can create both without a parent, since
// they are moved under the card's body here.
QWidget* MyHrScreen::_card(const QString& title, QWidget* trailing, QWidget* content, QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(peopleText(title, 15, QFont::Bold, s.ink, body), 1);
    if (trailing) {
        trailing->setParent(body);
        head->addWidget(trailing);
    }
    col->addLayout(head);
    content->setParent(body);
    col->addWidget(content);
    return peopleCard(body, parent);
}

// Reads *_employee directly, so it may be called only when one is set; rebuild returns earlier
// otherwise.
QWidget* MyHrScreen::_headerCard(QWidget* parent)
{
    const Json& e = *_employee;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("myHrHeader"));
    w->setAttribute(Qt::WA_StyledBackground);
    hrBandLook(w, colmera::ink, 16);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    const QString name = rowText(e, "name").trimmed();
    // A blank name gives "?" in place of the initial.
    auto* avatar = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), w);
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    hrInitialLook(avatar, colmera::accent, colmera::white, 24, 20);
    row->addWidget(avatar);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* n = peopleText(name, 17, QFont::Bold, colmera::white, w);
    n->setObjectName(QStringLiteral("employeeName"));
    col->addWidget(n);
    QStringList parts;
    // Empty fields are left out, so no stray separator appears. Role and department are
    // translated, while the branch name is shown as stored.
    for (const char* k : { "role", "department", "branch_name" })
        if (!rowText(e, k).isEmpty())
            parts << (qstrcmp(k, "branch_name") == 0 ? rowText(e, k) : app::tr(rowText(e, k)));
    if (!parts.isEmpty())
        col->addWidget(peopleText(parts.join(QStringLiteral(" · ")), 13, QFont::Normal,
            colmera::withOpacity(colmera::white, 0.75), w));
    row->addLayout(col, 1);
    return w;
}

// Every figure, totals and net pay included, is printed from its own stored column; nothing is
// added up here, so the lines match the payroll record even where they would not sum.
QWidget* MyHrScreen::_payslipCard(QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    QWidget* trailing = nullptr;
    if (!_payslip) {
        col->addWidget(myHrEmpty(app::tr(QStringLiteral("No payslip on record yet.")), content));
    } else {
        const Json& p = *_payslip;
        const bool ar = app::isArabic();
        // Created without a parent because it goes into the title row, where _card adopts it. With
        // no payslip, trailing stays null and the title stands alone.
        auto* period = peopleText(myHrPeriod(p), 13, QFont::DemiBold, s.mutedText, nullptr);
        period->setObjectName(QStringLiteral("payPeriod"));
        trailing = period;
        auto line = [&](const char* label, const char* key, const QColor& c, bool strong) {
            col->addWidget(myHrLine(
                app::tr(QString::fromLatin1(label)), myHrMoney(rowNumber(p, key), ar), c, strong, content));
        };
        line("Basic salary", "basic_sal", {}, false);
        line("Allowances", "ttl_allow_pay", {}, false);
        line("Gross earnings", "ttl_ern", {}, true);
        col->addWidget(myHrDivider(content));
        line("Income tax", "tax", colmera::danger, false);
        line("Social insurance", "si_empl", colmera::danger, false);
        line("Medical insurance", "med_ins", colmera::danger, false);
        line("Total deductions", "ttl_ded", colmera::danger, true);
        col->addWidget(myHrDivider(content));
        line("Net pay", "net_pay", colmera::success, true);
        // Day counts are rounded to whole numbers: 22, 3 and 1 read "Worked 22d · OT 3d · Absent
        // 1d" in English.
        const QString days = app::tr(QStringLiteral("Worked")) + QLatin1Char(' ')
            + wholeText(roundHalfAway(rowNumber(p, "d_day"))) + QStringLiteral("d · ")
            + app::tr(QStringLiteral("OT")) + QLatin1Char(' ') + wholeText(roundHalfAway(rowNumber(p, "o_day")))
            + QStringLiteral("d · ") + app::tr(QStringLiteral("Absent")) + QLatin1Char(' ')
            + wholeText(roundHalfAway(rowNumber(p, "a_day"))) + QStringLiteral("d");
        auto* d = peopleText(days, 12, QFont::Normal, s.mutedText, content);
        d->setObjectName(QStringLiteral("payDays"));
        col->addWidget(d);
    }
    return _card(app::tr(QStringLiteral("My Payslip")), trailing, content, parent);
}

QWidget* MyHrScreen::_attendanceCard(QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // The count covers all loaded rows, not just those listed below: with 18 clocked rows it says
    // 18 while the list shows six.
    auto* count = peopleText(fmtCount(myHrDaysPresent(_attendance), QStringLiteral("days this month")),
        12, QFont::DemiBold, s.mutedText, nullptr);
    count->setObjectName(QStringLiteral("daysThisMonth"));
    if (_attendance.empty())
        col->addWidget(myHrEmpty(app::tr(QStringLiteral("No attendance this month.")), content));
    int shown = 0;
    for (const Json& r : _attendance) {
        // Stops before a seventh row. The rows arrive newest first, so the six shown are the
        // latest.
        if (shown++ == 6)
            break;
        col->addWidget(myHrLine(rowText(r, "date"),
            myHrTime(rowField(r, "clock_in")) + QStringLiteral(" – ") + myHrTime(rowField(r, "clock_out")), {},
            false, content));
    }
    return _card(app::tr(QStringLiteral("My Attendance")), count, content, parent);
}

// Balance and requests are independent: a missing balance shows its own message, and recent
// requests can still follow. The request button is there in either case.
QWidget* MyHrScreen::_leaveCard(QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!_balance) {
        col->addWidget(myHrEmpty(app::tr(QStringLiteral("No leave balance on record.")), content));
    } else {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const auto& [label, key] : { std::pair { "Annual", "al_bal" }, std::pair { "Sick", "s_bal" },
                 std::pair { "Casual", "a_bal" }, std::pair { "Unpaid", "ul_bal" } }) {
            QWidget* chip = peopleStat(myHrBalance(rowNumber(*_balance, key)), app::tr(QString::fromLatin1(label)),
                colmera::accentInk(), content);
            // Uses the untranslated label, so the name is the same in every language.
            chip->setObjectName(QStringLiteral("balance:") + QString::fromLatin1(label));
            chips->addWidget(chip, 1);
        }
        col->addLayout(chips);
    }
    if (!_leaves.empty()) {
        col->addWidget(peopleText(
            app::tr(QStringLiteral("Recent requests")), 12, QFont::DemiBold, s.mutedText, content));
        for (const Json& r : _leaves) {
            auto* row = new QHBoxLayout;
            auto* line = peopleText(myHrRequestLine(r), 13, QFont::Normal, s.ink, content);
            line->setMaxLines(1);
            row->addWidget(line, 1);
            const QString status = myHrStatus(r);
            row->addWidget(schedulePill(statusText(status), myHrStatusColor(status), content));
            col->addLayout(row);
        }
    }
    auto* request = casesButton(app::tr(QStringLiteral("Request leave")), colmera::accentInk(), false, content);
    request->setObjectName(QStringLiteral("requestLeave"));
    QPointer<MyHrScreen> self(this);
    // content is the connection's context, so the connection ends with the card when a rebuild
    // removes it.
    connect(request, &QPushButton::clicked, content, [self] {
        if (self)
            self->_requestLeave();
    });
    col->addWidget(request, 0, Qt::AlignLeading);
    return _card(app::tr(QStringLiteral("My Leave")), nullptr, content, parent);
}

// Lists the shifts in the order they were loaded. The date takes the spare width, and a shift
// without a type simply omits that column.
QWidget* MyHrScreen::_shiftsCard(QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    if (_shifts.empty())
        col->addWidget(myHrEmpty(app::tr(QStringLiteral("No upcoming shifts scheduled.")), content));
    for (const Json& r : _shifts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(peopleText(rowText(r, "date"), 13, QFont::Normal, s.ink, content), 1);
        if (!rowText(r, "shift_type").isEmpty())
            row->addWidget(peopleText(app::tr(rowText(r, "shift_type")), 13, QFont::DemiBold, colmera::accentInk(), content));
        row->addWidget(peopleText(
            myHrTime(rowField(r, "clock_in")) + QStringLiteral(" – ") + myHrTime(rowField(r, "clock_out")), 13,
            QFont::Normal, s.secondaryText, content));
        col->addLayout(row);
    }
    return _card(app::tr(QStringLiteral("My Upcoming Shifts")), nullptr, content, parent);
}

// Opens the sheet and returns it, or returns null when there is no employee to file the request
// for. The dates start as today to today.
platform::ui::BottomSheet* MyHrScreen::_requestLeave()
{
    if (!_employee)
        return nullptr;
    QVBoxLayout* col = nullptr;
    auto* sheet
        = peopleSheet(this, QStringLiteral("myLeaveSheet"), app::tr(QStringLiteral("Request leave")), &col);
    QWidget* body = sheet->content();
    auto* type = new QComboBox(body);
    type->setObjectName(QStringLiteral("leaveType"));
    type->setMinimumHeight(36);
    for (const QString& t : kLeaveTypes())
        type->addItem(app::tr(t), t); // the type is stored in English
    col->addWidget(type);
    struct Range {
        QDate from, to;
    };
    const QDate today = platform::clock().nowLocal().date();
    // Shared by the two date buttons and the submit handler, which all run after this function has
    // returned; a plain local would be gone by then.
    auto range = std::make_shared<Range>(Range { today, today });
    auto* dates = new QHBoxLayout;
    auto* fromBtn = new QPushButton(
        app::tr(QStringLiteral("From")) + QStringLiteral(": ") + ltrIsolated(today.toString(Qt::ISODate)), body);
    fromBtn->setObjectName(QStringLiteral("from"));
    auto* toBtn = new QPushButton(
        app::tr(QStringLiteral("To")) + QStringLiteral(": ") + ltrIsolated(today.toString(Qt::ISODate)), body);
    toBtn->setObjectName(QStringLiteral("to"));
    dates->addWidget(fromBtn, 1);
    dates->addWidget(toBtn, 1);
    col->addLayout(dates);
    auto pick = [sheet, range](QPushButton* btn, bool from) {
        // Read again at each click, so a sheet left open past midnight offers a window around the
        // new day. Dates up to a year either side can be picked.
        const QDate now = platform::clock().nowLocal().date();
        QDate& d = from ? range->from : range->to;
        const std::optional<QDate> picked = platform::ui::pickDate(sheet, d, now.addYears(-1),
            now.addYears(1), app::tr(from ? QStringLiteral("From") : QStringLiteral("To")),
            app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // Cancelling the picker leaves the range and the button's text unchanged.
        if (!picked)
            return;
        d = *picked;
        if (range->to < range->from)
            range->to = range->from;
        btn->setText(app::tr(from ? QStringLiteral("From") : QStringLiteral("To")) + QStringLiteral(": ")
            + ltrIsolated(picked->toString(Qt::ISODate)));
    };
    connect(fromBtn, &QPushButton::clicked, sheet, [pick, fromBtn] { pick(fromBtn, true); });
    connect(toBtn, &QPushButton::clicked, sheet, [pick, toBtn] { pick(toBtn, false); });
    QLineEdit* notes = peopleField(app::tr(QStringLiteral("Notes")), {}, body, col);
    auto* submit = casesButton(app::tr(QStringLiteral("Submit")), colmera::accent, true, body);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setMinimumHeight(46);
    col->addWidget(submit);
    QPointer<MyHrScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Copied when the sheet opens, so a reload that replaces or clears _employee cannot change
    // whom the request is for.
    const QString employeeId = rowText(*_employee, "id");
    // The inputs are read at the moment of the click. type and notes are plain pointers to widgets
    // inside the sheet, so guard has to be checked before they are used.
    connect(submit, &QPushButton::clicked, sheet, [self, guard, type, range, notes, employeeId] {
        if (!self || !guard)
            return;
        LeaveDraft d;
        d.employeeId = employeeId;
        // Takes the item's data, which is the English key, and not the translated text on display.
        d.leaveType = type->currentData().toString();
        d.from = range->from;
        d.to = range->to;
        // Day count and paid flag are not asked for in this sheet; they are derived from the dates
        // and the leave type.
        d.daysText = QString::number(leaveDayCount(range->from, range->to));
        d.paid = leavePaidDefault(d.leaveType);
        d.notes = notes->text();
        self->_submitLeave(d, guard);
    });
    sheet->open();
    return sheet;
}

// Writes the draft and reports whether it was written. The draft and the sheet pointer are taken
// by value, because the click handler that passes them returns while the write is still running.
QCoro::Task<bool> MyHrScreen::_submitLeave(LeaveDraft draft, QPointer<platform::ui::BottomSheet> sheet)
{
    // A second click during a running write ends here, so the same request is not sent twice.
    // hrSheetWrite gets the address of this flag.
    if (_submitting)
        co_return false;
    QPointer<MyHrScreen> self(this);
    // A coroutine lambda reads its captures through the closure object, which must therefore
    // outlive the call. Holding write and sent as locals and awaiting hrSheetWrite below keeps
    // them alive in this frame until the work is done.
    const std::function<QCoro::Task<>()> write
        = [draft]() -> QCoro::Task<> { co_await submitLeaveRequest(draft); };
    const std::function<QCoro::Task<>()> sent = [self]() -> QCoro::Task<> {
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Leave request sent")), colmera::success);
        // Loads the page again after the request is stored, so the new row can appear under the
        // recent requests.
        co_await self->_load();
    };
    co_return co_await hrSheetWrite(
        this, &_submitting, sheet, write, sent, QStringLiteral("Could not submit leave request: "), true);
}

QUILLORA_REGISTER_SCREEN(MyHrScreen)

} // namespace app
