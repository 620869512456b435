/*
 * Builds the staff SMS screen, a balance band and tab bar over four stacked pages, together with
 * the compose page that counts and texts staff. In the compose page each change of target goes
 * through a setter that updates the fields, redraws the target controls and starts a new count;
 * sending reads the recipients, writes a broadcast record, delivers, then closes that record. The
 * wallet lives in the screen, and the compose and credits tabs get a callback that reads it again.
 * Network work runs in coroutines that can outlive the widgets, so they hold a QPointer and test
 * it after each wait before touching the page.
 */
#include "app/screens/more/sms_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/sms_kit.h"
#include "app/screens/more/sms_tabs.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/services/sms_wallet.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/sms_segments.h"
#include "app/utils/values.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/underline_tabs.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The estimate and the send share this row cap, so neither handles more than 500 staff.
constexpr int kSmsStaffLimit = 500;
// The order matters: _refreshTargetChoices() pairs these codes by position with its own list of
// labels. The codes are also compared by text in the target rules and stored as target_type in the
// broadcast record.
const QStringList kSmsTargetTypes { QStringLiteral("all_employees"), QStringLiteral("branch"),
    QStringLiteral("department") };

// The staff query of an estimate or a send: active staff, narrowed to the chosen branch
// or department.
platform::backend::QueryBuilder smsStaffQuery(
    const QString& columns, const QString& type, const QString& branchId, const QString& dept)
{
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("employees")).select(columns);
    q.eq(QStringLiteral("is_active"), true);
    // An empty branch or department adds no filter, so "branch" with an empty id would select all
    // active staff. Callers must therefore check ready() before building the query.
    if (type == QLatin1String("branch") && !branchId.isEmpty())
        q.eq(QStringLiteral("branch_id"), branchId);
    if (type == QLatin1String("department") && !dept.isEmpty())
        q.eq(QStringLiteral("department"), dept);
    return q;
}

} // namespace

// --- rules

const QStringList& smsDepartments()
{
    // Each name doubles as the value matched against the department column, so it has to stay as
    // the staff records spell it. Only the text shown in the drop-down is translated.
    static const QStringList departments { QStringLiteral("Kitchen"), QStringLiteral("Service"),
        QStringLiteral("Cashier"), QStringLiteral("Management"), QStringLiteral("Security"),
        QStringLiteral("Delivery"), QStringLiteral("Logistics"), QStringLiteral("Maintenance"),
        QStringLiteral("HR"), QStringLiteral("Finance") };
    return departments;
}

// Counts the text untrimmed, while _send() trims it: "Hi " with its trailing space shows 3 chars
// and goes out as 2. A character outside the basic Unicode plane, as many emoji are, adds 2.
QString smsComposeCountLine(const QString& typed)
{
    return QString::number(typed.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("chars")) + QStringLiteral(" · ")
        + QString::number(smsSegments(typed)) + QStringLiteral(" SMS");
}

// Looks only at the choice that belongs to the given type; a leftover value of the other kind does
// not matter. A type other than "branch" or "department" needs no further choice and counts as
// ready.
bool smsTargetReady(const QString& targetType, const QString& branchId, const QString& department)
{
    if (targetType == QLatin1String("branch"))
        return !branchId.isEmpty();
    if (targetType == QLatin1String("department"))
        return !department.isEmpty();
    return true;
}

QString smsStaffResultText(qint64 sent, qint64 failed)
{
    QString s = QStringLiteral("Sent to ") + fmtCount(sent, QStringLiteral("recipients"));
    // The failed part appears only above zero: 3 adds " (3 failed)", 0 adds nothing.
    if (failed > 0)
        s += QStringLiteral(" (") + QString::number(failed) + QStringLiteral(" failed)");
    return s;
}

// --- the screen

SmsScreen::SmsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SmsScreen"));
    auto* col = app::screenColumn(this);
    // Reads the wallet and the history again (F5 on the Credits and History tabs too).
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    col->addWidget(new AppTopBar(QStringLiteral("SMS Broadcast"),
        QStringLiteral("Compose · Templates · History · Credits"), refresh, this));

    // The dark band: balance line over the tab bar.
    auto* band = new platform::ui::Surface(this);
    band->setObjectName(QStringLiteral("balanceBand"));
    band->setFill(colmera::ink);
    band->setRadius(0);
    auto* bandCol = new QVBoxLayout(band);
    bandCol->setContentsMargins(16, 10, 16, 0);
    bandCol->setSpacing(6);
    auto* balanceRow = new QHBoxLayout;
    balanceRow->setSpacing(8);
    balanceRow->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::Megaphone, colmera::withOpacity(colmera::white, 0.7), 18, band));
    _balanceText = dlvText({}, 13, QFont::DemiBold, colmera::white, band);
    _balanceText->setObjectName(QStringLiteral("balanceLine"));
    balanceRow->addWidget(_balanceText, 1);
    bandCol->addLayout(balanceRow);
    _tabBar = underlineTabBar(QStringLiteral("smsTabs"), colmera::accentOnDark, band,
        colmera::withOpacity(colmera::white, 0.54), true);
    // The tabs must be added in the same order as the pages of _stack, because the tab index is
    // used directly as the page index.
    for (const char* label : { "Compose", "Templates", "History", "Credits" })
        _tabBar->addTab(app::tr(QString::fromLatin1(label)));
    bandCol->addWidget(_tabBar);
    col->addWidget(band);

    QPointer<SmsScreen> self(this);
    // The captures live in this closure and not in the coroutine's frame. Nothing captured may be
    // read after the co_await, since the tab holding the closure may be gone by then.
    auto reload = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_loadBalance();
    };
    _stack = new QStackedWidget(this);
    _stack->setObjectName(QStringLiteral("smsTabPages"));
    _compose = new SmsComposeTab(reload, _stack);
    _templates = new SmsTemplatesTab(_stack);
    _history = new SmsHistoryTab(_stack);
    _credits = new SmsCreditsTab(reload, _stack);
    _stack->addWidget(_compose);
    _stack->addWidget(_templates);
    _stack->addWidget(_history);
    _stack->addWidget(_credits);
    col->addWidget(_stack, 1);
    // Connected only once the tabs and pages exist. Adding the first tab to a QTabBar already
    // emits currentChanged, and at that moment _stack was still null.
    connect(_tabBar, &QTabBar::currentChanged, this, [self](int i) {
        if (!self)
            return;
        self->_stack->setCurrentIndex(i);
        // The history reads the latest sends each time it is shown.
        if (self->_stack->currentWidget() == self->_history && !self->_history->loading())
            self->_history->_load();
    });
    // Both reads start at once and neither waits for the other; a QCoro task runs on even though
    // its returned handle is dropped.
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        self->_loadBalance();
        self->_history->_load();
    });
    // Fills the band before the first answer arrives. It needs _credits, so it cannot move above
    // the creation of the tabs.
    showBalance();
    _loadBalance();
}

SmsScreen::~SmsScreen() = default;

QString SmsScreen::balanceLine() const
{
    return app::tr(QStringLiteral("Balance")) + QStringLiteral(": ") + fmtNum(double(_balance))
        + QLatin1Char(' ') + app::tr(QStringLiteral("SMS"));
}

// Brings the band and the credits tab in line with the stored wallet, so it has to run after each
// change of _wallet or _balance. Before the first successful read the credits tab is handed the
// still empty _wallet.
void SmsScreen::showBalance()
{
    _balanceText->setText(balanceLine());
    _balanceText->setColor(
        _balance < 1 ? colmera::danger.lighter(190) : colmera::withOpacity(colmera::white, 0.7));
    _credits->setWallet(_wallet);
}

QCoro::Task<> SmsScreen::_loadBalance()
{
    QPointer<SmsScreen> self(this);
    // Each read takes a number and is dropped if a newer one has started. With read 1 pending when
    // read 2 starts, the counter is 2, so answer 1 is ignored whether it comes first or last, and
    // it emits no walletLoaded.
    const quint64 generation = ++_walletGeneration;
    try {
        const Json answer = co_await readSmsWallet();
        // Overlapping reads: the newest request's answer stands.
        if (!self || generation != self->_walletGeneration)
            co_return;
        // An answer that is not an object is kept as an empty object, so _wallet holds a value
        // after any accepted answer and stays unset only until then.
        self->_wallet = answer.is_object() ? answer : Json::object();
        self->_balance = SmsWallet::fromJson(answer).balance;
        // The fields are set and shown before the signal goes out, so listeners already see the
        // new balance.
        self->showBalance();
        emit self->walletLoaded();
    } catch (...) {
        // A failed read keeps what was shown.
        if (self)
            emit self->walletLoaded();
    }
}

// --- the compose tab

SmsComposeTab::SmsComposeTab(std::function<QCoro::Task<>()> loadBalance, QWidget* parent)
    : QWidget(parent)
    , _loadBalanceFn(std::move(loadBalance))
{
    setObjectName(QStringLiteral("composeTab"));
    // The widgets must exist before the branches are requested, because the answer is written
    // straight into the pickers and labels.
    _build();
    _loadBranches();
}

void SmsComposeTab::_build()
{
    const auto& s = colmera::scheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* col = nullptr;
    outer->addWidget(smsScrollColumn(this, 24, 10, &col));
    // The column's parent widget is the page inside the scroll area. The controls are created as
    // its children so that they scroll with it.
    QWidget* page = col->parentWidget();

    _name = new QLineEdit(page);
    _name->setObjectName(QStringLiteral("broadcastName"));
    _name->setPlaceholderText(app::tr(QStringLiteral("Broadcast Name *")));
    smsFieldLook(_name);
    col->addWidget(_name);

    col->addWidget(smsCaption(app::tr(QStringLiteral("Recipients")), page));
    _targets = new QWidget(page);
    _targets->setObjectName(QStringLiteral("targetChoices"));
    auto* th = new QHBoxLayout(_targets);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(8);
    QPointer<SmsComposeTab> self(this);
    col->addWidget(_targets);

    _branchBox = new QWidget(page);
    auto* bv = new QVBoxLayout(_branchBox);
    bv->setContentsMargins(0, 0, 0, 0);
    _branchPick = new QComboBox(_branchBox);
    _branchPick->setObjectName(QStringLiteral("branchPick"));
    smsFieldLook(_branchPick);
    bv->addWidget(_branchPick);
    // The activated signal comes only from a choice by the user. _refreshTarget() clears and
    // refills this picker in code, and with currentIndexChanged that refill would call back into
    // the setters. Row 0 is the prompt, not a branch.
    connect(_branchPick, &QComboBox::activated, this, [self](int i) {
        if (self && i > 0)
            self->setTargetBranch(self->_branchPick->itemData(i).toString());
    });
    col->addWidget(_branchBox);

    _deptBox = new QWidget(page);
    auto* dv = new QVBoxLayout(_deptBox);
    dv->setContentsMargins(0, 0, 0, 0);
    _deptPick = new QComboBox(_deptBox);
    _deptPick->setObjectName(QStringLiteral("deptPick"));
    smsFieldLook(_deptPick);
    // Filled once, since the department list is fixed, while the branch picker is refilled at each
    // refresh. The translated name is the item's text and the plain name its data, which is what
    // setTargetDept() checks.
    _deptPick->addItem(app::tr(QStringLiteral("Select Department")), QString());
    for (const QString& d : smsDepartments())
        _deptPick->addItem(app::tr(d), d);
    dv->addWidget(_deptPick);
    connect(_deptPick, &QComboBox::activated, this, [self](int i) {
        if (self && i > 0)
            self->setTargetDept(self->_deptPick->itemData(i).toString());
    });
    col->addWidget(_deptBox);

    _gateText = dlvText({}, 12, QFont::DemiBold, colmera::warning, page);
    _gateText->setObjectName(QStringLiteral("targetGate"));
    col->addWidget(_gateText);
    _estimateText = dlvText({}, 13, QFont::DemiBold, s.secondaryText, page);
    _estimateText->setObjectName(QStringLiteral("estimateLine"));
    col->addWidget(_estimateText);

    col->addWidget(smsCaption(app::tr(QStringLiteral("Language")), page));
    _langRow = new QWidget(page);
    auto* lh = new QHBoxLayout(_langRow);
    lh->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_langRow);

    _message = new QPlainTextEdit(page);
    _message->setObjectName(QStringLiteral("messageField"));
    _message->setPlaceholderText(app::tr(QStringLiteral("Message *")));
    smsFieldLook(_message);
    _message->setFixedHeight(6 * 22 + 20);
    col->addWidget(_message);
    _count = dlvText(smsComposeCountLine({}), 11, QFont::Normal, s.mutedText, page);
    _count->setObjectName(QStringLiteral("countLine"));
    col->addWidget(_count);
    connect(_message, &QPlainTextEdit::textChanged, this, [self] {
        if (!self)
            return;
        self->_count->setText(smsComposeCountLine(self->_message->toPlainText()));
        self->_refreshButton();
    });
    connect(_name, &QLineEdit::textChanged, this, [self] {
        if (self)
            self->_refreshButton();
    });

    _sendButton = smsSendButton(app::tr(QStringLiteral("Send Broadcast")), 52, page);
    _sendButton->setObjectName(QStringLiteral("sendButton"));
    connect(_sendButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_send();
    });
    col->addWidget(_sendButton);
    auto* note = dlvText(
        app::tr(
            QStringLiteral("Messages are sent via VictoryLink. Ensure your account has sufficient credit.")),
        11, QFont::Normal, s.mutedText, page);
    note->setWrap(true);
    col->addWidget(note);
    col->addStretch();

    // Must stay at the end of the build: _refreshTarget() touches the pickers, the gate and
    // estimate lines and, through _refreshButton(), the send button. It also puts the first chips
    // into the empty target row.
    _refreshTarget();
    _refreshLanguage();
    _refreshButton();
}

QString SmsComposeTab::countLine() const
{
    return _count->text();
}

// Drops the chosen branch and department even when the same type is tapped again, so "branch" and
// "department" start out not ready. An unknown type is ignored and changes nothing.
void SmsComposeTab::setTargetType(const QString& type)
{
    if (!kSmsTargetTypes.contains(type))
        return;
    _targetType = type;
    _branchId.clear();
    _dept.clear();
    _refreshTarget();
    _estimateCount();
}

// Works only while "branch" is the target type, so the type has to be set first. The id is taken
// as given and not looked up in _branches.
void SmsComposeTab::setTargetBranch(const QString& branchId)
{
    if (_targetType != QLatin1String("branch"))
        return;
    _branchId = branchId;
    _refreshTarget();
    _estimateCount();
}

void SmsComposeTab::setTargetDept(const QString& department)
{
    // Unlike a branch id, the department is checked against the fixed list, so a name outside it
    // never reaches the staff query.
    if (_targetType != QLatin1String("department") || !smsDepartments().contains(department))
        return;
    _dept = department;
    _refreshTarget();
    _estimateCount();
}

// Accepts "en" and "ar" only. No new count is needed, because the language does not change who
// receives the message.
void SmsComposeTab::setLanguage(const QString& lang)
{
    if (lang == _lang || (lang != QLatin1String("en") && lang != QLatin1String("ar")))
        return;
    _lang = lang;
    _refreshLanguage();
}

void SmsComposeTab::_refreshTargetChoices()
{
    // The cast relies on _build() having given _targets a QHBoxLayout; another layout type there
    // would make it invalid.
    auto* row = static_cast<QHBoxLayout*>(_targets->layout());
    // takeAt() hands over the layout item, which must be deleted here, but not its widget. The old
    // chip is hidden at once so that it does not show beside the new ones, and is deleted later
    // because this refill can stem from a tap on that very chip.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // One label for each entry of kSmsTargetTypes, in the same order; the loop below runs to the
    // length of that list, so both must grow together.
    static const char* const labels[] = { "All Staff", "Branch", "Dept" };
    QPointer<SmsComposeTab> self(this);
    for (int i = 0; i < kSmsTargetTypes.size(); ++i) {
        const QString type = kSmsTargetTypes.at(i);
        QWidget* chip = smsChip(
            app::tr(QString::fromLatin1(labels[i])), type == _targetType,
            [self, type] {
                if (self)
                    self->setTargetType(type);
            },
            _targets);
        chip->setObjectName(QStringLiteral("target_") + type);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(chip, 1);
    }
}

// The single place that brings the recipient controls in line with the fields, called after a
// change of type, branch, department, branch list or estimate. It starts no count itself, which
// lets _estimateCount() call it without looping.
void SmsComposeTab::_refreshTarget()
{
    _refreshTargetChoices();
    const bool branch = _targetType == QLatin1String("branch");
    const bool dept = _targetType == QLatin1String("department");
    _branchBox->setVisible(branch);
    _deptBox->setVisible(dept);
    _branchPick->clear();
    _branchPick->addItem(app::tr(QStringLiteral("Select Branch")), QString());
    for (const Json& b : _branches)
        _branchPick->addItem(rowText(b, "name"), rowText(b, "id"));
    // findData() gives -1 for an id that is not in the list, for example before the branches have
    // loaded; max(0, -1) then selects the prompt in row 0.
    const int bi = _branchId.isEmpty() ? 0 : _branchPick->findData(_branchId);
    _branchPick->setCurrentIndex(std::max(0, bi));
    const int di = _dept.isEmpty() ? 0 : _deptPick->findData(_dept);
    _deptPick->setCurrentIndex(std::max(0, di));
    const bool ready = this->ready();
    _gateText->setVisible(!ready);
    // For all staff this picks the department wording, which is never seen because that target is
    // always ready and the line is hidden.
    _gateText->setText(branch ? app::tr(QStringLiteral("Choose a branch to see and text its staff."))
                              : app::tr(QStringLiteral("Choose a department to see and text its staff.")));
    // An incomplete target has no recipients, so a count left from an earlier target is dropped
    // and cannot show once the next branch or department is picked.
    if (!ready)
        _estimate = 0;
    _estimateText->setVisible(ready && _estimate > 0);
    // The figure is approximate because it includes staff without a phone, whom _send() leaves
    // out: with 12 active staff, 2 of them without a number, the estimate is 12 and 10 are texted.
    _estimateText->setText(QStringLiteral("~") + fmtCount(_estimate, QStringLiteral("recipients")));
    _refreshButton();
}

void SmsComposeTab::_refreshLanguage()
{
    QPointer<SmsComposeTab> self(this);
    smsRefillLanguageRow(_langRow,
        { { QStringLiteral("en"), trFor(u"SmsScreen", QStringLiteral("EN")) },
            { QStringLiteral("ar"), trFor(u"SmsScreen", QStringLiteral("AR")) } },
        _lang, [self](const QString& code) {
            if (self)
                self->setLanguage(code);
        });
}

void SmsComposeTab::_refreshButton()
{
    // The button follows the target and a running send only. An empty name or message is caught in
    // _send(), which then returns without a notice.
    _sendButton->setEnabled(!_sending && ready());
    _sendButton->setText(app::tr(_sending ? QStringLiteral("Sending...") : QStringLiteral("Send Broadcast")));
}

QCoro::Task<> SmsComposeTab::_loadBranches()
{
    QPointer<SmsComposeTab> self(this);
    try {
        const Rows rows = co_await RefData::branches();
        if (!self)
            co_return;
        self->_branches = rows;
        self->_refreshTarget();
        // Gives the first estimate for the default target. A failed count query is handled inside
        // _estimateCount(), so it is not reported as a failure to load branches.
        co_await self->_estimateCount();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnack(
                self, platform::ui::SnackTone::Error, failureLine(QStringLiteral("Could not load branches: "), why));
    }
}

QCoro::Task<> SmsComposeTab::_estimateCount()
{
    QPointer<SmsComposeTab> self(this);
    // Raised before the ready() test so that an incomplete target also cancels a count under way.
    // If count 4 for all staff is pending and "Branch" is tapped, the number becomes 5 and the
    // late answer 4 cannot fill in the all-staff figure.
    const quint64 generation = ++_estimateGeneration;
    if (!ready()) {
        // Nothing is counted until the branch or department is chosen.
        _estimate = 0;
        _refreshTarget();
        emit estimated();
        co_return;
    }
    try {
        const Json rows = co_await smsStaffQuery(QStringLiteral("id"), _targetType, _branchId, _dept)
                              .limit(kSmsStaffLimit)
                              .execute();
        if (!self || generation != self->_estimateGeneration)
            co_return;
        // The estimate is the number of rows returned, so it stops at 500 for a larger target.
        self->_estimate = qint64(rowsOf(rows).size());
        self->_refreshTarget();
        emit self->estimated();
    } catch (...) {
        // A failed estimate keeps the last one.
        if (self && generation == self->_estimateGeneration)
            emit self->estimated();
    }
}

// Runs from the checks to the final notice in one coroutine. Calls turned away by the checks at
// the top emit no sendFinished; once _sending is set, each way out goes through finish().
QCoro::Task<> SmsComposeTab::_send()
{
    QPointer<SmsComposeTab> self(this);
    const QString message = _message->toPlainText().trimmed();
    const QString name = _name->text().trimmed();
    if (_sending || message.isEmpty() || name.isEmpty())
        co_return;
    // The button is disabled in this state, so this covers direct calls. Without it the staff
    // query would lose its branch or department filter.
    if (!ready()) {
        platform::ui::showSnack(this, platform::ui::SnackTone::Warning,
            _targetType == QLatin1String("branch") ? app::tr(QStringLiteral("Choose a branch first."))
                                                   : app::tr(QStringLiteral("Choose a department first.")));
        co_return;
    }
    // The form stays editable during the send, so the choices are copied before the first wait.
    // The staff query, the record and the delivery then all use the values from the moment of the
    // press.
    const QString type = _targetType;
    const QString branchId = type == QLatin1String("branch") ? _branchId : QString();
    const QString dept = type == QLatin1String("department") ? _dept : QString();
    const QString lang = _lang;
    const qint64 estimate = _estimate;
    // Set before the first co_await, so a second call made while this one waits returns at the
    // check above.
    _sending = true;
    _refreshButton();
    // Safe to call after the page is gone, when it does nothing. _sending is cleared before the
    // signal, so a listener may start another send at once.
    auto finish = [self] {
        if (!self)
            return;
        self->_sending = false;
        self->_refreshButton();
        emit self->sendFinished();
    };
    QString broadcastId;
    try {
        // The recipients first: a send that reaches nobody leaves no record behind.
        const Json staff = co_await smsStaffQuery(QStringLiteral("id, phone"), type, branchId, dept)
                               .whereNot(platform::backend::Condition::is(
                                   QStringLiteral("phone"), platform::backend::IsValue::Null))
                               .limit(kSmsStaffLimit)
                               .execute();
        QStringList phones;
        // The query removes null phones but lets empty strings through, so those are skipped here.
        // Two staff who share a number are both kept in the list.
        for (const Json& r : rowsOf(staff))
            if (const QString p = rowText(r, "phone"); !p.isEmpty())
                phones << p;
        if (phones.isEmpty()) {
            if (self)
                platform::ui::showSnack(self, platform::ui::SnackTone::Warning,
                    app::tr(QStringLiteral("No staff with a phone number to text: nothing was sent.")));
            finish();
            co_return;
        }

        Json row = Json::object();
        row["name"] = name.toStdString();
        row["message"] = message.toStdString();
        row["target_type"] = type.toStdString();
        // A target that does not apply is stored as null and not as an empty text: an all-staff
        // send has null for both branch and department.
        row["target_branch_id"] = branchId.isEmpty() ? Json(nullptr) : Json(branchId.toStdString());
        row["target_dept"] = dept.isEmpty() ? Json(nullptr) : Json(dept.toStdString());
        row["recipient_count"] = estimate;
        row["lang"] = lang.toStdString();
        row["status"] = "sending";
        // The record comes before the delivery because the delivery needs its id. It stays at
        // "sending" until one of the two closing steps below updates it.
        broadcastId = co_await createSmsBroadcast(std::move(row));

        // Uses only local copies from here on, so closing the screen does not stop the delivery or
        // the closing of the record; only the notices and form updates are skipped.
        const SmsDelivery d = co_await deliverSmsBroadcast(broadcastId, message, phones, lang);
        // Too little credit closes the record as failed for the whole list, so 10 phones give a
        // failed_count of 10. The wallet is read again before the notice, and self is tested anew
        // because the page may close during that wait.
        if (d.insufficient) {
            Json failed = Json::object();
            failed["status"] = "failed";
            failed["failed_count"] = qint64(phones.size());
            co_await finishSmsBroadcast(broadcastId, std::move(failed));
            if (self && self->_loadBalanceFn)
                co_await self->_loadBalanceFn();
            if (self)
                platform::ui::showSnack(self, platform::ui::SnackTone::Error,
                    smsInsufficientText(d.needed, d.balance, QStringLiteral("Top up in the Credits tab.")));
            finish();
            co_return;
        }

        // A failure to write the record comes back as text instead of an exception. Thrown, it
        // would land in the catch below and report texts already sent as a failed send.
        const QString recordFailure = co_await smsRecordDelivery(broadcastId, d, &friendlyError);
        // Not awaited here: the result is shown at once and the balance line follows when its read
        // completes.
        if (self && self->_loadBalanceFn)
            self->_loadBalanceFn();
        if (self) {
            QString result = smsStaffResultText(d.sent, d.failed);
            if (!d.answered && !d.error.isEmpty())
                result += QStringLiteral(": ") + d.error;
            // The history warning is used only when something was sent. If nothing went out, the
            // delivery's own result is shown as an error and the record failure is left
            // unmentioned.
            if (!recordFailure.isEmpty() && d.anySent())
                platform::ui::showSnack(self, platform::ui::SnackTone::Warning,
                    result + QStringLiteral(" — ")
                        + app::tr(QStringLiteral("the history could not be updated: ")) + recordFailure);
            else
                platform::ui::showSnack(self,
                    d.anySent() ? platform::ui::SnackTone::Success : platform::ui::SnackTone::Error, result);
            // Only a send that reached someone clears the form; otherwise it stays for a retry.
            if (d.anySent()) {
                // Clearing the fields fires their change handlers, which reset the count line. The
                // button stays disabled through this, since _sending is still true until finish().
                // Target and language are kept for the next message.
                self->_name->clear();
                self->_message->clear();
            }
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnack(
                self, platform::ui::SnackTone::Error, failureLine(QStringLiteral("Could not send SMS: "), why));
    }
    // Reached after a normal end and after a caught exception. The two early exits inside the try
    // call finish() themselves before returning, so a started send signals its end once.
    finish();
}

QUILLORA_REGISTER_SCREEN(SmsScreen)

} // namespace app
