#pragma once

// The run mode and the program's configuration values.
//
// The mode lives in memory only: every launch starts in real mode, and only the demo
// entry of the sign-in screen switches it (AppState::enterDemo / exitDemo).
//
// Configuration values (the backend's address and public client key, the push
// project's options, the addresses of outside web pages) are never built in. Each is
// read from the environment variable QUILLORA_<KEY> (the key upper-cased, "/" and "."
// as "_"; e.g. QUILLORA_BACKEND_URL), else from the settings file: the file named by
// QUILLORA_CONFIG, else <user config folder>/Quillora/config.ini.

#include <QString>

namespace app {

enum class AppMode { real, demo };

struct AppConfig {
    static inline AppMode mode = AppMode::real;
    static bool isDemo() { return mode == AppMode::demo; }

    // A configuration value; empty when it is set nowhere.
    static QString setting(const QString& key);
    // The settings file read by setting().
    static QString settingsFilePath();

    // Keys in use.
    static inline const char* const kBackendUrl = "backend/url";
    static inline const char* const kBackendKey = "backend/anon_key";
    static QString backendUrl() { return setting(QString::fromLatin1(kBackendUrl)); }
    static QString backendKey() { return setting(QString::fromLatin1(kBackendKey)); }
    // The most MiB a success answer of the backend may hold (a whole number; unset or
    // not one: 64).
    static inline const char* const kMaxAnswerMib = "network/max_answer_mib";
    // The public voucher page of the web app (an https address whose path is "/voucher").
    static inline const char* const kVoucherPage = "pages/voucher";
    static QString voucherPageUrl() { return setting(QString::fromLatin1(kVoucherPage)); }
    // The AI model every request to the backend's AI function names: the setting, else
    // the default model.
    static inline const char* const kAiModel = "ai/model";
    static QString aiModel();
};

} // namespace app
