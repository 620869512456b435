#pragma once

// The central kitchen's batch labels: a product, batch number, quantity, cook,
// production and expiry moments and notes are logged in `kitchen_labels`, shown with a
// QR code carrying the label as JSON, printed on an 80 mm roll, and the ten newest
// labels are listed with their expiry state.

#include "app/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace app {

// --- rules

// Batch numbers "BT-yyyyMMdd-" and eight digits of the epoch milliseconds, never the
// same twice in one run (a number drawn within the same millisecond as, or earlier
// than, the last one takes the next millisecond's).
QString kitchenBatchNumber(const QDateTime& localNow);
// "2024-12-14T09:05".
QString kitchenMomentText(const QDateTime& local);
// The label in its fixed key order, every value text.
Json kitchenLabelObject(const QString& batch, const QString& name, const QDateTime& production,
    const QDateTime& expiry, const QString& quantity, const QString& chef, const QString& notes);
// Compact JSON: the QR code's text and the row inserted.
QString kitchenLabelQrText(const Json& label);
enum class KitchenExpiry { Neutral, Expiring, Expired };
// Expired before now; expiring when less than 24 whole hours are left; else (and when
// the text is no date-time) neutral.
KitchenExpiry kitchenExpiryState(const QString& expiry, const QDateTime& localNow);
// "4/1/2025" and "4/1".
QString kitchenDayText(const QDateTime& moment);
QString kitchenDayMonthText(const QDateTime& moment);
// The QR code of a text as a black-on-white picture with a quiet zone of 4 modules.
QImage kitchenQrImage(const QString& text, int pixels);
// The printed label: one page 80 mm wide, as long as its content.
struct KitchenPrintLabel {
    QString name;
    QString batch;
    QString qrText;
    QDateTime production;
    QDateTime expiry;
    QString chef;
    QString quantity;
};
QByteArray kitchenLabelPdf(const KitchenPrintLabel& label);

class KitchenLabelScreen : public QWidget {
    Q_OBJECT
public:
    explicit KitchenLabelScreen(QWidget* parent = nullptr);

    QLineEdit* nameField() const { return _name; }
    QLineEdit* batchField() const { return _batch; }
    QLineEdit* quantityField() const { return _quantity; }
    QLineEdit* chefField() const { return _chef; }
    QLineEdit* notesField() const { return _notes; }
    QDateTime production() const { return _production; }
    QDateTime expiry() const { return _expiry; }
    void setProductionDay(const QDate& day);
    void setExpiryDay(const QDate& day);
    bool generated() const { return _generated; }
    QString qrText() const { return _qrText; }
    QString generatedBatch() const { return _generatedBatch; }
    const Rows& recent() const { return _recent; }
    bool generating() const { return _generating; }
    void newLabel();

    void _generateBatchNumber();
    QCoro::Task<> _loadRecent();
    QCoro::Task<> _generate();
    // Hands the label to the print dialog; true when the job was accepted, and only
    // then is the logged label marked printed.
    QCoro::Task<bool> _printLabel();
    KitchenPrintLabel printLabel() const;

signals:
    void recentLoaded();
    void message(const QString& text);

private:
    void rebuild();
    void say(const QString& text, const QColor& color);
    QLineEdit* _name;
    QLineEdit* _batch;
    QLineEdit* _quantity;
    QLineEdit* _chef;
    QLineEdit* _notes;
    QDateTime _production;
    QDateTime _expiry;
    bool _generated = false;
    bool _generating = false;
    QString _qrText;
    QString _generatedBatch;
    QString _generatedId; // the logged row, when the log took it
    Rows _recent;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
