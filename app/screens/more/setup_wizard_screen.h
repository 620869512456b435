#pragma once

// The setup wizard of the admin workspace: five pages (welcome, restaurant, branches,
// point of sale, finish) that end by creating the branches entered and storing the
// restaurant and owner names in the session. It writes nothing to the tenant row.

#include "app/utils/json.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

struct WizardBranch {
    QString name;
    QString location;
};

// The rows the wizard writes to branches: one per entry whose name is not empty as
// typed, in list order, keys name, location, is_active.
Json wizardBranchRows(const QList<WizardBranch>& entries);
// The header texts of a page index 0..4.
QString wizardStepText(int index);
QString wizardPercentText(int index);

class SetupWizardScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetupWizardScreen(QWidget* parent = nullptr);

    static constexpr int kPages = 5;
    static QStringList currencies();
    static QStringList posSystems();

    int index() const { return _index; }
    bool saving() const { return _saving; }
    const QList<WizardBranch>& branches() const { return _branches; }
    QString currency() const { return _currency; }
    QString pos() const { return _pos; }
    // Controls, for tests.
    QLineEdit* restaurantField() const { return _restaurant; }
    QLineEdit* ownerField() const { return _owner; }
    QLineEdit* apiKeyField() const { return _apiKey; }
    QPushButton* nextButton() const { return _nextButton; }
    QWidget* backButton() const { return _backButton; }
    QStackedWidget* pager() const { return _pager; }

    void _next();
    void _back();
    QCoro::Task<> _finish();
    void addBranch();
    void removeBranch(int i);
    void setBranch(int i, const QString& name, const QString& location);
    void choosePos(const QString& system);
    void chooseCurrency(const QString& c);

signals:
    void finished(bool ok);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void rebuildHeader();
    void rebuildPage(int i);
    QWidget* _stepWelcome();
    QWidget* _stepRestaurant();
    QWidget* _stepBranches();
    QWidget* _stepPOS();
    QWidget* _stepFinish();
    QLineEdit* _field(const QString& label, const QString& hint, QVBoxLayout* into, QWidget* parent);

    int _index = 0;
    bool _saving = false;
    // Set once the branches are stored, so a second "Get Started" after a later step
    // failed inserts nothing again.
    bool _branchesStored = false;
    QString _currency = QStringLiteral("EGP");
    QString _pos = QStringLiteral("None");
    QList<WizardBranch> _branches { WizardBranch {} };
    // Kept on the screen only while it is open, so the typed texts survive a page change.
    QString _restaurantText, _ownerText, _phoneText, _emailText;

    QVBoxLayout* _col = nullptr;
    QWidget* _header = nullptr;
    QStackedWidget* _pager = nullptr;
    QLineEdit* _restaurant = nullptr;
    QLineEdit* _owner = nullptr;
    QLineEdit* _apiKey = nullptr;
    QPushButton* _nextButton = nullptr;
    QWidget* _backButton = nullptr;
};

} // namespace app
