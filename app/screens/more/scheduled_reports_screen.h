#pragma once

// Reports the backend sends on a schedule as text messages: the tenant's schedules with
// an on/off switch and a delete button each, and a dialog that creates a schedule and
// can preview the message it would send. The application only stores the schedules
// (table report_schedules) and asks send-scheduled-reports for a preview; composing
// and sending is the backend's job.

#include "app/domain/reports/schedule_report_types.h"
#include "app/utils/json.h"
#include "app/widgets/form_dialog.h"

#include <QDateTime>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

// --- the rules of the schedules, callable without a widget

// A time "HH:MM" (seconds may follow) as "h:mm a"; any other text unchanged.
QString display12hFromHHMM(const QString& hhmm);

// One row of report_schedules, with the read defaults.
struct ReportSchedule {
    QString id;
    QString name;
    QString reportType;
    QStringList reportTypes; // never empty unless reportType is empty
    QString frequency = QStringLiteral("daily");
    QString sendTime = QStringLiteral("08:00");
    QString channel = QStringLiteral("whatsapp");
    std::optional<int> dayOfWeek;
    std::optional<int> dayOfMonth;
    QStringList recipients;
    bool active = true;
    std::optional<QDateTime> lastSent;

    static ReportSchedule fromMap(const Json& row);
    // "Daily at 8:00 AM", "Every Mon at 9:30 PM", "Monthly on day 3 at 8:00 AM", or the
    // frequency as stored. Not translated.
    QString frequencyLabel() const;
    // The report types by their labels, joined with " + ".
    QString reportsLine() const;
    // "To: " and the first two numbers, " +N more" for the others; empty without any.
    QString recipientsLine() const;
    // "Last sent: " and the moment as "d MMM · h:mm a" in English, in the zone it was
    // written in; empty when the schedule never sent.
    QString lastSentLine() const;
};

// How a channel is drawn on a card.
enum class ScheduleChannelIcon { Chat, Envelope, Message, Send };
struct ScheduleChannelLook {
    QColor color;
    ScheduleChannelIcon icon;
};
ScheduleChannelLook scheduleChannelLook(const QString& channel);

// The recipients typed into the dialog: split at ",", trimmed, empty pieces dropped.
QStringList scheduleRecipientsFrom(const QString& text);
// Whether a typed recipient reads as a phone number: digits with an optional leading
// "+", blanks and dashes between them, 7 to 15 digits.
bool scheduleIsPhoneNumber(const QString& recipient);

// What the dialog holds when it saves or previews.
struct ScheduleDraft {
    QString name;
    QString recipientsText;
    QString aiPrompt;
    QStringList reportTypes { QStringLiteral("sales_daily") }; // in the order they were picked
    QTime sendTime { 8, 0 };
    QString frequency = QStringLiteral("daily");
    QString channel = QStringLiteral("sms");
    int dayOfWeek = 0;
    int dayOfMonth = 1;

    bool wantsAi() const { return reportTypes.contains(scheduleAiType()); }
};

// Why a draft cannot be saved (or previewed), in English; none when it can. The
// checks run in the dialog's order: name, recipients, report types, instructions.
// A preview needs neither a name nor recipients.
enum class ScheduleCheck { Save, Preview };
struct ScheduleProblem {
    enum Field { Name, Recipients, Reports, Instructions } field;
    QString message;
};
std::optional<ScheduleProblem> scheduleProblem(const ScheduleDraft& draft, ScheduleCheck check);
// The report_schedules row the dialog inserts, keys in the table's order.
Json scheduleInsertRow(const ScheduleDraft& draft);
// The body of the preview request.
Json schedulePreviewBody(const ScheduleDraft& draft);
// The message of a preview answer: its "text", trimmed, or empty.
QString schedulePreviewText(const Json& answer);
// The length line under a preview: "N chars", with the SMS warning past 480.
struct SchedulePreviewLength {
    QString text;
    bool tooLong = false;
};
SchedulePreviewLength schedulePreviewLength(const QString& message);

// --- the screen

class ScheduleSwitch;

class ScheduledReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScheduledReportsScreen(QWidget* parent = nullptr);

    // State, for tests.
    bool loading() const { return _loading; }
    const QList<ReportSchedule>& schedules() const { return _schedules; }
    QList<QWidget*> cards() const;

    QCoro::Task<> _load();
    QCoro::Task<> _toggle(QString id, bool active);
    QCoro::Task<> _delete(QString id);
    // Changes one schedule (deletes it without a change), then loads the list again.
    QCoro::Task<> _writeSchedule(QString id, std::optional<Json> change);
    // Asks before deleting; the returned dialog is already open.
    QDialog* confirmDelete(const ReportSchedule& schedule);
    // Opens the dialog that creates a schedule.
    class AddScheduleDialog* openAddDialog();

signals:
    // After every load, good or failed.
    void loaded();
    // After a switch or delete write has been answered (and its reload has run).
    void actionDone();

private:
    void rebuildBody();
    QWidget* _emptyState();
    QWidget* _card(const ReportSchedule& s);

    bool _loading = true;
    QList<ReportSchedule> _schedules;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

// The dialog that creates a schedule and previews its message.
class AddScheduleDialog : public FormDialog {
    Q_OBJECT
public:
    AddScheduleDialog(QWidget* parent, std::function<QCoro::Task<>()> reload);

    const ScheduleDraft& draft() const { return _draft; }
    bool saving() const { return _saving; }
    bool previewing() const { return _previewing; }

    // The controls, for tests.
    QLineEdit* nameField() const { return _name; }
    QPlainTextEdit* recipientsField() const { return _recipients; }
    QPlainTextEdit* aiField() const { return _ai; }
    QAbstractButton* chip(const QString& key) const;
    QComboBox* frequencyBox() const { return _frequency; }
    QComboBox* weekdayBox() const { return _weekday; }
    QComboBox* monthDayBox() const { return _monthDay; }
    QPushButton* saveButton() const { return _saveButton; }
    QPushButton* previewButton() const { return _previewButton; }
    // The red line under a field with missing input ("" when none is shown).
    QString fieldError(ScheduleProblem::Field field) const;
    // The preview dialog while it is open.
    QDialog* previewDialog() const { return _previewDialog; }

    void setSendTime(const QTime& t);

    QCoro::Task<> _save();
    QCoro::Task<> _preview();
    void _pickTime();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

signals:
    // After a save attempt has ended, good or failed.
    void saveFinished(bool ok);
    // After a preview request has ended (the preview is open, or it failed).
    void previewFinished(bool ok);

private:
    struct Buttons {
        QPushButton* cancel;
        QPushButton* preview;
        QPushButton* save;
    };
    AddScheduleDialog(QWidget* parent, std::function<QCoro::Task<>()> reload, Buttons b);
    void fitContent();
    void toggleType(const QString& key, bool on);
    void refreshDependent();
    void refreshButtons();
    void showProblem(const ScheduleProblem& p);
    void clearProblems();
    void showPreview(const QString& message);

    std::function<QCoro::Task<>()> _reload;
    ScheduleDraft _draft;
    bool _saving = false;
    bool _saved = false;
    bool _previewing = false;

    QLineEdit* _name = nullptr;
    QPlainTextEdit* _recipients = nullptr;
    QPlainTextEdit* _ai = nullptr;
    QWidget* _aiBlock = nullptr;
    QWidget* _weekdayBlock = nullptr;
    QWidget* _monthDayBlock = nullptr;
    QComboBox* _channel = nullptr;
    QComboBox* _frequency = nullptr;
    QComboBox* _weekday = nullptr;
    QComboBox* _monthDay = nullptr;
    QPushButton* _timeButton = nullptr;
    QPushButton* _saveButton = nullptr;
    QPushButton* _previewButton = nullptr;
    QList<QAbstractButton*> _chips;
    platform::ui::TextBlock* _nameError = nullptr;
    platform::ui::TextBlock* _recipientsError = nullptr;
    platform::ui::TextBlock* _reportsError = nullptr;
    platform::ui::TextBlock* _aiError = nullptr;
    QPointer<QDialog> _previewDialog;
};

} // namespace app
