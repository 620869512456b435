#pragma once

// The application's session state, shared by every screen: who the user is, which
// tenant and branches they work in, the chosen branch and the display choices. Every
// setter changes the field, saves it under its preference key and emits changed().
// The tenant's id, brands and integration switches are process-wide values readable
// without the instance.
//
// The program uses the one instance(); tests may build their own. The language of the
// one instance() is also the process-wide interface language (app/l10n/language.h), which
// the layers below read; a state a test builds keeps its language to itself. The core
// package's state (core::AppState) is a view over this one.

#include "app/state/current_tenant.h"
#include "app/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace platform::backend {
class AuthClient;
}
namespace core {
class AppState;
}

namespace app {

template <typename T>
class SingleFlight;

// A branch offered by the branch switcher.
struct BranchEntry {
    QString id;
    QString name;
    bool operator==(const BranchEntry&) const = default;
};

// The display name of an e-mail address: its local part with the first letter in upper
// case ("jd.smith@x.io" gives "Jd.smith"); empty for an empty local part.
QString nameFromEmail(const QString& email);

class AppState : public QObject {
    Q_OBJECT
public:
    static AppState& instance();
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    static constexpr const char* kDefaultTenantId = kDefaultTenant;
    static QStringList defaultBrands();
    static QString allBranchesName() { return QStringLiteral("All Branches"); }

    // Preference keys of this state.
    struct Keys {
        static inline const QString language = QStringLiteral("language");
        static inline const QString role = QStringLiteral("role");
        static inline const QString isMaster = QStringLiteral("isMaster");
        static inline const QString allowedBranchIds = QStringLiteral("allowedBranchIds");
        static inline const QString selectedBranchId = QStringLiteral("selectedBranchId");
        static inline const QString selectedBranchName = QStringLiteral("selectedBranchName");
        static inline const QString darkMode = QStringLiteral("darkMode");
        static inline const QString helpMode = QStringLiteral("helpMode");
        static inline const QString hideRevenue = QStringLiteral("hideRevenue");
        static inline const QString tenantId = QStringLiteral("tenantId");
        static inline const QString tenantBrands = QStringLiteral("tenantBrands");
        static inline const QString tenantFeatures = QStringLiteral("tenantFeatures");
        static inline const QString restaurantName = QStringLiteral("restaurantName");
        static inline const QString ownerName = QStringLiteral("ownerName");
        static inline const QString demoMode = QStringLiteral("demoMode");
    };
    // The keys sign-out removes, in the order it removes them.
    static QStringList sessionKeys();

    // Fields.
    const QString& restaurantName() const { return _restaurantName; }
    const QString& ownerName() const { return _ownerName; }
    const QString& language() const { return _language; }
    const QString& role() const { return _role; }
    // Null for all branches.
    const std::optional<QString>& selectedBranchId() const { return _selectedBranchId; }
    const QString& selectedBranchName() const { return _selectedBranchName; }
    const QList<BranchEntry>& branches() const { return _branches; }
    bool darkMode() const { return _darkMode; }
    bool helpMode() const { return _helpMode; }
    bool hideRevenue() const { return _hideRevenue; }
    bool isMaster() const { return _isMaster; }
    const QStringList& allowedBranchIds() const { return _allowedBranchIds; }

    // Process-wide values of the tenant.
    static const QString& tenantId() { return currentTenantId(); }
    static const QStringList& brands() { return _brands; }
    static const Json& features() { return _features; }
    // The tenant's switch for the key when it holds true or false; otherwise true
    // exactly for the default tenant. Keys: "apex_pos", "biotime", "talabat".
    static bool hasFeature(const QString& key);

    // Derived.
    bool isArabic() const { return _language == QLatin1String("ar"); }
    bool canAccessSettings() const { return _role == QLatin1String("owner") || _role == QLatin1String("gm"); }

    // Reads every saved key into the fields (defaults for absent keys); notifies once.
    void loadLocal();

    void setLanguage(const QString& code);
    void toggleLanguage();
    // A null id selects all branches (the saved id is removed).
    void selectBranch(const std::optional<QString>& id, const QString& name);
    void setHelpMode(bool on);
    void setHideRevenue(bool on);
    void toggleDarkMode();
    // After the workspace settings saved the tenant.
    void applyTenantConfig(const QStringList& brands, const Json& features, const QString& restaurantName);
    // At the end of the first-branch onboarding.
    void completeOnboarding(const QString& ownerName, const QString& restaurantName);

    // Reads the active, non-back-office branches (at most 50) into branches();
    // notifies on success. Failures are swallowed and the list keeps its value.
    QCoro::Task<void> loadBranches();

    // Demo mode with a fixed sample identity held only in memory (nothing is saved),
    // then the demo store's branches. exitDemo does nothing outside demo mode;
    // otherwise it reloads the saved identity and the real branches.
    QCoro::Task<void> enterDemo();
    QCoro::Task<void> exitDemo();

    // Sign-out: drops the caches, removes the ten session keys and resets the session
    // fields. Language, theme, help mode, hidden revenue and other areas' keys stay.
    void signOutClear();

    // Listens for the life of the process to the auth client's events: a signed-out
    // event drops the caches; every event that carries a session starts the bootstrap.
    void subscribeToAuth(platform::backend::AuthClient& auth);

    // The session bootstrap: one call of the RPC bootstrap_session, applied to this
    // state (which the core state shows) and the branch cache. Null in demo mode, without
    // a session, for an answer that is not an object and on any failure (printed to the
    // debug console). Single flight: callers during one call share its result. A result that
    // arrives after sign-out or a switch of mode is not applied.
    QCoro::Task<std::optional<Json>> bootstrap();
    // loadLocal, then bootstrap.
    QCoro::Task<void> load();
    // Refreshes the auth session when it has expired or expires within 60 s; never fails.
    static QCoro::Task<void> ensureFreshSession();

    // Writes a bootstrap result into the state (saving each key).
    // `userEmail` names the signed-in user when the result carries no name. Throws when
    // a field has the wrong type; what was applied before stays applied.
    void applyBootstrap(const Json& result, const QString& userEmail);

    // Test support: the process-wide values back to their defaults.
    static void resetTenantDefaults();

signals:
    void changed();

protected:
    void notify() { emit changed(); }
    void setTenantValues(const QString& tenantId, const QStringList& brands, const Json& features);
    void reloadIdentityFromPrefs();
    void setBranches(QList<BranchEntry> branches) { _branches = std::move(branches); }

private:
    // The core package's view writes the role it shows (a profile's, a bootstrap's).
    friend class ::core::AppState;

    // Sets the language field; the one instance() also sets the interface language.
    void _setLanguage(const QString& code);

    QCoro::Task<std::optional<Json>> _bootstrapWork(quint64 session);
    // Ends the current session's loads: a bootstrap or branch read still in flight is
    // not applied.
    void _endSession();

    std::unique_ptr<SingleFlight<std::optional<Json>>> _bootstrapFlight;
    quint64 _session = 0;
    // Set on the one instance() only.
    bool _interfaceLanguage = false;

    QString _restaurantName;
    QString _ownerName;
    QString _language = QStringLiteral("en");
    QString _role = QStringLiteral("owner");
    std::optional<QString> _selectedBranchId;
    QString _selectedBranchName = allBranchesName();
    QList<BranchEntry> _branches;
    bool _darkMode = false;
    bool _helpMode = true;
    bool _hideRevenue = false;
    bool _isMaster = false;
    QStringList _allowedBranchIds;

    static QStringList _brands;
    static Json _features;
};

} // namespace app
