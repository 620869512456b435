#pragma once

// What the void and signed receipt screens share: a list of recorded slips with branch
// and day filters, an AI reading per row and in bulk, the slip photo, and a capture form
// in the same page. Each screen adds its own row, form, submission and AI rules.

#include "app/core/screens/void_signed_rules.h"
#include "app/utils/json.h"
#include "platform/pickers/pickers.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace platform::backend {
class QueryBuilder;
}

namespace app {
class NumberField;
}

namespace core {

class ReceiptSlipScreen : public QWidget {
    Q_OBJECT
public:
    // The fixed texts and names of one screen (English; looked up through tr).
    struct Config {
        QString table, bucket, visitKey;
        QString listTitle, listSubtitle, formTitle, formSubtitle, addTooltip;
        QString loadingText, loadFailed, emptyTitle, emptyBody;
        QString countLabel, valueLabel, valueColumn;
        QString pickTitle, photoFallbackName;
        QString noPhotoToAnalyze, aiResultTitle, submitLabel;
    };

    // Hooks that tests answer: the date-range picker, the AI result dialog and the photo viewer.
    using RangePicker = std::function<ReceiptCustomRange(QWidget*, const ReceiptCustomRange&)>;
    using ResultDialog = std::function<void(QWidget*, const QString&, const QList<QPair<QString, QString>>&)>;
    using PhotoViewer = std::function<void(QWidget*, const QString&)>;
    static RangePicker& rangePicker();
    static ResultDialog& resultDialog();
    static PhotoViewer& photoViewer();

    // State, for checks.
    bool loading() const { return _loading; }
    const app::Rows& rows() const { return _rows; }
    const app::Rows& branches() const { return _branches; }
    const std::optional<QString>& formBranch() const { return _formBranch; }
    const QSet<QString>& branchFilter() const { return _branchFilter; }
    const QString& datePreset() const { return _datePreset; }
    const ReceiptCustomRange& customRange() const { return _customRange; }
    bool formMode() const { return _formMode; }
    bool saving() const { return _saving; }
    bool hasPhoto() const { return _photo.has_value(); }
    const std::optional<QByteArray>& photoContentType() const { return _photoContentType; }
    const std::optional<QString>& analysingRowId() const { return _analysingRowId; }
    bool bulkRunning() const { return _bulkRunning; }
    int bulkDone() const { return _bulkDone; }
    int bulkTotal() const { return _bulkTotal; }
    // The loaded rows the bulk reading would send, in list order.
    app::Rows candidates() const;

    // Actions, as the screen's taps run them.
    void setFormMode(bool on);
    void setFormBranch(const QString& id);
    void _setPreset(const QString& preset);
    void toggleBranch(const QString& id);
    void clearBranchFilter();
    void _pickCustom();
    void _pickImage();
    // Takes a picked photo; a file whose bytes are no PNG or JPEG is refused.
    void takePhoto(const platform::pickers::PickedFile& file);
    void cancelForm();
    QCoro::Task<> reload();
    QCoro::Task<> _analyzeExisting(app::Json row);
    QCoro::Task<> _reanalyzeAll();
    QCoro::Task<> _markAllAnalyzed();
    QCoro::Task<> _viewReceipt(QString path);
    QCoro::Task<> runSubmit();

signals:
    void rowsLoaded();
    void submitFinished(bool ok);
    void analysisFinished();

protected:
    ReceiptSlipScreen(Config config, QWidget* parent);
    void start();

    // --- what each screen adds
    virtual void applyListFilters(platform::backend::QueryBuilder& q) const;
    virtual QList<QWidget*> extraFilterRows();
    virtual QWidget* buildRow(const app::Json& row) = 0;
    virtual QWidget* buildForm() = 0;
    virtual QCoro::Task<std::optional<app::Json>> analyzeOne(app::Json row) = 0;
    virtual void showAnalysis(const app::Json& row, const app::Json& result) = 0;
    virtual bool analyzed(const app::Json& row) const = 0;
    virtual QCoro::Task<bool> submit() = 0;
    virtual void clearFields() = 0;
    virtual QCoro::Task<> _loadNames() = 0;

    // --- shared pieces
    void rebuild();
    void toast(const QString& text, std::optional<QColor> color = {});
    // Starts the saving state and uploads the picked photo under a fresh path; false (with
    // the message shown, the form back) when it failed. `path` gets the stored path.
    QCoro::Task<bool> uploadPickedPhoto(QString branch, QString* path);
    // Whether the form has its branch; says "Select a branch." when not.
    bool formBranchChosen();
    // Whether `typed` was refused as a number; then says so under `label` and puts the
    // cursor in `field`.
    bool amountRefused(const ReceiptTypedAmount& typed, const QString& label, QLineEdit* field);
    // The capture form's page; `col` gets its column.
    static QWidget* formPage(QVBoxLayout*& col);
    // After a stored record: the green message, the form cleared, the list again.
    QCoro::Task<> finishRecorded(QString message);
    // A row footer: `lines` (or free space) and the reading button at its end.
    QWidget* aiFooterRow(QWidget* lines, const app::Json& row, bool hasReading);
    // The compact button at a row footer's end.
    QWidget* aiButton(const app::Json& row, bool hasReading, QWidget* parent);
    // The branch drop-down of the form, or nullptr with one branch or none.
    QWidget* branchPickerOrNull(QWidget* parent);
    QWidget* photoSlot(const QString& hint, QWidget* parent);
    // A persistent one-line input (kept across rebuilds).
    QLineEdit* keptLine(const char* objectName, bool numeric = false);
    void showResultLines(const QString& title, const QList<QPair<QString, QString>>& lines);
    // A label over a field; no label when the text is empty.
    static QWidget* fieldBlock(const QString& label, bool required, QWidget* field);
    // The typed-number field holding an editor made by keptLine(…, true), else null.
    static app::NumberField* numberOf(QWidget* field);
    // A list row: the title column (or "—"), its lines, the flag reason of a flagged row,
    // the amount of `valueColumn`, the badge and the footer; a tap opens the slip photo.
    QWidget* slipRow(const app::Json& row, const char* titleColumn, const QStringList& lines,
        const QString& badge, const char* valueColumn, QWidget* footer);
    // Sends the row's photo path (with `body`) to the reader and gives its answer, or
    // none when the row has no photo.
    static QCoro::Task<std::optional<app::Json>> askReader(app::Json row, app::Json body);
    // Inserts the new record with the signed-in user as its submitter; gives its id
    // ("" when the insert returned none).
    QCoro::Task<QString> insertRecord(app::Json row);
    // Writes a reading to the row of `table` and, when it flags, raises the alert. Touches
    // no screen: it finishes when the screen that asked for the reading is gone. A lost
    // answer to the reading is read back before the alert is raised.
    static QCoro::Task<> storeReading(QString table, app::Json row, app::Json update, bool flagged,
        QString alertType, QString message);

    Config _cfg;
    bool _loading = true;
    app::Rows _rows;
    app::Rows _branches;
    std::optional<QString> _formBranch;
    QSet<QString> _branchFilter;
    QString _datePreset = QStringLiteral("all");
    ReceiptCustomRange _customRange;
    bool _formMode = false;
    std::optional<QByteArray> _photo;
    std::optional<QByteArray> _photoContentType;
    std::optional<QString> _photoFileName;
    bool _saving = false;
    std::optional<QString> _analysingRowId;
    bool _bulkRunning = false;
    int _bulkDone = 0;
    int _bulkTotal = 0;
    quint64 _loadGeneration = 0;
    QList<QWidget*> _kept;

private:
    QCoro::Task<> _loadBranches();
    QWidget* buildTopBar();
    QWidget* buildList();
    QWidget* filters();
    QWidget* bulkBar();
    QWidget* summary();

    QVBoxLayout* _root = nullptr;
    QWidget* _page = nullptr;
    QWidget* _keptHome = nullptr;
};

} // namespace core
