#pragma once

// The daily sales entry: a manager types a branch's totals for one business day (total
// sales, guests, cash, card, a note), may attach a photo of the receipt or Z-report,
// and saves them as that branch's one `sales` row of the day. Under the form, the
// branch's entries of the last 14 days; the top bar prints the last 30 days.

#include "app/utils/json.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace app {

class NumberField;
struct NumberRules;

// --- the rules of the entry, callable without a widget

// What the form holds when Save is pressed.
struct ManualSalesForm {
    std::optional<QString> branchId;
    QString day; // "yyyy-MM-dd"
    QString total, guests, cash, card, notes;
};

// The row a save upserts (without `receipt_path`), or the refusal to show.
struct ManualSalesRefusal {
    QString message;
    QString field; // the object name of the field at fault, or empty
};
std::variant<Json, ManualSalesRefusal> manualSalesRowOf(const ManualSalesForm& form);

// True when the row holds what the point-of-sale sync writes and a manual entry never
// does: the day's category split or its tax.
bool salesRowIsPosSynced(const Json& row);

// The storage object of a branch's receipt for a day: "manual/<tenant>/<branch>_<day>.<ext>",
// each part reduced to a safe base name. Never derived from the picked file's name.
QString manualReceiptObjectName(
    const QString& tenantId, const QString& branchId, const QString& day, const QString& extension);

// --- the screen

// A save that passed its refusals: the form, the row to write and the photo to store.
struct ManualSaveJob {
    ManualSalesForm form;
    Json row;
    std::optional<QByteArray> photo;
    QByteArray contentType;
    QString extension;
};

class ManualSalesScreen : public QWidget {
    Q_OBJECT
public:
    // How an overwrite of a synced day is confirmed; tests answer it.
    using ConfirmOverwrite = std::function<bool(QWidget* parent, const QString& day)>;
    static ConfirmOverwrite& confirmOverwrite();

    explicit ManualSalesScreen(QWidget* parent = nullptr);
    ~ManualSalesScreen() override;

    // State, for tests.
    const std::optional<QString>& branchId() const { return _branchId; }
    const QString& day() const { return _date; }
    const Rows& recent() const { return _recent; }
    bool saving() const { return _saving; }
    bool exporting() const { return _exporting; }
    bool hasPhoto() const { return _photo.has_value(); }
    QLineEdit* totalField() const { return _total; }
    QLineEdit* guestsField() const { return _guests; }
    QLineEdit* cashField() const { return _cash; }
    QLineEdit* cardField() const { return _card; }
    QLineEdit* notesField() const { return _notes; }
    QComboBox* branchPicker() const { return _branchPicker; }
    QString lastExportPath() const { return _lastExportPath; }

    void setBranch(const QString& id);
    void setDay(const QString& day);
    void _pickReceipt();
    // Takes a picked photo as the receipt (as the picker hands it over).
    void takeReceipt(QByteArray bytes);
    QCoro::Task<> _loadRecent();
    QCoro::Task<> _save();
    QCoro::Task<> _exportPdf();

signals:
    void recentLoaded();
    // After every save that got past its refusals, good or failed.
    void saveFinished(bool ok);
    void exportFinished(bool ok);

private:
    void rebuildRecent();
    void refreshButtons();
    void refreshReceiptTile();
    void clearForm();
    ManualSalesForm currentForm() const;
    std::optional<ManualSaveJob> prepareSave();
    QLineEdit* _num(const QString& hint, const char* name, const NumberRules& rules);
    QList<NumberField*> _numbers() const;

    std::optional<QString> _branchId;
    QString _date;
    Rows _recent;
    std::optional<QByteArray> _photo;
    QImage _photoImage;
    bool _saving = false;
    bool _exporting = false;
    quint64 _recentGeneration = 0;
    QString _lastExportPath;

    QVBoxLayout* _recentCol = nullptr;
    QComboBox* _branchPicker = nullptr;
    class QLabel* _dayLabel = nullptr;
    QLineEdit* _total = nullptr;
    QLineEdit* _guests = nullptr;
    QLineEdit* _cash = nullptr;
    QLineEdit* _card = nullptr;
    QLineEdit* _notes = nullptr;
    QWidget* _receiptTile = nullptr;
    class QStackedWidget* _receiptStack = nullptr;
    class ManualReceiptPreview* _preview = nullptr;
    QPushButton* _saveButton = nullptr;
    QToolButton* _pdfButton = nullptr;
};

} // namespace app
