#pragma once

// The cheque register: issued and received cheques with their party, amount, purpose, due
// date and status, a status filter, the pending total, status changes, and scans opened
// through short-lived links or attached later. The entry sheet records a new cheque and can
// have its photo read by the AI service to fill the form for the user to check.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include <qcorotask.h>

#include "platform/ui/bottom_sheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

class NumberField;

// --- rules, callable without a widget

QColor chequeStatusColor(const QString& status);
// Incoming exactly when the direction is "Received".
bool chequeIsIncoming(const Json& row);
// Pending (or without status) and due on or before the given local date.
bool chequeIsOverdue(const Json& row, const QDate& localToday);
// The sum of the amounts of rows whose status is exactly "pending".
double chequePendingTotal(const Rows& rows);
QString chequeTitle(const Json& row);
QString chequeSubtitle(const Json& row, bool overdue);
// The earliest and latest dates the due-date picker offers: 1 January 2024 (or today when
// that is earlier) to five years after today.
std::pair<QDate, QDate> chequeDueRange(const QDate& localToday);
// "5/3/2025".
QString chequeDueText(const QDate& d);
// The photo's type as the scan is told: from its bytes, else "image/png" for a name
// ending in ".png", else "image/jpeg".
QString chequeMediaType(const QByteArray& bytes, const QString& name);
Json chequeScanBody(const QByteArray& bytes, const QString& name);

// What the AI reading gave; each field only when the answer held it.
struct ChequeReading {
    std::optional<QString> chequeNo;
    std::optional<QString> bank;
    std::optional<QString> payee;
    std::optional<QString> amount;
    std::optional<QDate> date;
};
// None when the answer is no reading (ok not true, data missing or not a map).
std::optional<ChequeReading> chequeReadingOf(const Json& answer);

QString chequePhotoObjectName(qint64 epochMs, const QString& pickedName);
QString chequeScanObjectName(const QString& chequeId, qint64 epochMs, const QString& pickedName);

// The entry sheet's fields as they stood at the tap on Save.
struct ChequeForm {
    QString chequeNo, bank, party, amountText, notes, batchRef;
    QString direction = QStringLiteral("Issued");
    QString purpose = QStringLiteral("Petty Cash");
    bool isVoid = false;
    std::optional<QDate> due;
};
// The row to insert for a form with a parsed amount.
Json chequeInsertRow(const ChequeForm& form, double amount, const std::optional<QString>& imagePath);

// --- the entry sheet

class ChequesScreen;

class ChequeEntrySheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    explicit ChequeEntrySheet(ChequesScreen* screen);

    QLineEdit* chequeNoField() const { return _chequeNo; }
    QLineEdit* bankField() const { return _bank; }
    QLineEdit* partyField() const { return _party; }
    QLineEdit* amountField() const;
    NumberField* amountBox() const { return _amount; }
    QLineEdit* notesField() const { return _notes; }
    QLineEdit* batchField() const { return _batch; }
    QComboBox* purposePicker() const { return _purpose; }
    QCheckBox* voidSwitch() const { return _void; }
    QPushButton* scanButton() const { return _scan; }
    QPushButton* saveButton() const { return _save; }
    const std::optional<QDate>& dueDate() const { return _due; }
    const QString& direction() const { return _direction; }
    QString partyLabel() const;
    bool saving() const { return _saving; }
    bool reading() const { return _reading; }

    void setDirection(const QString& d);
    void setDueDate(const QDate& d);
    void setPhoto(const QByteArray& bytes, const QString& name);
    ChequeForm form() const;

    QCoro::Task<> save();
    QCoro::Task<> scanWithAi();

signals:
    void saveFinished(bool saved);
    void scanFinished(bool read);

private:
    void refresh();
    void pickDueDate();

    QPointer<ChequesScreen> _screen;
    QString _direction = QStringLiteral("Issued");
    std::optional<QDate> _due;
    std::optional<QByteArray> _photo;
    QString _photoName;
    bool _saving = false;
    bool _reading = false;
    QLineEdit* _chequeNo = nullptr;
    QLineEdit* _bank = nullptr;
    QLineEdit* _party = nullptr;
    NumberField* _amount = nullptr;
    QLineEdit* _notes = nullptr;
    QLineEdit* _batch = nullptr;
    QComboBox* _purpose = nullptr;
    QCheckBox* _void = nullptr;
    QWidget* _directionRow = nullptr;
    QWidget* _batchBox = nullptr;
    platform::ui::TextBlock* _partyLabel = nullptr;
    QPushButton* _dueButton = nullptr;
    QPushButton* _photoButton = nullptr;
    QPushButton* _scan = nullptr;
    QPushButton* _save = nullptr;
};

// --- the register

class ChequesScreen : public QWidget {
    Q_OBJECT
public:
    // The status dialog; none when dismissed. Tests replace it.
    using StatusPrompt = std::function<std::optional<QString>(QWidget*, const QString& current)>;
    static StatusPrompt& statusPrompt();

    explicit ChequesScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const QString& filter() const { return _filter; }
    ChequeEntrySheet* sheet() const { return _sheet; }

    void setFilter(const QString& label);
    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _changeStatus(Json row);
    void _viewOrAttach(const Json& row);
    QCoro::Task<> _viewCheque(QString path);
    QCoro::Task<> _attachCheque(Json row);
    ChequeEntrySheet* _addCheque();

signals:
    void loaded();
    void statusChanged();
    void attachFinished(bool attached);

private:
    void rebuild();
    QWidget* _card(const Json& row, QWidget* parent);

    bool _loading = true;
    QString _filter = QStringLiteral("All");
    Rows _rows;
    ScreenLoad _loads;
    QSet<QString> _busy;
    QPointer<ChequeEntrySheet> _sheet;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
