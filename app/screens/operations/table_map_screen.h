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

#include "app/utils/json.h"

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

// --- the rules of the map, callable without a widget

inline constexpr double kTmCanvasW = 2250.0;
inline constexpr double kTmCanvasH = 1000.0;

// The key that matches a table across sources: the digits of the upper-cased trimmed
// text when it has any ("T12" -> "12"), else its letters and digits ("Bar #" -> "BAR"),
// else the upper-cased trimmed text itself ("#" -> "#", "" -> "").
QString tmTkey(const QString& s);
// The minute of the day of "H:M[:...]": h × 60 + m without a range check ("25:70" ->
// 1570); none for an empty text, one part or parts that are not numbers.
std::optional<int> tmMinOfDay(const QString& t);
// The colour of a status; any value other than the three busy ones is the free green.
QColor tmStatusColor(const QString& status);
// "occupied" -> "Occupied".
QString tmCapitalised(const QString& s);
// "45m", "2h 15m" (Arabic as kdsFmtDur).
QString tmDuration(int minutes);
// The table's name: its trimmed label, or "T" and its number.
QString tmTableLabel(const Json& table);
// The table number as text ("" when missing).
QString tmTableNo(const Json& table);
// An ISO-8601 time in UTC; a text without an offset is device-local time. Invalid when
// it does not read.
QDateTime tmIsoTime(const QString& s);
// The device's local time as ISO-8601 text without a zone, and its date.
QString tmLocalStamp();
QString tmLocalDate();

// Geometry of one drawn table, in canvas units inside its own box.
struct TmTableGeom {
    QSizeF size;
    QRectF tableRect;
    QList<QRectF> seatRects;
    bool isRound = false;
};
TmTableGeom tmGeom(const QString& shape, int seats);

// A heartbeat is fresh while fewer than 3 whole minutes (counted toward zero) old; one
// in the future is fresh; none is not.
bool tmBeatFresh(const std::optional<QDateTime>& beatUtc, const QDateTime& nowUtc);
// "45s ago", "1m ago", "2h 5m ago"; in Arabic "منذ 45 ث", "منذ 2 س 5 د".
QString tmAgoText(const QDateTime& beatUtc, const QDateTime& nowUtc);

// The default grid place of the i-th table without a position.
QPointF tmDefaultPos(int i);
// A room's rectangle (fractions) from its row: missing x, y 0.1, missing w, h 0.2.
QRectF tmRoomRect(const Json& room);
// A room moved or resized by (dx, dy) canvas units: the corner kept within 0 … 1,
// the size within 0.06 … 1.
QRectF tmMoveRoom(const QRectF& r, double dx, double dy);
QRectF tmResizeRoom(const QRectF& r, double dx, double dy);
// A table centre moved by (dx, dy) canvas units, kept within 0 … 1.
QPointF tmMoveTable(const QPointF& p, double dx, double dy);
// The number and zone of a table added to these rows.
qint64 tmNextTableNo(const Rows& tables);
QString tmNewTableZone(const Rows& tables);

// What the feeds say about the tables of one load.
struct TmFeedState {
    QMap<QString, int> closedToday; // by trimmed point-of-sale table number
    QMap<QString, int> openMinsByKey;
    QMap<QString, Rows> openChecks;
    QMap<QString, int> closeMinsByKey;
    QMap<QString, Json> lastClosed;
    bool posFeedLive = false;
    QMap<QString, Json> liveRows;
    bool liveFresh = false;
};

// Files the point-of-sale orders (their branch names already canonical) of the branch
// named `branchName` (all when none) under their table keys, as of `nowUtc`.
void tmFilePosOrders(TmFeedState& state, const Rows& orders, const std::optional<QString>& branchName,
    const QDateTime& nowUtc);
// Files the live rows updated fewer than 3 minutes before `nowUtc`.
void tmFileLiveRows(TmFeedState& state, const Rows& rows, const QDateTime& nowUtc);

std::optional<Json> tmLiveOf(const TmFeedState& s, const Json& table);
std::optional<int> tmOpenMins(const TmFeedState& s, const Json& table);
std::optional<int> tmRecentCloseMins(const TmFeedState& s, const Json& table);
Rows tmOpenChecksOf(const TmFeedState& s, const Json& table);
std::optional<Json> tmLastClosedOf(const TmFeedState& s, const Json& table);
QString tmEffStatus(const TmFeedState& s, const Json& table);
// Whole minutes a live row has been open on the Cairo clock (0 when it opened later).
std::optional<int> tmLiveOpenMins(const Json& live, const QDateTime& nowUtc);
// The caption under a table's name: its bill, else its seats and "p", else its open time.
QString tmCaption(const Json& table, const std::optional<int>& openMins);
// Money in the sheets: "EGP 1,234" / "ج.م 1,234", whole, grouped.
QString tmMoney(double amount, bool arabic);
// The waiter text of a check: a name as is, a code as its name or "Waiter " and the code.
std::optional<QString> tmWaiterOf(const Json& check, const QMap<qint64, QString>& names);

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
    const TmFeedState& feed() const { return _feed; }
    const QMap<QString, QPointF>& positions() const { return _positions; }
    const QMap<QString, QRectF>& roomRects() const { return _roomRects; }
    const QMap<QString, int>& turnsToday() const { return _turnsToday; }
    const QMap<QString, QDateTime>& feedBeats() const { return _feedBeats; }
    int loadsStarted() const { return _loadsStarted; }
    TableMapCanvas* canvas() const { return _canvas; }

    std::optional<Json> _branch() const;
    void setBranch(const QString& id);
    void setArranging(bool on);

    QCoro::Task<> _loadBranches();
    QCoro::Task<> _load(bool silent = false);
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
    QCoro::Task<> _loadLiveTables(TmFeedState& into);
    QCoro::Task<> _loadFeedStatus();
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
    TmFeedState _feed;
    QMap<qint64, QString> _waiterNames;
    QMap<QString, QDateTime> _feedBeats;
    QTimer* _pollTimer = nullptr;
    bool _fitted = false;
    quint64 _generation = 0;
    int _running = 0;
    int _loadsStarted = 0;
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
