#pragma once

// The dialogs and the sheet of the training screen: adding a programme, scheduling a
// session, the session sheet with its enrolments and outcomes, and enrolling employees
// with their SMS invitation. Also the small pieces the training tabs share.

#include "app/screens/hr/training_kit.h"
#include "app/screens/hr/training_models.h"
#include "platform/ui/bottom_sheet.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

#include <functional>
#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace app {

// A centred icon in light grey over the caption in grey (the caption as given).
QWidget* trainingEmptyState(const QString& icon, const QString& caption, QWidget* parent);
// A small pill in the colour on a tint of it.
QLabel* trainingPill(const QString& text, const QColor& color, QWidget* parent);
// The round accent add button (a white plus) at the foot of a tab.
QToolButton* trainingRoundAdd(const QString& objectName, QWidget* parent);
// "MANDATORY" in red on pale red.
QLabel* trainingMandatoryTag(QWidget* parent);
// The red snack bar of a failure: the prefix and the failure's own text.
void trainingFailure(QWidget* anchor, const QString& prefix, const std::exception_ptr& failure);

// What the add-programme dialog holds, as typed.
struct TrainingProgDraft {
    QString name;
    QString description;
    QString category = QStringLiteral("general");
    QString duration = QStringLiteral("1");
    QString passScore = QStringLiteral("70");
    QString recurrence;
    bool mandatory = false;
};
// The row to insert. Throws std::invalid_argument with the message to show when a typed
// number does not read in full; an empty duration is 1.0, an empty score or recurrence
// none.
Json trainingProgramRow(const TrainingProgDraft& d);

// What the schedule dialog holds.
struct TrainingSessionDraft {
    QString programId;
    std::optional<QString> branchId;
    QDate date;
    QString time;
    QString capacity;
    QString trainer;
    QString location;
};
// The row to insert; throws std::invalid_argument when the capacity is not a whole number.
Json trainingSessionRow(const TrainingSessionDraft& d);

class TrainingAddProgDialog : public QDialog {
    Q_OBJECT
public:
    TrainingAddProgDialog(std::function<void()> onSaved, QWidget* parent);
    TrainingProgDraft draft() const;
    bool saving() const { return _saving; }
    // Validates and inserts; true when stored. A blank name does nothing.
    QCoro::Task<bool> _save();

private:
    void setSaving(bool on);

    std::function<void()> _onSaved;
    bool _saving = false;
    QPushButton* _saveButton = nullptr;
};

class TrainingAddSessionDialog : public QDialog {
    Q_OBJECT
public:
    TrainingAddSessionDialog(
        QList<TrainingProg> programs, Rows branches, std::function<void()> onSaved, QWidget* parent);
    TrainingSessionDraft draft() const;
    void setDate(const QDate& d);
    bool saving() const { return _saving; }
    QCoro::Task<bool> _save();

private:
    void setSaving(bool on);

    std::function<void()> _onSaved;
    QDate _date;
    bool _saving = false;
    QPushButton* _saveButton = nullptr;
    QPushButton* _dateButton = nullptr;
};

class TrainingSessionSheet : public platform::ui::DraggableSheet, public TrainingListRead {
    Q_OBJECT
public:
    TrainingSessionSheet(
        TrainingSess session, bool canManage, std::function<void()> onChanged, QWidget* parent);
    const TrainingSess& session() const { return _session; }
    const QList<TrainingEnroll>& enrolments() const { return _enrolments; }
    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<bool> _updateStatus(QString enrolmentId, QString outcome);
    QCoro::Task<bool> _updateSessionStatus(QString status);
    // Opens the enrolment dialog; returned for tests.
    class TrainingEnrollDialog* _addPeople();

signals:
    void loaded();

private:
    void rebuild() override;
    void takeRows(const Rows& rows) override;
    void tellLoaded() override { emit loaded(); }
    QLabel* _badge(const QString& status, QWidget* parent);

    TrainingSess _session;
    bool _canManage;
    std::function<void()> _onChanged;
    QList<TrainingEnroll> _enrolments;
    QWidget* _body = nullptr;
};

class TrainingEnrollDialog : public QDialog {
    Q_OBJECT
public:
    TrainingEnrollDialog(
        TrainingSess session, QSet<QString> enrolled, std::function<void()> onDone, QWidget* parent);
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const Rows& offered() const { return _offered; }
    const QStringList& selected() const { return _selected; }
    // The employees the search lets through.
    Rows shown() const;
    void toggle(const QString& employeeId);
    void setSearch(const QString& text);
    QCoro::Task<> _load();
    // Enrols the selected employees and texts them the invitation; true when the
    // enrolments were stored (whatever became of the SMS).
    QCoro::Task<bool> _save();
    // The amber note of the last save whose invitation did not go out; empty otherwise.
    static QString lastSmsNote();

signals:
    void loaded();

private:
    void rebuildList();
    void refreshCounts();
    // Texts the invitation to the phones of the employees; touches no member.
    static QCoro::Task<> _invite(TrainingSess session, QStringList ids);

    TrainingSess _session;
    QSet<QString> _enrolled;
    std::function<void()> _onDone;
    Rows _offered;
    QStringList _selected;
    QString _search;
    bool _loading = true;
    bool _saving = false;
    QVBoxLayout* _list = nullptr;
    QLabel* _count = nullptr;
    QPushButton* _enrollButton = nullptr;
};

} // namespace app
