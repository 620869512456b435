#pragma once

// Records a card terminal's close-batch slip for one branch: the slip is photographed,
// read by the backend, checked by hand and saved with its photo, reconciled with the
// branch's point-of-sale revenue of that day.

#include "app/utils/json.h"
#include "platform/pickers/pickers.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace core {

class QcField;

// --- rules, callable without a widget

// A figure field: an empty field counts 0; otherwise the whole trimmed text must be a
// plain number ("10050", "9000.5"), else none ("10,050", a lone blank).
std::optional<double> scannerFigure(const QString& text);
// Card + cash within EGP 1 of the grand total.
bool scannerFiguresMatch(double cash, double cardSubtotal, double grandTotal);
// The Txns field as a whole number ("12"), else none ("12.0", "").
std::optional<qint64> scannerTxnCount(const QString& text);
// "YYYY-MM-DD" that is also a calendar day.
bool scannerDayValid(const QString& day);

struct ScannerReconciliation {
    bool reconciled;
    double variance;
};
// Reconciled when the POS took something and the slip is at most EGP 50 above it.
ScannerReconciliation scannerReconcile(double grandTotal, double posRevenue);
// The saved-slip message (not translated).
QString scannerOutcomeText(double grandTotal, double posRevenue, bool imageMissing);
// "<msecs>_<day>_<batch>.<ext>": the batch's characters other than ASCII letters,
// digits, "_" and "-" become "_"; the extension is the file's own when it is 1 to 5
// letters or digits, else "jpg".
QString scannerObjectName(qint64 msecs, const QString& day, const QString& batch, const QString& fileName);

class ReceiptScannerScreen : public QWidget {
    Q_OBJECT
public:
    // The eleven fields, in their order.
    enum Field {
        Date,
        Terminal,
        Batch,
        Visa,
        Mastercard,
        Meeza,
        Amex,
        OtherCard,
        Cash,
        GrandTotal,
        Txns,
        FieldCount
    };

    explicit ReceiptScannerScreen(QWidget* parent = nullptr);

    const app::Rows& branches() const { return _branches; }
    const std::optional<QString>& branchId() const { return _branchId; }
    void setBranchId(const QString& id);
    bool reading() const { return _reading; }
    bool formShown() const { return _formShown; }
    bool saving() const { return _saving; }
    bool hasPhoto() const { return _bytes.has_value(); }
    const std::optional<app::Json>& lastReading() const { return _readingData; }
    QcField* field(Field f) const { return _allCtrls.value(f); }
    double _cardSubtotal() const;
    bool figuresMatch() const;

    QCoro::Task<> _loadBranches();
    QCoro::Task<> _pickAndScan(platform::pickers::ImageSource source);
    QCoro::Task<> _save();
    QCoro::Task<std::optional<QString>> _uploadReceipt(QString day);
    void _resetForm();

signals:
    void branchesLoaded();
    void readFinished(bool ok);
    void saveFinished(bool saved);

private:
    void rebuild();
    void _refreshFigures();
    QWidget* _pair(QcField* a, QcField* b, QWidget* parent);
    QWidget* _summaryRow(const QString& label, const QString& value, QWidget* parent);

    app::Rows _branches;
    std::optional<QString> _branchId;
    std::optional<QByteArray> _bytes;
    QByteArray _mediaType;
    QString _fileName;
    std::optional<app::Json> _readingData;
    bool _reading = false;
    bool _formShown = false;
    bool _saving = false;
    quint64 _readGeneration = 0;
    QList<QcField*> _allCtrls;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPointer<QWidget> _subtotalValue;
    QPointer<QWidget> _matchLine;
};

} // namespace core
