/*
 * Lets the signed-in user delete their own account, from the confirmation dialog to the return to
 * the launch screen. confirmDeleteAccount() opens the dialog, waits for it to finish and hands the
 * typed password to deleteAccountConfirmed(), which signs in again where a password was given,
 * invokes the backend function and clears the local state only after that succeeds. Both are
 * coroutines that can outlive the screen they were started from, so they hold it through a
 * QPointer and test it before showing a message on it after a wait.
 */
#include "app/widgets/delete_account.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "platform/backend/auth_client.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

namespace app {

// The word itself is not translated: " delete " passes in any interface language, while a
// translated word does not.
bool deleteAccountWordOk(const QString& typed)
{
    return typed.trimmed().toUpper() == QLatin1String("DELETE");
}

bool deleteAccountNeedsPassword(const Json& user)
{
    const Json& meta = rowField(user, "app_metadata");
    const QString provider = rowText(meta, "provider");
    return provider.isEmpty() || provider == QLatin1String("email");
}

// The text comes back untranslated, so the caller passes it through app::tr(). An empty code gets
// the general message, which the catch-all below relies on.
QString deleteAccountFailureText(const QString& errorCode)
{
    if (errorCode == QLatin1String("last_owner"))
        return QStringLiteral(
            "You are the only owner of your company. Make someone else an owner first, then delete your account.");
    if (errorCode == QLatin1String("shared_account"))
        return QStringLiteral("This is a shared branch login and cannot be deleted.");
    return QStringLiteral("Could not delete your account. Please try again or contact support.");
}

DeleteAccountDialog::DeleteAccountDialog(QWidget* parent, bool askPassword)
    : platform::ui::ModalDialog(parent, app::tr(QStringLiteral("Delete my account")))
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto add = [&](const QString& s, qreal size, int weight, const QColor& c) {
        auto* t = styledText(s, TextStyle::of(size, weight, c), content);
        t->setWrap(true);
        col->addWidget(t);
    };
    add(app::tr(QStringLiteral(
            "This permanently deletes your login and removes you from your company. You will be signed out and cannot sign in again with this account.")),
        14, QFont::Normal, colmera::scheme().ink);
    add(app::tr(QStringLiteral("Your company's records (sales, approvals, HR files) stay with the company.")),
        12, QFont::Normal, colmera::scheme().mutedText);
    add(app::tr(QStringLiteral("Type DELETE to confirm")), 13, QFont::Bold, colmera::scheme().ink);
    _word = new QLineEdit(content);
    _word->setObjectName(QStringLiteral("deleteWord"));
    _word->setPlaceholderText(QStringLiteral("DELETE"));
    _word->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    col->addWidget(_word);
    // _password stays null when no password is asked for; refresh() and password() read that as
    // "not needed".
    if (askPassword) {
        add(app::tr(QStringLiteral("Enter your password again")), 13, QFont::Bold, colmera::scheme().ink);
        _password = new QLineEdit(content);
        _password->setObjectName(QStringLiteral("deletePassword"));
        _password->setEchoMode(QLineEdit::Password);
        _password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        col->addWidget(_password);
    }
    setContent(content);
    QPushButton* cancel = addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
    _delete = addAction(app::tr(QStringLiteral("Delete account")), platform::ui::DialogAction::Text);
    _delete->setObjectName(QStringLiteral("deleteAccountButton"));
    _delete->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;font-weight:700;}QPushButton:disabled{color:%2;}")
            .arg(colmera::danger.name(), colmera::withOpacity(colmera::danger, 0.35).name(QColor::HexArgb)));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_delete, &QPushButton::clicked, this, [this] {
        if (_delete->isEnabled())
            accept();
    });
    connect(_word, &QLineEdit::textChanged, this, [this] { refresh(); });
    if (_password)
        connect(_password, &QLineEdit::textChanged, this, [this] { refresh(); });
    // The first call turns the delete button off, as the word is still empty. It has to follow the
    // creation of _delete, which refresh() uses without a null test.
    refresh();
    _word->setFocus();
}

QString DeleteAccountDialog::password() const
{
    return _password ? _password->text() : QString();
}

void DeleteAccountDialog::refresh()
{
    // The password is only checked for being non-empty and is not trimmed, since spaces may be
    // part of it. Whether it is right is found out by the sign-in after the dialog closes.
    _delete->setEnabled(deleteAccountWordOk(_word->text()) && (!_password || !_password->text().isEmpty()));
}

QCoro::Task<DeleteAccountOutcome> confirmDeleteAccount(QWidget* from)
{
    QPointer<QWidget> self(from);
    if (AppConfig::isDemo()) {
        platform::ui::showSnackBar(
            from, app::tr(QStringLiteral("Not available in demo mode")), colmera::danger);
        co_return DeleteAccountOutcome::NotInDemo;
    }
    auto& auth = platform::backend::BackendClient::instance().auth();
    const bool askPassword = deleteAccountNeedsPassword(auth.currentUser());
    // The dialog deletes itself on close, so it is held in a QPointer that turns null with it.
    QPointer<DeleteAccountDialog> dialog = new DeleteAccountDialog(from, askPassword);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    const QString password = dialog ? dialog->password() : QString();
    // A confirmed dialog still counts as cancelled when the calling screen has gone in the
    // meantime; nothing has been sent to the backend by then.
    if (result != QDialog::Accepted || !self)
        co_return DeleteAccountOutcome::Cancelled;
    const DeleteAccountOutcome outcome = co_await deleteAccountConfirmed(self, password);
    co_return outcome;
}

// The password is taken by value because the coroutine keeps using it after its first suspension,
// when a caller's string may be gone. The demo test is repeated here so that a direct call is
// refused as well.
QCoro::Task<DeleteAccountOutcome> deleteAccountConfirmed(QWidget* from, QString password)
{
    QPointer<QWidget> self(from);
    if (AppConfig::isDemo()) {
        if (self)
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("Not available in demo mode")), colmera::danger);
        co_return DeleteAccountOutcome::NotInDemo;
    }
    auto& backend = platform::backend::BackendClient::instance();
    if (!password.isEmpty()) {
        // Proves who is deleting: a fresh sign-in of the same account.
        const QString email = backend.auth().currentSession().email();
        try {
            co_await backend.auth().signInWithPassword(email, password);
        } catch (...) {
            if (self)
                platform::ui::showSnackBar(self,
                    app::tr(QStringLiteral("Password is incorrect — your account was not deleted.")),
                    colmera::danger);
            // Returning here keeps the deletion call below from being reached without a successful
            // sign-in.
            co_return DeleteAccountOutcome::WrongPassword;
        }
    }
    Json body = Json::object();
    body["confirm"] = "DELETE";
    try {
        co_await backend.invoke(QStringLiteral("delete-account"), body);
    } catch (const platform::backend::FunctionError& e) {
        // The details need not be a JSON object; in that case the code stays empty and the general
        // message is shown.
        const Json& d = e.details();
        const QString code = d.is_object() ? rowText(d, "error") : QString();
        if (self)
            platform::ui::showSnackBar(self, app::tr(deleteAccountFailureText(code)), colmera::danger);
        co_return DeleteAccountOutcome::Failed;
    } catch (...) {
        if (self)
            platform::ui::showSnackBar(self, app::tr(deleteAccountFailureText({})), colmera::danger);
        co_return DeleteAccountOutcome::Failed;
    }
    // The local state is cleared before the wait for signOut(), so it is already gone while that
    // call runs and also when it throws.
    PermissionService::instance().clear();
    ViewContext::instance().exit();
    AppState::instance().signOutClear();
    try {
        co_await backend.auth().signOut();
    } catch (...) {
        // The account is gone; the local session is dropped either way.
    }
    if (self)
        if (auto* nav = platform::ui::Navigator::of(self)) {
            QWidget* root = ScreenRegistry::instance().create(QStringLiteral("SplashScreen"));
            // The whole stack is replaced, so no page of the deleted account is left to go back
            // to. An empty widget stands in when the registry gives no launch screen, as the
            // navigator still needs a page.
            nav->removeAllAndPush(root ? root : new QWidget);
        }
    co_return DeleteAccountOutcome::Deleted;
}

} // namespace app
