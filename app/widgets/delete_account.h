#pragma once

// The deletion of the signed-in user's own account: a dialog that asks for the word
// DELETE typed out and, for an account that signs in with a password, the password
// again; then one call of the delete-account function and, when it succeeds, the
// sign-out to the launch screen.

#include "app/utils/json.h"

#include "platform/ui/modal_dialog.h"

#include <QString>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;

namespace app {

// Whether the typed confirmation, trimmed and upper-cased, is DELETE.
bool deleteAccountWordOk(const QString& typed);
// Whether the signed-in account signs in with a password (its provider is "email",
// or names none); such an account is asked for its password again before deletion.
bool deleteAccountNeedsPassword(const Json& user);
// The message for a refusal of delete-account: its error code "last_owner",
// "shared_account", or anything else.
QString deleteAccountFailureText(const QString& errorCode);

enum class DeleteAccountOutcome { Deleted, Cancelled, NotInDemo, WrongPassword, Failed };

// The dialog: the explanation, the confirmation field and (when asked for) the
// password field; "Delete account" is enabled only with the word typed and, where a
// password is needed, a password given.
class DeleteAccountDialog : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    DeleteAccountDialog(QWidget* parent, bool askPassword);

    QLineEdit* wordField() const { return _word; }
    QLineEdit* passwordField() const { return _password; }
    QPushButton* deleteButton() const { return _delete; }
    QString password() const;

private:
    void refresh();
    QLineEdit* _word = nullptr;
    QLineEdit* _password = nullptr;
    QPushButton* _delete = nullptr;
};

// Runs the whole deletion from the calling screen: refuses in demo mode ("Not
// available in demo mode", nothing called), shows the dialog and, when it is confirmed,
// proves the password with a fresh sign-in before the one deletion call.
QCoro::Task<DeleteAccountOutcome> confirmDeleteAccount(QWidget* from);
// The steps after a confirmed dialog, given the typed password (empty when none was
// asked): fresh sign-in when a password is given, the call, then sign-out on success.
// Failures are shown on `from`.
QCoro::Task<DeleteAccountOutcome> deleteAccountConfirmed(QWidget* from, QString password);

} // namespace app
