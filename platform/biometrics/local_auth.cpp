/*
 * Holds the process-wide local authentication facility and implements its two variants: one that
 * reports nothing available, and a scripted one for tests. Callers reach the current one through
 * localAuth(), and setLocalAuth() swaps it.
 */
#include "platform/biometrics/local_auth.h"

namespace platform::biometrics {

namespace {

std::shared_ptr<LocalAuth>& installedAuth()
{
    // Created on first use, so it is ready even for callers running during static initialisation.
    static std::shared_ptr<LocalAuth> auth = std::make_shared<UnavailableLocalAuth>();
    return auth;
}

} // namespace

LocalAuth& localAuth()
{
    return *installedAuth();
}

void setLocalAuth(std::shared_ptr<LocalAuth> auth)
{
    // The old facility is released here, so a reference from localAuth() must not be kept across a
    // swap.
    installedAuth() = auth ? std::move(auth) : std::make_shared<UnavailableLocalAuth>();
}

QCoro::Task<bool> UnavailableLocalAuth::canCheckBiometrics()
{
    co_return false;
}

QCoro::Task<bool> UnavailableLocalAuth::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<QList<BiometricType>> UnavailableLocalAuth::availableBiometrics()
{
    co_return QList<BiometricType>();
}

QCoro::Task<bool> UnavailableLocalAuth::authenticate(QString, AuthOptions)
{
    throw LocalAuthError("Local authentication is not available on this platform");
    // Never reached, but co_return makes this a coroutine, so the error arrives through the task
    // rather than at the call.
    co_return false;
}

QCoro::Task<bool> FakeLocalAuth::canCheckBiometrics()
{
    if (failChecks)
        throw LocalAuthError("biometric check failed");
    co_return biometrics;
}

QCoro::Task<bool> FakeLocalAuth::isDeviceSupported()
{
    if (failChecks)
        throw LocalAuthError("device check failed");
    co_return deviceSupported;
}

QCoro::Task<QList<BiometricType>> FakeLocalAuth::availableBiometrics()
{
    if (failTypes)
        throw LocalAuthError("types unreadable");
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return QList<BiometricType>(types);
}

QCoro::Task<bool> FakeLocalAuth::authenticate(QString reason, AuthOptions options)
{
    // Recorded before the outcome is chosen, so failing prompts count too.
    ++prompts;
    lastReason = reason;
    lastOptions = options;
    switch (outcome) {
    case Outcome::Succeed:
        co_return true;
    case Outcome::Fail:
    case Outcome::Cancel:
        co_return false;
    case Outcome::Error:
        break;
    }
    throw LocalAuthError("authentication failed");
}

} // namespace platform::biometrics
