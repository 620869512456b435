#pragma once

// Loyalty accounts (points and a tier per guest phone) and gift cards (stored value with
// a code and a status), with their totals; staff open accounts and issue cards here.
// Balances, tiers and statuses change elsewhere; this screen reads them back.

#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules

// A missing value is 0, a number as is, anything else read as text (0 when no number).
double loyaltyNum(const Json& row, const char* column);
double loyaltyTotalPoints(const Rows& accounts);
// The stored value still spendable: the balances of the active cards only (a void,
// expired or redeemed card's leftover balance is not money the group owes).
double loyaltyGiftBalance(const Rows& cards);
// The pill colours of a status word (compared ignoring case): text colour and ground.
struct LoyaltyPill {
    QColor text;
    QColor ground;
};
LoyaltyPill loyaltyStatusPill(const QString& status);
// The line under a card's code: "of EGP <n>" for an initial value above 0, else empty.
QString loyaltyInitialLine(double initial);

// What the entry sheets write, or the message that refuses the input.
struct LoyaltyDraft {
    Json row;
    QString refusal; // empty when the row may be written
};
// A new account: phone required; opening points empty = 0, otherwise a number typed in
// full (a text such as "1,250" or "abc" is refused rather than saved as 0).
LoyaltyDraft loyaltyAccountDraft(const QString& phone, const QString& points, const QString& tier);
// A new card: code required, then a value typed in full and above 0; the branch only
// when one is selected.
LoyaltyDraft loyaltyCardDraft(const QString& code, const QString& value, const QString& issuedTo,
    const std::optional<QString>& branchId);

// --- the screen

class LoyaltyScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoyaltyScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    int tab() const { return _tab; }
    void setTab(int tab);
    const Rows& accounts() const { return _accounts; }
    const Rows& cards() const { return _cards; }

    QCoro::Task<> _load();
    QWidget* _showAddAccount();
    QWidget* _showAddCard();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _summaryCard();
    QWidget* _tabSwitcher();
    QWidget* _accountTile(const Json& row);
    QWidget* _cardTile(const Json& row);
    QWidget* openSheet(bool card);

    bool _loading = true;
    int _tab = 0;
    Rows _accounts;
    Rows _cards;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _fab = nullptr;
};

} // namespace app
