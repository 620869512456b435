#pragma once

// Transfers of stock between branches: the latest transfers, a transfer's lines with
// its next step (dispatch a pending one, receive one in transit, both done by the
// server), and a new transfer with its product lines.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <variant>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// --- the transfer rules, callable without a widget

// pending orange, in_transit blue, received green, cancelled and anything else grey.
QColor transferStatusColor(const QString& status);
// The transfer number, or "#" and the first 8 characters of the id.
QString transferTitle(const Json& transfer);
// The server function of the status's next step ("dispatch_transfer",
// "receive_transfer"), empty when there is none; and the button's label.
QString transferNextStep(const QString& status);
QString transferNextStepLabel(const QString& status);
// "5.0 kg", and " → 4.0" once received; the received part's colour (green when at
// least what was sent, else red).
QString transferSentText(const Json& line);
std::optional<QString> transferReceivedText(const Json& line);
QColor transferReceivedColor(const Json& line);

// One line of the form as typed.
struct TransferLineDraft {
    QString name;
    QString qty;
    QString cost;
};
// One line as it is written.
struct TransferPlanLine {
    QString name; // trimmed
    double qty = 0;
    std::optional<double> cost;
};
// The form's lines checked: blank lines are left out; a named line whose quantity is
// not a number above 0, or whose cost is not a number, is refused by name (nothing is
// dropped silently); different branches are required. Either the refusal's text or the
// lines to write.
std::variant<QString, QList<TransferPlanLine>> transferPlan(const std::optional<QString>& from,
    const std::optional<QString>& to, const QList<TransferLineDraft>& lines);
// The header row: the trimmed number (null when empty), the form's date and both ends.
Json transferHeaderRow(const QString& number, const QDate& date, const QString& from, const QString& to);
// The product id a typed name matches, from the rows a literal, case-blind lookup gave:
// the one row, or among several the one whose name is exactly the typed one; else none.
std::optional<QString> transferProductId(const Rows& matches, const QString& name);

class StockTransfersScreen : public QWidget {
    Q_OBJECT
public:
    struct Form {
        QString number;
        std::optional<QString> from;
        std::optional<QString> to;
        QList<TransferLineDraft> lines;
        QDate date; // the device-local date the form was opened
    };

    explicit StockTransfersScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    const Rows& transfers() const { return _transfers; }
    const Rows& branches() const { return _branches; }

    QCoro::Task<LoadOutcome> _load();
    // Loads the transfer's lines and shows its sheet.
    QCoro::Task<> _open(Json transfer);
    // The new-transfer form.
    platform::ui::BottomSheet* _newTransfer();
    // Writes the transfer and its lines, or nothing: lines that cannot be written take
    // the header back out. True when written (the list is then reloaded).
    QCoro::Task<bool> _create(Form form);
    // Runs the status's next step on the server, then reloads.
    QCoro::Task<bool> _advance(Json transfer);

signals:
    void loaded();
    // Each message a write showed.
    void notice(const QString& message);

private:
    void rebuild();
    void say(const QString& message, const QColor& color);

    bool _loading = true;
    bool _busy = false;
    Rows _transfers;
    Rows _branches;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QPointer<platform::ui::BottomSheet> _sheet;
};

} // namespace app
