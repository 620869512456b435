/*
 * Leads a user from a company name to an account request or to the state of an earlier one, as one
 * widget whose pages are swapped by the name in _step. User actions call _lookup, _sendCode,
 * _submit or _checkStatus; these go through _call to one server function, and an accepted answer
 * is stored before _go shows the next page. _render is the single place where state reaches the
 * widgets: it rebuilds the page when _step has changed and otherwise refreshes only the error and
 * busy state. The input fields belong to the screen and are lent to pages, so typed text outlasts
 * a page.
 */
#include "app/screens/auth/company_access_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/navigation/screen_registry.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/company_access_rules.h"
#include "app/screens/auth/paper_components.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/remote_photo_view.h"
#include "platform/clock/clock.h"
#include "platform/ui/navigator.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

namespace pl = app::paper_look;

// Turns the three outcomes of a request into one callback. An object is passed on, an answer of
// another type becomes an empty optional, and an exception becomes a made-up refusal with the
// reason "network". The latter two end in different messages: the general one and the one about
// the connection.
QCoro::Task<void> accessCall(Json body, std::function<void(std::optional<Json>)> done)
{
    std::optional<Json> result;
    try {
        Json answer = co_await gateway::invokeFunction(QStringLiteral("access-request"), body);
        if (answer.is_object())
            result = std::move(answer);
    } catch (...) {
        Json network = Json::object();
        network["ok"] = false;
        network["reason"] = "network";
        result = std::move(network);
    }
    // Called outside the try block, so an exception from the page code is not mistaken for a
    // network failure.
    done(std::move(result));
}

// The company's logo: the picture at its https address (companyLogoLink), fetched through
// the program's image loader; otherwise (and when the picture cannot be loaded) the first
// letter of the name.
class CompanyLogo : public QWidget {
public:
    CompanyLogo(const QString& url, const QString& name, QWidget* parent) : QWidget(parent), _initial(companyInitial(name))
    {
        setFixedSize(72, 72);
        // Without an acceptable address no request is made and the initial stays.
        if (const std::optional<QUrl> link = companyLogoLink(url))
            fetch(*link);
    }

private:
    void fetch(QUrl link)
    {
        // The lambda captures nothing and takes parameters instead. Parameters are kept in the
        // coroutine's frame, while captures would be gone with the temporary lambda at the first
        // suspension.
        [](QPointer<CompanyLogo> self, QUrl link) -> QCoro::Task<> {
            const QImage image = co_await fetchRemoteImage(std::move(link));
            // The page with this logo may have been replaced during the download, so the pointer
            // is tested before the picture is stored.
            if (!self || image.isNull())
                co_return;
            self->_picture = QPixmap::fromImage(image);
            self->update();
        }(QPointer<CompanyLogo>(this), std::move(link));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 18, 18);
        p.setClipPath(clip);
        // Painted before the picture, so the green shows through transparent parts of a logo and
        // is the ground for the initial.
        p.fillRect(rect(), pl::deepGreen());
        if (!_picture.isNull()) {
            p.drawPixmap(rect(), _picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            return;
        }
        p.setPen(Qt::white);
        p.setFont(paperFont(800, 30));
        p.drawText(rect(), Qt::AlignCenter, _initial);
    }

private:
    QString _initial;
    QPixmap _picture;
};

QLabel* accessLine(const QString& text, QWidget* parent)
{
    return paper::sub(text, parent);
}

} // namespace

// Builds the parts that stay for the life of the screen: the fields, the scroll area, the back
// arrow and the error box. The page itself comes from _render, which has to run after _column and
// _errorBox exist.
CompanyAccessScreen::CompanyAccessScreen(const std::optional<QString>& companyCode, QWidget* parent)
    : QWidget(parent), _companyCode(companyCode)
{
    paper::paintPaper(this);
    _companyName = paper::field(gateway::tr(QStringLiteral("Company name")), AuthIcon::Business, this);
    _companyName->setSubmitAction([this] { _lookup(); });
    _fullName = paper::field(gateway::tr(QStringLiteral("Full name")), AuthIcon::Person, this);
    _email = paper::field(gateway::tr(QStringLiteral("Work email (your invite goes here)")), AuthIcon::At, this);
    _phone = paper::field(gateway::tr(QStringLiteral("Mobile number")), AuthIcon::Phone, this);
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _code = paper::field(gateway::tr(QStringLiteral("SMS code")), AuthIcon::Key, this);
    _code->edit()->setMaxLength(6);
    // The hint only suggests a keyboard layout. It does not stop letters from a hardware keyboard,
    // whereas the maximum length above does limit the input to six characters.
    _code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _employeeCode = paper::field(gateway::tr(QStringLiteral("Employee code (optional)")), AuthIcon::Tag, this);
    _employeeCode->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The fields are children of the screen without a place in a layout yet, so they would appear
    // in its corner if they were not hidden.
    for (auto* f : {_companyName, _fullName, _email, _phone, _code, _employeeCode})
        f->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    paper::paintPaper(holder);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(12, 12, 12, 24);
    auto* back = new paper::BackArrow(holder);
    // At the first step _back has nowhere to go and returns false, and then the arrow leaves the
    // screen.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (!_back())
            _leave();
    });
    v->addWidget(back, 0, Qt::AlignLeading);
    auto* centre = new QHBoxLayout;
    v->addLayout(centre, 1);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(440);
    centre->addWidget(column);
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(12, 0, 12, 0);
    _column->setSpacing(0);
    _errorBox = new paper::ErrorBox(column);
    _column->addStretch(1);
    _column->addStretch(2);
    // The order becomes stretch, error box, stretch. _render later inserts the page at index 1
    // too, which puts it above the error box. The stretches of 1 and 2 leave a third of the free
    // height above the content.
    _column->insertWidget(1, _errorBox);

    if (_companyCode) {
        // A code of blanks only becomes no code, so showEvent then puts the focus in the name
        // field and does not start a lookup.
        const QString code = _companyCode->trimmed();
        _companyCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        if (_companyCode)
            _companyName->setText(code);
    }
    _render();
}

void CompanyAccessScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A widget can be shown more than once; the flag keeps a later show from setting the guard
    // again or repeating the lookup.
    if (_opened)
        return;
    _opened = true;
    // The system back steps back inside the screen, and leaves it only from "find".
    platform::ui::Navigator::setPopGuard(this, [self = QPointer<CompanyAccessScreen>(this)] {
        // True lets the navigator close the screen. In other steps the guard goes back one page
        // itself and returns false to keep the screen open.
        if (!self || self->_step == QLatin1String("find"))
            return true;
        self->_back();
        return false;
    });
    QPointer<CompanyAccessScreen> self(this);
    // Delayed until the show event has been handled, so the lookup or the focus change starts from
    // the event loop.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->_companyCode)
            self->_lookup();
        else
            self->_companyName->edit()->setFocus(Qt::OtherFocusReason);
    });
}

void CompanyAccessScreen::keyPressEvent(QKeyEvent* e)
{
    // Handled keys return without the base call, which would ignore the event and let it travel on
    // to the parent widget.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        if (!_back())
            _leave();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CompanyAccessScreen::_leave()
{
    // The guard is removed first because it answers false in steps other than "find". "Sign in" on
    // the company page, for example, would otherwise risk being turned into a step back.
    platform::ui::Navigator::setPopGuard(this, {});
    gateway::pop(this);
}

// Read from the record stored by the last accepted lookup, so the later requests depend on _lookup
// having succeeded.
QString CompanyAccessScreen::_tid() const
{
    return rowText(_company, "tenant_id");
}

QString CompanyAccessScreen::_reason(const QString& code) const
{
    return gateway::tr(accessReasonMessage(code));
}

// The step has to be set before _render, which compares it with the step the page was built for.
// Going to the current step is allowed: the page stays, the error is cleared and the signal is
// still emitted. Listeners are told after the new page is in place.
void CompanyAccessScreen::_go(const QString& step)
{
    _step = step;
    _error.clear();
    _render();
    emit stepChanged(step);
}

// Returns whether there was a step to go back to; the arrow and the key handler leave the screen
// on false.
bool CompanyAccessScreen::_back()
{
    const QString to = joinBackStep(_step);
    if (to.isEmpty())
        return false;
    _go(to);
    return true;
}

// Common path of the four requests. It marks the screen busy and clears the old error before
// sending, and it does not test _busy itself, so each caller does that first.
void CompanyAccessScreen::_call(const Json& body, std::function<void(std::optional<Json>)> then)
{
    _busy = true;
    _error.clear();
    _render();
    QPointer<CompanyAccessScreen> self(this);
    accessCall(body, [self, then = std::move(then)](std::optional<Json> result) {
        if (!self)
            return;
        // Busy is cleared before the continuation runs, so that the page it opens is built with
        // enabled controls and it could start another request.
        self->_busy = false;
        self->_render();
        then(std::move(result));
    });
}

// An answer without a reason, or no answer at all, leads to the general message. The extra _render
// is needed because _call has already drawn the screen with an empty error.
void CompanyAccessScreen::_refuse(const std::optional<Json>& answer)
{
    _error = _reason(accessRefusalReason(answer));
    _render();
}

void CompanyAccessScreen::_lookup()
{
    if (_busy)
        return;
    const QString name = _companyName->text().trimmed();
    // A name under two characters is ignored silently: no request, no message.
    if (name.size() < 2)
        return;
    QPointer<CompanyAccessScreen> self(this);
    _call(accessLookupBody(name), [self](std::optional<Json> r) {
        if (!self)
            return;
        if (!accessAccepted(r)) {
            self->_refuse(r);
            return;
        }
        self->_branches = sortJoinBranches(rowField(*r, "branches"));
        // Taken from the new list on each lookup, so a branch chosen for an earlier company is
        // replaced by the new preset or by nothing.
        self->_branchId = presetJoinBranch(self->_branches);
        self->_company = rowField(*r, "company");
        // Comes last, since building the company page reads _company at once.
        self->_go(QStringLiteral("company"));
    });
}

void CompanyAccessScreen::_requestCode()
{
    if (_busy)
        return;
    // Checked before anything is sent, so an incomplete form does not cause an SMS. The message
    // appears on the same page and the typed values stay.
    if (const auto reason = joinFormReason(_fullName->text(), _email->text(), _phone->text(), _branchId, _position)) {
        _error = _reason(*reason);
        _render();
        return;
    }
    _sendCode(QStringLiteral("request"));
}

// The purpose goes into the body and also decides the next step: "status" leads to "status_code",
// and other values lead to "request_code".
void CompanyAccessScreen::_sendCode(const QString& purpose)
{
    if (_busy)
        return;
    QPointer<CompanyAccessScreen> self(this);
    _call(accessSendOtpBody(_tid(), _phone->text(), purpose), [self, purpose](std::optional<Json> r) {
        if (!self)
            return;
        if (!accessAccepted(r)) {
            self->_refuse(r);
            return;
        }
        // An earlier code is removed, so it cannot be sent by mistake after a new one was
        // requested. When the user asks again from a code page the step does not change, and this
        // is what empties the field on it.
        self->_code->setText(QString());
        self->_go(purpose == QLatin1String("status") ? QStringLiteral("status_code") : QStringLiteral("request_code"));
    });
}

void CompanyAccessScreen::_submit()
{
    if (_busy)
        return;
    QPointer<CompanyAccessScreen> self(this);
    // The whole form is sent again together with the code; it is read from the fields, which still
    // hold their text although the form page is gone. The alias is passed through as the lookup
    // gave it, or as null. Testing contains first keeps the index operator from adding an empty
    // entry to _company.
    _call(accessSubmitBody(_tid(), _phone->text(), _code->text(), _fullName->text(), _email->text(),
                           _branchId.value_or(QString()), _position.value_or(QString()), _employeeCode->text(),
                           _company.is_object() && _company.contains("alias") ? _company["alias"] : Json()),
          [self](std::optional<Json> r) {
              if (!self)
                  return;
              if (!accessAccepted(r)) {
                  self->_refuse(r);
                  return;
              }
              self->_go(QStringLiteral("sent"));
          });
}

void CompanyAccessScreen::_checkStatus()
{
    if (_busy)
        return;
    QPointer<CompanyAccessScreen> self(this);
    _call(accessStatusBody(_tid(), _phone->text(), _code->text()), [self](std::optional<Json> r) {
        if (!self)
            return;
        if (!accessAccepted(r)) {
            self->_refuse(r);
            return;
        }
        // Stored before the step changes, because _statusView reads the answer while it builds the
        // page.
        self->_statusAnswer = *r;
        self->_go(QStringLiteral("status"));
    });
}

// ---- pages

void CompanyAccessScreen::_render()
{
    // Keep the fields alive across pages: take them back before the old page goes.
    static const char* const kBuiltFor = "builtForStep";
    // The page carries the name of the step it was built for. While that matches, a change of
    // error or busy state leaves the widgets alone, so focus and menu choices are not disturbed by
    // a request.
    if (!_page || _page->property(kBuiltFor).toString() != _step) {
        for (auto* f : {_companyName, _fullName, _email, _phone, _code, _employeeCode}) {
            f->hide();
            f->setParent(this);
        }
        // Both lists hold plain pointers into the old page, so they are emptied before it is
        // deleted and refilled by _content.
        _busyControls.clear();
        _primaries.clear();
        if (_page) {
            _column->removeWidget(_page);
            // Deleted later and not at once, because _render often runs inside the click handler
            // of a button on this very page.
            _page->deleteLater();
        }
        _page = _content();
        _page->setProperty(kBuiltFor, _step);
        // Index 1 is free again after the removal, so the order of stretch, page, error box and
        // stretch is kept.
        _column->insertWidget(1, _page);
    }
    _errorBox->setMessage(_error);
    // Done on each call and not only after a rebuild, so new and old pages alike follow _busy.
    // Primary buttons also show the busy state, while the other controls are just disabled.
    for (QWidget* w : _busyControls)
        w->setEnabled(!_busy);
    for (auto* b : _primaries) {
        b->setEnabled(!_busy);
        b->setBusy(_busy);
    }
}

// Maps the step name to its page builder. The builders also fill _busyControls and _primaries, so
// they are meant to be called only from _render after those lists were cleared.
QWidget* CompanyAccessScreen::_content()
{
    if (_step == QLatin1String("find"))
        return _find();
    if (_step == QLatin1String("company"))
        return _companyPage();
    if (_step == QLatin1String("request"))
        return _requestForm();
    // Both code steps share one page and differ only in the button text and in the action that
    // runs.
    if (_step == QLatin1String("request_code"))
        return _codeStep(gateway::tr(QStringLiteral("Submit request")), [this] { _submit(); });
    if (_step == QLatin1String("status_code"))
        return _codeStep(gateway::tr(QStringLiteral("Check status")), [this] { _checkStatus(); });
    if (_step == QLatin1String("sent"))
        return _sent();
    if (_step == QLatin1String("status_phone"))
        return _statusPhone();
    if (_step == QLatin1String("status"))
        return _statusView();
    // An unknown step gets an empty widget, so _render can use the result without a null test.
    return new QWidget;
}

namespace {

// A page and the layout inside it, returned together so that a builder can unpack both in one
// line. The page owns the layout.
struct AccessPage {
    QWidget* page;
    QVBoxLayout* v;
};

AccessPage accessPage(AuthIcon icon, const QColor& iconColor, const QString& title, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(0);
    // Only a null title skips the icon and heading, as on the company page, which passes
    // QString(); an empty but non-null text would still add them.
    if (!title.isNull()) {
        v->addWidget(new paper::IconTile(icon, iconColor, page), 0, Qt::AlignHCenter);
        v->addSpacing(18);
        v->addWidget(paper::title(title, page));
        v->addSpacing(8);
    }
    return {page, v};
}

// Lends a field of the screen to a page. The explicit show is needed because _render hid the
// field, and a widget hidden that way stays hidden even when its new parent is shown.
void accessAddField(QVBoxLayout* v, signin::FrostField* f, QWidget* page)
{
    f->setParent(page);
    v->addWidget(f);
    f->show();
    v->addSpacing(6);
}

} // namespace

QWidget* CompanyAccessScreen::_find()
{
    auto [page, v] = accessPage(AuthIcon::Apartment, pl::accent(), gateway::tr(QStringLiteral("Sign in with your company")), this);
    v->addWidget(accessLine(gateway::tr(QStringLiteral("Enter your company or restaurant name.")), page));
    v->addSpacing(22);
    accessAddField(v, _companyName, page);
    // The field is locked during the lookup, so its text still matches the request when the answer
    // arrives. Enter in the field calls _lookup as well, through the action set in the
    // constructor.
    _busyControls << _companyName;
    v->addSpacing(10);
    auto* go = new paper::PrimaryButton(gateway::tr(QStringLiteral("Continue")), page);
    connect(go, &QAbstractButton::clicked, this, [this] { _lookup(); });
    _primaries << go;
    v->addWidget(go);
    return page;
}

// Built from the lookup record alone, without a further request. It is the hub of the flow: its
// buttons lead to the form, to the status check or out of the screen.
QWidget* CompanyAccessScreen::_companyPage()
{
    auto [page, v] = accessPage(AuthIcon::Apartment, pl::accent(), QString(), this);
    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("companyCard"));
    paintBox(card, pl::card(), pl::border(), 18);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(20, 24, 20, 22);
    cv->setSpacing(10);
    const QString name = rowText(_company, "name");
    cv->addWidget(new CompanyLogo(rowText(_company, "logo_url"), name, card), 0, Qt::AlignHCenter);
    auto* nameLabel = paper::title(name, card);
    nameLabel->setFont(paperFont(900, 22));
    cv->addWidget(nameLabel);
    const QString brand = rowText(_company, "brand");
    // With a brand "A" in a company "B" the line reads "A · part of B"; without a brand the line
    // is omitted.
    if (!brand.isEmpty())
        cv->addWidget(accessLine(brand + QStringLiteral(" · ") + gateway::tr(QStringLiteral("part of")) + QLatin1Char(' ') + name,
                                 card));
    v->addWidget(card);
    v->addSpacing(18);
    auto* signIn = new paper::PrimaryButton(gateway::tr(QStringLiteral("Sign in")), page);
    connect(signIn, &QAbstractButton::clicked, this, [this] { _leave(); });
    _primaries << signIn;
    v->addWidget(signIn);
    v->addSpacing(10);
    const Json& enabled = rowField(_company, "requests_enabled");
    // The button is withheld only when the value is exactly false. A missing field or a value of
    // another type still offers the request.
    if (!(enabled.is_boolean() && !enabled.get<bool>())) {
        auto* request = new paper::SecondaryButton(gateway::tr(QStringLiteral("Request an account")), AuthIcon::PersonAdd, page);
        request->setObjectName(QStringLiteral("requestAccount"));
        connect(request, &QAbstractButton::clicked, this, [this] { _go(QStringLiteral("request")); });
        _busyControls << request;
        v->addWidget(request);
        v->addSpacing(10);
    }
    auto* check = new paper::SecondaryButton(gateway::tr(QStringLiteral("Check my request")), AuthIcon::Hourglass, page);
    // Only changes the page; nothing is sent until the number is entered there.
    connect(check, &QAbstractButton::clicked, this, [this] { _go(QStringLiteral("status_phone")); });
    _busyControls << check;
    v->addWidget(check);
    v->addSpacing(16);
    v->addWidget(accessLine(gateway::tr(QStringLiteral(
                                "New here? Request an account — HQ reviews it and you will get an SMS and an email once it is approved.")),
                            page));
    return page;
}

QWidget* CompanyAccessScreen::_requestForm()
{
    auto [page, v] = accessPage(AuthIcon::PersonAdd, pl::accent(), gateway::tr(QStringLiteral("Request an account")), this);
    v->addWidget(accessLine(gateway::tr(QStringLiteral("Your request goes to")) + QLatin1Char(' ') + rowText(_company, "name")
                                + QLatin1Char(' ') + gateway::tr(QStringLiteral("HQ for approval.")),
                            page));
    v->addSpacing(18);
    // The same field objects return on each visit, so stepping back from the code page shows what
    // was typed before.
    accessAddField(v, _fullName, page);
    accessAddField(v, _email, page);
    accessAddField(v, _phone, page);
    _busyControls << _fullName << _email << _phone;

    auto* branch = new paper::Menu(gateway::tr(QStringLiteral("Branch")), AuthIcon::Shop, page);
    branch->setObjectName(QStringLiteral("branchMenu"));
    QComboBox* bc = branch->combo();
    // The first entry is blank and carries an invalid QVariant, which stands for no choice. It is
    // also the current entry until another index is set.
    bc->addItem(QString(), QVariant());
    for (const Json& b : _branches)
        bc->addItem(joinBranchLabel(b, gateway::tr(QStringLiteral("office"))), rowText(b, "id"));
    if (_branchId) {
        // findData gives -1 when the id is not in the list, and the blank entry is selected then.
        const int at = bc->findData(*_branchId);
        bc->setCurrentIndex(at < 0 ? 0 : at);
    }
    // The activated signal comes only from the user's choice and not from setCurrentIndex, so
    // filling the menu does not write to _branchId. The choice is kept in the member because the
    // menu is deleted with the page.
    connect(bc, &QComboBox::activated, this, [this, bc](int i) {
        const QVariant d = bc->itemData(i);
        _branchId = d.isValid() ? std::optional<QString>(d.toString()) : std::nullopt;
    });
    v->addWidget(branch);
    v->addSpacing(6);
    auto* position = new paper::Menu(gateway::tr(QStringLiteral("Position")), AuthIcon::Badge, page);
    position->setObjectName(QStringLiteral("positionMenu"));
    QComboBox* pc = position->combo();
    pc->addItem(QString(), QVariant());
    // The text is translated but the data is the English value, so the position that is stored and
    // sent does not depend on the language.
    for (const QString& p : joinPositions())
        pc->addItem(gateway::tr(p), p);
    // A value not found gives -1, and max turns it into 0, the blank entry.
    if (_position)
        pc->setCurrentIndex(std::max(0, pc->findData(*_position)));
    connect(pc, &QComboBox::activated, this, [this, pc](int i) {
        const QVariant d = pc->itemData(i);
        _position = d.isValid() ? std::optional<QString>(d.toString()) : std::nullopt;
    });
    v->addWidget(position);
    v->addSpacing(6);
    _busyControls << branch << position;
    accessAddField(v, _employeeCode, page);
    _busyControls << _employeeCode;
    v->addSpacing(10);
    auto* send = new paper::PrimaryButton(gateway::tr(QStringLiteral("Send SMS code")), page);
    // Goes through _requestCode and not straight to _sendCode, so the form is checked first.
    connect(send, &QAbstractButton::clicked, this, [this] { _requestCode(); });
    _primaries << send;
    v->addWidget(send);
    return page;
}

// The action is used twice, for the button and for Enter in the code field, so both do the same
// thing.
QWidget* CompanyAccessScreen::_codeStep(const QString& label, std::function<void()> action)
{
    auto [page, v] = accessPage(AuthIcon::Sms, pl::accent(), gateway::tr(QStringLiteral("Enter the SMS code")), this);
    v->addWidget(accessLine(gateway::tr(QStringLiteral("We sent a 6-digit code to")) + QLatin1Char(' ')
                                + _phone->text().trimmed() + QLatin1Char('.'),
                            page));
    v->addSpacing(18);
    accessAddField(v, _code, page);
    // Set anew on each build because the two code steps share this field; otherwise Enter on the
    // status page would still run the action of the request page.
    _code->setSubmitAction(action);
    _busyControls << _code;
    v->addSpacing(10);
    auto* main = new paper::PrimaryButton(label, page);
    connect(main, &QAbstractButton::clicked, this, action);
    _primaries << main;
    v->addWidget(main);
    v->addSpacing(8);
    auto* again = new paper::TextButton(gateway::tr(QStringLiteral("Send a new code")), page);
    // The purpose is derived from the step at the time of the click: "status_code" asks with
    // "status", and the request page asks with "request".
    connect(again, &QAbstractButton::clicked, this, [this] {
        _sendCode(_step == QLatin1String("status_code") ? QStringLiteral("status") : QStringLiteral("request"));
    });
    _busyControls << again;
    v->addWidget(again, 0, Qt::AlignHCenter);
    return page;
}

QWidget* CompanyAccessScreen::_sent()
{
    auto [page, v] = accessPage(AuthIcon::Check, pl::green(), gateway::tr(QStringLiteral("Request sent")), this);
    const QString name = rowText(_company, "name");
    // The address comes from the e-mail field, which outlives the form page, and is trimmed just
    // as it was in the submitted body.
    v->addWidget(accessLine(gateway::tr(QStringLiteral("Your request was sent to")) + QLatin1Char(' ') + name + QLatin1Char(' ')
                                + gateway::tr(QStringLiteral("HQ.")) + QLatin1Char(' ')
                                + gateway::tr(QStringLiteral("You will get an SMS, and an email at")) + QLatin1Char(' ')
                                + _email->text().trimmed() + QLatin1Char(' ')
                                + gateway::tr(QStringLiteral("to set your password once it is approved.")),
                            page));
    v->addSpacing(20);
    auto* back = new paper::SecondaryButton(gateway::tr(QStringLiteral("Back to sign in")), AuthIcon::Login, page);
    // Leaves the whole screen, whereas the back arrow on this page leads to the company page.
    connect(back, &QAbstractButton::clicked, this, [this] { _leave(); });
    _busyControls << back;
    v->addWidget(back);
    return page;
}

QWidget* CompanyAccessScreen::_statusPhone()
{
    auto [page, v] = accessPage(AuthIcon::Hourglass, pl::accent(), gateway::tr(QStringLiteral("Check my request")), this);
    v->addWidget(accessLine(gateway::tr(QStringLiteral("Enter the mobile number you used for the request.")), page));
    v->addSpacing(18);
    // This is the same field as in the request form, so a number typed there is already filled in
    // here.
    accessAddField(v, _phone, page);
    _busyControls << _phone;
    v->addSpacing(10);
    auto* send = new paper::PrimaryButton(gateway::tr(QStringLiteral("Send SMS code")), page);
    // Calls _sendCode directly, because the name, e-mail, branch and position checks of the form
    // do not apply to a status query.
    connect(send, &QAbstractButton::clicked, this, [this] { _sendCode(QStringLiteral("status")); });
    _primaries << send;
    v->addWidget(send);
    return page;
}

QWidget* CompanyAccessScreen::_statusView()
{
    const QString kind = joinStatusKind(_statusAnswer);
    // The defaults describe the waiting state; the branches below replace them for the other
    // kinds. The page is created only afterwards, since its icon, color and title have to be known
    // first.
    AuthIcon icon = AuthIcon::Hourglass;
    QColor color = pl::amber();
    QString title = gateway::tr(QStringLiteral("Waiting for approval"));
    QString line;
    bool offerRequest = false;
    if (kind == QLatin1String("approved")) {
        icon = AuthIcon::CheckCircle;
        color = pl::green();
        title = gateway::tr(QStringLiteral("Approved"));
        line = gateway::tr(QStringLiteral("Check your email")) + QStringLiteral(" (") + rowText(_statusAnswer, "email")
            + QStringLiteral(") ") + gateway::tr(QStringLiteral("for the link to set your password, then sign in."));
    } else if (kind == QLatin1String("rejected")) {
        icon = AuthIcon::Cancel;
        color = pl::red();
        title = gateway::tr(QStringLiteral("Not approved"));
        const QString reason = rowText(_statusAnswer, "reason");
        // A rejection without a reason shows a dash, so the line does not end after the colon.
        line = gateway::tr(QStringLiteral("Reason")) + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("—") : reason);
        offerRequest = true;
    } else if (kind == QLatin1String("expired")) {
        icon = AuthIcon::TimerOff;
        color = pl::secondary();
        title = gateway::tr(QStringLiteral("Expired"));
        // The period is only wording here. No days are counted on this side; the state comes from
        // the answer.
        line = gateway::tr(QStringLiteral("Your request was not reviewed within 30 days. You can send a new one."));
        offerRequest = true;
    } else {
        const QDateTime at = parseIsoDateTime(rowText(_statusAnswer, "created_at"));
        // Converted to the local zone before formatting, because the day can differ: 22:30 in UTC
        // is already 01:30 of the next day at UTC+3.
        const QString when = at.isValid() ? fmtDate(at.toTimeZone(platform::clock().localZone())) : QString();
        line = gateway::tr(QStringLiteral("Sent")) + QLatin1Char(' ') + when + QStringLiteral(". ")
            + gateway::tr(QStringLiteral("HQ will review it soon."));
    }
    auto [page, v] = accessPage(icon, color, title, this);
    v->addWidget(accessLine(line, page));
    // Offered only after a rejection or an expiry. While a request is waiting or approved there is
    // no button for another one.
    if (offerRequest) {
        v->addSpacing(20);
        auto* request = new paper::SecondaryButton(gateway::tr(QStringLiteral("Request an account")), AuthIcon::PersonAdd, page);
        connect(request, &QAbstractButton::clicked, this, [this] { _go(QStringLiteral("request")); });
        _busyControls << request;
        v->addWidget(request);
    }
    return page;
}

namespace {
// "companyCode": the company of a launch link.
const bool registeredCompanyAccess = ScreenRegistry::instance().add(
    QStringLiteral("CompanyAccessScreen"), [](const Json& args) -> QWidget* {
        // An absent or empty code opens the screen with the name field focused; a given one fills
        // the field and starts the lookup on the first show. The registration itself runs during
        // static initialization, as the initial value of the constant.
        const QString code = rowText(args, "companyCode");
        return new CompanyAccessScreen(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    });
} // namespace

} // namespace app
