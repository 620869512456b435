/*
 * Shows the point-of-sale providers a tenant can connect, stores the pasted token in
 * `pos_connections` and reports the state the backend keeps for the connection. Construction draws
 * the placeholder and starts `_load`, which fills `_rows`; `rebuild` then turns the provider list
 * and those rows into cards, and a tap on a card opens `_connectSheet`. From the sheet, control
 * goes to `_save` or `_disconnect`, which write, reload the rows and then emit their signal. The
 * coroutines watch the screen through `QPointer`, since it can be gone when an answer arrives, and
 * `_generation` lets the newest load win over older ones.
 */
#include "app/screens/more/pos_connections_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/section_title.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Reads the literals as UTF-8, because the texts hold arrows, dashes and curly quotes outside
// ASCII.
PosProvider posConnProvider(const char* key, const char* name, const char* tagline, const char* label,
    std::initializer_list<const char*> steps, const char* mark)
{
    // The values follow the field order of `PosProvider`, and the empty braces stand for `steps`,
    // which the loop below fills. Swapping two string fields in the struct would swap their texts
    // here without a compile error.
    PosProvider p { QString::fromUtf8(key), QString::fromUtf8(name), QString::fromUtf8(tagline),
        QString::fromUtf8(label), {}, QString::fromUtf8(mark) };
    for (const char* s : steps)
        p.steps << QString::fromUtf8(s);
    return p;
}

// Starts the backend's sync and forgets it: its answer and any failure are ignored.
QCoro::Task<> posConnKickSync()
{
    // `_save` does not await this task, so nobody could handle an exception from it. The
    // connection is already stored by then, and a failed start must not turn a finished save into
    // an error.
    try {
        co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("pos-sync"), Json::object());
    } catch (...) {
    }
}

} // namespace

const QList<PosProvider>& posProviders()
{
    // Built on the first call and shared from then on, so the taglines, token labels and steps
    // stay untranslated here and go through `app::tr` when they are drawn; translating them here
    // would freeze the language of the first call. The keys are written to the `provider` column
    // and compared with stored rows, so changing one would part existing connections from their
    // card. The key "other" also decides which fields and checks the sheet uses.
    static const QList<PosProvider> list {
        posConnProvider("foodics", "Foodics", "The most popular POS in the region", "Foodics API token",
            { "On a computer, sign in to console.foodics.com with the OWNER account.",
                "Open  Manage → Integrations → API  and press “Generate token”.",
                "Copy the long code it shows and paste it below — that’s it." },
            "F"),
        posConnProvider("loyverse", "Loyverse", "Free POS — cafés & small restaurants",
            "Loyverse access token",
            { "On a computer, sign in to r.loyverse.com.",
                "Open  Integrations → Access tokens  and press “Add access token”.",
                "Copy the token and paste it below." },
            "L"),
        posConnProvider("square", "Square", "Popular worldwide", "Square access token",
            { "Sign in at developer.squareup.com with the same Square login.",
                "Open your application →  Production  →  Access token.",
                "Copy the token and paste it below." },
            "SQ"),
        posConnProvider("lightspeed", "Lightspeed", "Restaurants & hospitality", "Lightspeed API key",
            { "Sign in to your Lightspeed back office.",
                "Open  Settings → API / Integrations  and create a key.",
                "Copy the key and paste it below." },
            "LS"),
        posConnProvider("other", "Another POS", "Tell us which one — we’ll add it",
            "API token / key (if you have one)",
            { "Type the name of your POS in the reference box below.",
                "If your POS gives you an API token, paste it too.",
                "We’ll contact you when the connection is ready." },
            "•••"),
    };
    return list;
}

std::optional<Json> posActiveConnection(const Rows& rows, const QString& provider)
{
    // `_load` reads newest first, so the first match is the newest. With the rows "disabled" and
    // "error" of one provider, in that order, the first is passed over and the second returned: a
    // failing connection still counts as active and keeps its card and its Disconnect button.
    for (const Json& r : rows)
        if (rowText(r, "provider") == provider && rowText(r, "status") != QLatin1String("disabled"))
            return r;
    return std::nullopt;
}

PosCardLine posCardLine(const PosProvider& p, const std::optional<Json>& conn)
{
    // Without an active connection the card advertises the provider, and this is not an error.
    if (!conn)
        return { p.tagline, false };
    const bool error = rowText(*conn, "status") == QLatin1String("error");
    const QString lastError = rowText(*conn, "last_error");
    // The backend's own message comes before the sync time. An "error" row without a message falls
    // through to the lines below, which still pass `error` on, so the text is then about the sync
    // but is coloured as a failure.
    if (error && !lastError.isEmpty())
        return { lastError, true };
    const Json& last = rowField(*conn, "last_sync_at");
    // A null `last_sync_at` means that no sync has been recorded yet, as after a first save.
    if (last.is_null())
        return { app::tr(QStringLiteral("Connected — first sync within 15 minutes")), error };
    // Cuts the timestamp as text, with no date parsing: "2024-05-01T09:30:12" becomes
    // "2024-05-01T09:30" after 16 characters, and then "2024-05-01 09:30". A value without a "T"
    // is shown as it was cut.
    QString when = toText(last).left(16);
    const qsizetype t = when.indexOf(QLatin1Char('T'));
    if (t >= 0)
        when[t] = QLatin1Char(' ');
    return { app::tr(QStringLiteral("Connected · last sync")) + QLatin1Char(' ') + when, error };
}

Json posConnectionRecord(
    const QString& tenantId, const QString& provider, const QString& token, const QString& accountRef)
{
    // Saving starts the connection's state afresh: "pending" replaces "error" or "disabled", and
    // the null clears the old message, so `posCardLine` stops showing a failure that belonged to
    // the previous token. Token and reference are trimmed because pasted text often brings spaces
    // or a line break along.
    return Json { { "tenant_id", tenantId.toStdString() }, { "provider", provider.toStdString() },
        { "api_token", token.trimmed().toStdString() }, { "account_ref", accountRef.trimmed().toStdString() },
        { "status", "pending" }, { "last_error", nullptr } };
}

PosConnectionsScreen::PosConnectionsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PosConnectionsScreen"));
    _col = app::screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Connect your POS"),
        QStringLiteral("Sales flow in automatically every day"), nullptr, this));
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Draws first, while `_loading` is still true, so the placeholder stands until `_load` has its
    // answer. Later loads leave `_loading` alone and keep the present cards in place while they
    // read.
    rebuild();
    _load();
}

QCoro::Task<> PosConnectionsScreen::_load()
{
    // The coroutine can resume after the screen is deleted, so after the `co_await` members are
    // reached through `self` and only once it has been checked.
    QPointer<PosConnectionsScreen> self(this);
    // Numbers this load. If a refresh starts load 2 while load 1 is waiting, the answer to load 1
    // finds `_generation` at 2 and is dropped, whichever of the two arrives first.
    const quint64 generation = ++_generation;
    try {
        const Json answer
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("pos_connections"))
                  .select(QStringLiteral(
                      "id, provider, account_ref, status, last_sync_at, last_error, created_at"))
                  .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                  .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                  .execute();
        // The order of the two tests matters: `self->_generation` may be read only when the screen
        // still exists.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(answer);
    } catch (...) {
        if (!self || generation != self->_generation)
            co_return;
    }
    // Reached after a failed read too. `_rows` then still holds what the last successful load
    // brought, or nothing on the first one, so the provider cards are drawn either way and a
    // tenant can still open the sheet.
    app::settleLoad(self.data(), self->_loading, &PosConnectionsScreen::rebuild);
}

QWidget* PosConnectionsScreen::_providerCard(const PosProvider& p, QWidget* parent)
{
    // Text, chip and trailing glyph all come from this one lookup, so they describe the same row.
    const std::optional<Json> conn = _connFor(p.key);
    const PosCardLine line = posCardLine(p, conn);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(intakeMark(p.mark, colmera::accentInk(), 44, inner));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(intakeText(app::tr(p.name), 15, QFont::Bold, colmera::scheme().ink, inner));
    auto* sub = intakeText(
        app::tr(line.text), 12, QFont::Normal, line.error ? colmera::danger : colmera::scheme().mutedText, inner);
    sub->setObjectName(QStringLiteral("cardSubtitle"));
    sub->setMaxLines(2);
    names->addWidget(sub);
    h->addLayout(names, 1);
    // The chevron invites the user to connect. An active row gets a chip in its place, where any
    // status but "error", "pending" included, reads "Connected"; the subtitle tells whether a sync
    // has taken place.
    if (!conn) {
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, inner));
    } else {
        const bool error = rowText(*conn, "status") == QLatin1String("error");
        auto* chip = new StatusChip(error ? QStringLiteral("Error") : QStringLiteral("Connected"),
            error ? colmera::danger : colmera::mutedText, inner);
        chip->setObjectName(QStringLiteral("cardChip"));
        h->addWidget(chip);
    }
    AppCard::Options o;
    QPointer<PosConnectionsScreen> self(this);
    // The tap runs long after this call has returned, so it keeps its own copy of the provider and
    // not the reference parameter.
    const PosProvider provider = p;
    o.onTap = [self, provider] {
        if (self)
            self->_connectSheet(provider);
    };
    auto* card = new AppCard(inner, o, parent);
    // The key makes the object name distinct for each card, as in "provider_other".
    card->setObjectName(QStringLiteral("provider_") + p.key);
    return card;
}

platform::ui::BottomSheet* PosConnectionsScreen::_connectSheet(const PosProvider& provider)
{
    // Looked up when the sheet opens, so it reflects the latest load. The copy stays as it is if
    // `_rows` is replaced while the sheet is up.
    const std::optional<Json> conn = _connFor(provider.key);
    QVBoxLayout* col = nullptr;
    auto* sheet = intakeSheet(this, QStringLiteral("connectSheet"), &col);
    QWidget* content = col->parentWidget();
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(intakeMark(provider.mark, colmera::accentInk(), 36, content));
    head->addWidget(intakeText(app::tr(QStringLiteral("Connect")) + QLatin1Char(' ') + provider.name, 17,
                        QFont::Bold, colmera::scheme().ink, content),
        1);
    col->addLayout(head);
    int n = 0;
    for (const QString& step : provider.steps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // `++n` numbers before use, so the steps read 1, 2, 3.
        auto* number = intakeText(QString::number(++n), 12, QFont::Bold, colmera::white, content);
        number->setHAlign(Qt::AlignHCenter);
        auto* disc = new QWidget(content);
        disc->setObjectName(QStringLiteral("stepDisc"));
        disc->setFixedSize(24, 24);
        disc->setAttribute(Qt::WA_StyledBackground, true);
        // A radius of 12 is half of the 24 pixel side, which turns the square into a circle.
        paintBox(disc, colmera::accent, {}, 12);
        auto* dl = new QVBoxLayout(disc);
        dl->setContentsMargins(0, 0, 0, 0);
        dl->addWidget(number, 0, Qt::AlignCenter);
        row->addWidget(disc, 0, Qt::AlignTop);
        auto* t = intakeText(app::tr(step), 13, QFont::Normal, colmera::scheme().ink, content);
        t->setWrap(true);
        row->addWidget(t, 1);
        col->addLayout(row);
    }
    // Stays null for every provider but "other", and the click handler relies on that to choose
    // between the typed reference and the stored one.
    QLineEdit* ref = nullptr;
    if (provider.key == QLatin1String("other")) {
        ref = intakeField(col, {}, app::tr(QStringLiteral("Name of your POS (e.g. Odoo, Toast…)")),
            QStringLiteral("refField"));
        if (conn)
            ref->setText(rowText(*conn, "account_ref"));
    }
    // The token is write-only: the field starts empty every time.
    QLineEdit* token = intakeField(col, {}, app::tr(provider.tokenLabel), QStringLiteral("tokenField"));
    token->setEchoMode(QLineEdit::Password);
    auto* connect = intakeButton(app::tr(QStringLiteral("Connect")), colmera::accent, content);
    connect->setObjectName(QStringLiteral("connectButton"));
    col->addWidget(connect);
    QPointer<PosConnectionsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // A provider without a reference field still writes `account_ref` on save. Handing the stored
    // value back keeps it; otherwise pasting a new token would wipe it.
    const QString keptRef = conn ? rowText(*conn, "account_ref") : QString();
    // With `sheet` as the context object the connection ends with the sheet, so the handler cannot
    // run later with the raw pointers to its fields and button. `_saving` turns away a second
    // click while a write is under way.
    QObject::connect(
        connect, &QPushButton::clicked, sheet, [self, guard, provider, token, ref, keptRef, connect] {
            if (!self || !guard || self->_saving)
                return;
            const QString t = token->text().trimmed();
            // A token of nothing but spaces counts as missing. Only "other" may go on without one,
            // since its first step asks just for the system's name.
            if (t.isEmpty() && provider.key != QLatin1String("other")) {
                platform::ui::showSnackBar(
                    guard, app::tr(QStringLiteral("Paste the token first")), colmera::danger);
                return;
            }
            // Comes after the checks, so that a refused click leaves the button usable.
            connect->setEnabled(false);
            connect->setText(QStringLiteral("…"));
            self->_save(guard, provider, t, ref ? ref->text() : keptRef);
        });
    if (conn) {
        auto* disconnect = intakeTextButton(app::tr(QStringLiteral("Disconnect")), colmera::danger, content);
        disconnect->setObjectName(QStringLiteral("disconnectButton"));
        // The row id is taken now and kept by value, so the button ends the connection the sheet
        // was opened for, even if a reload changes `_rows` meanwhile.
        const QString id = rowText(*conn, "id");
        QObject::connect(disconnect, &QPushButton::clicked, sheet, [self, guard, id, disconnect] {
            if (!self || !guard)
                return;
            disconnect->setEnabled(false);
            self->_disconnect(guard, id);
        });
        col->addWidget(disconnect);
    }
    sheet->open();
    return sheet;
}

// The parameters are taken by value because the coroutine outlives the click that started it;
// references would dangle after the first suspension.
QCoro::Task<> PosConnectionsScreen::_save(
    QPointer<platform::ui::BottomSheet> sheet, PosProvider provider, QString token, QString ref)
{
    QPointer<PosConnectionsScreen> self(this);
    // Set before the first `co_await`, so a further click already finds it. Both the failing and
    // the successful path must clear it, or the screen would refuse every later save.
    _saving = true;
    Json records = Json::array();
    records.push_back(posConnectionRecord(AppState::tenantId(), provider.key, token, ref));
    // The conflict columns `tenant_id,provider` make this one row per tenant and provider: saving
    // again updates that row, a disabled one included, and brings it back as "pending".
    QCoro::Task<Json> write = platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("pos_connections"))
                                  .upsert(std::move(records), QStringLiteral("tenant_id,provider"))
                                  .execute();
    // The button name and label repeat those set in `_connectSheet`; keep them the same in both
    // places.
    const bool written = co_await intakeSheetWrite(sheet, std::move(write), QStringLiteral("Could not save"),
        QStringLiteral("connectButton"), app::tr(QStringLiteral("Connect")));
    if (!written) {
        if (self)
            self->_saving = false;
        co_return;
    }
    // Stands before the check of `self` on purpose: the connection is stored, so the sync should
    // start even if the user has left the screen.
    posConnKickSync();
    if (!self)
        co_return;
    self->_saving = false;
    // Awaited, so that the cards already show the new state when the message appears and `saved`
    // is emitted. The screen can go away during this wait as well, hence the second check.
    co_await self->_load();
    if (!self)
        co_return;
    platform::ui::showSnackBar(
        self, app::tr(QStringLiteral("Saved — your sales will start syncing shortly")), colmera::success);
    emit self->saved();
}

QCoro::Task<> PosConnectionsScreen::_disconnect(QPointer<platform::ui::BottomSheet> sheet, QString id)
{
    QPointer<PosConnectionsScreen> self(this);
    // The stored token goes with the connection.
    Json change = Json::object();
    // The row is kept and marked, not deleted. `posActiveConnection` skips "disabled", so after
    // the reload the card falls back to its tagline and chevron.
    change["status"] = "disabled";
    change["api_token"] = "";
    QCoro::Task<Json> write = platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("pos_connections"))
                                  .update(std::move(change))
                                  .eq(QStringLiteral("id"), id)
                                  .execute();
    const bool written = co_await intakeSheetWrite(
        sheet, std::move(write), QStringLiteral("Could not disconnect"), QStringLiteral("disconnectButton"));
    if (!written || !self)
        co_return;
    co_await self->_load();
    if (self)
        emit self->disconnected();
}

void PosConnectionsScreen::rebuild()
{
    // The first call comes from the constructor and ends here; the page below is built once a load
    // has settled. It is built anew each time, so nothing in it has to be updated in place.
    if (_loading) {
        intakeSetBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("connectionsPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);
    for (const PosProvider& p : posProviders())
        col->addWidget(_providerCard(p, page));
    col->addSpacing(8);
    col->addWidget(new SectionTitle(QStringLiteral("No POS? No problem"), nullptr, page));
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QPointer<PosConnectionsScreen> self(this);
    // The fields are title, subtitle, name of the screen to open, and object name of the row. All
    // four are strings, so a mix-up would compile.
    const QList<std::tuple<QString, QString, QString, QString>> ways {
        { QStringLiteral("Enter sales manually"),
            QStringLiteral("One minute per day — with a receipt photo if you like"),
            QStringLiteral("ManualSalesScreen"), QStringLiteral("manualRow") },
        { QStringLiteral("Import a CSV file"), QStringLiteral("Bring history from any system"),
            QStringLiteral("ImportScreen"), QStringLiteral("importRow") },
    };
    for (const auto& [title, subtitle, screen, name] : ways) {
        auto* rowInner = new QWidget;
        auto* h = new QHBoxLayout(rowInner);
        h->setContentsMargins(0, 6, 0, 6);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(intakeText(app::tr(title), 14, QFont::Bold, colmera::scheme().ink, rowInner));
        auto* s = intakeText(app::tr(subtitle), 12, QFont::Normal, colmera::scheme().mutedText, rowInner);
        s->setWrap(true);
        names->addWidget(s);
        h->addLayout(names, 1);
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, rowInner));
        AppCard::Options o;
        // These rows sit inside the outer card added below, so they drop their own padding and
        // outline to avoid a card within a card.
        o.padding = QMargins(0, 0, 0, 0);
        o.borderColor = Qt::transparent;
        // A copy for the tap handler, since `ways` ends with this call.
        const QString target = screen;
        o.onTap = [self, target] {
            if (self)
                openScreenNamed(self, target);
        };
        auto* row = new AppCard(rowInner, o, inner);
        row->setObjectName(name);
        v->addWidget(row);
    }
    col->addWidget(new AppCard(inner, page));
    col->addStretch();
    intakeSetBody(_col, _body, intakeScroll(page, this));
}

QUILLORA_REGISTER_SCREEN(PosConnectionsScreen)

} // namespace app
