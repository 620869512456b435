#pragma once

// One verified checklist filed on site: the branch and checklist chosen, the phone
// answering a one-time code, the device's position, a live selfie and a photo of the
// outlet front, the steps ticked, then the report and one result per step stored.

#include "app/utils/geo_stub.h"
#include "app/utils/json.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

// --- rules of the task report, callable without a widget

// A phone is sent when at least 8 characters remain after trimming; a code is
// checked when at least 4 do.
bool taskPhoneAccepted(const QString& phone);
bool taskCodeAccepted(const QString& code);
// The phone-code function's verify answer verifies only when `ok` is the boolean true.
bool taskOtpVerified(const Json& answer);
// The storage object of a proof photo: the branch's folder (its id reduced to a safe
// name), the epoch milliseconds and the kind: "<branch>/<ms>_<kind>.jpg".
QString taskProofObjectName(const QString& branchId, qint64 epochMs, const QString& kind);

// --- the screen

class TaskReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit TaskReportScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    bool codeSent() const { return _codeSent; }
    bool verified() const { return _verified; }
    const std::optional<GeoFix>& position() const { return _gps; }
    const QString& selfieUrl() const { return _selfieUrl; }
    const QString& outletUrl() const { return _outletUrl; }
    const Rows& branches() const { return _branches; }
    const Rows& lists() const { return _lists; }
    const Rows& items() const { return _items; }
    const QString& branchId() const { return _branchId; }
    const QString& listId() const { return _listId; }
    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* codeField() const { return _code; }
    QPushButton* submitButton() const { return _submitButton; }

    bool _ready() const;
    std::optional<Json> _branch() const;

    QCoro::Task<> _load();
    void chooseBranch(const QString& id);
    void chooseList(const QString& id);
    void setTick(const QString& itemId, bool done);
    QCoro::Task<> _loadItems(QString listId);
    QCoro::Task<> _sendOtp();
    QCoro::Task<> _verifyOtp();
    QCoro::Task<> _captureGps();
    QCoro::Task<> _capture(QString kind);
    QCoro::Task<> _submit();

signals:
    void loaded();
    void itemsLoaded();

private:
    void rebuild();
    QWidget* _stepCard(int number, const QString& title, bool done, QWidget* content);
    QWidget* _card(QWidget* content);
    QWidget* _photoRow(const QString& link, const QString& kind, const QString& label);
    void setBusy(bool on);

    bool _loading = true;
    bool _busy = false;
    std::optional<Json> _employee;
    Rows _branches;
    Rows _lists;
    Rows _items;
    QString _branchId;
    QString _listId;
    bool _codeSent = false;
    bool _verified = false;
    std::optional<GeoFix> _gps;
    QString _selfieUrl;
    QString _outletUrl;
    QMap<QString, bool> _ticks;
    quint64 _itemsGeneration = 0;

    QVBoxLayout* _col = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _body = nullptr;
    // The two texts outlive every rebuild of the form.
    QLineEdit* _phone = nullptr;
    QLineEdit* _code = nullptr;
    QPushButton* _submitButton = nullptr;
};

} // namespace app
