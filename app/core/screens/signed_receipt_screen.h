#pragma once

// Signed receipts: every comp or discount documented with its kind, the person who
// signed and the account behind them, the check and discount, the signatories and a
// photo of the signed receipt; a receipt short of the signatures its kind needs is
// flagged and raises an alert. The list filters by branch, day and review status, and
// an AI reading rates each receipt's signature for fraud.

#include "app/core/screens/void_signed_base.h"

#include <QMap>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

namespace core {

class SignedReceiptScreen : public ReceiptSlipScreen {
    Q_OBJECT
public:
    explicit SignedReceiptScreen(QWidget* parent = nullptr);

    QLineEdit* signerField() const { return _signer; }
    QLineEdit* companyField() const { return _company; }
    QLineEdit* checkField() const { return _check; }
    QLineEdit* discountField() const { return _discount; }
    QPlainTextEdit* notesField() const { return _notes; }
    QLineEdit* signatureField(int i) const { return _sig[i]; }
    const QString& kind() const { return _kind; }
    void setKind(const QString& kind);
    const QString& statusFilter() const { return _statusFilter; }
    void setStatusFilter(const QString& status);
    const QMap<QString, QStringList>& signerNames() const { return _signerNames; }
    const QMap<QString, QStringList>& companies() const { return _companies; }
    const QStringList& signatories() const { return _signatories; }

    QCoro::Task<> _loadReceipts() { return reload(); }

protected:
    void applyListFilters(platform::backend::QueryBuilder& q) const override;
    QList<QWidget*> extraFilterRows() override;
    QWidget* buildRow(const app::Json& row) override;
    QWidget* buildForm() override;
    QCoro::Task<std::optional<app::Json>> analyzeOne(app::Json row) override;
    void showAnalysis(const app::Json& row, const app::Json& result) override;
    bool analyzed(const app::Json& row) const override { return signedAnalyzed(row); }
    QCoro::Task<bool> submit() override;
    void clearFields() override;
    QCoro::Task<> _loadNames() override;

private:
    QWidget* _aiFooter(const app::Json& row);

    QLineEdit* _signer;
    QLineEdit* _company;
    QLineEdit* _check;
    QLineEdit* _discount;
    QPlainTextEdit* _notes;
    QLineEdit* _sig[3];
    QString _kind = QStringLiteral("discount");
    QString _statusFilter = QStringLiteral("all");
    QMap<QString, QStringList> _signerNames;
    QMap<QString, QStringList> _companies;
    QStringList _signatories;
};

} // namespace core
