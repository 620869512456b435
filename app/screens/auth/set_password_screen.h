#pragma once

// Choosing the password of the account an invitation or recovery link signed in.
// Light look on paper; no top bar and no back arrow. `onDone` runs once the password
// is saved.

#include <QWidget>
#include <functional>

class QLabel;

namespace app {

namespace signin {
class FrostField;
class IconButton;
}
namespace paper {
class PrimaryButton;
class TextButton;
}

class SetPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetPasswordScreen(std::function<void()> onDone, QWidget* parent = nullptr);

    // Checks and saves the password (the button and the done key of the repeat field).
    void _save();

    // For tests and screenshots.
    signin::FrostField* newPasswordField() const { return _new; }
    signin::FrostField* repeatField() const { return _repeat; }
    QString error() const { return _error; }
    bool busy() const { return _busy; }
    bool shown() const { return _shown; }
    void toggleShown();
    void setOnDone(std::function<void()> onDone) { _onDone = std::move(onDone); }

protected:
    void showEvent(QShowEvent*) override;

private:
    void _render();

    std::function<void()> _onDone;
    signin::FrostField* _new;
    signin::FrostField* _repeat;
    QLabel* _line;
    QLabel* _errorLabel;
    paper::PrimaryButton* _button;
    signin::IconButton* _eye;
    bool _busy = false;
    bool _shown = false;
    QString _error;
    bool _focused = false;
};

} // namespace app
