#pragma once

// Void receipts: every voided item documented with its amount, reason, the three
// people who signed the paper slip and a photo of it; slips with fewer than three
// signatures are flagged and raise an alert. The list shows the recent voids by branch
// and day, each with an AI reading of its slip.

#include "app/core/screens/void_signed_base.h"

#include <QMap>
#include <QStringList>

class QLineEdit;

namespace core {

// The standard void reasons, in the order they are offered.
const QStringList& voidStandardReasons();

class VoidReceiptScreen : public ReceiptSlipScreen {
    Q_OBJECT
public:
    explicit VoidReceiptScreen(QWidget* parent = nullptr);

    QLineEdit* itemField() const { return _item; }
    QLineEdit* amountField() const { return _amount; }
    QLineEdit* reasonField() const { return _reason; }
    QLineEdit* signatoryField(int i) const { return _sig[i]; }
    const QString& itemType() const { return _itemType; }
    void setItemType(const QString& type);
    const QMap<QString, QStringList>& knownNames() const { return _knownNames; }
    const QStringList& reasons() const { return _reasons; }

    QCoro::Task<> _loadVoids() { return reload(); }

protected:
    QWidget* buildRow(const app::Json& row) override;
    QWidget* buildForm() override;
    QCoro::Task<std::optional<app::Json>> analyzeOne(app::Json row) override;
    void showAnalysis(const app::Json& row, const app::Json& result) override;
    bool analyzed(const app::Json& row) const override { return voidAnalyzed(row); }
    QCoro::Task<bool> submit() override;
    void clearFields() override;
    QCoro::Task<> _loadNames() override;

private:
    void _remember(const QString& title, const QString& name);
    QWidget* _aiFooter(const app::Json& row);

    QLineEdit* _item;
    QLineEdit* _amount;
    QLineEdit* _reason;
    QLineEdit* _sig[3];
    QString _itemType = QStringLiteral("food");
    QMap<QString, QStringList> _knownNames;
    QStringList _reasons;
};

} // namespace core
