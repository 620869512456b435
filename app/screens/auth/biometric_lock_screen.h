#pragma once

// The gate in front of a saved session when biometric unlock is on: it asks for local
// authentication at once; success opens the shell, "Use Password Instead" signs the
// session out and opens the sign-in screen.

#include <QWidget>
#include <functional>

class QLabel;

namespace app {

class BrandWordmark;

class BiometricLockScreen : public QWidget {
    Q_OBJECT
public:
    BiometricLockScreen(std::function<void()> onSuccess, std::function<void()> onUsePassword,
                        QWidget* parent = nullptr);

    void _tryAuth();
    void usePassword();

    bool busy() const { return _busy; }
    bool failed() const { return _failed; }
    QString statusLine() const;
    QWidget* authButton() const { return _circle; }
    BrandWordmark* wordmark() const { return _wordmark; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _setup();
    void _render();

    std::function<void()> _onSuccess;
    std::function<void()> _onUsePassword;
    bool _busy = false;
    bool _failed = false;
    bool _face = false;
    QString _label = QStringLiteral("Biometric");
    BrandWordmark* _wordmark;
    QWidget* _circle;
    QLabel* _status;
};

} // namespace app
