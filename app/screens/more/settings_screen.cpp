/*
 * Builds a scrolling page of titled sections and cards, and builds it anew when the state behind
 * it changes. A click on a card or switch runs an action that writes to AppState, the preference
 * store or the biometric service, and the next rebuild draws the new state. Signals from AppState
 * and PermissionService lead to the same rebuild, put off until the signal has been handled. The
 * constructor fills in the notification defaults and builds once before stored values and the
 * biometric state are read. Actions and coroutines that need the screen later hold it through a
 * QPointer, because it may be closed while they wait.
 */
#include "app/screens/more/settings_screen.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/config/app_version.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/csv_import_rules.h"
#include "app/screens/more/more_kit.h"
#include "app/services/biometric_service.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/delete_account.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/auth_client.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/prefs/preference_store.h"
#include "platform/push/push_messaging.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimeZone>
#include <QVBoxLayout>

namespace app {

namespace {

// The text is shown as given, so callers pass it through app::tr first.
platform::ui::TextBlock* settingsText(
    const QString& s, qreal size, int weight, const QColor& c, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, c), parent);
}

// A card that runs an action when clicked anywhere outside its switch.
class SettingsTileCard : public QWidget {
public:
    // An empty action makes a plain information card: no hand cursor, and a click does nothing.
    SettingsTileCard(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , _onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_StyledBackground);
        if (_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colmera::scheme().line, 1));
        p.setBrush(colmera::scheme().surface);
        // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp and is
        // not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A press that is dragged off the card and released outside runs nothing. The action must
        // not delete this card before it returns, because the base handler below still runs on it;
        // actions that change the page therefore leave the rebuild for later.
        if (_onTap && rect().contains(mapFromGlobal(QCursor::pos())))
            _onTap();
        QWidget::mouseReleaseEvent(e);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

// --- the switch

PrefSwitch::PrefSwitch(bool on, bool asks, QWidget* parent)
    : QAbstractButton(parent)
    , _asks(asks)
{
    // The size is fixed at 46 by 28, and the drawing below relies on it for its proportions.
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(46, 28);
}

// The track is 44 by 20 with a radius of 10, which makes a full pill. The knob is 20 wide and
// keeps 3 pixels from the edge: in a left-to-right layout it starts at x = 3 when off and at 46 -
// 20 - 3 = 23 when on.
void PrefSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? colmera::accent : colmera::scheme().strongLine);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), 10, 10);
    const qreal d = 20;
    // Right-to-left layouts mirror the switch: on puts the knob at the left and off at the right,
    // so the side flips exactly when one of the two flags is set without the other.
    const bool atEnd = on != rtl;
    p.setBrush(colmera::white);
    p.drawEllipse(QRectF(atEnd ? width() - d - 3 : 3, (height() - d) / 2, d, d));
}

// Qt calls this during a click, before it emits clicked(). With _asks set the checked state stays
// as it was, so the bool that clicked() carries is the old state and the handler has to invert it.
void PrefSwitch::nextCheckState()
{
    if (!_asks)
        QAbstractButton::nextCheckState();
}

// --- rules

const QList<NotifSetting>& settingsNotifications()
{
    // Built once and shared. Each key serves as the preference key, the key in _notif and the
    // object name of the tile, so renaming one loses the value a user has stored under it. Titles
    // stay in English here and are translated when the tile is built.
    static const QList<NotifSetting> list {
        { "notif_push", "Push Notifications", "Alerts and updates", true },
        { "notif_stock", "Stock Alerts", "Low stock warnings", true },
        { "notif_hr", "HR Alerts", "Attendance & leave", true },
        { "notif_finance", "Finance Alerts", "Cash variance & budget", true },
        { "notif_email", "Email Digest", "Daily summary email", false },
    };
    return list;
}

QString settingsZoneLabel(const QDateTime& nowUtc)
{
    const QTimeZone cairo("Africa/Cairo");
    // The offset is in seconds: 7200 / 3600 gives 2 and 10800 / 3600 gives 3. A system whose time
    // zone data lacks Cairo gets the fixed value 2 instead, whatever the season.
    const int hours = cairo.isValid() ? cairo.offsetFromUtc(nowUtc) / 3600 : 2;
    return app::tr(QStringLiteral("Africa/Cairo")) + QStringLiteral(" (UTC+") + QString::number(hours) + QLatin1Char(')');
}

QUrl settingsPageLink(const QString& site, const QString& page, bool arabic)
{
    QString base = site.trimmed();
    if (base.isEmpty())
        return {};
    // Trailing slashes are removed so that the joined address has exactly one before the next
    // part: a site "S//" with the page "terms" gives "S/terms", or "S/ar/terms" in Arabic.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + (arabic ? QStringLiteral("/ar") : QString()) + QLatin1Char('/') + page);
}

// Outside demo mode both conditions are needed: an answer without a session does not count as a
// refresh, nor does a session whose bootstrap brought no answer.
bool settingsSyncSucceeded(bool demo, bool hasSession, bool bootstrapAnswered)
{
    if (demo)
        return true;
    return hasSession && bootstrapAnswered;
}

// --- the screen

SettingsScreen::SettingsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    // The defaults must be in place before the first rebuild, since looking up a missing key in
    // _notif gives false and would draw every switch as off.
    for (const NotifSetting& n : settingsNotifications())
        _notif.insert(QString::fromLatin1(n.key), n.byDefault);
    _col = app::screenColumn(this);
    _col->addWidget(
        new AppTopBar(QStringLiteral("Settings"), QStringLiteral("App preferences"), nullptr, this));
    rebuild();
    QPointer<SettingsScreen> self(this);
    // A language, theme or rights change rebuilds the page once its signal is handled.
    const auto rebuildSoon = [self] {
        if (self)
            moreRebuildSoon(self.data(), &SettingsScreen::rebuild);
    };
    connect(&AppState::instance(), &AppState::changed, this, rebuildSoon);
    connect(&PermissionService::instance(), &PermissionService::changed, this, rebuildSoon);
    // The returned tasks are dropped on purpose: a QCoro task starts running at the call and goes
    // on without its handle. Both come after the first rebuild, so the page does not wait for the
    // biometric service.
    _loadNotif();
    _loadBio();
}

// Nothing is awaited here, so the whole body runs within the call. A key without a stored value
// keeps its default, and the page is rebuilt only if at least one stored value was found.
QCoro::Task<> SettingsScreen::_loadNotif()
{
    QPointer<SettingsScreen> self(this);
    platform::PreferenceStore& store = platform::prefs();
    bool changed = false;
    for (const NotifSetting& n : settingsNotifications()) {
        const QString key = QString::fromLatin1(n.key);
        if (const auto v = store.getBool(key)) {
            _notif[key] = *v;
            changed = true;
        }
    }
    if (self && changed)
        rebuild();
    co_return;
}

QCoro::Task<> SettingsScreen::_loadBio()
{
    QPointer<SettingsScreen> self(this);
    try {
        const bool available = co_await BiometricService::instance().isAvailable();
        const bool enabled = BiometricService::instance().isEnabled();
        const QString label = co_await BiometricService::instance().biometricLabel();
        // The screen may have been closed during either wait. One check is enough, because no
        // member is touched between the two calls; the results stay in locals until the screen is
        // known to exist.
        if (!self)
            co_return;
        self->_bioAvailable = available;
        self->_bioEnabled = enabled;
        self->_bioLabel = label;
        self->rebuild();
    } catch (...) {
        // The service answers false on failure; the Security section stays hidden.
    }
}

// The notification switches do not move by themselves, so the rebuild at the end is what shows the
// new position.
void SettingsScreen::_setNotif(const QString& key, bool value)
{
    platform::prefs().setBool(key, value);
    _notif[key] = value;
    rebuild();
}

// Turning the lock on needs a successful authentication first; turning it off is stored directly.
// _bioEnabled changes only after the service has been told, so a refused or failed attempt leaves
// the switch where it was.
QCoro::Task<> SettingsScreen::_toggleBio(bool on)
{
    QPointer<SettingsScreen> self(this);
    try {
        if (on) {
            const bool ok = co_await BiometricService::instance().authenticate(
                QStringLiteral("Confirm ") + _bioLabel + QStringLiteral(" to enable lock on startup"));
            // Tested before the result is looked at, since the message for a refusal needs a
            // living screen to appear on.
            if (!self)
                co_return;
            if (!ok) {
                platform::ui::showSnackBar(
                    self, app::tr(QStringLiteral("Could not verify — lock not enabled")), colmera::danger);
                co_return;
            }
            const QString uid = platform::backend::BackendClient::instance().auth().currentSession().userId();
            // Without a signed-in user the id is empty and is handed over as no value, not as an
            // empty string.
            BiometricService::instance().setEnabled(
                true, uid.isEmpty() ? std::nullopt : std::optional<QString>(uid));
        } else {
            BiometricService::instance().setEnabled(false);
        }
        if (!self)
            co_return;
        self->_bioEnabled = on;
        self->rebuild();
    } catch (...) {
        if (self)
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("Could not verify — lock not enabled")), colmera::danger);
    }
}

// Reloads the local state, then waits for the backend. An exception counts as a failed refresh, so
// each attempt ends with one of the two messages and syncFinished, unless the screen was closed in
// the meantime.
QCoro::Task<> SettingsScreen::_syncNow()
{
    QPointer<SettingsScreen> self(this);
    platform::ui::showSnackBar(this, app::tr(QStringLiteral("Refreshing…")), colmera::ink);
    bool ok = false;
    try {
        AppState& s = AppState::instance();
        s.loadLocal();
        const std::optional<Json> answer = co_await s.bootstrap();
        // The session is looked up after bootstrap has returned, so the result reflects the
        // sign-in state at the end of the refresh, not at its start.
        ok = settingsSyncSucceeded(AppConfig::isDemo(),
            platform::backend::BackendClient::instance().auth().hasSession(), answer.has_value());
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    if (ok)
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Data refreshed")), colmera::success);
    else
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Could not refresh")), colmera::danger);
    emit self->syncFinished(ok);
}

void SettingsScreen::_clearCache()
{
    // This cache is shared by the whole application and lives in memory; stored preferences are
    // not touched.
    QPixmapCache::clear();
    platform::ui::showSnackBar(this, app::tr(QStringLiteral("Cache cleared")), colmera::success);
}

// An empty link stands for a site or support address that is not configured. It is caught before
// the launcher is called and gives the same message as a launch that failed.
void SettingsScreen::_open(const QUrl& link)
{
    if (link.isEmpty() || !platform::launcher::launchExternal(link))
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Could not open link")), colmera::danger);
}

void SettingsScreen::_go(const QString& className)
{
    openScreenNamed(this, className);
}

QWidget* SettingsScreen::_section(const QString& title, QVBoxLayout* col)
{
    // Created without a parent; adding it to the column hands it to the page that owns the layout.
    auto* t = settingsText(app::tr(title), 12, QFont::Bold, colmera::scheme().mutedText, nullptr);
    col->addSpacing(12);
    col->addWidget(t);
    return t;
}

// Takes the title and subtitle as source text and translates them here. The end of the row depends
// on the arguments: a trailing widget wins, otherwise an action adds a chevron, and a card with
// neither, such as the currency, ends after its texts.
QWidget* SettingsScreen::_tile(const QString& objectName, const QString& glyph, const QColor& tone,
    const QString& title, const QString& subtitle, QWidget* trailing, std::function<void()> onTap)
{
    // The action is copied rather than moved, because it is tested again below to decide on the
    // chevron.
    auto* card = new SettingsTileCard(onTap, nullptr);
    card->setObjectName(objectName);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    h->addWidget(new ShellIconTile(glyph, tone, colmera::withOpacity(tone, 0.12), 36, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = settingsText(app::tr(title), 14, QFont::Bold, colmera::scheme().ink, card);
    t->setObjectName(QStringLiteral("tileTitle"));
    texts->addWidget(t);
    auto* s = settingsText(app::tr(subtitle), 12, QFont::Normal, colmera::scheme().mutedText, card);
    s->setObjectName(QStringLiteral("tileSubtitle"));
    s->setMaxLines(1);
    // A glyph the font lacks (the ⓘ of "Show help icons") is drawn from a fallback face
    // whose line is taller than the font's own: the line keeps that room, not half of it.
    {
        // Lays the subtitle out once, off screen, to learn the real line height with any fallback
        // glyph included. The larger of that and the normal size hint is rounded up: a line of
        // 18.4 against a hint of 16 reserves 19 pixels.
        QTextLayout probe(s->text(), s->textFont());
        probe.beginLayout();
        const QTextLine line = probe.createLine();
        probe.endLayout();
        if (line.isValid())
            s->setMinimumHeight(int(std::ceil(std::max<qreal>(line.height(), s->sizeHint().height()))));
    }
    texts->addWidget(s);
    h->addLayout(texts, 1);
    if (trailing) {
        // The switch was made without a parent; from here on the card owns it and deletes it with
        // the page.
        trailing->setParent(card);
        h->addWidget(trailing);
    } else if (onTap) {
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, card));
    }
    return card;
}

// Takes the old body off the column, then creates all sections from the current members and
// AppState. Widgets from an earlier build must not be kept by callers, and a change to a member
// shows only after this has run.
void SettingsScreen::rebuild()
{
    moreDetachBody(_col, _body);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("settingsScroll"));
    area->setWidgetResizable(true);
    platform::ui::makeClearScrollArea(area);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 4, 16, 24);
    col->setSpacing(8);
    QPointer<SettingsScreen> self(this);
    AppState& st = AppState::instance();
    const QColor accent = colmera::accent;
    // Makes a switch for a tile and turns its click into the value the user wants. Pass asks for a
    // change that can fail or that is drawn only from stored state.
    auto sw = [&](bool on, std::function<void(bool)> changed, bool asks = false) {
        auto* s = new PrefSwitch(on, asks);
        connect(s, &QAbstractButton::clicked, s, [s, changed, asks](bool checked) {
            // A plain switch has already flipped, so checked is the new value. An asking switch
            // has not: if it is on, a click arrives with checked true and the wanted value is
            // false.
            const bool value = asks ? !s->isChecked() : checked;
            // After the click has been handled: the change rebuilds the page the switch is on.
            QMetaObject::invokeMethod(
                s, [changed, value] { changed(value); }, Qt::QueuedConnection);
        });
        return s;
    };
    // Wraps a void method without arguments as a card action that does nothing once the screen is
    // gone. Coroutine methods return a task and do not fit this signature, so they get their own
    // lambdas.
    auto run = [self](void (SettingsScreen::*m)()) {
        return [self, m] {
            if (self)
                ((*self).*m)();
        };
    };
    auto go = [self](const QString& cls) {
        return std::function<void()>([self, cls] {
            if (self)
                self->_go(cls);
        });
    };

    _section(QStringLiteral("Display"), col);
    // The handler ignores the switch's value and toggles AppState, which works because the switch
    // was drawn from that same state. The help switch below passes its value on instead.
    col->addWidget(_tile(QStringLiteral("darkMode"), QStringLiteral("lightbulb"), accent,
        QStringLiteral("Dark Mode"), QStringLiteral("Toggle dark theme"),
        sw(st.darkMode(), [](bool) { AppState::instance().toggleDarkMode(); }), {}));
    col->addWidget(_tile(QStringLiteral("helpMode"), QStringLiteral("info"), accent,
        QStringLiteral("Show help icons"), QStringLiteral("Show an ⓘ on each page explaining what it does"),
        sw(st.helpMode(), [](bool on) { AppState::instance().setHelpMode(on); }), {}));

    _section(QStringLiteral("Language & Region"), col);
    // The action needs no screen pointer, since it touches only the AppState singleton; the new
    // subtitle comes with the rebuild that its change signal triggers.
    col->addWidget(_tile(QStringLiteral("language"), QStringLiteral("chat"), accent,
        QStringLiteral("Language"), st.isArabic() ? QStringLiteral("العربية") : QStringLiteral("English"),
        nullptr, [] { AppState::instance().toggleLanguage(); }));
    col->addWidget(_tile(QStringLiteral("currency"), QStringLiteral("money"), accent,
        QStringLiteral("Currency"), QStringLiteral("EGP — Egyptian Pound"), nullptr, {}));
    col->addWidget(_tile(QStringLiteral("timezone"), QStringLiteral("clock"), accent,
        QStringLiteral("Timezone"), settingsZoneLabel(platform::clock().nowUtc()), nullptr, {}));

    _section(QStringLiteral("Integrations"), col);
    col->addWidget(_tile(QStringLiteral("posIntegration"), QStringLiteral("plug"), colmera::success,
        QStringLiteral("POS Integration"), QStringLiteral("Connect per branch POS system"), nullptr,
        go(QStringLiteral("PosIntegrationScreen"))));
    col->addWidget(
        _tile(QStringLiteral("etax"), QStringLiteral("receipt"), colmera::info, QStringLiteral("E-Tax (ETA)"),
            QStringLiteral("Egyptian Tax Authority e-invoicing"), nullptr, go(QStringLiteral("EtaxScreen"))));
    col->addWidget(_tile(QStringLiteral("receiptScanner"), QStringLiteral("scan"), accent,
        QStringLiteral("Receipt Scanner"), QStringLiteral("Scan close batch slips with AI"), nullptr,
        go(QStringLiteral("ReceiptScannerScreen"))));

    // False until _loadBio has finished, so the first build has no Security section and a later
    // one adds it.
    if (_bioAvailable) {
        _section(QStringLiteral("Security"), col);
        col->addWidget(_tile(QStringLiteral("bioLock"), QStringLiteral("lock"), accent,
            _bioLabel + QStringLiteral(" Lock"),
            QStringLiteral("Require ") + _bioLabel + QStringLiteral(" when the app opens"),
            sw(
                _bioEnabled,
                [self](bool on) {
                    // The switch asks, so it stays put while authentication runs and moves only
                    // when _toggleBio rebuilds the page after success.
                    if (self)
                        self->_toggleBio(on);
                },
                true),
            {}));
    }

    _section(QStringLiteral("Notifications"), col);
    for (const NotifSetting& n : settingsNotifications()) {
        const QString key = QString::fromLatin1(n.key);
        // The push switch only where push can reach this computer.
        if (key == QLatin1String("notif_push") && !platform::push::pushMessagingAvailable())
            continue;
        col->addWidget(_tile(key, QStringLiteral("bell"), accent, QString::fromUtf8(n.title),
            QString::fromUtf8(n.subtitle),
            sw(
                _notif.value(key),
                [self, key](bool on) {
                    if (self)
                        self->_setNotif(key, on);
                },
                true),
            {}));
    }

    _section(QStringLiteral("Data & Backup"), col);
    // Evaluated at each build, which is why the constructor also listens to PermissionService: a
    // change of rights adds or removes this tile.
    if (!allowedImportTargets().isEmpty()) // only for roles that may add what an import brings
        col->addWidget(_tile(QStringLiteral("importData"), QStringLiteral("upload"), colmera::info,
            QStringLiteral("Import Data"), QStringLiteral("Upload CSV files into Supabase"), nullptr,
            go(QStringLiteral("ImportScreen"))));
    col->addWidget(_tile(QStringLiteral("exportReports"), QStringLiteral("document"), colmera::success,
        QStringLiteral("Export Reports"), QStringLiteral("Download branch reports as PDF"), nullptr,
        go(QStringLiteral("PdfExportsScreen"))));
    col->addWidget(_tile(QStringLiteral("syncNow"), QStringLiteral("sync"), accent,
        QStringLiteral("Sync Now"), QStringLiteral("Force data refresh"), nullptr, [self] {
            if (self)
                self->_syncNow();
        }));
    col->addWidget(
        _tile(QStringLiteral("clearCache"), QStringLiteral("trash"), accent, QStringLiteral("Clear Cache"),
            QStringLiteral("Free up storage"), nullptr, run(&SettingsScreen::_clearCache)));

    _section(QStringLiteral("About"), col);
    col->addWidget(_tile(QStringLiteral("appVersion"), QStringLiteral("info"), accent,
        QStringLiteral("App Version"), QStringLiteral("Quillora ERP ") + AppVersion::label, nullptr, {}));
    // The site and the language are copied into the link actions when the page is built. A
    // language switch rebuilds the page, so the links follow it.
    const QString site = AppConfig::setting(QStringLiteral("links/website"));
    const bool ar = st.isArabic();
    col->addWidget(
        _tile(QStringLiteral("privacy"), QStringLiteral("shield"), accent, QStringLiteral("Privacy Policy"),
            QStringLiteral("Read our privacy policy"), nullptr, [self, site, ar] {
                if (self)
                    self->_open(settingsPageLink(site, QStringLiteral("privacy"), ar));
            }));
    col->addWidget(_tile(QStringLiteral("terms"), QStringLiteral("book"), accent,
        QStringLiteral("Terms of Service"), QStringLiteral("Read our terms"), nullptr, [self, site, ar] {
            if (self)
                self->_open(settingsPageLink(site, QStringLiteral("terms"), ar));
        }));
    // Without a configured address the tile is still shown; tapping it passes an empty link to
    // _open, which reports the failure.
    const QString support = AppConfig::setting(QStringLiteral("support/email")).trimmed();
    col->addWidget(_tile(QStringLiteral("support"), QStringLiteral("mail"), accent,
        QStringLiteral("Help & Support"), QStringLiteral("Email our team"), nullptr, [self, support] {
            if (self)
                self->_open(support.isEmpty() ? QUrl() : platform::launcher::mailtoUrl(support));
        }));

    _section(QStringLiteral("Account"), col);
    col->addWidget(_tile(QStringLiteral("deleteAccount"), QStringLiteral("person"), colmera::danger,
        QStringLiteral("Delete my account"), QStringLiteral("Remove your login and personal data"), nullptr,
        [self] {
            if (self)
                confirmDeleteAccount(self);
        }));
    // Takes up the spare height, so that on a tall window the tiles stay together at the top
    // instead of spreading out.
    col->addStretch();
    // The page is handed over only once its layout is filled, as QScrollArea expects the layout to
    // be set before the widget. The area then owns the page.
    area->setWidget(page);
    // Remembered so that the next rebuild can take this body off the column.
    _body = area;
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(SettingsScreen)

} // namespace app
