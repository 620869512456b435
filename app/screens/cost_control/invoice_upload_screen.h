#pragma once

// Posting a photographed supplier invoice: the picture is read by the invoice reader,
// whose answer fills a header and its lines for the user to check; lines are matched to
// products (or marked to be created), the totals are checked against each other, and the
// invoice is posted with its picture, which updates the weighted average cost of the
// products concerned. Reading never posts: only "Post invoice" does.

#include "app/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// --- the rules, callable without a widget

// A number's text for a field: its shortest decimal form with a fraction part ("12.0",
// "2.5"), empty for 0 or a missing value. A value that is neither a number nor null fails.
QString invNumberField(const Json& v);

// One line of an invoice as the screen holds it.
struct InvLine {
    std::optional<QString> productId;
    std::optional<QString> matchedName;
    bool createProduct = false;
    QString productName, qty, unit, unitPrice, lineTotal;
};
// A line from one element of the reader's `lines`; throws when the element is not an
// object or a number column holds something else than a number or null.
InvLine invLineFromJson(const Json& line);

// The header as typed.
struct InvHeader {
    QString supplier, invoiceNo, date, subtotal, tax, total;
    QString currency = QStringLiteral("EGP");
};

// The tolerance of the totals check: |total| × 0.005, held between 1 and 50.
double invTolerance(double total);
// The totals check: the dialog text when the lines or the total do not reconcile, else
// nothing. Every field that holds text must read in full as a number (see invBadNumber).
std::optional<QString> invMismatchText(const InvHeader& header, const QList<InvLine>& lines);
// The first field text that is not empty and does not read in full as a number ("1,234.50").
std::optional<QString> invBadNumber(const InvHeader& header, const QList<InvLine>& lines);

// The invoice number made safe for an object name: trimmed, "inv" when empty, every
// character other than an ASCII letter, digit, "_" or "-" replaced by "_", at most 40.
QString invSafeNumber(const QString& invoiceNo);
// The picture's object path: epoch ms, "_", the safe number, ".", the extension.
QString invObjectPath(qint64 epochMs, const QString& invoiceNo, const QString& extension);

// The two parameters of the posting.
Json invHeaderJson(const InvHeader& header, const std::optional<QString>& fileUrl);
Json invLinesJson(const QList<InvLine>& lines);
// "Posted: 3 lines, 1 new products, WAC updated on 2 products"
QString invPostedText(const Json& answer);

// --- the product picker

// A sheet that searches products as the user types and closes with the chosen row
// (`id`, `name`, `wac`, `unit`), or with nothing. Used by the invoice lines and the
// waste costing.
class InvProductPicker : public QWidget {
    Q_OBJECT
public:
    explicit InvProductPicker(const QString& initialQuery, QWidget* parent = nullptr);
    QLineEdit* searchField() const { return _ctrl; }
    const Rows& results() const { return _rows; }
    bool searching() const { return _searching > 0; }
    QCoro::Task<> _search();
    // Opens the picker in a sheet over `anchor`; `done` gets the chosen row, or nothing.
    static platform::ui::BottomSheet* open(
        QWidget* anchor, const QString& initialQuery, std::function<void(std::optional<Json>)> done);

signals:
    void chosen(const app::Json& row);
    void searched();

private:
    void rebuildList();
    QLineEdit* _ctrl;
    QWidget* _bar;
    QVBoxLayout* _list;
    Rows _rows;
    int _searching = 0;
};

// --- the screen

class InvoiceUploadScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceUploadScreen(QWidget* parent = nullptr);

    bool extracting() const { return _extracting; }
    bool posting() const { return _posting; }
    bool extracted() const { return _extracted; }
    const QString& status() const { return _status; }
    InvHeader header() const;
    void setHeader(const InvHeader& h);
    const QList<InvLine>& lines() const { return _lines; }
    void setLine(int index, const InvLine& line);
    const QByteArray& pictureType() const { return _mediaType; }

    // Picks a picture (through the platform's pickers) and reads it.
    QCoro::Task<> _pickAndExtract();
    // Reads already picked bytes (the second half of _pickAndExtract).
    QCoro::Task<> _extract(QByteArray bytes, QString name);
    // `confirm` answers the totals dialog (tests); by default the dialog asks.
    QCoro::Task<> _post();
    QCoro::Task<std::optional<QString>> _uploadFile(QString invoiceNo);
    void _matchLine(int index);
    // Applies a picked product to a line.
    void _applyMatch(int index, const Json& product);

    // How the totals dialog is answered; tests replace it.
    std::function<bool(QWidget*, const QString&)> confirmTotals;

signals:
    // The screen closes with true after a successful post.
    void closedWith(bool result);
    void statusChanged(const QString& status);

private:
    void rebuild();
    void setStatus(const QString& s);
    QWidget* _uploadCard();
    QWidget* _headerCard();
    QWidget* _lineCard(int index);
    void placeFab();
    void resizeEvent(QResizeEvent* e) override;

    InvHeader _header;
    QList<InvLine> _lines;
    QByteArray _bytes;
    QString _fileName;
    QByteArray _mediaType;
    QString _extension;
    bool _extracting = false;
    bool _posting = false;
    bool _extracted = false;
    QString _status;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _postButton = nullptr;
    QLabel* _statusLabel = nullptr;
};

} // namespace app
