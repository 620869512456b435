#include "app/screens/auth/auth_gateway.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>
#include <stdexcept>

// Stand-ins until the session state, backend client, navigator and translation land.

namespace app::gateway {

namespace {

QHash<QString, QString>& gatewayPrefs()
{
    static QHash<QString, QString> p;
    return p;
}

QString& gatewayLanguage()
{
    static QString l = QStringLiteral("en");
    return l;
}

QObject& gatewayHub()
{
    static QObject hub;
    return hub;
}

[[noreturn]] void notWired()
{
    throw std::runtime_error("The backend is not configured.");
}

QStackedWidget* gatewayStackOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* s = qobject_cast<QStackedWidget*>(p->parentWidget()))
            return s;
    }
    return nullptr;
}

} // namespace

bool hasSession() { return false; }
QString sessionEmail() { return {}; }
QCoro::Task<void> signInWithPassword(const QString&, const QString&) { notWired(); co_return; }
QCoro::Task<QString> signUp(const QString&, const QString&) { notWired(); co_return QString(); }
QCoro::Task<void> sendPasswordReset(const QString&) { notWired(); co_return; }
QCoro::Task<void> updatePassword(const QString&) { notWired(); co_return; }
QCoro::Task<void> signOut() { co_return; }
QCoro::Task<void> startOAuth(const QString&) { notWired(); co_return; }
QMetaObject::Connection onSignedIn(QObject*, std::function<void()>) { return {}; }

QCoro::Task<Json> invokeFunction(const QString&, const Json&) { notWired(); co_return Json(); }
QCoro::Task<Json> insertRow(const QString&, const Json&, bool) { notWired(); co_return Json(); }
QCoro::Task<void> upsertRow(const QString&, const Json&) { notWired(); co_return; }
QCoro::Task<void> updateRows(const QString&, const Json&, const QString&, const QString&) { notWired(); co_return; }

QCoro::Task<std::optional<Json>> bootstrap() { co_return std::nullopt; }
void applyPermissions(const Json&) { }
QCoro::Task<void> loadPermissionsFromTables() { co_return; }
void leaveDemoAndPreview() { }
QCoro::Task<void> enterDemo() { co_return; }
bool isDemo() { return false; }
void invalidateBranchCache() { }
QString language() { return gatewayLanguage(); }
void toggleLanguage()
{
    gatewayLanguage() = gatewayLanguage() == QLatin1String("en") ? QStringLiteral("ar") : QStringLiteral("en");
    gatewayHub().setObjectName(gatewayLanguage());
}
QMetaObject::Connection onStateChanged(QObject* context, std::function<void()> handler)
{
    return QObject::connect(&gatewayHub(), &QObject::objectNameChanged, context, [handler] { handler(); });
}
QString versionLabel() { return QStringLiteral("v1.0.0"); }

std::optional<QString> takePendingCompanyCode() { return std::nullopt; }
std::optional<QString> peekPendingCompanyCode() { return std::nullopt; }
bool pendingSetPassword() { return false; }
void clearPendingSetPassword() { }
void markSplashRouted() { }

bool biometricEnabled() { return false; }
QCoro::Task<bool> biometricAvailable() { co_return false; }
QCoro::Task<bool> biometricAuthenticate(const QString&) { co_return false; }
QCoro::Task<QString> biometricLabel() { co_return QStringLiteral("Biometric"); }
QCoro::Task<bool> biometricIsFace() { co_return false; }

QString preference(const QString& key) { return gatewayPrefs().value(key); }
void setPreference(const QString& key, const QString& value) { gatewayPrefs().insert(key, value); }
void removePreference(const QString& key) { gatewayPrefs().remove(key); }

QString tr(const QString& english) { return english; }

void push(QWidget* from, QWidget* page)
{
    if (auto* s = gatewayStackOf(from)) {
        s->addWidget(page);
        s->setCurrentWidget(page);
    }
}

void replace(QWidget* from, QWidget* page)
{
    QWidget* pageOfFrom = from;
    while (pageOfFrom && !qobject_cast<QStackedWidget*>(pageOfFrom->parentWidget()))
        pageOfFrom = pageOfFrom->parentWidget();
    if (auto* s = gatewayStackOf(from)) {
        s->addWidget(page);
        s->setCurrentWidget(page);
        if (pageOfFrom) {
            s->removeWidget(pageOfFrom);
            pageOfFrom->deleteLater();
        }
    }
}

void replaceRoot(QWidget* page)
{
    delete page;
}

void pop(QWidget* from)
{
    QWidget* pageOfFrom = from;
    while (pageOfFrom && !qobject_cast<QStackedWidget*>(pageOfFrom->parentWidget()))
        pageOfFrom = pageOfFrom->parentWidget();
    if (auto* s = gatewayStackOf(from); s && pageOfFrom && s->count() > 1) {
        s->removeWidget(pageOfFrom);
        pageOfFrom->deleteLater();
    }
}

QWidget* makeShell()
{
    auto* w = new QLabel(QStringLiteral("Quillora ERP"));
    w->setAlignment(Qt::AlignCenter);
    return w;
}

void showSnack(QWidget*, const QString&, const QColor&) { }

} // namespace app::gateway
