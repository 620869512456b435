#pragma once

// The tenant's tax filings: what is due, for which period and how much, and whether it
// has been filed. It records and tracks only.

#include "app/utils/json.h"
#include "platform/ui/modal_dialog.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>

#include <QPointer>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

class NumberField;

struct EtaxHeader {
    int pending = 0;
    double due = 0;
};
// Only "pending" rows count.
EtaxHeader etaxHeaderOf(const Rows& rows);
// "2 pending · EGP 12,500 due".
QString etaxSubtitle(const EtaxHeader& h);
// The amount "#,##0" in English digits.
QString etaxAmount(double v);
// The last day the due-date picker offers: ten years after today.
QDate etaxLastDueDay(const QDate& today);

// What the dialog's fields make, or why they do not make a filing.
struct EtaxDraft {
    QString period;
    QString type;
    QString amount;
    std::optional<QDate> due;
};
std::variant<Json, QString> etaxRecordOf(const EtaxDraft& d, const QString& tenantId);

class EtaxFilingDialog : public platform::ui::ModalDialog {
    Q_OBJECT
public:
    explicit EtaxFilingDialog(QWidget* parent);
    EtaxDraft draft() const;
    void setDueDate(const QDate& d);
    QLineEdit* periodField() const { return _period; }
    QLineEdit* typeField() const { return _type; }
    QLineEdit* amountField() const { return _amount; }
    NumberField* amountNumber() const { return _amountNumber; }
    QPushButton* saveButton() const { return _save; }

private:
    QLineEdit* _period;
    QLineEdit* _type;
    QLineEdit* _amount;
    NumberField* _amountNumber;
    platform::ui::TextBlock* _dueText;
    std::optional<QDate> _due;
    QPushButton* _save;
};

class EtaxScreen : public QWidget {
    Q_OBJECT
public:
    explicit EtaxScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    QCoro::Task<> _load();
    QCoro::Task<> _markFiled(QString id, QString seenStatus);
    EtaxFilingDialog* _addFiling();
    QCoro::Task<> _saveFiling(QPointer<EtaxFilingDialog> dialog);

signals:
    void loaded();
    void changed();

private:
    void rebuild();

    bool _loading = true;
    Rows _rows;
    QSet<QString> _marking;
    bool _saving = false;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    class AppTopBar* _topBar = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
