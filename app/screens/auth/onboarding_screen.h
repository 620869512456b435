#pragma once

// Shown once after the first sign-in to a tenant whose onboarding is not complete:
// welcome, the first branch, done. Finishing (or skipping) marks the onboarding
// complete and opens the signed-in shell.

#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;

namespace app {

namespace signin {
class FrostField;
class HeroButton;
class StatusBanner;
}

// The business types offered for the first branch, in order.
const QStringList& onboardingBusinessTypes();

class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    OnboardingScreen(const QString& tenantId, const QString& name, QWidget* parent = nullptr);

    void _createBranch();
    void _finish();
    void goToStep(int step);

    int step() const { return _step; }
    bool busy() const { return _busy; }
    QString error() const { return _error; }
    QString businessType() const { return _businessType; }
    signin::FrostField* branchNameField() const { return _branchName; }
    signin::FrostField* cityField() const { return _city; }

signals:
    // The screen is about to be replaced by the shell.
    void finished();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _render();
    QWidget* _welcome();
    QWidget* _firstBranch();
    QWidget* _done();

    QString _tenantId;
    QString _name;
    int _step = 0;
    bool _busy = false;
    QString _error;
    QString _businessType;
    QWidget* _dots;
    QStackedWidget* _pages;
    signin::FrostField* _branchName;
    signin::FrostField* _city;
    QComboBox* _type;
    signin::StatusBanner* _banner;
    signin::HeroButton* _createButton;
    signin::HeroButton* _goButton;
    QAbstractButton* _skip;
};

} // namespace app
