/*
 * Keeps the session state in memory and mirrors most of it in the preference store, so the last
 * known identity is there before the backend answers. load() reads the saved values first;
 * bootstrap() then asks the backend through one shared call, and applyBootstrap() writes the
 * answer over them. The bootstrap and the branch read each remember the session number they began
 * with, and sign-out and mode switches raise it through _endSession(), so a late answer is
 * dropped. Tenant id, brands and features are shared by all instances, so changing them through
 * one changes them for every other.
 */
#include "app/app_state.h"

#include "app/config/app_config.h"
#include "app/data/ref_data.h"
#include "app/demo/demo_store.h"
#include "app/l10n/language.h"
#include "app/state/single_flight.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"

#include <QDebug>

#include <stdexcept>

namespace app {

// Set during static initialisation, so brands() gives the default list even when no AppState has
// been built.
QStringList AppState::_brands = AppState::defaultBrands();
Json AppState::_features = Json::object();

namespace {

platform::PreferenceStore& store()
{
    return platform::prefs();
}

// The switches saved as JSON text; nothing when the text is not a JSON object.
std::optional<Json> decodeFeatures(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // The last argument turns exceptions off: broken text gives a discarded value, which the next
    // check catches, so a damaged preference leads to the caller's fallback and not to a failed
    // launch.
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

QString encodeFeatures(const Json& features)
{
    return QString::fromStdString(features.dump());
}

// The list of texts under `key`: absent or null gives an empty list, a list gives its
// elements as text, anything else is a malformed result.
QStringList textList(const Json& object, const char* key)
{
    const Json& v = rowField(object, key);
    if (v.is_null())
        return {};
    if (!v.is_array())
        throw std::runtime_error(std::string("bootstrap field ") + key + " is not a list");
    QStringList out;
    for (const Json& e : v)
        out << toText(e);
    return out;
}

// bootstrap() is a plain function that returns a task, so it needs this small coroutine to hand
// back a finished null answer.
QCoro::Task<std::optional<Json>> noBootstrap()
{
    co_return std::nullopt;
}

} // namespace

QString nameFromEmail(const QString& email)
{
    // Without an "@" section() returns the whole text, so "anna" gives "Anna".
    QString local = email.section(QLatin1Char('@'), 0, 0);
    // The first character is accessed below, which an empty string does not have.
    if (local.isEmpty())
        return {};
    local[0] = local[0].toUpper();
    return local;
}

AppState& AppState::instance()
{
    // Built once on first use and never deleted, so references to it stay valid through shutdown.
    // The flag can only be set after construction, so the starting language has to be passed on by
    // hand here; later changes go through _setLanguage().
    static AppState* state = [] {
        auto* s = new AppState;
        s->_interfaceLanguage = true;
        setCurrentLanguage(s->_language);
        return s;
    }();
    return *state;
}

// Neither saves nor notifies, so loadLocal() can use it without writing back the value it has just
// read.
void AppState::_setLanguage(const QString& code)
{
    _language = code;
    if (_interfaceLanguage)
        setCurrentLanguage(code);
}

AppState::AppState(QObject* parent)
    : QObject(parent)
    , _bootstrapFlight(std::make_unique<SingleFlight<std::optional<Json>>>())
{
}

// Defined here because unique_ptr needs the complete SingleFlight type to delete it, and the
// header only declares that template.
AppState::~AppState() = default;

QStringList AppState::defaultBrands()
{
    return {QStringLiteral("Zerafa"), QStringLiteral("Dunro"), QStringLiteral("Varnel")};
}

// A new key that describes the user or tenant belongs in this list; otherwise its saved value
// outlives sign-out and the next loadLocal() reads it back.
QStringList AppState::sessionKeys()
{
    return {Keys::role,           Keys::isMaster,       Keys::allowedBranchIds, Keys::selectedBranchId,
            Keys::selectedBranchName, Keys::tenantId,   Keys::tenantBrands,   Keys::tenantFeatures,
            Keys::restaurantName, Keys::ownerName};
}

bool AppState::hasFeature(const QString& key)
{
    const Json& v = rowField(_features, key.toStdString());
    // Only a real boolean counts. With {"talabat": false}, the default tenant gets false for
    // "talabat" and true for "biotime"; another tenant gets false for both.
    if (v.is_boolean())
        return v.get<bool>();
    return currentTenantId() == QLatin1String(kDefaultTenantId);
}

void AppState::resetTenantDefaults()
{
    setCurrentTenantId(QString::fromLatin1(kDefaultTenantId));
    _brands = defaultBrands();
    _features = Json::object();
}

// Changes memory only, with no save and no notification. enterDemo() depends on this to keep the
// real tenant's saved values intact.
void AppState::setTenantValues(const QString& tenantId, const QStringList& brands, const Json& features)
{
    setCurrentTenantId(tenantId);
    _brands = brands;
    _features = features;
}

// Assigns the fields directly instead of calling the setters, which would write every value back
// and emit changed() each time.
void AppState::loadLocal()
{
    auto& s = store();
    // A demo flag saved by an earlier version never survives a launch (written only when
    // it is not already off: each write rewrites the file before the first frame).
    if (s.getBool(Keys::demoMode).value_or(true))
        s.setBool(Keys::demoMode, false);

    _restaurantName = s.getString(Keys::restaurantName).value_or(QString());
    _ownerName = s.getString(Keys::ownerName).value_or(QString());
    _setLanguage(s.getString(Keys::language).value_or(QStringLiteral("en")));
    _role = s.getString(Keys::role).value_or(QStringLiteral("owner"));
    _isMaster = s.getBool(Keys::isMaster).value_or(false);
    _allowedBranchIds = s.getStringList(Keys::allowedBranchIds).value_or(QStringList());
    _selectedBranchId = s.getString(Keys::selectedBranchId);
    _selectedBranchName = s.getString(Keys::selectedBranchName).value_or(allBranchesName());
    _darkMode = s.getBool(Keys::darkMode).value_or(false);
    _helpMode = s.getBool(Keys::helpMode).value_or(true);
    _hideRevenue = s.getBool(Keys::hideRevenue).value_or(false);
    setCurrentTenantId(s.getString(Keys::tenantId).value_or(QString::fromLatin1(kDefaultTenantId)));
    // An absent or unreadable value leaves the shared brands and features as they are, unlike
    // reloadIdentityFromPrefs(), which puts the defaults in their place.
    if (const auto saved = s.getStringList(Keys::tenantBrands))
        _brands = *saved;
    if (const auto saved = decodeFeatures(s.getString(Keys::tenantFeatures)))
        _features = *saved;
    notify();
}

void AppState::setLanguage(const QString& code)
{
    _setLanguage(code);
    store().setString(Keys::language, code);
    notify();
}

void AppState::toggleLanguage()
{
    // Any code other than "en" switches to "en", not just "ar".
    setLanguage(_language == QLatin1String("en") ? QStringLiteral("ar") : QStringLiteral("en"));
}

void AppState::selectBranch(const std::optional<QString>& id, const QString& name)
{
    _selectedBranchId = id;
    _selectedBranchName = name;
    // No selection is stored as a missing key, because loadLocal() reads a missing key back as
    // null, while a saved empty string would come back as an id.
    if (id)
        store().setString(Keys::selectedBranchId, *id);
    else
        store().remove(Keys::selectedBranchId);
    store().setString(Keys::selectedBranchName, name);
    notify();
}

void AppState::setHelpMode(bool on)
{
    _helpMode = on;
    store().setBool(Keys::helpMode, on);
    notify();
}

void AppState::setHideRevenue(bool on)
{
    _hideRevenue = on;
    store().setBool(Keys::hideRevenue, on);
    notify();
}

void AppState::toggleDarkMode()
{
    _darkMode = !_darkMode;
    store().setBool(Keys::darkMode, _darkMode);
    notify();
}

void AppState::applyTenantConfig(const QStringList& brands, const Json& features, const QString& restaurantName)
{
    _brands = brands;
    store().setStringList(Keys::tenantBrands, brands);
    // Anything that is not an object becomes an empty one, so the text saved next is always one
    // that decodeFeatures() accepts.
    _features = features.is_object() ? features : Json::object();
    store().setString(Keys::tenantFeatures, encodeFeatures(_features));
    // An empty name means no change here, whereas completeOnboarding() stores both names as given.
    if (!restaurantName.isEmpty()) {
        _restaurantName = restaurantName;
        store().setString(Keys::restaurantName, restaurantName);
    }
    notify();
}

void AppState::completeOnboarding(const QString& ownerName, const QString& restaurantName)
{
    _ownerName = ownerName;
    _restaurantName = restaurantName;
    store().setString(Keys::restaurantName, restaurantName);
    store().setString(Keys::ownerName, ownerName);
    notify();
}

// Falls back to the default for each absent key, so no demo value remains in the fields it reads.
// The caller must notify.
void AppState::reloadIdentityFromPrefs()
{
    auto& s = store();
    setCurrentTenantId(s.getString(Keys::tenantId).value_or(QString::fromLatin1(kDefaultTenantId)));
    _brands = s.getStringList(Keys::tenantBrands).value_or(defaultBrands());
    _features = decodeFeatures(s.getString(Keys::tenantFeatures)).value_or(Json::object());
    _role = s.getString(Keys::role).value_or(QStringLiteral("owner"));
    _isMaster = s.getBool(Keys::isMaster).value_or(false);
    _restaurantName = s.getString(Keys::restaurantName).value_or(QString());
    _ownerName = s.getString(Keys::ownerName).value_or(QString());
}

// Both steps are needed: the new number makes a running call discard its answer, and forgetting
// the flight keeps the next session from joining that call and sharing its null.
void AppState::_endSession()
{
    ++_session;
    _bootstrapFlight->forget();
}

void AppState::subscribeToAuth(platform::backend::AuthClient& auth)
{
    using platform::backend::AuthEvent;
    auth.subscribe(this, [this](AuthEvent event, const platform::backend::Session& session) {
        // Drops caches and pending loads only; the fields and saved keys are cleared by
        // signOutClear().
        if (event == AuthEvent::SignedOut) {
            RefData::invalidate();
            _endSession();
            return;
        }
        if (session.isValid())
            bootstrap(); // never fails; its result lands in the state
    });
}

QCoro::Task<void> AppState::ensureFreshSession()
{
    co_await platform::backend::BackendClient::instance().auth().ensureFreshSession();
}

QCoro::Task<std::optional<Json>> AppState::bootstrap()
{
    if (AppConfig::isDemo() || !platform::backend::BackendClient::instance().auth().hasSession())
        return noBootstrap();
    // bind copies the session number now. If it is 3 here and a sign-out raises it to 4 during the
    // call, the worker finds 3 != 4 and drops the answer.
    return _bootstrapFlight->run(std::bind(&AppState::_bootstrapWork, this, _session));
}

// Turns every failure into null, so callers such as the auth listener can start it without
// handling errors. A throw from applyBootstrap() also ends as null, although the fields written
// before it keep their new values.
QCoro::Task<std::optional<Json>> AppState::_bootstrapWork(quint64 session)
{
    try {
        // Comes before the call so that the request does not go out with an expired session.
        co_await ensureFreshSession();
        auto& backend = platform::backend::BackendClient::instance();
        Json result = co_await backend.rpc(QStringLiteral("bootstrap_session"));
        if (!result.is_object())
            co_return std::nullopt;
        // Signed out or switched mode while the call ran: the answer is not this
        // session's any more.
        if (session != _session || AppConfig::isDemo())
            co_return std::nullopt;
        applyBootstrap(result, backend.auth().currentSession().email());
        co_return result;
    } catch (...) {
        qDebug().noquote() << "bootstrap_session failed: " + friendlyError(std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<void> AppState::load()
{
    // Notifies before the network is touched, so screens can show the saved identity while the
    // bootstrap runs.
    loadLocal();
    co_await bootstrap();
}

QCoro::Task<void> AppState::loadBranches()
{
    // Taken before the first suspension; read after it, the number would always match and the
    // check below would do nothing.
    const quint64 session = _session;
    try {
        // The negated "is true" test also keeps rows whose is_back_office is null, which a
        // comparison with false would leave out.
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("branches"))
                              .select(QStringLiteral("id, name"))
                              .eq(QStringLiteral("is_active"), true)
                              .whereNot(platform::backend::Condition::is(QStringLiteral("is_back_office"),
                                                                         platform::backend::IsValue::True))
                              .limit(50)
                              .execute();
        if (session != _session || !rows.is_array())
            co_return;
        // Filled aside and assigned at the end, so a failure halfway through the rows leaves the
        // old list whole.
        QList<BranchEntry> list;
        for (const Json& r : rows)
            list.append({rowText(r, "id"), rowText(r, "name")});
        _branches = list;
        notify();
    } catch (...) {
    }
}

QCoro::Task<void> AppState::enterDemo()
{
    AppConfig::mode = AppMode::demo;
    RefData::invalidate();
    DemoStore::drop();
    // Must come before loadBranches(), which records the number: raised afterwards, it would make
    // the demo branches look stale.
    _endSession();
    // From here on the fields are set directly, because the saving setters would overwrite the
    // real identity that exitDemo() reads back.
    setTenantValues(QStringLiteral("demo"), {QStringLiteral("Azure Bistro"), QStringLiteral("Coast Café")},
                    Json{{"apex_pos", false}, {"biotime", false}, {"talabat", true}});
    _role = QStringLiteral("owner");
    _isMaster = true;
    _restaurantName = QStringLiteral("Azure Coast Group");
    _ownerName = QStringLiteral("Demo Owner");
    _selectedBranchId.reset();
    _selectedBranchName = allBranchesName();
    notify();
    co_await loadBranches();
}

QCoro::Task<void> AppState::exitDemo()
{
    if (!AppConfig::isDemo())
        co_return;
    AppConfig::mode = AppMode::real;
    RefData::invalidate();
    _endSession();
    reloadIdentityFromPrefs();
    // loadBranches() keeps the old list when it fails, so without this the demo branches could
    // stay on show in real mode.
    _branches.clear();
    notify();
    co_await loadBranches();
}

void AppState::signOutClear()
{
    RefData::invalidate();
    // Without this, a bootstrap still waiting for its answer could write the old user's keys back
    // after they are removed below.
    _endSession();
    for (const QString& key : sessionKeys())
        store().remove(key);
    _isMaster = false;
    _allowedBranchIds.clear();
    _selectedBranchId.reset();
    _selectedBranchName = allBranchesName();
    resetTenantDefaults();
    _role = QStringLiteral("owner");
    _restaurantName.clear();
    _ownerName.clear();
    _branches.clear();
    notify();
}

void AppState::applyBootstrap(const Json& result, const QString& userEmail)
{
    auto& s = store();

    // Tenant.
    const QString tenantId = toText(rowField(result, "tenant_id"));
    // An answer without an id keeps the current tenant. The id is set before the brands because
    // the brand fallback below compares the current tenant with the default one.
    if (!tenantId.isEmpty()) {
        setCurrentTenantId(tenantId);
        s.setString(Keys::tenantId, tenantId);
    }
    const Json& tenant = rowField(result, "tenant");
    if (tenant.is_object()) {
        QStringList brands = textList(tenant, "brands");
        // Only the default tenant gets the built-in brands; any other tenant with an empty list
        // keeps it empty.
        if (brands.isEmpty() && currentTenantId() == QLatin1String(kDefaultTenantId))
            brands = defaultBrands();
        const Json& features = rowField(tenant, "features");
        if (!features.is_null() && !features.is_object())
            throw std::runtime_error("bootstrap field features is not an object");
        // Reached only after both fields have passed their type checks, so new brands are never
        // paired with the previous tenant's switches.
        _brands = brands;
        _features = features.is_object() ? features : Json::object();
        s.setStringList(Keys::tenantBrands, _brands);
        s.setString(Keys::tenantFeatures, encodeFeatures(_features));
    }

    // Role and name: a non-empty profile role wins over the membership role.
    QString role = toText(rowField(result, "membership_role")).trimmed();
    // With no membership role the current role stands, unless the profile names one: membership
    // "staff" with profile "gm" gives "gm".
    if (role.isEmpty())
        role = _role;
    QString name;
    const Json& profile = rowField(result, "profile");
    if (profile.is_object()) {
        name = toText(rowField(profile, "name")).trimmed();
        const QString profileRole = toText(rowField(profile, "role")).trimmed();
        if (!profileRole.isEmpty())
            role = profileRole;
    }
    // The e-mail address is the last resort; if it gives nothing either, the current owner name
    // stays.
    if (name.isEmpty() && !userEmail.isEmpty())
        name = nameFromEmail(userEmail);
    if (!name.isEmpty()) {
        _ownerName = name;
        s.setString(Keys::ownerName, name);
    }
    _role = role;
    s.setString(Keys::role, role);

    const Json& master = rowField(result, "is_master");
    // Anything but a real true, a missing field included, takes the master right away.
    _isMaster = master.is_boolean() && master.get<bool>();
    s.setBool(Keys::isMaster, _isMaster);

    // Branches: the cache keeps every branch of the result, the switcher only the
    // active, non-back-office ones within the allowed ids.
    const Json& branches = rowField(result, "branches");
    if (branches.is_array()) {
        Rows rows;
        for (const Json& b : branches)
            if (b.is_object())
                rows.push_back(b);
        RefData::seedBranches(rows);
        QList<BranchEntry> offered;
        for (const Json& b : rows) {
            // A branch without a boolean is_active is not offered, though it still goes into the
            // cache.
            const Json& active = rowField(b, "is_active");
            if (active.is_boolean() && active.get<bool>() && !rowFlag(b, "is_back_office"))
                offered.append({toText(rowField(b, "id")), toText(rowField(b, "name"))});
        }
        _branches = offered;
    }
    _allowedBranchIds = textList(result, "branch_ids");
    s.setStringList(Keys::allowedBranchIds, _allowedBranchIds);
    // An empty list means no restriction. With A, B and C offered and only B allowed, B alone
    // remains and becomes the selection.
    if (!_allowedBranchIds.isEmpty()) {
        QList<BranchEntry> kept;
        // Filters the list now held, which is an earlier one when the result carried no branches.
        for (const BranchEntry& b : std::as_const(_branches))
            if (_allowedBranchIds.contains(b.id))
                kept.append(b);
        _branches = kept;
        // With none or several left, the current selection is not touched.
        if (_branches.size() == 1) {
            const BranchEntry& only = _branches.first();
            _selectedBranchId = only.id;
            _selectedBranchName = only.name.isEmpty() ? QStringLiteral("Branch") : only.name;
            s.setString(Keys::selectedBranchId, only.id);
            s.setString(Keys::selectedBranchName, _selectedBranchName);
        }
    }

    notify();
}

} // namespace app
