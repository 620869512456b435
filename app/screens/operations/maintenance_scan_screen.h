#pragma once

// Scan-to-act: a sticker's code, read by the camera, from a picked photo or typed, names
// one asset; its action sheet opens the asset, raises a work order for it or logs a
// service.

#include "app/utils/json.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QToolButton;


namespace app {

class CameraScanPane;

// True when the whole text may be a row id: 32 to 36 hex digits or hyphens.
bool maintenanceScanLooksLikeUuid(const QString& code);
// The text of the first QR code in the image, trimmed; nothing when none is read.
std::optional<QString> maintenanceScanDecode(const QImage& image);
// "model · branch", the non-empty parts only.
QString maintenanceScanSubtitle(const Json& asset);
// The work order a scanned asset raises.
Json maintenanceScanWorkOrder(const Json& asset, const QString& priority, const QString& details,
    const QString& userId, const QString& userEmail);

class MaintenanceScanScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceScanScreen(QWidget* parent = nullptr);

    bool busy() const { return _busy; }
    CameraScanPane* pane() const { return _pane; }
    // The code of the last picture read, so the same sticker does not fire twice.
    const QString& lastDetected() const { return _lastDetected; }

    // A code found in a picture: ignored while busy, when empty or the same as the last.
    QCoro::Task<> _onDetect(QString code);
    // Looks the code up and opens the action sheet; completes when that sheet closes.
    QCoro::Task<> _resolve(QString code);
    QCoro::Task<> _pickImage();
    // The "Enter asset code" dialog; "Open" resolves its trimmed text.
    QWidget* _manualEntry();
    QWidget* _showActions(const Json& asset);
    QWidget* _logService(const Json& asset);
    QWidget* _raiseWorkOrder(const Json& asset);
    QCoro::Task<bool> _saveService(
        Json asset, QString task, QString by, QString notes, QPointer<QWidget> sheet);
    QCoro::Task<bool> _submitWorkOrder(
        Json asset, QString priority, QString details, QPointer<QWidget> sheet);

signals:
    void resolved(bool found);
    void actionsShown(QWidget* sheet);
    void written();

private:
    void setBusy(bool busy);
    void refreshCameraButtons();

    bool _busy = false;
    bool _writing = false;
    QString _lastDetected;
    CameraScanPane* _pane = nullptr;
    QToolButton* _torch = nullptr;
    QToolButton* _flip = nullptr;
};

} // namespace app
