#pragma once

// The invoice editor: one outgoing sales invoice of the tenant with its number, dates,
// customer, currency, status and lines, the totals following every keystroke; the
// company profile, recent customers, the status picker, the PDF and sending by
// WhatsApp or e-mail.

#include "app/domain/finance/invoice_rules.h"
#include "app/utils/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QLabel;
class QPushButton;
class QLineEdit;
class QToolButton;

namespace platform::ui {
class TextBlock;
}

namespace app {

class InvoiceGeneratorScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceGeneratorScreen(QString invoiceId = {}, QWidget* parent = nullptr);

    // The nine texts, keyed by their `invoices` column.
    static const QStringList& textColumns();

    // State, for tests and the screen's parts.
    const QString& invoiceId() const { return _invoiceId; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    const QString& status() const { return _status; }
    const QString& currency() const { return _currency; }
    const Json& company() const { return _company; }
    const QList<InvoiceLine>& lines() const { return _items; }
    QString textOf(const QString& column) const { return _texts.value(column); }
    QDate issueDate() const { return _issue; }
    QDate dueDate() const { return _due; }
    QString numberNote() const { return _numberNote; }

    void setText(const QString& column, const QString& value);
    void setLine(int index, const InvoiceLine& line);
    void addLine();
    void removeLine(int index);
    void setCurrency(const QString& code);
    void setCompany(const Json& company);

    double _defVat() const;
    InvoiceTotals totals() const { return invoiceTotals(_items); }
    static QString _fmtDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
    Json _invoiceMap(const QString& status) const;
    Rows _itemMaps() const;
    QString _summary() const;

    QCoro::Task<> _load();
    QCoro::Task<bool> _persist(QString status);
    QCoro::Task<> _sendWhatsApp();
    QCoro::Task<> _sendEmail();
    QCoro::Task<> _sharePdfAfterSave();
    QCoro::Task<> _pdfBytesAction(bool share);
    // The status picker's choice: shown at once; written alone when the invoice is saved.
    QCoro::Task<> _applyStatus(QString status);
    QCoro::Task<> _pickRecentCustomer();
    void _fillCustomer(const Json& row);
    void _pickStatus();
    void _openSend();
    void _editCompany();

signals:
    void loaded();
    void saved(bool ok);
    // The PDF was built and printed or shared (the file's path when shared).
    void pdfDone(const QString& path);

private:
    void _rebuild();
    void _refreshFigures();
    void _notice(const QString& text, const QColor& color);
    QWidget* _companyCard();
    QWidget* _invoiceInfoCard();
    QWidget* _itemsCard();
    QWidget* _totalsCard();
    QWidget* _actionBar();
    QWidget* _statusBadge();
    void _updateBadge();
    QCoro::Task<> _saveCompany(Json copy, bool remember);
    QCoro::Task<> _uploadAsset(QPointer<QWidget> sheet, QString column, std::shared_ptr<Json> copy);

    QString _invoiceId;
    // The id a new invoice was saved under when that save's outcome is unknown: the
    // next save takes it again.
    QString _unsettledId;
    bool _loading = true;
    // The failure of the last load: no form then, or a save would write its blanks over
    // the stored invoice.
    QString _failure;
    bool _busy = false;
    QString _status = QStringLiteral("draft");
    QString _currency = QStringLiteral("EGP");
    Json _company = Json::object();
    QList<InvoiceLine> _items;
    QDate _issue;
    QDate _due;
    QMap<QString, QString> _texts;
    QString _numberNote;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _bar = nullptr;
    QWidget* _topBar = nullptr;
    QString _topBarTitle;
    QToolButton* _badge = nullptr;
    QList<QLabel*> _lineTotals;
    QLabel* _subtotalLabel = nullptr;
    QLabel* _discountLabel = nullptr;
    QLabel* _taxLabel = nullptr;
    QLabel* _grandLabel = nullptr;
};

} // namespace app
