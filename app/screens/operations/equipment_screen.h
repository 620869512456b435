#pragma once

// The equipment register (assets with their status and the due state of their
// maintenance tasks, new assets with their sticker code) and one asset's detail (its QR
// code, maintenance tasks and service history). The register posts a "pm_overdue"
// alert for every task that has come due and has no unread alert yet.

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;

namespace app {

// Today's calendar date on the device's clock in local time (maintenance dates are
// not business days).
QDate equipmentLocalToday();
// What a service logged on a task, then its dates moved on, says when a step's outcome is
// not known or its log is left behind.
struct RecordThenChange;
void equipmentServiceTexts(RecordThenChange& job);
// Whole calendar days from `today` to the "yyyy-MM-dd" date in `text`; 9999 when the
// text is missing, empty or no date.
int equipmentDaysUntil(const QString& text, const QDate& today);
inline constexpr int kEquipmentNoDue = 9999;
// "3d overdue", "Due today", "Due in 4d".
QString equipmentDueLabel(int days);
// The date `interval` calendar days after `done` ("2024-01-31" + 30 = "2024-03-01").
QString equipmentNextDate(const QDate& done, int interval);
// A typed repeat interval: a whole number of days above 0, 30 for an empty field, or
// nothing (refused).
std::optional<int> equipmentTypedInterval(const QString& typed);
// The sticker text of a new asset: "QUILLORA-EQ-" and the epoch milliseconds.
QString equipmentNewQrCode(qint64 epochMs);
// The status colour: Operational green, Needs Service amber, Under Repair accent, else grey.
QColor equipmentStatusColor(const QString& status);
// "none", "overdue", "soon" or "ok" for an asset's tasks in their stored order.
QString equipmentPmStatus(const Rows& tasks, const QDate& today);
// The card's task line (first task due within 7 days) or empty.
QString equipmentTaskLine(const Rows& tasks, const QDate& today);
// The marker "[PM-id]" an overdue alert of the task starts with.
QString equipmentOverdueMarker(const QString& taskId);
// The message of a task's overdue alert in the display language, after its marker.
QString equipmentOverdueMessage(const Json& task, const Json& asset);
// The alert rows the overdue pass would post for these assets, given the unread
// messages already there (a task with one, in either language, posts none); `known`
// gains the new messages.
Rows equipmentOverdueAlerts(
    const Rows& assets, const QHash<QString, Rows>& tasks, const QDate& today, QSet<QString>& known);

inline const QStringList& equipmentCategories()
{
    static const QStringList c { QStringLiteral("AC/HVAC"), QStringLiteral("Kitchen Equipment"),
        QStringLiteral("Electrical"), QStringLiteral("Plumbing"), QStringLiteral("IT/POS"),
        QStringLiteral("Furniture"), QStringLiteral("Vehicles"), QStringLiteral("Other") };
    return c;
}

// Small shared pieces of the maintenance screens: a tinted pill, a counter tile (value
// over caption, a top line in the colour), a small coloured text button.
// Plain text in a size and colour, bold or not, wrapping.
QLabel* equipmentText(const QString& text, int px, bool bold, const QColor& color, QWidget* parent);
// A drop-down tall enough for the application font, named for tests.
QComboBox* equipmentCombo(const QString& name, QWidget* parent);
// A full-width filled button.
QPushButton* equipmentWideButton(
    const QString& label, const QColor& color, const QString& name, QWidget* parent);
QLabel* equipmentPill(const QString& text, const QColor& color, QWidget* parent);
QWidget* equipmentStatTile(
    const QString& value, const QString& caption, const QColor& color, QWidget* parent);
QPushButton* equipmentSmallButton(const QString& label, const QColor& color, QWidget* parent);
// The five repeat presets (weekly .. annual) that write their days into `days`.
QHBoxLayout* equipmentPresetRow(QLineEdit* days, QWidget* parent);
// Inserts a row from a sheet: on success the sheet closes; on failure `failure` and the
// error show over the sheet, which keeps its input. True when written.
QCoro::Task<bool> equipmentSheetInsert(QString table, Json row, QPointer<QWidget> sheet, QString failure);
// The signed-in user's id and e-mail address (empty when signed out).
QString equipmentUserId();
QString equipmentUserEmail();

// A QR code drawn to fit the widget (dark squares on white).
class EquipmentQrView : public QWidget {
public:
    EquipmentQrView(QString payload, int size, QWidget* parent = nullptr);
    const QString& payload() const { return _payload; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _payload;
};

class EquipmentScreen : public QWidget {
    Q_OBJECT
public:
    explicit EquipmentScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows _filtered() const;
    QString _pmStatus(const QString& assetId) const;
    void setSearch(const QString& text);
    void setCategory(const QString& category);

    QCoro::Task<> _load();
    QWidget* _addEquipment();
    QCoro::Task<bool> _save(QString name, QString model, QString serial, QString category, QString branchId,
        QPointer<QWidget> sheet);
    QCoro::Task<> _fireOverdueAlerts(Rows assets, QHash<QString, Rows> tasks);
    void _openDetail(const Json& row);

signals:
    void loaded();
    void alertsPassed();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QWidget* _card(const Json& row);

    bool _loading = true;
    bool _saving = false;
    Rows _rows;
    Rows _branches;
    QHash<QString, Rows> _tasks;
    QString _search;
    QString _category = QStringLiteral("All");
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QVBoxLayout* _list = nullptr;
    QWidget* _fab = nullptr;
};

class EquipmentDetailScreen : public QWidget {
    Q_OBJECT
public:
    EquipmentDetailScreen(
        Json asset, Rows schedules, std::function<void()> refresh, QWidget* parent = nullptr);

    const Rows& schedules() const { return _schedules; }
    const Rows& logs() const { return _logs; }
    bool logsLoading() const { return _logsLoading; }

    QCoro::Task<> _loadLogs();
    QCoro::Task<> _reloadSchedules();
    QWidget* _addTask();
    QWidget* _markDone(const Json& task);
    // Add-task and service writes; true when written (the sheet then closes).
    QCoro::Task<bool> _insertTask(QString name, QString days, QPointer<QWidget> sheet);
    QCoro::Task<bool> _recordService(
        Json task, QDate done, QString by, QString notes, QPointer<QWidget> sheet);
    QCoro::Task<> _deleteTask(QString id);

signals:
    void schedulesLoaded();
    void logsLoaded();

private:
    void rebuild();
    QWidget* _taskCard(const Json& task);

    Json _asset;
    Rows _schedules;
    Rows _logs;
    bool _logsLoading = true;
    bool _writing = false;
    std::function<void()> _refresh;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
