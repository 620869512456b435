#pragma once

// The preferences of one user on one device: theme, help icons, language, the
// biometric lock and five notification switches; shortcuts to integration and data
// screens; a manual refresh of the session; clearing the image cache; the about links
// and the deletion of the user's own account.

#include <QAbstractButton>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// An on/off switch drawn in the theme's colours. By default a click flips it; with
// `asks` set a click only emits clicked() and the owner moves it once the change is
// stored.
class PrefSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrefSwitch(bool on, bool asks = false, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 46, 28 }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;

private:
    bool _asks;
};

// --- rules

// The preference keys of the notification switches with their defaults, in order.
struct NotifSetting {
    const char* key;
    const char* title;
    const char* subtitle;
    bool byDefault;
};
const QList<NotifSetting>& settingsNotifications();
// "Africa/Cairo (UTC+2)" in winter, "(UTC+3)" while Cairo keeps summer time, from the
// zone's offset at `nowUtc`.
QString settingsZoneLabel(const QDateTime& nowUtc);
// The privacy or terms page on the maker's site ("privacy", "terms"), with "/ar" before
// the page in Arabic; an empty link when no site is configured.
QUrl settingsPageLink(const QString& site, const QString& page, bool arabic);
// The result of "Sync Now": true when the refresh reached the backend (or there is
// nothing remote to refresh, as in demo mode).
bool settingsSyncSucceeded(bool demo, bool hasSession, bool bootstrapAnswered);

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);

    bool notif(const QString& key) const { return _notif.value(key); }
    bool bioAvailable() const { return _bioAvailable; }

    QCoro::Task<> _loadNotif();
    QCoro::Task<> _loadBio();
    void _setNotif(const QString& key, bool value);
    QCoro::Task<> _toggleBio(bool on);
    QCoro::Task<> _syncNow();
    void _clearCache();
    void _open(const QUrl& link);
    void _go(const QString& className);

signals:
    void syncFinished(bool ok);

private:
    void rebuild();
    QWidget* _section(const QString& title, QVBoxLayout* col);
    QWidget* _tile(const QString& objectName, const QString& glyph, const QColor& tone, const QString& title,
        const QString& subtitle, QWidget* trailing, std::function<void()> onTap);

    bool _bioAvailable = false;
    bool _bioEnabled = false;
    QString _bioLabel = QStringLiteral("Biometric");
    QHash<QString, bool> _notif;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
