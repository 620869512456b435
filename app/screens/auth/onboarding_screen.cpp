/*
 * Walks a new tenant through three pages: a greeting, a form that inserts one row into branches,
 * and a closing page. The step, the busy flag and the error text are the state, and _render copies
 * them onto the dots, the page stack, the banner and the buttons, so a handler changes the state
 * first and renders afterwards. Two free coroutines write to the backend and report through a
 * callback, where an empty optional means success. Those callbacks hold a QPointer, since the
 * screen may be gone when the answer comes. Skipping and leaving the last page both end in
 * _finish, which swaps in the shell.
 */
#include "app/screens/auth/onboarding_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

const QStringList& onboardingBusinessTypes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order in the menu, and the first entry is also the starting
    // value of _businessType.
    static const QStringList types = {QStringLiteral("Restaurant"), QStringLiteral("Shisha Lounge"),
                                      QStringLiteral("Cafe"), QStringLiteral("Fast Food"), QStringLiteral("Other")};
    return types;
}

namespace {

namespace sl = app::signin_look;

// The three progress dots: the current one a bar 28 wide.
class OnboardingDots : public QWidget {
public:
    // The width holds one bar, two dots and two gaps of 8, which is 28 + 8 + 8 + 16 = 60. The sum
    // is the same at each step, so the row keeps its place when the bar moves.
    explicit OnboardingDots(QWidget* parent) : QWidget(parent) { setFixedSize(28 + 8 + 8 + 16, 8); }
    void setStep(int s)
    {
        _step = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        qreal x = 0;
        // At step 1 this draws a dot at 0, the bar at 16 and a dot at 52 that ends at 60. Steps
        // already passed keep the accent colour because the test is i <= _step; only later ones
        // are pale.
        for (int i = 0; i < 3; ++i) {
            const qreal w = i == _step ? 28 : 8;
            p.setBrush(i <= _step ? sl::accent : withAlpha(Qt::white, 0.18));
            p.drawRoundedRect(QRectF(x, 0, w, 8), 4, 4);
            x += w + 8;
        }
    }

private:
    int _step = 0;
};

QLabel* onboardingText(const QString& text, int weight, qreal size, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    styleSignInText(l, weight, color, size);
    l->setWordWrap(true);
    return l;
}

// A plain text button in the sign-in look.
class OnboardingTextButton : public QAbstractButton {
public:
    OnboardingTextButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(signInFont(600, 14));
        p.setPen(isEnabled() ? sl::muted : withAlpha(sl::muted, 0.4));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // Measured with the same font that paintEvent draws with, so the two must change together or a
    // label may be cut off. The extra 24 leaves 12 on each side of the centred text.
    QSize sizeHint() const override { return {QFontMetrics(signInFont(600, 14)).horizontalAdvance(text()) + 24, 44}; }
};

// The radius of 38 is half of the side of 76, which turns the rounded fill into a circle, and 36 /
// 255 gives a tint of about 14 %.
QWidget* onboardingBadge(AuthIcon icon, const QColor& color, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedSize(76, 76);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* i = new AuthIconWidget(icon, color, 40, w);
    l->addWidget(i, 0, Qt::AlignCenter);
    paintRoundedFill(w, cssColor(colmera::withOpacity(color, 36 / 255.0)), 38);
    return w;
}

// The parameters are taken by value because the coroutine keeps its own copies across co_await,
// where a reference to the caller's string could dangle. The callback gets nullopt after the
// insert, or the text of the exception.
QCoro::Task<void> onboardingCreate(QString tenantId, QString name, std::function<void(std::optional<QString>)> done)
{
    try {
        Json row = Json::object();
        row["tenant_id"] = tenantId.toStdString();
        row["name"] = name.toStdString();
        row["is_active"] = true;
        co_await gateway::insertRow(QStringLiteral("branches"), row, false);
        // Reached only when the insert did not throw. The cache is dropped before the callback
        // runs, so what follows does not start from branches cached before the insert.
        gateway::invalidateBranchCache();
        done(std::nullopt);
    } catch (const std::exception& e) {
        done(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> onboardingComplete(QString tenantId, std::function<void(std::optional<QString>)> done)
{
    try {
        Json values = Json::object();
        values["onboarding_completed"] = true;
        co_await gateway::updateRows(QStringLiteral("tenants"), values, QStringLiteral("id"), tenantId);
        done(std::nullopt);
    } catch (...) {
        // std::current_exception yields the exception only while a handler is running, so the
        // wording is made here and handed on as plain text.
        done(friendlyError(std::current_exception()));
    }
}

} // namespace

OnboardingScreen::OnboardingScreen(const QString& tenantId, const QString& name, QWidget* parent)
    : QWidget(parent), _tenantId(tenantId), _name(name), _businessType(onboardingBusinessTypes().front())
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 32, 24, 32);
    auto* column = new QWidget(this);
    column->setMaximumWidth(460);
    outer->addWidget(column);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->addStretch(1);
    auto* dots = new OnboardingDots(column);
    _dots = dots;
    col->addWidget(dots, 0, Qt::AlignHCenter);
    col->addSpacing(28);
    _pages = new QStackedWidget(column);
    // The order of these calls gives the pages the indexes 0, 1 and 2 that _render passes on as
    // the step. The builders also create _skip, _banner, _createButton and _goButton, which
    // _render uses without a null check, so the first _render has to come after all three.
    _pages->addWidget(_welcome());
    _pages->addWidget(_firstBranch());
    _pages->addWidget(_done());
    col->addWidget(_pages);
    col->addStretch(1);
    _render();
}

void OnboardingScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), sl::background);
}

QWidget* OnboardingScreen::_welcome()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(0);
    v->addWidget(onboardingBadge(AuthIcon::Check, sl::accent, page), 0, Qt::AlignHCenter);
    v->addSpacing(22);
    auto* hello = onboardingText(gateway::tr(QStringLiteral("Welcome,")), 500, 16, sl::muted, page);
    hello->setAlignment(Qt::AlignCenter);
    v->addWidget(hello);
    auto* name = onboardingText(_name, 800, 30, sl::text, page);
    name->setAlignment(Qt::AlignCenter);
    v->addWidget(name);
    v->addSpacing(12);
    auto* line = onboardingText(
        QStringLiteral("Your account is live. Let's set up your first branch so your team can start using Quillora."), 400,
        14.5, sl::muted, page);
    line->setAlignment(Qt::AlignCenter);
    v->addWidget(line);
    v->addSpacing(28);
    auto* setUp = new signin::HeroButton(gateway::tr(QStringLiteral("Set Up First Branch")), page);
    setUp->setAction([this] { goToStep(1); });
    v->addWidget(setUp);
    v->addSpacing(8);
    _skip = new OnboardingTextButton(gateway::tr(QStringLiteral("Skip for now")), page);
    // Skipping inserts no branch and takes the same way out as the button on the last page.
    connect(_skip, &QAbstractButton::clicked, this, [this] { _finish(); });
    v->addWidget(_skip, 0, Qt::AlignHCenter);
    return page;
}

QWidget* OnboardingScreen::_firstBranch()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(0);
    v->addWidget(onboardingText(gateway::tr(QStringLiteral("First branch")), 800, 26, sl::text, page));
    v->addSpacing(6);
    v->addWidget(onboardingText(gateway::tr(QStringLiteral("You can add more branches later from Settings.")), 400, 14,
                                sl::muted, page));
    v->addSpacing(20);
    _branchName = new signin::FrostField(QStringLiteral("Branch name  (e.g. Zerafa Heliopolis)"), AuthIcon::Shop, false, page);
    _branchName->setSubmitAction([this] { _createBranch(); });
    v->addWidget(_branchName);
    v->addSpacing(8);
    _city = new signin::FrostField(QStringLiteral("City  (optional)"), AuthIcon::Apartment, false, page);
    v->addWidget(_city);
    v->addSpacing(8);
    _type = new QComboBox(page);
    _type->addItems(onboardingBusinessTypes());
    _type->setFont(signInFont(500, 15));
    _type->setFixedHeight(52);
    paintField(_type,
        { .kinds = QStringLiteral("QComboBox"), .ground = colmera::withOpacity(colmera::white, 12 / 255.0),
            .ink = signin_look::text, .border = colmera::darkLine, .radius = 16, .padding = QStringLiteral("0 16px"),
            .extra = QStringLiteral("margin:0 6px;"), .dropWidth = 28, .listGround = signin_look::glass,
            .listSelection = signin_look::accent });
    // Connected after addItems, so the selection of the first entry while the menu fills is not
    // reported here. The constructor covers that case by starting _businessType with the same
    // first entry.
    connect(_type, &QComboBox::currentTextChanged, this, [this](const QString& t) { _businessType = t; });
    v->addWidget(_type);
    v->addSpacing(12);
    _banner = new signin::StatusBanner(page);
    v->addWidget(_banner);
    v->addSpacing(16);
    _createButton = new signin::HeroButton(gateway::tr(QStringLiteral("Create Branch")), page);
    v->addWidget(_createButton);
    v->addSpacing(8);
    auto* back = new OnboardingTextButton(gateway::tr(QStringLiteral("← Back")), page);
    // The message belongs to the form, so it is cleared before goToStep renders; otherwise the old
    // error would still stand there on the next visit.
    connect(back, &QAbstractButton::clicked, this, [this] {
        _error.clear();
        goToStep(0);
    });
    v->addWidget(back, 0, Qt::AlignHCenter);
    return page;
}

QWidget* OnboardingScreen::_done()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(0);
    v->addWidget(onboardingBadge(AuthIcon::CheckCircle, sl::success, page), 0, Qt::AlignHCenter);
    v->addSpacing(22);
    auto* text = onboardingText(gateway::tr(QStringLiteral(
                                    "Your workspace and first branch are ready.\nYour team can now log in and get started.")),
                                600, 16, sl::text, page);
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    v->addSpacing(28);
    _goButton = new signin::HeroButton(gateway::tr(QStringLiteral("Go to Dashboard")), page);
    v->addWidget(_goButton);
    return page;
}

// A step outside the pages is clamped, so -1 opens the greeting and 7 the closing page. Moving
// does not check the form or change the busy flag.
void OnboardingScreen::goToStep(int step)
{
    _step = std::clamp(step, 0, 2);
    _render();
}

void OnboardingScreen::_render()
{
    static_cast<OnboardingDots*>(_dots)->setStep(_step);
    _pages->setCurrentIndex(_step);
    _skip->setEnabled(!_busy);
    _banner->setVisible(!_error.isEmpty());
    if (!_error.isEmpty())
        _banner->show(false, _error);
    // The busy flag is shared by the branch insert and by _finish, so the step is tested as well
    // to show this button busy only on its own page.
    _createButton->setBusy(_busy && _step == 1);
    // While a write runs the action is an empty function, and a later render with the flag down
    // puts the real one back. Both buttons therefore depend on _render being called after each
    // change of _busy.
    _createButton->setAction(_busy ? std::function<void()>() : [this] { _createBranch(); });
    _goButton->setAction(_busy ? std::function<void()>() : [this] { _finish(); });
}

void OnboardingScreen::_createBranch()
{
    // Trimming comes before the test, so a name of nothing but spaces counts as empty and yields
    // the message instead of nullopt.
    const QString name = _branchName->text().trimmed();
    const std::optional<QString> problem
        = name.isEmpty() ? std::optional<QString>(QStringLiteral("Please enter a branch name")) : std::nullopt;
    if (!authBeginSubmit(_busy, _error, problem, [this] { _render(); }))
        return;
    QPointer<OnboardingScreen> self(this);
    // The task is not awaited: a QCoro task starts at once, and its result comes back through the
    // lambda. Only a true result from authEndSubmit moves on to the closing page; otherwise the
    // form stays open and the render shows the error.
    onboardingCreate(_tenantId, name, [self](std::optional<QString> failure) {
        if (!self)
            return;
        if (authEndSubmit(self->_busy, self->_error, failure))
            self->_step = 2;
        self->_render();
    });
}

void OnboardingScreen::_finish()
{
    if (_busy)
        return;
    // Set before the write and not lowered again in this method, as the screen is replaced at the
    // end. Until then _skip is disabled, the other two buttons have no action, and a second call
    // returns at the check above.
    _busy = true;
    _render();
    QPointer<OnboardingScreen> self(this);
    onboardingComplete(_tenantId, [self](std::optional<QString> wording) {
        if (!self)
            return;
        // A failed write does not hold the person back: the warning is shown and the code below
        // still opens the shell.
        if (wording)
            gateway::showSnack(self, QStringLiteral("Could not save onboarding status (") + *wording
                                         + QStringLiteral("). You may see this setup again next time."),
                               colmera::onboardingWarning);
        // The app state is updated before the shell is made, so the shell is built with the
        // onboarding already complete. Replacing comes last because this screen may not outlive
        // it, and both _name and the signal are needed before that.
        AppState::instance().completeOnboarding(AppState::instance().ownerName(), self->_name);
        emit self->finished();
        gateway::replace(self, gateway::makeShell());
    });
}

} // namespace app
