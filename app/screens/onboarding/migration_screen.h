#pragma once

// Presents the data-migration service (where data comes from, what the system replaces,
// how the team works) and takes a request for it into `migration_requests`.

#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace app {

// The six data sources of the form, in order, and the branch counts (15 reads "15+").
const QStringList& migrationSourceOptions();
const QList<int>& migrationBranchCounts();

// The form's values.
struct MigrationForm {
    QString company;
    QString name;
    QString phone;
    QString notes;
    std::optional<int> branches;
    QStringList sources; // in the order chosen
};
// Adds the label to the chosen sources, or removes it when it is already chosen.
void migrationToggleSource(QStringList& chosen, const QString& label);
// The row to insert, or nothing when company, name or phone is blank.
std::optional<Json> migrationRecordOf(const MigrationForm& f);

class MigrationScreen : public QWidget {
    Q_OBJECT
public:
    explicit MigrationScreen(QWidget* parent = nullptr);

    MigrationForm form() const;
    void setBranches(int count);
    void toggleSource(const QString& label);
    bool submitting() const { return _submitting; }
    bool submitted() const { return _submitted; }
    QTabBar* tabBar() const { return _tabs; }
    QLineEdit* companyField() const { return _company; }
    QLineEdit* nameField() const { return _name; }
    QLineEdit* phoneField() const { return _phone; }
    QPlainTextEdit* notesField() const { return _notes; }

    QCoro::Task<> _submit();

signals:
    void submitDone();

private:
    QWidget* _overviewTab();
    QWidget* _teamTab();
    QWidget* _formSection(QWidget* parent);
    QWidget* _successView();
    void refreshTeamTab();
    void refreshChoices();

    std::optional<int> _branches;
    QStringList _sources;
    bool _submitting = false;
    bool _submitted = false;

    QTabBar* _tabs = nullptr;
    QStackedWidget* _stack = nullptr;
    QWidget* _team = nullptr;
    QLineEdit* _company = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _phone = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QWidget* _branchRow = nullptr;
    QWidget* _sourceRow = nullptr;
    QPushButton* _submitButton = nullptr;
};

} // namespace app
