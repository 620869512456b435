#pragma once

// A register of documents to sign (employment contracts and purchase orders) and the
// signatures on them. A signature is a record of the signed-in account (its id and
// name), an optional role and the typed signature text, with the moment of signing.

#include "app/screens/hr/hr_kit.h"
#include "app/utils/json.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>
#include <stdexcept>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

QString esignStatusOf(const Json& doc);
QString esignTypeOf(const Json& doc);
QColor esignStatusColor(const QString& status);
// The documents under a filter ("All", "Draft", "Sent", "Signed"), by stored status.
Rows esignVisible(const Rows& docs, const QString& filter);
struct EsignCounts {
    int documents = 0;
    int pending = 0;
    int signedCount = 0;
};
EsignCounts esignCounts(const Rows& docs);

// The signature row for the signed-in account; throws EsignRefused when the account is
// unknown or the typed signature is blank.
class EsignRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
Json esignSignatureRow(const QString& documentId, const QString& role, const QString& signature);
enum class EsignOutcome { Signed, AlreadySigned };
// Marks the document signed while it is still in the status the user saw, then stores
// the signature; when the signature cannot be stored the status is put back.
QCoro::Task<EsignOutcome> esignSign(Json doc, QString role, QString signature);

class EsignScreen : public HrRegisterScreen {
    Q_OBJECT
public:
    explicit EsignScreen(QWidget* parent = nullptr);

    bool loadFailed() const { return _loadFailed; }
    QCoro::Task<LoadOutcome> _load() override;
    platform::ui::BottomSheet* _signDocument(const Json& doc);
    platform::ui::BottomSheet* _addDocument();
    QCoro::Task<bool> _confirmSign(
        Json doc, QString role, QString signature, QPointer<platform::ui::BottomSheet> sheet);
    QCoro::Task<bool> _saveDocument(
        QString title, QString type, QString path, QPointer<platform::ui::BottomSheet> sheet);

private:
    void rebuild() override;
    QWidget* _docCard(const Json& doc, QWidget* parent);

    bool _loadFailed = false;
    bool _saving = false;
};

} // namespace app
