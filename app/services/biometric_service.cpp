/*
 * Wraps the platform's local authentication and stores the switch that goes with it. The device
 * calls are coroutines that turn exceptions into a plain negative answer, and the face check,
 * label and icon all build on availableTypes. The switch is read and written synchronously in the
 * preferences, and authenticate does not consult it.
 */
#include "app/services/biometric_service.h"

#include "platform/prefs/preference_store.h"

namespace app {

using platform::biometrics::BiometricType;
using platform::biometrics::localAuth;

BiometricService& BiometricService::instance()
{
    static BiometricService service;
    return service;
}

platform::biometrics::AuthOptions BiometricService::promptOptions()
{
    platform::biometrics::AuthOptions o;
    o.useErrorDialogs = true;
    o.stickyAuth = true;
    o.sensitiveTransaction = true;
    // The prompt is not limited to biometrics, in line with isAvailable, which also accepts a
    // device that merely supports local authentication.
    o.biometricOnly = false;
    return o;
}

QCoro::Task<bool> BiometricService::isAvailable()
{
    try {
        const bool biometrics = co_await localAuth().canCheckBiometrics();
        // Device support is asked only after a plain "no"; an exception from the first call goes
        // straight to false.
        if (biometrics)
            co_return true;
        co_return co_await localAuth().isDeviceSupported();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BiometricService::authenticate(QString reason)
{
    try {
        // The await has to stay inside the try: handing the task on unawaited would let its
        // exception reach the caller.
        co_return co_await localAuth().authenticate(reason, promptOptions());
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<QList<BiometricType>> BiometricService::availableTypes()
{
    try {
        co_return co_await localAuth().availableBiometrics();
    } catch (...) {
        co_return QList<BiometricType>();
    }
}

QCoro::Task<bool> BiometricService::hasFaceId()
{
    const QList<BiometricType> types = co_await availableTypes();
    co_return types.contains(BiometricType::Face);
}

QCoro::Task<QString> BiometricService::biometricLabel()
{
    const bool face = co_await hasFaceId();
    // "Fingerprint" is also the answer for an empty or failed list, so it does not prove that a
    // fingerprint is enrolled.
    co_return face ? QStringLiteral("Face ID") : QStringLiteral("Fingerprint");
}

QCoro::Task<BiometricService::Icon> BiometricService::biometricIcon()
{
    const bool face = co_await hasFaceId();
    co_return face ? Icon::Face : Icon::Fingerprint;
}

bool BiometricService::isEnabled() const
{
    return platform::prefs().getBool(Keys::enabled).value_or(false);
}

void BiometricService::setEnabled(bool on, const std::optional<QString>& userId)
{
    platform::PreferenceStore& store = platform::prefs();
    store.setBool(Keys::enabled, on);
    // Switching on without an id leaves a previously stored id in place.
    if (userId)
        store.setString(Keys::userId, *userId);
    if (!on)
        store.remove(Keys::userId);
}

} // namespace app
