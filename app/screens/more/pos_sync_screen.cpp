/*
 * Draws a sales-sync page from a small set of fields: the history rows, the status text and the
 * loading and syncing flags. Two coroutines change those fields and call rebuild(), which throws
 * the old body away and builds a new one. A sync sends today's business date to the backend
 * function, has readSyncAnswer sort the reply and posSyncStatusLine word it, then reloads the
 * history on success so the total and the rows follow. After every wait the coroutines check that
 * the screen still exists before they touch it.
 */
#include "app/screens/more/pos_sync_screen.h"
#include "app/widgets/card_list_page.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

// The size test uses the raw amount, before rounding. Negative amounts fall below it and are
// written out in full, so -5000 gives "EGP -5000".
QString posSyncFmt(double amount)
{
    const QString label = appLocale() == QLatin1String("ar") ? QStringLiteral("ج.م") : QStringLiteral("EGP");
    if (amount >= 1000) {
        // 12345 / 1000 is 12.345, rounded to 12.3 and shown as "EGP 12.3K". One decimal is kept
        // even when it is zero: 1000 gives "EGP 1.0K".
        const QString thousands = QString::number(roundHalfAway(amount / 1000, 1), 'f', 1);
        // Arabic reads the thousands in words ("12.3 ألف ج.م"), never a Latin letter.
        if (appIsArabic())
            return withCurrencyScaled(thousands, QLatin1Char('K'));
        return label + QLatin1Char(' ') + thousands + QLatin1Char('K');
    }
    return label + QLatin1Char(' ') + QString::number(roundHalfAway(amount), 'f', 0);
}

// Gross is the net amount plus the discount given: a row with 900 and 100 adds 1000. Dates are
// compared as text, so `today` must be written just as the rows write it. No matching row gives 0.
double posSyncTodayTotal(const Rows& rows, const QString& today)
{
    double sum = 0;
    for (const Json& r : rows)
        if (rowText(r, "date") == today)
            sum += rowNumber(r, "amount") + rowNumber(r, "discount_amount");
    return sum;
}

// The kind starts as refused and changes only where a check below decides otherwise. {"synced": 3,
// "grand_total": 45678.4} is a success, and {"error": "closed"} is refused with "closed" as the
// reason. Both types are checked before a missing count is considered, so a grand_total of the
// wrong type means failed even when `synced` is absent.
SyncAnswer readSyncAnswer(const Json& answer)
{
    SyncAnswer a;
    if (!answer.is_object()) {
        a.why = answer.is_string() ? QString::fromStdString(answer.get<std::string>()) : toText(answer);
        return a;
    }
    const Json& synced = rowField(answer, "synced");
    const Json& total = rowField(answer, "grand_total");
    // Null is let through here: a missing count is a refusal, handled further down, and not a
    // malformed answer.
    if (!synced.is_null() && !synced.is_number()) {
        a.kind = SyncAnswer::Kind::failed;
        a.why = QStringLiteral("synced is not a number");
        return a;
    }
    if (!total.is_null() && !total.is_number()) {
        a.kind = SyncAnswer::Kind::failed;
        a.why = QStringLiteral("grand_total is not a number");
        return a;
    }
    if (synced.is_null()) {
        const Json& error = rowField(answer, "error");
        a.why = error.is_null() ? toText(answer) : toText(error);
        return a;
    }
    a.kind = SyncAnswer::Kind::success;
    // When wholeNumber yields nothing the count becomes 0, and the answer still counts as a
    // success. A null total leaves grandTotal empty, which the status line shows as a dash and not
    // as zero.
    a.synced = wholeNumber(synced.get<double>()).value_or(0);
    if (total.is_number())
        a.grandTotal = total.get<double>();
    return a;
}

// Refused and failed answers read alike, as "Error: " and the reason; only a success reaches the
// wording below.
QString posSyncStatusLine(const SyncAnswer& a)
{
    if (a.kind != SyncAnswer::Kind::success)
        return failureLine(QStringLiteral("Error: "), a.why);
    // As written in English; in Arabic a counted noun and the total as money.
    if (appIsArabic())
        return app::tr(QStringLiteral("✓ Synced %1 — %2"))
            .arg(fmtCount(a.synced, QStringLiteral("branches")),
                a.grandTotal ? fmtEgp(*a.grandTotal) : QStringLiteral("—"));
    const QString total
        = a.grandTotal ? QString::number(roundHalfAway(*a.grandTotal), 'f', 0) : QStringLiteral("—");
    return QStringLiteral("✓ Synced ") + QString::number(a.synced) + QStringLiteral(" branches — EGP ")
        + total;
}

PosSyncScreen::PosSyncScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PosSyncScreen"));
    _col = app::screenColumn(this);
    _col->addWidget(
        new AppTopBar(QStringLiteral("POS Sales Sync"), QStringLiteral("APEX → Quillora"), nullptr, this));
    // The top bar and this action are made once and outlive every redraw, because rebuild()
    // replaces only _body.
    addAction(new platform::ui::RefreshAction(this, [this] { _loadHistory(); }));
    rebuild();
    _loadHistory();
}

QCoro::Task<> PosSyncScreen::_loadHistory()
{
    QPointer<PosSyncScreen> self(this);
    // Each load takes a new number. If a refresh starts load 2 while load 1 is waiting, load 1
    // finds that the numbers differ and leaves without touching the rows or the loading flag,
    // which now belong to load 2.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        // The boundary day is included. Newest dates come first, so if the 1000-row cap is reached
        // it is the oldest rows that drop out.
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("sales"))
                                .select(QStringLiteral("date, amount, discount_amount, branches(name)"))
                                .gte(QStringLiteral("date"), cairoBusinessDaysAgo(7))
                                .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
                                .limit(1000)
                                .execute();
        // The pointer is tested first, since reading the generation of a destroyed screen would be
        // invalid.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(answer);
        app::settleLoad(self.data(), self->_loading, &PosSyncScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // _rows is not cleared on failure, so the rows of the last good load stay in place.
        app::settleLoad(self.data(), self->_loading, &PosSyncScreen::rebuild,
            failureLine(QStringLiteral("Could not load sync history: "), why));
    }
}

// Only one sync runs at a time: the flag is set before the first wait and a second call returns at
// once. The status is redrawn before the request goes out.
QCoro::Task<> PosSyncScreen::_syncToday()
{
    if (_syncing)
        co_return;
    QPointer<PosSyncScreen> self(this);
    _syncing = true;
    _status = QStringLiteral("Syncing today...");
    rebuild();
    bool reload = false;
    try {
        Json body = Json::object();
        body["date"] = cairoBusinessToday().toStdString();
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("apex-sales-sync"), body);
        if (!self)
            co_return;
        const SyncAnswer a = readSyncAnswer(answer);
        self->_status = posSyncStatusLine(a);
        // A refused or failed sync leaves the history as it was, with no reload.
        reload = a.kind == SyncAnswer::Kind::success;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_status = failureLine(QStringLiteral("Error: "), why);
    }
    // The reload may end early if a newer load overtakes it; the sync still finishes below.
    if (reload) {
        co_await self->_loadHistory();
        if (!self)
            co_return;
    }
    // Cleared only after the reload, so the button stays disabled until then. The signal follows
    // the redraw and is sent after refusals and errors too, so a listener must not read it as
    // success.
    self->_syncing = false;
    self->rebuild();
    emit self->synced();
}

void PosSyncScreen::rebuild()
{
    // Deletion is deferred because a click on the sync button gets here through _syncToday() while
    // that button, a child of the old body, is still sending its signal.
    if (_body) {
        _col->removeWidget(_body);
        _body->deleteLater();
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("syncPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);
    // The cast is unchecked: intakeScroll must hand back a QScrollArea, which the lazy rows need
    // below.
    auto* scroll = static_cast<QScrollArea*>(intakeScroll(page, this));

    // The hero card: today's figure, the button and the last outcome.
    auto* heroInner = new QWidget;
    auto* hero = new QVBoxLayout(heroInner);
    hero->setContentsMargins(0, 0, 0, 0);
    hero->setSpacing(8);
    hero->addWidget(intakeText(app::tr(QStringLiteral("Today from APEX")), 12, QFont::DemiBold,
        colmera::withOpacity(colmera::white, 0.75), heroInner));
    auto* today = intakeText(posSyncFmt(posSyncTodayTotal(_rows, cairoBusinessToday())), 30, QFont::Black,
        colmera::white, heroInner);
    today->setObjectName(QStringLiteral("todayTotal"));
    hero->addWidget(today);
    // The member points at a new button after every rebuild, so a pointer taken from syncButton()
    // must not be kept across one.
    _syncButton = intakeButton(
        app::tr(_syncing ? QStringLiteral("Syncing...") : QStringLiteral("Sync Now")), colmera::accent, heroInner);
    _syncButton->setObjectName(QStringLiteral("syncButton"));
    _syncButton->setEnabled(!_syncing);
    QPointer<PosSyncScreen> self(this);
    connect(_syncButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_syncToday();
    });
    hero->addWidget(_syncButton);
    if (!_status.isEmpty()) {
        auto* status = intakeText(_status, 12, QFont::DemiBold, colmera::white, heroInner);
        status->setObjectName(QStringLiteral("statusLine"));
        hero->addWidget(status);
    }
    AppCard::Options ho;
    ho.color = colmera::deepGreen;
    ho.borderColor = colmera::deepGreen;
    ho.padding = QMargins(18, 18, 18, 18);
    col->addWidget(new AppCard(heroInner, ho, page));

    col->addSpacing(6);
    col->addWidget(
        intakeText(app::tr(QStringLiteral("Last 7 days")), 15, QFont::Bold, colmera::scheme().ink, page));
    // Loading is tested before the rows, so a reload hides the list, while the figure above still
    // comes from the rows already held.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, page));
    } else if (_rows.empty()) {
        auto* none = intakeText(app::tr(QStringLiteral("No data yet — press Sync Now")), 13, QFont::DemiBold,
            colmera::scheme().mutedText, nullptr);
        none->setObjectName(QStringLiteral("emptyText"));
        none->setHAlign(Qt::AlignHCenter);
        col->addWidget(intakeTintBox(none, colmera::scheme().surface, colmera::scheme().line, page));
    } else {
        // A week of every branch's days: the rows are made as they are seen.
        const QString todayText = cairoBusinessToday();
        // The captures are copies because a row may be built after rebuild() has returned, when
        // references to its locals would dangle.
        feedRowsAsSeen(scroll, col, _rows, [todayText, page](const Json& r) -> QWidget* {
            const bool isToday = rowText(r, "date") == todayText;
            auto* inner = new QWidget;
            auto* h = new QHBoxLayout(inner);
            h->setContentsMargins(0, 0, 0, 0);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            const Json& branch = rowField(rowField(r, "branches"), "name");
            names->addWidget(intakeText(branch.is_null() ? QStringLiteral("Unknown") : toText(branch), 14,
                QFont::Bold, colmera::scheme().ink, inner));
            names->addWidget(
                intakeText(rowText(r, "date"), 11, QFont::Normal, colmera::scheme().mutedText, inner));
            h->addLayout(names, 1);
            // The same gross sum as in posSyncTodayTotal, so the rows marked as today add up to
            // the large figure, apart from rounding.
            auto* amount = intakeText(posSyncFmt(rowNumber(r, "amount") + rowNumber(r, "discount_amount")), 14,
                QFont::Bold, isToday ? colmera::success : colmera::scheme().ink, inner);
            amount->setObjectName(isToday ? QStringLiteral("todayAmount") : QStringLiteral("dayAmount"));
            h->addWidget(amount);
            AppCard::Options o;
            o.borderColor = isToday ? colmera::success : colmera::scheme().line;
            auto* card = new AppCard(inner, o, page);
            card->setObjectName(QStringLiteral("syncRow"));
            return card;
        });
    }
    col->addStretch();
    // Kept so that the next rebuild can find this body and take it out.
    _body = scroll;
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(PosSyncScreen)

} // namespace app
