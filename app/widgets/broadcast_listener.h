#pragma once

#include "app/utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace app {

// Where the listener's broadcasts come from: the session's auth events and the
// realtime stream of the company's newest 20 "broadcast_messages" rows.
//
// The application binds it to the backend client (BackendBroadcastSource); tests drive
// a fake. The idle source has no session, so the listener shows nothing.
class BroadcastSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool hasSession() const = 0;
    // Completes once the session bootstrap has loaded the company.
    virtual QCoro::Task<void> bootstrapped() = 0;
    // Opens the stream: every delivered list (newest first) goes to `onRows`.
    virtual void open(const QString& tenantId, std::function<void(const Rows&)> onRows) = 0;
    virtual void close() = 0;

signals:
    void sessionStarted();
    void signedOut();
};

// A source that never has a session.
class IdleBroadcastSource final : public BroadcastSource {
    Q_OBJECT
public:
    using BroadcastSource::BroadcastSource;
    bool hasSession() const override { return false; }
    QCoro::Task<void> bootstrapped() override;
    void open(const QString&, std::function<void(const Rows&)>) override {}
    void close() override {}
};

// A moment read from a row: ISO-8601 (also with a blank for "T", more than three
// fraction digits or a "+00" zone); no zone means local time.
std::optional<QDateTime> parseBroadcastMoment(const QString& text);

// The rows to add to the queue from one delivered list (newest first): oldest first,
// skipping rows without id, seen, of another company, unreadable or older than 48 h,
// already queued or on screen.
Rows broadcastsToQueue(const Rows& rows, const QStringList& seen, const QString& tenantId, const QDateTime& nowUtc,
                       const Rows& queue, const QString& currentId);
// The seen ids to save: the last 200 in insertion order.
QStringList seenBroadcastsToSave(const QStringList& seen);

// The root wrapper that shows each new company broadcast as a dark card across the top
// of the screen, one at a time, until dismissed; dismissed ids are remembered.
class BroadcastListener : public QWidget {
    Q_OBJECT
public:
    using SeenLoad = std::function<QStringList()>;
    using SeenSave = std::function<void(const QStringList&)>;

    BroadcastListener(QWidget* child, std::shared_ptr<BroadcastSource> source, QWidget* parent = nullptr);
    ~BroadcastListener() override;

    // Replaces the preference store of "seenBroadcasts" (tests).
    void setSeenStore(SeenLoad load, SeenSave save);

    bool listening() const { return _listening; }
    std::optional<Json> current() const { return _current; }
    const Rows& queue() const { return _queue; }
    QStringList seen() const { return _seen; }
    QWidget* card() const { return _card; }

    QCoro::Task<void> _start();
    void _stop();
    void _onRows(const Rows& rows);
    void _advance();
    void _dismiss();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void showCard();
    void placeCard();
    QWidget* _child;
    std::shared_ptr<BroadcastSource> _source;
    SeenLoad _load;
    SeenSave _save;
    QStringList _seen;
    Rows _queue;
    std::optional<Json> _current;
    bool _listening = false;
    bool _alive = true;
    QWidget* _card = nullptr;
};

} // namespace app
