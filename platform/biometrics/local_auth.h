#pragma once

// The device's local authentication (fingerprint, face, or the device's own PIN,
// pattern or password). This desktop build has none: the installed facility answers
// "not available" to everything. Tests install FakeLocalAuth to drive the other roads.

#include <QList>
#include <QString>
#include <memory>
#include <qcorotask.h>
#include <stdexcept>

namespace platform::biometrics {

enum class BiometricType { Face, Fingerprint, Iris, Strong, Weak };

struct AuthOptions {
    bool useErrorDialogs = true; // the platform's own error dialogs
    bool stickyAuth = true; // the prompt survives going to the background
    bool sensitiveTransaction = true;
    bool biometricOnly = false; // the device PIN, pattern or password count too
};

// A failure of the platform facility (no hardware, locked out, not enrolled...).
class LocalAuthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LocalAuth {
public:
    virtual ~LocalAuth() = default;
    // Whether biometrics can be checked on this device.
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // Whether the device supports local authentication at all (biometrics or a screen lock).
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    // The enrolled biometric types.
    virtual QCoro::Task<QList<BiometricType>> availableBiometrics() = 0;
    // Shows the system prompt with the reason; true when the user proved who they are,
    // false when they failed or cancelled. Throws LocalAuthError when the facility fails.
    virtual QCoro::Task<bool> authenticate(QString reason, AuthOptions options) = 0;
};

// A desktop without a local-authentication facility.
class UnavailableLocalAuth final : public LocalAuth {
public:
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<QList<BiometricType>> availableBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, AuthOptions options) override;
};

// The test double: each answer is a field; `fail...` makes that call throw.
class FakeLocalAuth final : public LocalAuth {
public:
    enum class Outcome { Succeed, Fail, Cancel, Error };

    bool biometrics = true;
    bool deviceSupported = true;
    QList<BiometricType> types { BiometricType::Fingerprint };
    Outcome outcome = Outcome::Succeed;
    bool failChecks = false; // canCheckBiometrics / isDeviceSupported throw
    bool failTypes = false; // availableBiometrics throws

    // What the last authenticate() was given.
    int prompts = 0;
    QString lastReason;
    AuthOptions lastOptions;

    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<QList<BiometricType>> availableBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, AuthOptions options) override;
};

// The installed facility (UnavailableLocalAuth unless replaced).
LocalAuth& localAuth();
// Replaces the installed facility; nullptr restores the default.
void setLocalAuth(std::shared_ptr<LocalAuth> auth);

} // namespace platform::biometrics
