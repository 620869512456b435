#pragma once

// The CCTV register: the tenant's latest incident reports seen on the branches'
// cameras, filtered by branch, with a warning when none was filed for over a week;
// the sheet that files a new report (photo marked with numbered circles or a clip, an
// AI suggestion of category and details) and the sheet of the manager's action
// (employee, action, comment; a misconduct case for "Misconduct").

#include "app/data/cctv_categories.h"
#include "app/utils/json.h"
#include "platform/ui/bottom_sheet.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// --- the register's rules, callable without a widget

// The six manager actions in order, shown in English in both languages.
const QStringList& cctvManagerActions();
// Acted on: an action that is neither missing, empty nor "No Action".
bool cctvActedOn(const Json& report);
// The newest report's created_at as a moment; none without reports or a parsable time.
std::optional<QDateTime> cctvLastReportDate(const Rows& reports);
// Whole days from the newest report's calendar date (as written, no zone change) to
// `today`; 0 without a date.
int cctvDaysSince(const Rows& reports, const QDate& today);
// Whether the week-without-a-report banner shows (more than 7 days).
bool cctvShowsStaleBanner(const Rows& reports, const QDate& today);
// "Imported history — no new reports in 8 days (last 2 Mar 2026)."
QString cctvStaleBannerText(const Rows& reports, const QDate& today);
// The card's date "d MMM yyyy" of created_at as written; empty when it does not parse.
QString cctvCardDate(const Json& report);
// The reports of one branch (by id as text); all without a filter.
Rows cctvFiltered(const Rows& reports, const std::optional<QString>& branchId);
// The report's media in order: media_urls paired with media_types (missing kinds are
// "photo"); else image_url as one photo; else nothing.
QList<QPair<QString, QString>> cctvMedia(const Json& report);
// Whether the card shows the camera mark.
bool cctvHasMedia(const Json& report);
// The instruction text of the AI request.
QString cctvAiInstruction();
// The body of the AI request for a photo of that media type.
Json cctvAiRequestBody(const QByteArray& photo, const QByteArray& mediaType);
// What an AI reply changes: the category when it names one of the ten keys, and the
// details when not empty. Throws when the braces hold no JSON object.
struct CctvAiSuggestion {
    std::optional<QString> category;
    std::optional<QString> details;
};
CctvAiSuggestion cctvParseAiReply(const QString& reply);
// A generated object name: "cctv_", the milliseconds and the extension.
QString cctvObjectName(qint64 msecs, const QString& extension);
// Only https links are opened outside the application.
bool cctvOpenableLink(const QString& link);

class CctvScreen;

// The new-report sheet.
class CctvReportSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    CctvReportSheet(CctvScreen* screen, Rows branches);

    void setBranch(const std::optional<QString>& id);
    void setCategory(const QString& key);
    void setTimeText(const QString& t);
    void setDetails(const QString& t);
    QString category() const { return _category; }
    QString details() const;
    QString timeText() const;
    const std::optional<QString>& branchId() const { return _branchId; }
    // A picked photo: its own bytes and the bytes to upload (marked or not).
    void attachPhoto(const QByteArray& picked, const QByteArray& upload);
    void attachVideo(const QByteArray& bytes);
    const std::optional<QByteArray>& photoBytes() const { return _photoBytes; }
    const std::optional<QByteArray>& videoBytes() const { return _videoBytes; }
    bool analysing() const { return _analysing; }
    bool submitting() const { return _submitting; }

    QCoro::Task<> pickPhoto();
    QCoro::Task<> pickVideo();
    QCoro::Task<> analyse();
    QCoro::Task<> submit();

signals:
    void submitted();

protected:
    // The sheet stands at nine tenths of the window; its form scrolls inside.
    int panelHeight() const override;

private:
    void rebuild();
    // Ends a submit that failed: the form is usable again and says why.
    void _submitFailed(const QString& message);

    QPointer<CctvScreen> _screen;
    Rows _branches;
    bool _arabic = false;
    std::optional<QString> _branchId;
    QString _category;
    std::optional<QByteArray> _pickedPhoto;
    std::optional<QByteArray> _photoBytes;
    std::optional<QByteArray> _videoBytes;
    bool _analysing = false;
    bool _submitting = false;
    QComboBox* _branchPicker = nullptr;
    QComboBox* _categoryPicker = nullptr;
    QLineEdit* _time = nullptr;
    QPlainTextEdit* _details = nullptr;
    QVBoxLayout* _media = nullptr;
};

// The manager-action sheet of one report.
class CctvActionSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    CctvActionSheet(CctvScreen* screen, Json report, Rows employees);

    void setEmployee(const std::optional<QString>& id);
    void setAction(const QString& action);
    void setComment(const QString& comment);
    const std::optional<QString>& employeeId() const { return _employeeId; }
    const QString& action() const { return _action; }
    bool saving() const { return _saving; }
    QCoro::Task<> save();

signals:
    void saved();

protected:
    int panelHeight() const override;

private:
    QWidget* _mediaGallery();

    QPointer<CctvScreen> _screen;
    Json _report;
    Rows _employees;
    std::optional<QString> _employeeId;
    QString _action;
    QString _comment;
    bool _saving = false;
    QComboBox* _employeePicker = nullptr;
    QComboBox* _actionPicker = nullptr;
    QPlainTextEdit* _commentEdit = nullptr;
};

class CctvScreen : public QWidget {
    Q_OBJECT
public:
    explicit CctvScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& reports() const { return _reports; }
    const Rows& branches() const { return _branches; }
    const Rows& employees() const { return _employees; }
    const std::optional<QString>& branchFilter() const { return _branchFilter; }
    void setBranchFilter(const std::optional<QString>& id);
    Rows _filtered() const;
    int _daysSinceLast() const;

    QCoro::Task<> _load();
    // Opens the sheets; they are returned for tests.
    CctvReportSheet* _addReport();
    CctvActionSheet* _managerAction(const Json& report);
    static void _viewPhoto(QWidget* anchor, const QString& link);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _filterChip(const QString& label, const std::optional<QString>& id);
    QWidget* _card(const Json& report);

    bool _loading = true;
    Rows _reports;
    Rows _branches;
    Rows _employees;
    std::optional<QString> _branchFilter;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace app
