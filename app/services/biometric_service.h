#pragma once

// Local authentication for the start-up lock, the sign-in screen's biometric button and
// the settings switch, and that switch's preferences. Every device call fails soft: a
// device without the facility answers false (or an empty list).

#include "platform/biometrics/local_auth.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

namespace app {

class BiometricService {
public:
    static BiometricService& instance();

    struct Keys {
        static inline const QString enabled = QStringLiteral("biometric_enabled");
        static inline const QString userId = QStringLiteral("biometric_user_id");
    };
    enum class Icon { Face, Fingerprint };

    // True when the device can check biometrics, else whether it supports local
    // authentication at all; false on any failure.
    QCoro::Task<bool> isAvailable();
    // Shows the system prompt; true when the user proved who they are; false when they
    // failed or cancelled, and on any failure.
    QCoro::Task<bool> authenticate(QString reason);
    // The enrolled types; empty on any failure.
    QCoro::Task<QList<platform::biometrics::BiometricType>> availableTypes();
    QCoro::Task<bool> hasFaceId();
    // "Face ID" with face enrolled, else "Fingerprint".
    QCoro::Task<QString> biometricLabel();
    // A face outline with face enrolled, else a fingerprint.
    QCoro::Task<Icon> biometricIcon();

    // "biometric_enabled", false when absent.
    bool isEnabled() const;
    // Saves the switch; a given user id is saved as "biometric_user_id"; switching off
    // removes the stored id (after saving it, if one was given).
    void setEnabled(bool on, const std::optional<QString>& userId = std::nullopt);

    // The options every prompt uses.
    static platform::biometrics::AuthOptions promptOptions();

private:
    BiometricService() = default;
};

} // namespace app
