#include "app/screens/crm/loyalty_screen.h"
#include "app/theme/area_colors.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The entry sheet of an account or a card: three fields and Save; one row per save.
class LoyaltyEntrySheet : public GuestFormSheet {
public:
    LoyaltyEntrySheet(QWidget* anchor, bool card, QPointer<LoyaltyScreen> screen)
        : GuestFormSheet(anchor, 0.9, card ? QStringLiteral("addCardSheet") : QStringLiteral("addAccountSheet"),
            app::tr(card ? QStringLiteral("Issue Gift Card") : QStringLiteral("New Loyalty Account")))
        , _card(card)
        , _screen(std::move(screen))
    {
        QWidget* content = formPage();
        QVBoxLayout* col = form();
        const QStringList labels = card
            ? QStringList { QStringLiteral("Card code"), QStringLiteral("Initial value (EGP)"),
                  QStringLiteral("Issued to (optional)") }
            : QStringList { QStringLiteral("Phone"), QStringLiteral("Opening points"),
                  QStringLiteral("Tier (optional)") };
        QLineEdit* b = nullptr;
        QLineEdit** fields[3] = { &_a, &b, &_c };
        for (int i = 0; i < 3; ++i) {
            QWidget* box = guestLabelledField(app::tr(labels[i]), *fields[i], content);
            col->addWidget(box);
            (*fields[i])->setObjectName(QStringLiteral("field%1").arg(i));
            // The card's value is an amount; opening points may be a correction below zero.
            if (i == 1)
                _b = NumberField::replaceIn(qobject_cast<QBoxLayout*>(box->layout()), b,
                    card ? NumberRules::amount() : NumberRules::signedAmount().optional());
        }
        if (!card)
            _a->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        _save = finishForm(app::tr(QStringLiteral("Save")), [this] { save(); });
    }

    QCoro::Task<> save()
    {
        QPointer<LoyaltyEntrySheet> self(this);
        if (SubmitGuard::busy(_save))
            co_return;
        if (!_b->check())
            co_return;
        const LoyaltyDraft d = _card
            ? loyaltyCardDraft(_a->text(), _b->text(), _c->text(), AppState::instance().selectedBranchId())
            : loyaltyAccountDraft(_a->text(), _b->text(), _c->text());
        // The number's own refusal shows under its field; the others in a snack bar.
        if (d.refusal == QLatin1String("Enter a valid value")
            || d.refusal == QLatin1String("Enter a valid number of points")) {
            _b->setError(d.refusal);
            co_return;
        }
        if (!d.refusal.isEmpty()) {
            platform::ui::showSnackBar(
                this, app::tr(d.refusal), platform::ui::snackColor(platform::ui::SnackTone::Neutral));
            co_return;
        }
        const SubmitGuard busy(_save);
        const bool saved = co_await guestInsert(this,
            _card ? QStringLiteral("gift_cards") : QStringLiteral("loyalty_accounts"), d.row,
            QStringLiteral("Could not save: "));
        if (!saved || !self)
            co_return;
        QPointer<LoyaltyScreen> screen = self->_screen;
        busy.keepDisabled();
        self->close();
        if (screen)
            screen->_load();
    }

private:
    bool _card;
    QPointer<LoyaltyScreen> _screen;
    QLineEdit* _a = nullptr;
    NumberField* _b = nullptr;
    QLineEdit* _c = nullptr;
    QPushButton* _save = nullptr;
};

} // namespace

// --- rules

double loyaltyNum(const Json& row, const char* column)
{
    return rowNumber(row, column);
}

double loyaltyTotalPoints(const Rows& accounts)
{
    double t = 0;
    for (const Json& a : accounts)
        t += loyaltyNum(a, "points_balance");
    return t;
}

double loyaltyGiftBalance(const Rows& cards)
{
    double t = 0;
    for (const Json& c : cards)
        if (rowText(c, "status").trimmed().compare(QLatin1String("active"), Qt::CaseInsensitive) == 0)
            t += loyaltyNum(c, "balance");
    return t;
}

LoyaltyPill loyaltyStatusPill(const QString& status)
{
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("active"))
        return { colmera::success, colmera::withOpacity(colmera::success, 0.14) };
    if (s == QLatin1String("void") || s == QLatin1String("cancelled") || s == QLatin1String("expired"))
        return { colmera::danger, colmera::withOpacity(colmera::danger, 0.12) };
    return { colmera::mutedText, colmera::quietGround.current() };
}

QString loyaltyInitialLine(double initial)
{
    if (!(initial > 0))
        return {};
    return app::tr(QStringLiteral("of")) + QLatin1Char(' ') + withCurrency(fmtNum(initial), QLatin1Char(' '));
}

LoyaltyDraft loyaltyAccountDraft(const QString& phone, const QString& points, const QString& tier)
{
    LoyaltyDraft d;
    const QString p = phone.trimmed();
    if (p.isEmpty()) {
        d.refusal = QStringLiteral("Phone is required");
        return d;
    }
    double opening = 0;
    if (!points.trimmed().isEmpty()) {
        const std::optional<double> v = numberValue(points, NumberRules::signedAmount());
        if (!v) {
            d.refusal = QStringLiteral("Enter a valid number of points");
            return d;
        }
        opening = *v;
    }
    d.row = Json::object();
    d.row["phone"] = platform::toUtf8(p);
    d.row["points_balance"] = opening;
    if (!tier.trimmed().isEmpty())
        d.row["tier"] = platform::toUtf8(tier.trimmed());
    return d;
}

LoyaltyDraft loyaltyCardDraft(const QString& code, const QString& value, const QString& issuedTo,
    const std::optional<QString>& branchId)
{
    LoyaltyDraft d;
    const QString c = code.trimmed();
    if (c.isEmpty()) {
        d.refusal = QStringLiteral("Code is required");
        return d;
    }
    const std::optional<double> v = numberValue(value, NumberRules::amount());
    if (!v || !(*v > 0)) {
        d.refusal = QStringLiteral("Enter a valid value");
        return d;
    }
    d.row = Json::object();
    d.row["code"] = platform::toUtf8(c);
    d.row["initial_value"] = *v;
    d.row["balance"] = *v;
    d.row["status"] = "active";
    if (!issuedTo.trimmed().isEmpty())
        d.row["issued_to"] = platform::toUtf8(issuedTo.trimmed());
    if (branchId && !branchId->isEmpty())
        d.row["branch_id"] = platform::toUtf8(*branchId);
    return d;
}

// --- the screen

LoyaltyScreen::LoyaltyScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = guestScreenFrame(this, QStringLiteral("LoyaltyScreen"), app::tr(QStringLiteral("Loyalty & Gift Cards")),
        app::tr(QStringLiteral("Points, tiers & stored value")), [this] { _load(); });
    rebuild();
    _load();
}

void LoyaltyScreen::setTab(int tab)
{
    _tab = tab == 1 ? 1 : 0;
    rebuild();
}

QCoro::Task<> LoyaltyScreen::_load()
{
    QPointer<LoyaltyScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        Rows accounts = co_await fetchAllRows([](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("loyalty_accounts"))
                .select(QStringLiteral("id, phone, points_balance, tier, created_at"))
                .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                .range(first, last)
                .execute();
        });
        if (!self || generation != self->_generation)
            co_return;
        Rows cards = co_await fetchAllRows([](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("gift_cards"))
                .select(QStringLiteral("id, code, initial_value, balance, status, created_at"))
                .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                .range(first, last)
                .execute();
        });
        if (!self || generation != self->_generation)
            co_return;
        self->_accounts = std::move(accounts);
        self->_cards = std::move(cards);
        settleLoad(self.data(), self->_loading, &LoyaltyScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_accounts.clear();
        self->_cards.clear();
        settleLoad(self.data(), self->_loading, &LoyaltyScreen::rebuild,
            failureLine(QStringLiteral("Could not load loyalty data: "), why));
    }
}

QWidget* LoyaltyScreen::openSheet(bool card)
{
    auto* sheet = new LoyaltyEntrySheet(window(), card, QPointer<LoyaltyScreen>(this));
    sheet->open();
    return sheet;
}

QWidget* LoyaltyScreen::_showAddAccount()
{
    return openSheet(false);
}

QWidget* LoyaltyScreen::_showAddCard()
{
    return openSheet(true);
}

void LoyaltyScreen::rebuild()
{
    replaceBody(_col, _fab);
    const bool shown = guestListBody(
        this, _col, _body, _loading, QStringLiteral("loyaltyList"), [this](QVBoxLayout* col, QWidget* page) {
            col->addWidget(_summaryCard());
            col->addWidget(_tabSwitcher());
            if (_tab == 0) {
                if (_accounts.empty())
                    col->addWidget(guestEmpty(QStringLiteral("🎯"), app::tr(QStringLiteral("No loyalty accounts")),
                        app::tr(QStringLiteral("Add a guest account to start earning points")), page));
                guestFeedRows(col, page, _accounts, [this](const Json& r) { return _accountTile(r); });
            } else {
                if (_cards.empty())
                    col->addWidget(guestEmpty(QStringLiteral("🎁"), app::tr(QStringLiteral("No gift cards")),
                        app::tr(QStringLiteral("Issue a gift card to get started")), page));
                guestFeedRows(col, page, _cards, [this](const Json& r) { return _cardTile(r); });
            }
        });
    if (!shown)
        return;
    QPointer<LoyaltyScreen> self(this);
    const bool cards = _tab == 1;
    guestFooterFab(
        _col, _fab, app::tr(cards ? QStringLiteral("New Card") : QStringLiteral("New Account")),
        QStringLiteral("newEntry"),
        [self, cards] {
            if (!self)
                return;
            if (cards)
                self->_showAddCard();
            else
                self->_showAddAccount();
        },
        this);
}

QWidget* LoyaltyScreen::_summaryCard()
{
    return guestFigureCard({
        { QStringLiteral("Total Points"), fmtNum(loyaltyTotalPoints(_accounts)), QStringLiteral("totalPoints"),
            true },
        { QStringLiteral("Gift Card Balance"), fmtEgp(loyaltyGiftBalance(_cards)), QStringLiteral("giftBalance"),
            true },
    });
}

QWidget* LoyaltyScreen::_tabSwitcher()
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    QPointer<LoyaltyScreen> self(this);
    for (int i = 0; i < 2; ++i) {
        const QString label = app::tr(i == 0 ? QStringLiteral("Accounts") : QStringLiteral("Gift Cards"))
            + QStringLiteral(" (") + QString::number(i == 0 ? _accounts.size() : _cards.size())
            + QLatin1Char(')');
        auto* b = new QPushButton(label, row);
        b->setObjectName(QStringLiteral("tab%1").arg(i));
        b->setMinimumHeight(40);
        const bool on = _tab == i;
        guestSetToggle(b, on);
        connect(b, &QPushButton::clicked, this, [self, i] {
            if (self)
                self->setTab(i);
        });
        h->addWidget(b, 1);
    }
    return row;
}

QWidget* LoyaltyScreen::_accountTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString phone = rowText(row, "phone");
    texts->addWidget(guestText(phone.isEmpty() ? app::tr(QStringLiteral("No phone")) : phone, 14,
        QFont::DemiBold, colmera::scheme().ink, inner));
    const QString tier = rowText(row, "tier");
    if (!tier.isEmpty()) {
        auto* pill = new QHBoxLayout;
        pill->addWidget(guestPill(appIsArabic() ? statusText(tier) : tier, colmera::info, inner));
        pill->addStretch();
        texts->addLayout(pill);
    }
    h->addLayout(texts, 1);
    h->addLayout(guestEndFigure(fmtNum(loyaltyNum(row, "points_balance")), 15, colmera::scheme().accent,
        app::tr(QStringLiteral("points")), inner));
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("accountTile"));
    return card;
}

QWidget* LoyaltyScreen::_cardTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString code = rowText(row, "code");
    texts->addWidget(guestText(code.isEmpty() ? app::tr(QStringLiteral("No code")) : code, 14,
        QFont::DemiBold, colmera::scheme().ink, inner));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    const QString status = rowText(row, "status");
    if (!status.isEmpty()) {
        const LoyaltyPill p = loyaltyStatusPill(status);
        auto* pill = guestPill(statusText(status), p.text, inner, p.ground);
        pill->setObjectName(QStringLiteral("statusPill"));
        line->addWidget(pill);
    }
    const QString of = loyaltyInitialLine(loyaltyNum(row, "initial_value"));
    if (!of.isEmpty()) {
        auto* t = guestText(of, 11, QFont::Normal, colmera::scheme().mutedText, inner);
        t->setObjectName(QStringLiteral("initialLine"));
        line->addWidget(t);
    }
    line->addStretch();
    texts->addLayout(line);
    h->addLayout(texts, 1);
    platform::ui::TextBlock* bal = nullptr;
    h->addLayout(guestEndFigure(fmtEgp(loyaltyNum(row, "balance")), 15, colmera::scheme().ink,
        app::tr(QStringLiteral("balance")), inner, &bal));
    bal->setObjectName(QStringLiteral("cardBalance"));
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("cardTile"));
    return card;
}

QUILLORA_REGISTER_SCREEN(LoyaltyScreen)

} // namespace app
