#pragma once

// Each branch's location circle (centre and radius) used to check where staff clock in
// and file reports: set by hand in a dialog or filled from the map service.

#include "app/utils/json.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QToolButton;

namespace platform::ui {
class ModalDialog;
}

namespace app {

// A circle as typed: latitude and longitude as decimals with a point, the radius as a
// whole number of metres; blanks around each are ignored.
struct GeofenceCircle {
    double latitude = 0;
    double longitude = 0;
    qint64 radius = 0;
};
// The typed circle, or none when a value does not parse in full or lies outside the
// earth's ranges (latitude -90..90, longitude -180..180, radius above 0).
std::optional<GeofenceCircle> geofenceParse(const QString& lat, const QString& lng, const QString& radius);
// The card line of a stored circle ("30.0444, 31.2357 · 150m").
QString geofenceLine(const Json& fence);

class GeofencingScreen : public QWidget {
    Q_OBJECT
public:
    explicit GeofencingScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool autoFilling() const { return _autoFill; }
    const Rows& branches() const { return _branches; }
    const QMap<QString, Json>& fences() const { return _fences; }

    QCoro::Task<> _load();
    // Opens the editor of a branch's circle; it closes itself once saved or cancelled.
    platform::ui::ModalDialog* _editCoords(const Json& branch);
    // Writes a typed circle; false (and nothing written) when it does not parse.
    QCoro::Task<bool> _saveCoords(Json branch, QString lat, QString lng, QString radius);
    QCoro::Task<> _autoFillFromGoogle();

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    bool _autoFill = false;
    bool _saving = false;
    Rows _branches;
    QMap<QString, Json> _fences;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
