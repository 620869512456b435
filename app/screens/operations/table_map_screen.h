#pragma once

// The table map: one branch's dining floor on a fixed 2250 × 1000 canvas, its rooms
// and tables, every table coloured by whether it is free, occupied, reserved or being
// cleaned. Occupancy comes, in this order of authority, from the branch PC's live
// table feed, from the point-of-sale checks of the business day (the shared order
// feed of app/services/pos_order_feed.h) or from the status set by hand. In arranging
// mode the floor is laid out: tables and rooms are added, dragged, resized, renamed
// and deleted, and a floor photo replaces the painted wooden floor.
//
// The floor is a physical plan: it is drawn the same way in both languages (a window
// on the left of the room stays on the left in Arabic); only its texts are shaped for
// the interface language, and the frame around it follows the layout direction.

#include "app/domain/operations/table_map_rules.h"
#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace platform::backend {
class QueryBuilder;
}

class QComboBox;
class QTimer;
class QVBoxLayout;

namespace app {

namespace table_map {

// The rules of the map that word its times as the kitchen display does and read the
// order feed's clock (the others: app/domain/operations/table_map_rules.h).

// "45m", "2h 15m" (Arabic as kdsFmtDur).
QString duration(int minutes);
// "45s ago", "1m ago", "2h 5m ago"; in Arabic "منذ 45 ث", "منذ 2 س 5 د".
QString agoText(const QDateTime& beatUtc, const QDateTime& nowUtc);
// Files the point-of-sale orders (their branch names already canonical) of the branch
// named `branchName` (all when none) under their table keys, as of `nowUtc`.
void filePosOrders(
    FeedState& state, const Rows& orders, const std::optional<QString>& branchName, const QDateTime& nowUtc);
// The caption under a table's name: its bill, else its seats and "p", else its open time.
QString caption(const Json& table, const std::optional<int>& openMins);

} // namespace table_map

// --- the screen

class TableMapCanvas;

class TableMapScreen : public QWidget {
    Q_OBJECT
public:
    struct Timings {
        int pollMs = 45000;
        int feedTimeoutMs = 15000;
    };
    static Timings& timings();
    // Asks before a delete; tests answer it.
    static std::function<bool(QWidget*, const QString& what)>& confirmDelete();

    explicit TableMapScreen(QWidget* parent = nullptr);
    ~TableMapScreen() override;

    // State, for tests.
    const Rows& tables() const { return _tables; }
    const Rows& rooms() const { return _rooms; }
    const Rows& branches() const { return _branches; }
    const std::optional<QString>& branchId() const { return _branchId; }
    const std::optional<QString>& floorplanUrl() const { return _floorplanUrl; }
    bool loading() const { return _loading; }
    bool arranging() const { return _arranging; }
    bool busy() const { return _busy; }
    const table_map::FeedState& feed() const { return _feed; }
    const QMap<QString, QPointF>& positions() const { return _positions; }
    const QMap<QString, QRectF>& roomRects() const { return _roomRects; }
    const QMap<QString, int>& turnsToday() const { return _turnsToday; }
    const QMap<QString, QDateTime>& feedBeats() const { return _feedBeats; }
    int loadsStarted() const { return _loads.started(); }
    TableMapCanvas* canvas() const { return _canvas; }

    std::optional<Json> _branch() const;
    void setBranch(const QString& id);
    void setArranging(bool on);

    QCoro::Task<LoadOutcome> _loadBranches();
    QCoro::Task<> _load(bool silent = false);
    QCoro::Task<LoadOutcome> _startLoad(bool silent);
    QCoro::Task<> _addTable();
    QCoro::Task<> _savePos(QString id);
    QCoro::Task<bool> _saveTable(Json row, Json values);
    QCoro::Task<bool> _deleteTable(Json row);
    QCoro::Task<> _setManualStatus(Json row, QString status);
    QCoro::Task<> _addRoom();
    QCoro::Task<> _saveRoom(QString id);
    QCoro::Task<bool> _renameRoom(Json row, QString name);
    QCoro::Task<bool> _deleteRoom(Json row);
    QCoro::Task<> _uploadFloorplan();
    QCoro::Task<> _uploadFloorplanBytes(QByteArray bytes);
    // A write, then the map read again; false, with the failure shown, when it failed.
    QCoro::Task<bool> _writeAndReload(platform::backend::QueryBuilder write, QString failure);
    // An insert while the screen shows busy, then the map read again.
    QCoro::Task<> _addRow(platform::backend::QueryBuilder insert, QString failure);
    // A drag's new place or size, written without reading the map again.
    QCoro::Task<> _saveLayout(platform::backend::QueryBuilder update, QString failure);

    void _showTableDetail(const Json& row);
    void _editTable(const Json& row);
    void _editRoom(const Json& row);
    void _showBusiest();
    void _showFeedStatus();

    // Canvas gestures.
    void moveTable(const QString& id, double dx, double dy);
    void moveRoom(const QString& id, double dx, double dy, bool resize);

signals:
    void loaded();
    void writeFinished(bool ok);

private:
    friend class TableMapCanvas;
    void rebuild();
    QWidget* _overview(int available, int occupied, int reserved);
    QWidget* _feedsChip();
    QWidget* _arrangeBar();
    QWidget* _body();
    void _pollTick();
    void _failed(const QString& prefix, const QString& why);

    Rows _tables;
    Rows _rooms;
    Rows _branches;
    std::optional<QString> _branchId;
    std::optional<QString> _floorplanUrl;
    bool _loading = true;
    bool _arranging = false;
    bool _busy = false;
    QMap<QString, QPointF> _positions;
    QMap<QString, QRectF> _roomRects;
    QMap<QString, int> _turnsToday;
    table_map::FeedState _feed;
    QMap<qint64, QString> _waiterNames;
    QMap<QString, QDateTime> _feedBeats;
    QTimer* _pollTimer = nullptr;
    bool _fitted = false;
    ScreenLoad _loads;
    ScreenLoad _branchLoad;
    bool _sheetBusy = false;

    QVBoxLayout* _col = nullptr;
    QWidget* _content = nullptr;
    TableMapCanvas* _canvas = nullptr;
};

// The floor: background, rooms and tables painted to scale inside a pan-and-zoom view.
class TableMapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TableMapCanvas(TableMapScreen* screen, QWidget* parent = nullptr);

    qreal scale() const { return _scale; }
    QPointF offset() const { return _offset; }
    void setView(qreal scale, QPointF offset);
    // The widget point of a canvas point, and back.
    QPointF toWidget(QPointF canvas) const { return canvas * _scale + _offset; }
    QPointF toCanvas(QPointF widget) const { return (widget - _offset) / _scale; }
    // The box of a table on the canvas.
    QRectF tableBox(const Json& row) const;
    bool photoShown() const { return !_photo.isNull(); }
    void fitWidth();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    enum class Grab { None, Pan, Table, RoomMove, RoomResize };
    void clampView();
    void fetchPhoto();

    QPointer<TableMapScreen> _screen;
    qreal _scale = 0.5;
    QPointF _offset;
    Grab _grab = Grab::None;
    QString _grabId;
    QPointF _pressAt;
    QPointF _lastAt;
    bool _moved = false;
    QImage _photo;
    QString _photoUrl;
};

} // namespace app
