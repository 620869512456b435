/*
 * Builds the sign-in screen and runs the ways out of it: password, Google through the browser, the
 * demo, and the company, sign-up and staff screens. Handlers change plain state fields (busy,
 * success, message, offline) and then call _render, which copies them into the widgets. Texts are
 * set by closures collected in _texts while the parts are built, and _retranslate runs them again,
 * so the parts must exist before its first call. Password and Google sign-in both end in
 * _finishSignIn, which loads the workspace and opens the next screen. Waiting work holds a
 * QPointer, because the screen can be deleted meanwhile.
 */
#include "app/screens/auth/login_screen.h"

#include "app/config/app_config.h"
#include "app/widgets/brand_marks.h"
#include "platform/backend/backend_client.h"

#include "app/navigation/screen_registry.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/company_access_screen.h"
#include "app/screens/auth/forgot_password_sheet.h"
#include "app/screens/auth/onboarding_screen.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/screens/auth/sign_in_rules.h"
#include "app/screens/auth/signup_screen.h"
#include "app/screens/auth/staff_portal_screen.h"
#include "app/utils/values.h"
#include "platform/ui/mirror.h"
#include "platform/ui/motion.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <qcorotimer.h>

namespace app {

namespace {

// A box in `parent` holding a column with these margins and spacing.
QVBoxLayout* loginColumnBox(QWidget* parent, const QMargins& margins, int spacing, QWidget*& box)
{
    // The new widget goes back through `box` and its layout through the return value; whatever
    // `box` pointed to before is overwritten. `parent` owns the widget.
    box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(margins);
    v->setSpacing(spacing);
    return v;
}

namespace sl = app::signin_look;

// Window width from which the two columns stand side by side; 900 itself already counts as wide.
constexpr int kWideFrom = 900;

// The entrance of one part: the run's value mapped through [begin, end] with an
// ease-out-cubic curve.
qreal loginSlice(qreal t, qreal begin, qreal end)
{
    // Before `begin` the part stays at 0 and after `end` at 1. With t = 0.2 in [0, 0.40] the local
    // value is 0.5, which the curve lifts to 1 - 0.5³ = 0.875. `begin` and `end` must differ,
    // since their difference is the divisor.
    const qreal local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
}

// A text button with a leading icon, in the muted sign-in colour.
class LoginTextButton : public QAbstractButton {
public:
    LoginTextButton(AuthIcon icon, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(icon)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
        // May shrink below its text on a narrow window; the text is then elided.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Icon 18, gap 8 and 24 of side room around the text. paintEvent elides only beyond width
        // - 34, so at this hint the text has 16 pixels to spare: a text of 200 gives a hint of 250
        // and a limit of 216.
        return { QFontMetrics(signInFont(600, 13.5)).horizontalAdvance(text()) + 18 + 8 + 24, 40 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = isEnabled() ? sl::muted : withAlpha(sl::muted, 0.4);
        const QFont f = signInFont(600, 13.5);
        // The limit is held at 0 or above, because a button narrower than 34 would otherwise ask
        // for a negative text width.
        const QString shown
            = QFontMetrics(f).elidedText(text(), Qt::ElideRight, std::max(0, width() - 18 - 8 - 8));
        // The shortened text is measured, not the full one, so that icon and text stay centred
        // together when the label is elided.
        const int textW = QFontMetrics(f).horizontalAdvance(shown);
        const int total = 18 + 8 + textW;
        // Positions are worked out left to right and then passed through the mirror, so the icon
        // stays on the leading side in a right-to-left layout.
        const platform::ui::Mirror m = platform::ui::Mirror::of(this);
        const qreal x0 = width() / 2.0 - total / 2.0;
        paintAuthIcon(p, m.rect(QRectF(x0, height() / 2.0 - 9, 18, 18)), _icon, c, m.rtl());
        p.setFont(f);
        p.setPen(c);
        p.drawText(
            m.rect(QRectF(x0 + 26, 0, textW + 2, height())), Qt::AlignVCenter | Qt::AlignLeading, shown);
    }

private:
    AuthIcon _icon;
};

// "Forgot password?" in the accent colour.
class LoginLink : public QAbstractButton {
public:
    LoginLink(const QString& label, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        return { QFontMetrics(signInFont(600, 13)).horizontalAdvance(text()) + 4, 32 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(signInFont(600, 13));
        // The dark theme's accent word: the sign-in ground is dark in both themes.
        p.setPen(colmera::darkColors.accent);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignTrailing, text());
    }
};

// The divider with "or" in its middle.
class LoginDivider : public QWidget {
public:
    explicit LoginDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(20);
    }
    // A plain field with no setter: whoever changes it must call update() as well, or the old word
    // stays on screen.
    QString word;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont f = signInFont(500, 12.5);
        // The gap in the line is the word plus 12 on each side. At a width of 400 and a word of
        // 16, the gap is 40 and the lines run from 0 to 180 and from 220 to 400.
        const int w = QFontMetrics(f).horizontalAdvance(word) + 24;
        const int mid = height() / 2;
        p.setPen(QPen(sl::hairline, 1));
        p.drawLine(0, mid, (width() - w) / 2, mid);
        p.drawLine((width() + w) / 2, mid, width(), mid);
        p.setFont(f);
        p.setPen(sl::muted);
        p.drawText(rect(), Qt::AlignCenter, word);
    }
};

// The brand lockup of the shared kit at `size`, kept in a holder so that the wide and
// narrow layouts can swap its size and its alignment.
void setLoginLockup(QWidget* holder, int size, bool centred)
{
    // The cast is unchecked: the holder must already carry a QHBoxLayout, which the constructor
    // gives it before the first call.
    auto* row = static_cast<QHBoxLayout*>(holder->layout());
    // The size last built is remembered as a property on the holder. The lockup is rebuilt only
    // when that size changes; the alignment is set on each call.
    const QVariant current = holder->property("lockupSize");
    if (!current.isValid() || current.toInt() != size) {
        // takeAt only detaches an item from the layout, so both the widget and the layout item
        // have to be deleted here.
        while (QLayoutItem* item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        row->addWidget(new BrandLockup(size, holder));
        holder->setProperty("lockupSize", size);
    }
    row->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeading);
}

} // namespace

LoginScreen::LoginScreen(const std::optional<QString>& companyCode, QWidget* parent)
    : QWidget(parent)
    , _companyCode(companyCode)
{
    // An empty code counts as none; otherwise showEvent would open the company screen with nothing
    // to look up.
    if (_companyCode && _companyCode->isEmpty())
        _companyCode.reset();
    // Opening the sign-in screen always ends demo mode and any preview.
    gateway::leaveDemoAndPreview();

    // The run takes 1050 ms from 0 to 1 and _setEntrance cuts it into a slice for each part. A
    // slice beginning at 0.60, for example, starts after 630 ms.
    _entrance = new QVariantAnimation(this);
    _entrance->setDuration(1050);
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    connect(_entrance, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& v) { _setEntrance(v.toReal()); });

    // The background is in no layout; resizeEvent gives it its size and keeps it below the other
    // children.
    _aurora = new AuroraBackground(this);
    _aurora->lower();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _topReveal = new signin::Reveal(_topBar(), this);
    outer->addWidget(_topReveal);

    auto* content = new QWidget;
    QScrollArea* scroll = authClearScroll(this, content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto* centre = new QVBoxLayout(content);
    _centre = centre;
    centre->setContentsMargins(8, 8, 8, 8);
    centre->addStretch(1);
    auto* body = new QWidget(content);
    // 1040 of content plus 32, the room the card keeps around itself for its shadow (16 on each
    // side).
    body->setMaximumWidth(1040 + 32);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _row = new QBoxLayout(QBoxLayout::TopToBottom, body);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);

    // The order of the items in this column matters: _applyLayout reaches the spacer between
    // lockup and headline by its index, 1. Something inserted before it would make that lookup hit
    // the wrong item.
    _leftColumn = new QWidget(body);
    auto* left = new QVBoxLayout(_leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    _lockup = new QWidget(_leftColumn);
    auto* lockupRow = new QHBoxLayout(_lockup);
    lockupRow->setContentsMargins(0, 0, 0, 0);
    setLoginLockup(_lockup, 30, true);
    left->addWidget(_lockup);
    left->addSpacing(28);
    left->addWidget(_headline());
    _featureBox = _features();
    left->addWidget(_featureBox);
    _leftReveal = new signin::Reveal(_leftColumn, body);
    _leftReveal->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // This must stay the first item of _row, because _applyLayout sets the alignment and stretch
    // of item 0.
    _row->addWidget(_leftReveal);
    _cardReveal = new signin::Reveal(_formCard(), body);
    _cardReveal->setMaximumWidth(440 + 32);
    _cardReveal->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _row->addWidget(_cardReveal, 0, Qt::AlignHCenter);
    auto* across = new QHBoxLayout;
    across->addStretch(0);
    across->addWidget(body, 1);
    across->addStretch(0);
    centre->addLayout(across);
    centre->addStretch(1);

    _footerReveal = new signin::Reveal(_footer(), this);
    outer->addWidget(_footerReveal);

    // The language pill only calls gateway::toggleLanguage; the screen gets its new texts through
    // this callback. The first calls below need the top bar, headline, features, card and footer
    // to be built, since they use their widgets and closures.
    gateway::onStateChanged(this, [this] { _retranslate(); });
    _retranslate();
    _applyLayout();
    _render();
    // Holds the parts at the start of the entrance until the first showEvent runs it.
    _setEntrance(0);

    // Both come last because they write to widgets of the card; the biometric answer may arrive
    // much later and then renders again.
    _loadRememberedEmail();
    _checkBiometric();
}

LoginScreen::~LoginScreen()
{
    // Drops a wait for the browser that is still open when the screen goes away.
    if (_oauth)
        QObject::disconnect(_oauth);
}

void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), sl::background); // behind the aurora
}

void LoginScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A widget can be shown more than once, for instance after another screen covered it. The flag
    // keeps the entrance to the first time.
    if (!_entranceStarted) {
        _entranceStarted = true;
        // With reduced motion the parts jump straight to their final state.
        if (platform::ui::reducedMotion())
            _setEntrance(1);
        else
            _entrance->start();
    }
    if (!_opened) {
        _opened = true;
        // The company screen is opened once, so coming back from it does not open it again.
        if (_companyCode) {
            QPointer<LoginScreen> self(this);
            // The push waits for the next turn of the event loop, so the navigation does not
            // change while this widget is still handling its show event. The code is copied into
            // the closure.
            QTimer::singleShot(0, this, [self, code = *_companyCode] {
                if (self)
                    gateway::push(self, new CompanyAccessScreen(code));
            });
        }
    }
}

void LoginScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _aurora->setGeometry(rect());
    _aurora->lower();
    // Must run before the line below, which reads _wide. In the narrow layout a window of 420
    // gives a minimum of 372, while one of 600 would give 552 and is held at 440.
    _applyLayout();
    // Narrow: the lockup and headline take the column's whole width (440 at most), so
    // the headline wraps only where it must.
    _leftReveal->setMinimumWidth(_wide ? 0 : std::clamp(width() - 2 * 24, 0, 440));
}

void LoginScreen::_setEntrance(qreal t)
{
    // The top bar and the left column start at once, the card follows and the footer comes last.
    // In the wide layout the card runs from 0.22 to 0.75, about 231 to 788 ms; in the narrow one
    // it starts a little later, at 0.28.
    _topReveal->setValue(loginSlice(t, 0, 0.40));
    _footerReveal->setValue(loginSlice(t, 0.60, 1.00));
    if (_wide) {
        _leftReveal->setValue(loginSlice(t, 0, 0.55));
        _cardReveal->setValue(loginSlice(t, 0.22, 0.75));
    } else {
        _leftReveal->setValue(loginSlice(t, 0, 0.55));
        _cardReveal->setValue(loginSlice(t, 0.28, 0.75));
    }
}

void LoginScreen::_applyLayout()
{
    // Called on every resize, but it does its work only on the first call and when the width
    // crosses kWideFrom. _layoutApplied forces the first run, as _wide might already hold the
    // matching value.
    const bool wide = width() >= kWideFrom;
    if (_layoutApplied && wide == _wide)
        return;
    _layoutApplied = true;
    _wide = wide;
    _row->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (auto* item = _row->itemAt(0))
        item->setAlignment(wide ? Qt::AlignVCenter : Qt::AlignHCenter);
    // The visible gap is 64 or 32; 16 is taken off because the card brings that much empty room at
    // its edge.
    _row->setSpacing(wide ? 64 - 16 : 32 - 16);
    // 48 or 24 of margin at the sides; the card carries 16 of its own for its shadow.
    _centre->setContentsMargins(wide ? 32 : 8, 8, wide ? 32 : 8, 8);
    // In the wide layout the left column takes the spare width. The card's minimum is then equal
    // to its maximum of 472, which fixes its width; in the narrow layout the minimum of 0 lets it
    // shrink with the window.
    _row->setStretch(0, wide ? 1 : 0);
    _leftReveal->setMaximumWidth(wide ? QWIDGETSIZE_MAX : 440);
    _cardReveal->setMinimumWidth(wide ? 440 + 32 : 0);
    setLoginLockup(_lockup, wide ? 34 : 30, !wide);
    _title->setFont(signInFont(800, wide ? 38 : 30, -0.8));
    const Qt::Alignment a = wide ? (Qt::AlignLeading | Qt::AlignVCenter) : Qt::AlignHCenter;
    _title->setAlignment(a);
    _subtitle->setAlignment(a);
    if (auto* l = _workspacePill->parentWidget()->layout())
        l->setAlignment(_workspacePill, wide ? Qt::AlignLeading : Qt::AlignHCenter);
    // The feature lines are shown beside the card only; stacked above it they would push the form
    // down.
    _featureBox->setVisible(wide);
    // Item 1 is the spacing of 28 which the constructor put between lockup and headline.
    if (auto* box = qobject_cast<QVBoxLayout*>(_leftColumn->layout()))
        box->itemAt(1)->spacerItem()->changeSize(0, wide ? 36 : 28);
    // changeSize does not tell the layout, so without this the old spacing could stay in use.
    _leftColumn->layout()->invalidate();
}

QWidget* LoginScreen::_topBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 16, 24, 0);
    row->addStretch(1);
    _languagePill = new signin::Pill(AuthIcon::Globe, QString(), QStringLiteral("Switch language"), bar);
    connect(_languagePill, &QAbstractButton::clicked, this, [] { gateway::toggleLanguage(); });
    row->addWidget(_languagePill);
    return bar;
}

QWidget* LoginScreen::_headline()
{
    QWidget* box = nullptr;
    QVBoxLayout* v = loginColumnBox(_leftColumn, QMargins(), 0, box);
    _title = new QLabel(box);
    styleSignInText(_title, 800, sl::text, 30, -0.8);
    _title->setWordWrap(true);
    v->addWidget(_title);
    v->addSpacing(8);
    _subtitle = new QLabel(box);
    _subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    styleSignInText(_subtitle, 400, sl::muted, 15);
    _subtitle->setWordWrap(true);
    v->addWidget(_subtitle);
    v->addSpacing(16);
    _workspacePill = new signin::Pill(AuthIcon::Business, QString(), QStringLiteral("About workspaces"), box);
    _workspacePill->setTrailingIcon(AuthIcon::Info);
    _workspacePill->setObjectName(QStringLiteral("signInWorkspacePill"));
    connect(_workspacePill, &QAbstractButton::clicked, this, [this] { _showWorkspaceSheet(); });
    v->addWidget(_workspacePill, 0, Qt::AlignHCenter);
    // Run by _retranslate on each change of state. The pill's width depends on its word, hence
    // updateGeometry.
    _texts << [this] {
        _title->setText(gateway::tr(QStringLiteral("Welcome Back")));
        _subtitle->setText(gateway::tr(QStringLiteral("Manage your restaurant from anywhere.")));
        _workspacePill->setText(gateway::tr(QStringLiteral("Workspace")));
        _workspacePill->updateGeometry();
    };
    return box;
}

QWidget* LoginScreen::_features()
{
    QWidget* box = nullptr;
    QVBoxLayout* v = loginColumnBox(_leftColumn, QMargins(0, 32, 0, 0), 16, box);
    // These English texts are also the keys for gateway::tr, so changing one here needs its
    // translation entry changed too.
    const std::pair<AuthIcon, const char*> lines[] = {
        { AuthIcon::Chart, "Live sales, synced from your POS" },
        { AuthIcon::People, "HR, payroll & attendance in one place" },
        { AuthIcon::Box, "Inventory, recipes & cost control" },
    };
    for (const auto& [icon, english] : lines) {
        auto* line = new signin::FeatureLine(icon, QString(), box);
        v->addWidget(line);
        // The English text is copied into the closure, so each later run translates from the
        // original and not from the text last shown.
        _texts <<
            [line, english = QString::fromUtf8(english)] { line->label()->setText(gateway::tr(english)); };
    }
    return box;
}

QWidget* LoginScreen::_formCard()
{
    auto* card = new signin::GlassCard(this);
    card->setObjectName(QStringLiteral("signInFormCard"));
    // 440 wide, and narrower on a narrow window (16 on each side carry the shadow).
    card->setMaximumWidth(440 + 32);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* v = card->body();
    _email = new signin::FrostField(QString(), AuthIcon::Mail, false, card);
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    v->addWidget(_email);
    v->addSpacing(10);
    _password = new signin::FrostField(QString(), AuthIcon::Lock, true, card);
    // Submitting from the password field goes straight to _signIn, past the button. That is why
    // _signIn checks _busy and _success itself.
    _password->setSubmitAction([this] { _signIn(); });
    _eye = new signin::IconButton(AuthIcon::Eye, sl::muted, 20, _password);
    connect(_eye, &QAbstractButton::clicked, this, [this] {
        _obscure = !_obscure;
        _render();
    });
    _password->setTrailing(_eye);
    v->addWidget(_password);
    v->addSpacing(8);
    auto* row = new QHBoxLayout;
    _rememberBox = new signin::RememberMe(card);
    // Keeps _remember in step with the box; _finishSignIn reads the field and not the widget.
    connect(_rememberBox, &QAbstractButton::toggled, this, [this](bool on) { _remember = on; });
    row->addWidget(_rememberBox);
    row->addStretch(1);
    auto* forgot = new LoginLink(QString(), card);
    connect(forgot, &QAbstractButton::clicked, this, [this] { _showForgotPassword(); });
    row->addWidget(forgot);
    v->addLayout(row);
    _banner = new signin::StatusBanner(card);
    // The banner's place is kept while it is hidden, so an error appearing under the
    // pointer does not push the buttons below it down.
    QSizePolicy keep = _banner->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _banner->setSizePolicy(keep);
    v->addSpacing(12);
    v->addWidget(_banner);
    v->addSpacing(20);
    // No click is connected here: _render gives the button its action and takes it away while a
    // sign-in runs.
    _signInButton = new signin::HeroButton(QString(), card);
    v->addWidget(_signInButton);
    // _render keeps this hidden until _checkBiometric has found that the device offers it.
    _biometricPill
        = new signin::Pill(AuthIcon::Fingerprint, QString(), QStringLiteral("Biometric sign-in"), card);
    connect(_biometricPill, &QAbstractButton::clicked, this, [this] { _biometricTap(); });
    v->addSpacing(16);
    v->addWidget(_biometricPill, 0, Qt::AlignHCenter);
    v->addSpacing(20);
    auto* divider = new LoginDivider(card);
    v->addWidget(divider);
    v->addSpacing(16);
    _google = new signin::GoogleButton(QString(), card);
    connect(_google, &QAbstractButton::clicked, this, [this] { _signInWithGoogle(); });
    v->addWidget(_google);
    v->addSpacing(12);
    // Opens the company screen without a code, unlike the launch link handled in showEvent.
    auto* company = new signin::GhostButton(QString(), card);
    connect(
        company, &QAbstractButton::clicked, this, [this] { gateway::push(this, new CompanyAccessScreen()); });
    v->addWidget(company);
    v->addSpacing(12);
    auto* create = new signin::GhostButton(QString(), card);
    connect(create, &QAbstractButton::clicked, this, [this] { gateway::push(this, new SignupScreen()); });
    v->addWidget(create);
    v->addSpacing(6);
    auto* staff = new LoginTextButton(AuthIcon::Badge, QString(), card);
    connect(staff, &QAbstractButton::clicked, this, [this] { gateway::push(this, new StaffPortalScreen()); });
    v->addWidget(staff, 0, Qt::AlignHCenter);
    auto* demo = new LoginTextButton(AuthIcon::Play, QString(), card);
    _demoButton = demo;
    connect(demo, &QAbstractButton::clicked, this, [this] { _enterDemo(); });
    v->addWidget(demo, 0, Qt::AlignHCenter);

    // Local widget pointers are captured by value and `this` for the fields. The closure lives in
    // the screen and the widgets belong to its card, so they must not be deleted separately while
    // _texts still holds it.
    _texts << [=, this] {
        _email->setLabel(gateway::tr(QStringLiteral("Email address")));
        _password->setLabel(gateway::tr(QStringLiteral("Password")));
        _rememberBox->setText(gateway::tr(QStringLiteral("Remember me")));
        _rememberBox->updateGeometry();
        forgot->setText(gateway::tr(QStringLiteral("Forgot password?")));
        forgot->updateGeometry();
        _signInButton->setLabel(gateway::tr(QStringLiteral("Sign In")));
        _signInButton->setSuccessText(gateway::tr(QStringLiteral("Welcome!")));
        _biometricPill->setText(gateway::tr(QStringLiteral("Biometric sign-in")));
        divider->word = gateway::tr(QStringLiteral("or"));
        divider->update();
        _google->setText(gateway::tr(QStringLiteral("Continue with Google")));
        company->setText(gateway::tr(QStringLiteral("Sign in with your company")));
        create->setText(gateway::tr(QStringLiteral("Create Workspace")));
        staff->setText(gateway::tr(QStringLiteral("Staff · My HR (payslip & attendance)")));
        staff->updateGeometry();
        demo->setText(gateway::tr(QStringLiteral("Explore the demo (sample data)")));
        demo->updateGeometry();
    };
    return card;
}

QWidget* LoginScreen::_footer()
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("signInFooter"));
    styleSignInText(label, 500, sl::muted, 11.5);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(0, 0, 0, 16);
    // Not translated.
    _texts << [label] { label->setText(QStringLiteral("Quillora ERP  ·  ") + gateway::versionLabel()); };
    return label;
}

void LoginScreen::_retranslate()
{
    // Runs the closures in the order in which the parts were built.
    for (const auto& apply : _texts)
        apply();
    // The pill names the language it switches to, written in that language: in Arabic it reads
    // "English", otherwise the Arabic name.
    _languagePill->setText(
        gateway::language() == QLatin1String("ar") ? QStringLiteral("English") : QStringLiteral("العربية"));
    _languagePill->updateGeometry();
    // Needed for the banner, whose text is set by _render and not by a closure in _texts.
    _render();
}

void LoginScreen::_render()
{
    // Safe to repeat at any time, as it only reads the state fields. Code that changes one of them
    // must call this afterwards, or the widgets keep the old state.
    _password->setObscure(_obscure);
    _eye->setIcon(_obscure ? AuthIcon::Eye : AuthIcon::EyeOff);
    _eye->setAccessibleName(_obscure ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    // Being offline is enough to show the banner, even though _setFailure leaves the message empty
    // in that case.
    const bool bannerOn = _offline || !_message.isEmpty();
    _banner->setVisible(bannerOn);
    // Offline comes before the other tones. A missing backend shows as a notice, and the remaining
    // messages as errors.
    if (bannerOn)
        _banner->show(_offline ? signin::BannerTone::Offline
                               : (_noBackend ? signin::BannerTone::Notice : signin::BannerTone::Error),
            error());
    _signInButton->setBusy(_busy);
    _signInButton->setSuccess(_success);
    // An empty action while busy or after success keeps a second press from starting another
    // sign-in.
    _signInButton->setAction(_busy || _success ? std::function<void()>() : [this] { _signIn(); });
    _biometricPill->setVisible(_biometricAvailable);
    _google->setEnabled(!_busy);
    _demoButton->setEnabled(!_busy);
}

QString LoginScreen::error() const
{
    // The translation happens on reading, so a message already on screen follows a change of
    // language.
    return _message.shown([](const QString& english) { return gateway::tr(english); });
}

void LoginScreen::_setMessage(const SignInMessage& message, bool noBackend)
{
    // Also clears _offline, so a new message replaces an offline banner. A caller that wants the
    // offline state must set it after this call.
    _message = message;
    _noBackend = noBackend;
    _offline = false;
}

void LoginScreen::_setFailure(const std::exception& e)
{
    _success = false;
    // The order of the tests decides the wording: no connection first, then a time-out, then the
    // finishing step's own failures, and last the service's text.
    const bool offline = looksOffline(e);
    if (offline)
        _setMessage({});
    else if (const std::optional<QString> late = timeOutText(e))
        _setMessage(SignInMessage::translated(*late));
    else if (dynamic_cast<const SignInFailure*>(&e))
        // The finishing step's own messages: read again in the other language.
        _setMessage(SignInMessage::translated(failureText(e)));
    else
        // The auth service's words, as they came.
        _setMessage(SignInMessage::verbatim(failureText(e)));
    // Has to come after the branches above, because _setMessage sets _offline back to false.
    _offline = offline;
}

bool LoginScreen::_refuseWithoutBackend()
{
    // True means that the caller must stop: the notice is then already on screen. Callers ask
    // before they set _busy, so there is no busy state to undo.
    const auto notice = noBackendNotice(platform::backend::BackendClient::instance().config().baseUrl,
        AppConfig::settingsFilePath(), AppConfig::backendUrl());
    if (!notice)
        return false;
    _setMessage(*notice, true);
    _render();
    return true;
}

void LoginScreen::_loadRememberedEmail()
{
    // Without a saved address the field and the box stay as they are.
    const QString saved = gateway::preference(QString::fromLatin1(kRememberedEmailKey));
    if (saved.isEmpty())
        return;
    _email->setText(saved);
    _remember = true;
    _rememberBox->setChecked(true);
}

void LoginScreen::_checkBiometric()
{
    QPointer<LoginScreen> self(this);
    // The lambda captures nothing and takes the pointer as a parameter. Parameters are copied into
    // the coroutine and outlive the first wait, whereas captures would die with the temporary
    // lambda.
    [](QPointer<LoginScreen> self) -> QCoro::Task<void> {
        bool available = false;
        try {
            // If the check throws, `available` stays false and the pill stays hidden.
            available = co_await gateway::biometricAvailable();
        } catch (...) {
        }
        if (!self)
            co_return;
        self->_biometricAvailable = available;
        self->_render();
    }(self);
}

void LoginScreen::_signIn()
{
    if (_busy || _success)
        return;
    // The input is checked before the backend, so an input mistake is reported first and neither
    // refusal leaves the screen busy.
    const SignInCredentials c = signInCredentials(_email->text(), _password->text());
    if (const auto problem = signInInputError(c)) {
        _setMessage(SignInMessage::translated(*problem));
        _render();
        return;
    }
    if (_refuseWithoutBackend())
        return;
    // Set before the coroutine starts, so a second submit returns at the top. The empty message
    // removes the banner of an earlier try.
    _busy = true;
    _setMessage({});
    _render();
    // The credentials are passed as a copy: edits to the fields during the wait do not change what
    // is sent or which address is remembered.
    [](QPointer<LoginScreen> self, SignInCredentials c) -> QCoro::Task<void> {
        try {
            co_await gateway::signInWithPassword(c.email, c.password);
            // The screen may have gone during the request; the finishing step is then skipped.
            if (!self)
                co_return;
            co_await self->_finishSignIn(c.email);
        } catch (const std::exception& e) {
            if (self)
                self->_setFailure(e);
        } catch (...) {
            if (self) {
                self->_success = false;
                self->_setMessage(SignInMessage::translated(QStringLiteral("Something went wrong.")));
            }
        }
        // Reached after success and after failure. On success _finishSignIn may already have
        // replaced the screen, hence the check.
        if (self) {
            self->_busy = false;
            self->_render();
        }
    }(QPointer<LoginScreen>(this), c);
}

// Shared last step of password and Google sign-in. `rememberEmail` is the address typed for a
// password sign-in; Google passes nothing, which leaves a saved address untouched. Failures are
// thrown to the caller, which shows them through _setFailure.
QCoro::Task<void> LoginScreen::_finishSignIn(std::optional<QString> rememberEmail)
{
    QPointer<LoginScreen> self(this);
    const std::optional<Json> result = co_await gateway::bootstrap();
    SignedInWorkspace workspace;
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and signing out has to be awaited.
    std::optional<SignInFailure> noWorkspace;
    try {
        workspace = workspaceFromBootstrap(result);
    } catch (const SignInFailure& f) {
        noWorkspace = f;
    }
    if (noWorkspace) {
        // An account linked to no workspace is signed out again, so the next launch does
        // not open the shell with the default tenant. A bootstrap that gave nothing (no
        // connection) keeps the session for another try.
        if (QString::fromUtf8(noWorkspace->what()) != kNoWorkspaceLoaded)
            co_await gateway::signOut();
        // The caller's _setFailure knows this type and shows its text translated.
        throw *noWorkspace;
    }
    if (!self)
        co_return;
    // With the box unticked, an address saved earlier is removed and not just left out of date.
    if (rememberEmail) {
        if (_remember)
            gateway::setPreference(QString::fromLatin1(kRememberedEmailKey), *rememberEmail);
        else
            gateway::removePreference(QString::fromLatin1(kRememberedEmailKey));
    }
    // Busy goes off and success on together, so the button changes from waiting to its success
    // text while _success still blocks another password sign-in.
    _busy = false;
    _success = true;
    _render();
    QTimer pause;
    pause.setSingleShot(true);
    // Leaves the success state visible for 380 ms before the screen changes. The wait does not
    // block the event loop, so the screen can go away during it and is checked again below.
    pause.start(380);
    co_await pause;
    if (!self)
        co_return;
    // Permissions are applied before the signal and before the next screen is built, so that both
    // find them in place. Reading *result relies on workspaceFromBootstrap having thrown for an
    // empty result.
    gateway::applyPermissions(*result);
    emit signedIn(workspace.onboardingCompleted);
    // A set _opener takes over the navigation completely; the shell and onboarding screens below
    // are then not created here.
    if (_opener) {
        _opener(this, workspace.onboardingCompleted, workspace.tenantId, workspace.tenantName);
        co_return;
    }
    // A workspace whose onboarding is unfinished goes to that screen first, with its id and name
    // passed along.
    if (workspace.onboardingCompleted)
        gateway::replace(this, gateway::makeShell());
    else
        gateway::replace(this, new OnboardingScreen(workspace.tenantId, workspace.tenantName));
}

void LoginScreen::_signInWithGoogle()
{
    if (_busy || _refuseWithoutBackend())
        return;
    // Busy covers only the start of the browser sign-in. Once startOAuth is done the form can be
    // used again, and the wait for the return goes on in _awaitOAuthReturn, so closing the browser
    // does not leave the screen stuck.
    _runBusy([](QPointer<LoginScreen> self) -> QCoro::Task<void> {
        co_await gateway::startOAuth(QStringLiteral("google"));
        if (self)
            self->_awaitOAuthReturn();
    });
}

// Runs `work` with the busy state around it: the old message is cleared first, a standard
// exception becomes a banner, and busy is cleared at the end if the screen still exists. `work` is
// moved into the coroutine so that it lives as long as the wait.
void LoginScreen::_runBusy(std::function<QCoro::Task<void>(QPointer<LoginScreen>)> work)
{
    _busy = true;
    _setMessage({});
    _render();
    [](QPointer<LoginScreen> self, std::function<QCoro::Task<void>(QPointer<LoginScreen>)> work)
        -> QCoro::Task<void> {
        try {
            co_await work(self);
        } catch (const std::exception& e) {
            if (self)
                self->_setFailure(e);
        }
        if (self) {
            self->_busy = false;
            self->_render();
        }
    }(QPointer<LoginScreen>(this), std::move(work));
}

void LoginScreen::_awaitOAuthReturn()
{
    // Trying Google again replaces the earlier wait, so one return does not run the finishing step
    // twice.
    if (_oauth)
        QObject::disconnect(_oauth);
    QPointer<LoginScreen> self(this);
    _oauth = gateway::onSignedIn(this, [self] {
        if (!self)
            return;
        // The wait serves one sign-in only. It is dropped before the finishing step starts, so a
        // later signed-in event does not start that step again.
        QObject::disconnect(self->_oauth);
        self->_oauth = {};
        self->_runBusy([](QPointer<LoginScreen> self) -> QCoro::Task<void> {
            co_await self->_finishSignIn(std::nullopt);
        });
    });
}

void LoginScreen::_biometricTap()
{
    // A passed check does not sign in here: it only shows a note that a password sign-in comes
    // first. A check that throws counts as not passed and shows nothing.
    [](QPointer<LoginScreen> self) -> QCoro::Task<void> {
        bool ok = false;
        try {
            ok = co_await gateway::biometricAuthenticate(
                QStringLiteral("Verify your identity to sign in to Quillora"));
        } catch (...) {
        }
        if (ok && self)
            gateway::showSnack(self,
                gateway::tr(QStringLiteral(
                    "Biometric sign-in unlocks after your first password sign-in on this device.")),
                sl::glass);
    }(QPointer<LoginScreen>(this));
}

void LoginScreen::_enterDemo()
{
    // Ignored while a sign-in is running, so the two do not both replace the screen.
    if (_busy)
        return;
    [](QPointer<LoginScreen> self) -> QCoro::Task<void> {
        try {
            co_await gateway::enterDemo();
        } catch (...) {
        }
        if (self)
            gateway::replace(self, gateway::makeShell());
    }(QPointer<LoginScreen>(this));
}

void LoginScreen::_showForgotPassword()
{
    // The address typed so far is handed on without surrounding spaces, so it need not be typed
    // again.
    ForgotPasswordSheet::show(this, _email->text().trimmed());
}

void LoginScreen::_showWorkspaceSheet()
{
    signin::GlassSheet::show(this, gateway::tr(QStringLiteral("Workspace")),
        gateway::tr(QStringLiteral("Your workspace is resolved from your account when you sign in. To move to a different workspace, contact your administrator.")));
}

namespace {
// "companyCode": the company of a launch link.
const bool registeredLogin
    = ScreenRegistry::instance().add(QStringLiteral("LoginScreen"), [](const Json& args) -> QWidget* {
          // Runs when the registry is asked for "LoginScreen" by name; the registration itself
          // happens while the program's static objects are set up. An empty code becomes no code,
          // and the screen then opens without the company step.
          const QString code = rowText(args, "companyCode");
          return new LoginScreen(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
      });
} // namespace

} // namespace app
