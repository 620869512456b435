/*
 * Signs an employee in by phone number and SMS code, then shows their HR record as four cards. The
 * string _step, which is "phone", "code" or "data", decides what is on screen: methods change it
 * through _setStep() and then call _render(), which sets the widgets to match. _send() and
 * _verify() both go through portalCall(), with _busy set until the answer or the failure text
 * comes back. An accepted verify answer goes to _showData(), which stores it in _data before
 * _dataView() builds the cards, because the card builders read _data and take no record as an
 * argument.
 */
#include "app/screens/auth/staff_portal_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/navigation/screen_registry.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/paper_components.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/screens/auth/sign_in_rules.h"
#include "app/screens/auth/staff_portal_rules.h"
#include "app/utils/values.h"
#include "app/widgets/command_center_parts.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

namespace pl = app::paper_look;

// Plain text format keeps server values literal: a name such as "<b>Sam</b>" appears with its tags
// instead of turning bold. The colour goes in through the palette's WindowText role, which QLabel
// draws its text with.
QLabel* portalLabel(const QString& text, int weight, qreal size, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(paperFont(weight, size));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// Runs one call of the portal's edge function and hands the outcome to `done`: the
// answer, or the failure's text.
QCoro::Task<void> portalCall(Json body, std::function<void(std::optional<Json>, QString)> done)
{
    // A completed call fills answer; a thrown std::exception leaves it empty and fills failure
    // instead. Callers therefore test answer first and read failure when answer is empty.
    std::optional<Json> answer;
    QString failure;
    try {
        // body and done are taken by value, so they live in the coroutine frame and still exist
        // when the await resumes, after the caller has returned.
        answer = co_await gateway::invokeFunction(QStringLiteral("staff-portal"), body);
    } catch (const std::exception& e) {
        // The failure text has to be made inside the handler, because std::current_exception() is
        // null once the catch block is left.
        failure = app::failureReason(withoutExceptionPrefix(QString::fromUtf8(e.what())), std::current_exception());
    }
    // Called outside the try block, so an exception thrown by the callback itself is not mistaken
    // for a failed call.
    done(std::move(answer), failure);
}

} // namespace

// Builds just the sign-in page. The data page needs an accepted answer first, so _dataPage stays
// null until _showData() runs.
StaffPortalScreen::StaffPortalScreen(QWidget* parent) : QWidget(parent)
{
    paper::paintPaper(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);
    _auth = _authView();
    _pages->addWidget(_auth);
    // Comes last because _render() uses the fields, buttons and stack created above.
    _render();
}

// Builds one page that serves both the phone and the code step: the widgets of both are created
// together, and _render() shows those of the current step. It also assigns _line, _phone, _code
// and the three buttons, which have no initial value in the class, so it must run before any
// method that touches them.
QWidget* StaffPortalScreen::_authView()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    paper::paintPaper(page);
    scroll->setWidget(page);
    page->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 12, 12, 24);
    auto* back = new paper::BackArrow(page);
    connect(back, &QAbstractButton::clicked, this, [this] { gateway::pop(this); });
    v->addWidget(back, 0, Qt::AlignLeading);
    auto* centre = new QHBoxLayout;
    v->addLayout(centre, 1);
    auto* column = new QWidget(page);
    // On a wide window the column stops growing at 420 pixels and the space left over falls on
    // both sides of it.
    column->setMaximumWidth(420);
    centre->addWidget(column);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(12, 0, 12, 0);
    col->setSpacing(0);
    // This stretch of 1 and the stretch of 2 at the bottom share the spare height, so the form
    // sits above the middle: with 300 pixels to spare, 100 go above it and 200 below.
    col->addStretch(1);
    col->addWidget(new paper::IconTile(AuthIcon::Badge, pl::accent(), column, true), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    col->addWidget(paper::title(gateway::tr(QStringLiteral("My HR")), column));
    col->addSpacing(8);
    _line = paper::sub(QString(), column);
    col->addWidget(_line);
    col->addSpacing(24);

    _phone = paper::field(gateway::tr(QStringLiteral("Phone number")), AuthIcon::Phone, column);
    // The hints here and on the code field steer on-screen keyboards and do not validate what is
    // typed, so _send() and _verify() still check the text.
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Submitting from the field and clicking the button lead to the same method, whose _busy test
    // drops a second request while the first is running.
    _phone->setSubmitAction([this] { _send(); });
    col->addWidget(_phone);
    _code = paper::field(gateway::tr(QStringLiteral("SMS code")), AuthIcon::Key, column);
    _code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setSubmitAction([this] { _verify(); });
    col->addWidget(_code);
    col->addSpacing(16);
    _sendButton = new paper::PrimaryButton(gateway::tr(QStringLiteral("Send code")), column);
    connect(_sendButton, &QAbstractButton::clicked, this, [this] { _send(); });
    col->addWidget(_sendButton);
    _verifyButton = new paper::PrimaryButton(gateway::tr(QStringLiteral("View my HR")), column);
    connect(_verifyButton, &QAbstractButton::clicked, this, [this] { _verify(); });
    col->addWidget(_verifyButton);
    col->addSpacing(8);
    _changeNumber = new paper::TextButton(gateway::tr(QStringLiteral("Change number")), column);
    connect(_changeNumber, &QAbstractButton::clicked, this, [this] { changeNumber(); });
    col->addWidget(_changeNumber, 0, Qt::AlignHCenter);
    col->addStretch(2);
    return scroll;
}

// Sets the widgets from _step, _busy, _greetingName and _dataPage. It changes none of these and
// emits no signal, so it can be repeated freely, but it has to be called after one of them changes
// or the screen shows the old state.
void StaffPortalScreen::_render()
{
    const bool phonePage = _step == QLatin1String("phone");
    const bool codePage = _step == QLatin1String("code");
    if (phonePage) {
        _line->setText(gateway::tr(QStringLiteral("Sign in with your phone to see your payslip, attendance, leave and shifts.")));
    } else {
        QString line = gateway::tr(QStringLiteral("Enter the 6-digit code we texted"));
        // With the name "Sam" the line ends "we texted, Sam."; without a name it ends "we texted."
        if (!_greetingName.isEmpty())
            line += QStringLiteral(", ") + _greetingName;
        _line->setText(line + QLatin1Char('.'));
    }
    _phone->setVisible(phonePage);
    _sendButton->setVisible(phonePage);
    _code->setVisible(codePage);
    _verifyButton->setVisible(codePage);
    _changeNumber->setVisible(codePage);
    _phone->setEnabled(!_busy);
    _code->setEnabled(!_busy);
    _sendButton->setEnabled(!_busy);
    // The step does not change while a call is running, so the busy mark lands on the button of
    // the step that started the call, while the other controls are just disabled.
    _sendButton->setBusy(_busy && phonePage);
    _verifyButton->setEnabled(!_busy);
    _verifyButton->setBusy(_busy && codePage);
    _changeNumber->setEnabled(!_busy);
    // In the "data" step both page flags above are false, so the sign-in widgets are hidden as
    // well. Without a built data page the stack falls back to the sign-in page.
    if (_step == QLatin1String("data") && _dataPage)
        _pages->setCurrentWidget(_dataPage);
    else
        _pages->setCurrentWidget(_auth);
}

// Emits stepChanged() for a real change and stays silent when the step is the same. _step is
// assigned before the signal, so a listener calling step() gets the new value, but the widgets
// still show the old step until the caller runs _render().
void StaffPortalScreen::_setStep(const QString& step)
{
    if (_step == step)
        return;
    _step = step;
    emit stepChanged(step);
}

void StaffPortalScreen::_snack(const QString& text, const QColor& color)
{
    // Every message of the portal is the program's own: shown in the interface language.
    _lastMessage = gateway::tr(text);
    // The translated text and its colour are kept so that lastMessage() and lastMessageColor()
    // report what was shown.
    _lastColor = color;
    gateway::showSnack(this, _lastMessage, color);
}

// Asks for an SMS code and moves to the "code" step if the request is accepted. There are three
// outcomes: accepted, refused by the function, or no answer because the call failed. The last two
// stay on the phone step with the number still in the field, ready for another try.
void StaffPortalScreen::_send()
{
    if (_busy)
        return;
    const QString phone = _phone->text().trimmed();
    if (!portalPhoneUsable(phone)) {
        _snack(QStringLiteral("Enter your phone number"), pl::red());
        return;
    }
    // Set before the call starts, and followed by _render() so the controls are disabled while it
    // runs.
    _busy = true;
    _render();
    // The screen can be closed while the call is running. QPointer turns null when it is
    // destroyed, so the callback tests it before touching a member.
    QPointer<StaffPortalScreen> self(this);
    portalCall(portalSendBody(phone), [self](std::optional<Json> answer, QString failure) {
        if (!self)
            return;
        self->_busy = false;
        if (answer && portalAccepted(*answer)) {
            // The name has to be stored before _render(), which puts it into the prompt of the
            // code step.
            self->_greetingName = rowText(*answer, "name");
            self->_setStep(QStringLiteral("code"));
            self->_render();
            self->_snack(QStringLiteral("Code sent by SMS"), pl::green());
            return;
        }
        self->_render();
        // An empty answer means the call threw, so its failure text is shown; otherwise the
        // function did answer and the reason for the refusal is taken from that answer.
        if (!answer)
            self->_snack(failureLine(QStringLiteral("Could not send code: "), failure), pl::red());
        else
            self->_snack(portalSendRefusal(*answer), pl::red());
    });
}

// Sends the number and the code together and opens the data page on acceptance. A refusal or a
// failed call leaves the user on the code step, where the code can be corrected or the number
// changed.
void StaffPortalScreen::_verify()
{
    if (_busy)
        return;
    const QString code = _code->text().trimmed();
    if (!portalCodeUsable(code)) {
        _snack(QStringLiteral("Enter the code from the SMS"), pl::red());
        return;
    }
    _busy = true;
    _render();
    QPointer<StaffPortalScreen> self(this);
    // The number is read again from the phone field, which is hidden in this step but keeps its
    // text. Clearing that field when the step changes would send a verify request without the
    // number.
    portalCall(portalVerifyBody(_phone->text(), code), [self](std::optional<Json> answer, QString failure) {
        if (!self)
            return;
        self->_busy = false;
        if (answer && portalAccepted(*answer)) {
            // No _render() is needed on this branch, since _showData() ends with one; _busy is
            // already false by then.
            self->_showData(*answer);
            return;
        }
        self->_render();
        if (!answer)
            self->_snack(failureLine(QStringLiteral("Could not verify: "), failure), pl::red());
        else
            self->_snack(portalVerifyRefusal(*answer), pl::red());
    });
}

void StaffPortalScreen::_showData(const Json& answer)
{
    // Must be assigned before _dataView() below, because the cards are built from _data.
    _data = answer;
    if (_dataPage) {
        // removeWidget() takes the old page out of the stack without deleting it, so it is deleted
        // separately. deleteLater() waits for the event loop, so the page is not destroyed in the
        // middle of a handler.
        _pages->removeWidget(_dataPage);
        _dataPage->deleteLater();
    }
    _dataPage = _dataView();
    // The page has to be in the stack before _render(), because setCurrentWidget() needs a widget
    // the stack already contains.
    _pages->addWidget(_dataPage);
    _setStep(QStringLiteral("data"));
    _render();
}

// Goes back to the phone step with the earlier number still in the field for editing. It does
// nothing while a call is running, so a late answer cannot move the user on after the number was
// reopened.
void StaffPortalScreen::changeNumber()
{
    if (_busy)
        return;
    _setStep(QStringLiteral("phone"));
    _render();
}

// Ends the session shown on the data page: drops the stored answer and the used code and returns
// to the phone step. The phone number stays in its field, so signing in again needs just a new
// code.
void StaffPortalScreen::_reset()
{
    _setStep(QStringLiteral("phone"));
    _data = Json();
    _code->setText(QString());
    _render();
}

// Builds a fresh page from _data: a fixed header with the four cards scrolling beneath it. The
// cards are filled once, so a new answer needs a new page, which _showData() takes care of.
QWidget* StaffPortalScreen::_dataView()
{
    auto* page = new QWidget;
    paper::paintPaper(page);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The dark header bar.
    auto* header = new QFrame(page);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, pl::ink());
    header->setPalette(hp);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(20, 18, 12, 18);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    const Json& employee = rowField(_data, "employee");
    const QString name = rowText(employee, "name");
    names->addWidget(portalLabel(name.isEmpty() ? gateway::tr(QStringLiteral("My HR")) : name, 800, 19, Qt::white, header));
    const QString line = employeeLine(employee);
    // Without employee details the second line is left out altogether, so no empty gap remains
    // under the name.
    if (!line.isEmpty())
        names->addWidget(portalLabel(line, 500, 13, withAlpha(Qt::white, 0.7), header));
    hl->addLayout(names, 1);
    auto* signOut = new paper::TextButton(gateway::tr(QStringLiteral("Sign out")), header, Qt::white);
    connect(signOut, &QAbstractButton::clicked, this, [this] { _reset(); });
    hl->addWidget(signOut, 0, Qt::AlignVCenter);
    v->addWidget(header);

    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    paper::paintPaper(list);
    scroll->setWidget(list);
    list->setAutoFillBackground(true);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 16, 16, 24);
    cards->setSpacing(12);
    cards->addWidget(_payslipCard(list));
    cards->addWidget(_attendanceCard(list));
    cards->addWidget(_leaveCard(list));
    cards->addWidget(_shiftsCard(list));
    cards->addStretch(1);
    v->addWidget(scroll, 1);
    return page;
}

// Common frame for the four cards: a title row, with optional trailing text at its end, above the
// body. It takes over the body it is given, so the caller must not use that widget in another
// place.
QWidget* StaffPortalScreen::_card(const QString& title, QWidget* body, const QString& trailing, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("portalCard"));
    paintBox(card, pl::card(), pl::border(), 14);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->addWidget(portalLabel(title, 800, 15.5, pl::ink(), card), 1);
    if (!trailing.isEmpty())
        row->addWidget(portalLabel(trailing, 600, 13, pl::secondary(), card));
    v->addLayout(row);
    // The body was created under another parent; from here the card owns it and deletes it along
    // with itself.
    body->setParent(card);
    v->addWidget(body);
    return card;
}

namespace {

QWidget* portalEmpty(const QString& text, QWidget* parent)
{
    return portalLabel(text, 500, 13.5, pl::secondary(), parent);
}

// Adds one label and amount pair to the payslip. The label takes the spare width, which lines the
// amounts up at the trailing edge, and strong marks the totals with larger, heavier text.
void portalPayRow(QVBoxLayout* v, QWidget* parent, const QString& label, const Json& amount, const QColor& color,
                  bool strong)
{
    auto* row = new QHBoxLayout;
    const qreal size = strong ? 15 : 13.5;
    const int weight = strong ? 800 : 500;
    row->addWidget(portalLabel(label, weight, size, color, parent), 1);
    row->addWidget(portalLabel(portalAmount(amount), weight, size, color, parent));
    v->addLayout(row);
}


} // namespace

// Shows the figures as the payslip holds them and adds nothing up. With a basic salary of 8000,
// allowances of 1500 and a stored gross of 9800, the card shows 9800, so other earnings may be
// included without a row of their own.
QWidget* StaffPortalScreen::_payslipCard(QWidget* parent)
{
    const Json& slip = rowField(_data, "payslip");
    if (!slip.is_object())
        return _card(QStringLiteral("My Payslip"), portalEmpty(gateway::tr(QStringLiteral("No payslip on record yet.")), parent),
                     QString(), parent);
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    portalPayRow(v, body, QStringLiteral("Basic salary"), rowField(slip, "basic_sal"), pl::ink(), false);
    portalPayRow(v, body, QStringLiteral("Allowances"), rowField(slip, "ttl_allow_pay"), pl::ink(), false);
    portalPayRow(v, body, QStringLiteral("Gross earnings"), rowField(slip, "ttl_ern"), pl::ink(), true);
    v->addWidget(ccDivider(body));
    portalPayRow(v, body, QStringLiteral("Income tax"), rowField(slip, "tax"), pl::red(), false);
    portalPayRow(v, body, QStringLiteral("Social insurance"), rowField(slip, "si_empl"), pl::red(), false);
    portalPayRow(v, body, QStringLiteral("Medical insurance"), rowField(slip, "med_ins"), pl::red(), false);
    portalPayRow(v, body, QStringLiteral("Total deductions"), rowField(slip, "ttl_ded"), pl::red(), true);
    v->addWidget(ccDivider(body));
    portalPayRow(v, body, QStringLiteral("Net pay"), rowField(slip, "net_pay"), pl::green(), true);
    // If portalDays() gives 22, 3 and 1, the line reads "Worked 22d · OT 3d · Absent 1d".
    v->addWidget(portalLabel(QStringLiteral("Worked ") + portalDays(rowField(slip, "d_day")) + QStringLiteral("d · OT ")
                                 + portalDays(rowField(slip, "o_day")) + QStringLiteral("d · Absent ")
                                 + portalDays(rowField(slip, "a_day")) + QStringLiteral("d"),
                             500, 12, pl::secondary(), body));
    return _card(QStringLiteral("My Payslip"), body, payslipPeriod(slip), parent);
}

QWidget* StaffPortalScreen::_attendanceCard(QWidget* parent)
{
    const Json& rows = rowField(_data, "attendance");
    // Worked out before the empty check, so the empty card carries the count too. It is taken from
    // the whole list, not from the few rows drawn below.
    const QString trailing = fmtCount(attendanceDays(rows), QStringLiteral("days this month"));
    if (!rows.is_array() || rows.empty())
        return _card(QStringLiteral("My Attendance"),
                     portalEmpty(gateway::tr(QStringLiteral("No attendance this month.")), parent), trailing, parent);
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    int shown = 0;
    for (const Json& row : rows) {
        // Compares first and increments afterwards, so six rows are drawn and the seventh ends the
        // loop: a list of 9 shows its first 6, in the order received.
        if (shown++ == 6)
            break;
        auto* line = new QHBoxLayout;
        line->addWidget(portalLabel(rowText(row, "date"), 500, 13.5, pl::ink(), body), 1);
        line->addWidget(portalLabel(portalClock(rowField(row, "clock_in")) + QStringLiteral(" – ")
                                        + portalClock(rowField(row, "clock_out")),
                                    600, 13.5, pl::secondary(), body));
        v->addLayout(line);
    }
    return _card(QStringLiteral("My Attendance"), body, trailing, parent);
}

// Balances and requests are handled separately: when the balance is missing a message takes its
// place, and recent requests are still listed below it.
QWidget* StaffPortalScreen::_leaveCard(QWidget* parent)
{
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const Json& balance = rowField(_data, "leave_balance");
    if (!balance.is_object()) {
        v->addWidget(portalEmpty(gateway::tr(QStringLiteral("No leave balance on record.")), body));
    } else {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // Pairs each caption with its key in the balance object. "al_bal" is annual and "a_bal" is
        // casual, one letter apart, so take care when editing. The order here is the order on
        // screen.
        const std::pair<const char*, const char*> entries[] = {
            {"Annual", "al_bal"}, {"Sick", "s_bal"}, {"Casual", "a_bal"}, {"Unpaid", "ul_bal"}};
        for (const auto& [caption, key] : entries) {
            auto* chip = new QFrame(body);
            chip->setObjectName(QStringLiteral("balChip"));
            paintBox(chip, pl::raised(), {}, 10);
            auto* cv = new QVBoxLayout(chip);
            cv->setContentsMargins(8, 8, 8, 8);
            cv->setSpacing(2);
            auto* value = portalLabel(leaveBalanceText(rowField(balance, key)), 800, 17, pl::ink(), chip);
            value->setAlignment(Qt::AlignCenter);
            auto* cap = portalLabel(QString::fromLatin1(caption), 500, 11.5, pl::secondary(), chip);
            cap->setAlignment(Qt::AlignCenter);
            cv->addWidget(value);
            cv->addWidget(cap);
            chips->addWidget(chip, 1);
        }
        v->addLayout(chips);
    }
    const Json& requests = rowField(_data, "leave_requests");
    if (requests.is_array() && !requests.empty()) {
        v->addSpacing(4);
        v->addWidget(portalLabel(gateway::tr(QStringLiteral("Recent requests")), 700, 13, pl::secondary(), body));
        for (const Json& r : requests) {
            auto* line = new QHBoxLayout;
            auto* what = portalLabel(rowText(r, "leave_type") + QStringLiteral(" · ") + rowText(r, "from_date"), 500, 13.5,
                                     pl::ink(), body);
            // With the Ignored policy the text's own width no longer counts, and 40 pixels is the
            // least it gets. A long leave type is cut off instead of pushing the status pill out
            // or widening the card.
            what->setMinimumWidth(40);
            what->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(what, 1);
            const QString status = leaveStatusText(r);
            // The colour is looked up from the status text, so a change to the wording in
            // leaveStatusText() has to be matched in leaveStatusColor().
            const QColor c = leaveStatusColor(status);
            auto* pill = portalLabel(status, 700, 11.5, c, body);
            pill->setContentsMargins(10, 3, 10, 3);
            // The fill is the text colour at 31/255, about 12 percent opacity, so each pill gets a
            // pale tint of its own status colour.
            paintRoundedFill(pill, cssColor(colmera::withOpacity(c, 31 / 255.0)), 9);
            line->addWidget(pill);
            v->addLayout(line);
        }
    }
    return _card(QStringLiteral("My Leave"), body, QString(), parent);
}

// Lists the shifts in the order received and, unlike the attendance card, without a limit on the
// number of rows.
QWidget* StaffPortalScreen::_shiftsCard(QWidget* parent)
{
    const Json& shifts = rowField(_data, "shifts");
    if (!shifts.is_array() || shifts.empty())
        return _card(QStringLiteral("My Upcoming Shifts"),
                     portalEmpty(gateway::tr(QStringLiteral("No upcoming shifts scheduled.")), parent), QString(), parent);
    auto* body = new QWidget(parent);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    for (const Json& s : shifts) {
        auto* line = new QHBoxLayout;
        line->addWidget(portalLabel(rowText(s, "date"), 500, 13.5, pl::ink(), body));
        // A shift without a type shows just its date and hours; the stretch after it keeps the
        // hours at the trailing edge either way.
        const QString type = rowText(s, "shift_type");
        if (!type.isEmpty())
            line->addWidget(portalLabel(type, 700, 13, pl::accent(), body));
        line->addStretch(1);
        line->addWidget(portalLabel(portalClock(rowField(s, "clock_in")) + QStringLiteral(" – ")
                                        + portalClock(rowField(s, "clock_out")),
                                    600, 13.5, pl::secondary(), body));
        v->addLayout(line);
    }
    return _card(QStringLiteral("My Upcoming Shifts"), body, QString(), parent);
}

QUILLORA_REGISTER_SCREEN(StaffPortalScreen)

} // namespace app
