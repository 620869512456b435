/*
 * Shows broadcast messages one at a time as a card laid over a child widget, and remembers which
 * ones were dismissed. A source hands over rows once a session starts; they are filtered by id,
 * tenant, age and what is already seen or waiting, then join a queue. The front of the queue
 * becomes the current message, and dismissing it stores its id and brings up the next. Signing out
 * closes the source and drops both the queue and the card. The seen ids are read and written
 * through two replaceable functions, by default backed by the preference store.
 */
#include "app/widgets/broadcast_listener.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr qint64 kBroadcastWindowSecs = 172'800; // 48 hours
// Upper bound on the ids written to the store; the list held in memory is not trimmed.
constexpr int kSeenKept = 200;
const QString kSeenKey = QStringLiteral("seenBroadcasts");

QString broadcastId(const Json& r)
{
    return rowText(r, "id");
}

TextStyle cardText(qreal size, int weight, qreal opacity)
{
    TextStyle t;
    t.size = size;
    t.weight = weight;
    t.color = colmera::withOpacity(colmera::white, opacity);
    return t;
}

// The dark card of one broadcast; title, body and sender as stored, in plain text.
QWidget* _BroadcastCard(const Json& msg, std::function<void()> onDismiss, QWidget* parent)
{
    auto* card = new platform::ui::Surface(parent);
    card->setObjectName(QStringLiteral("broadcastCard"));
    card->setFill(colmera::ink);
    card->setRadius(16);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(colmera::withOpacity(colmera::black, 0.35));
    shadow->setOffset(0, 6);
    shadow->setBlurRadius(18);
    card->setGraphicsEffect(shadow);
    auto* line = new QHBoxLayout(card);
    // The right margin is smaller than the left because the close button adds 8 pixels of padding
    // of its own: 8 + 8 matches the 16 on the left.
    line->setContentsMargins(16, 14, 8, 14);
    line->setSpacing(0);
    auto* mark = new platform::ui::Surface(card);
    mark->setFixedSize(38, 38);
    mark->setFill(colmera::withOpacity(colmera::accent, 0.18));
    mark->setRadius(12);
    auto* ml = new QVBoxLayout(mark);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Megaphone, colmera::accent, 22, mark), 0,
        Qt::AlignCenter);
    line->addWidget(mark, 0, Qt::AlignTop);
    line->addSpacing(12);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* title = styledText(rowText(msg, "title"), cardText(14, QFont::ExtraBold, 1.0), card);
    title->setObjectName(QStringLiteral("broadcastTitle"));
    col->addWidget(title);
    col->addSpacing(4);
    TextStyle bs = cardText(13, QFont::Normal, 0.85);
    bs.lineHeight = 1.35;
    auto* body = styledText(rowText(msg, "body"), bs, card);
    body->setObjectName(QStringLiteral("broadcastBody"));
    col->addWidget(body);
    const QString sender = rowText(msg, "created_by_name");
    if (!sender.isEmpty()) {
        col->addSpacing(6);
        col->addWidget(styledText(QStringLiteral("— ") + sender, cardText(11, QFont::Normal, 0.55), card));
    }
    line->addLayout(col, 1);
    auto* close = new QToolButton(card);
    close->setObjectName(QStringLiteral("broadcastDismiss"));
    close->setIcon(
        platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::withOpacity(colmera::white, 0.7), 20));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;padding:8px;}"));
    close->setToolTip(SessionView::appWords().tr(QStringLiteral("Dismiss")));
    QObject::connect(close, &QToolButton::clicked, card, [onDismiss] { onDismiss(); });
    line->addWidget(close, 0, Qt::AlignTop);
    return card;
}
} // namespace

// Finishes at once, so a listener built without a source gets through its wait without suspending.
QCoro::Task<void> IdleBroadcastSource::bootstrapped()
{
    co_return;
}

// Rewrites common database spellings of a timestamp into the ISO form Qt reads. "2024-05-01
// 10:20:30.123456+00" becomes "2024-05-01T10:20:30.123+00:00". Empty or unreadable text gives
// nullopt, and the caller then skips that row.
std::optional<QDateTime> parseBroadcastMoment(const QString& raw)
{
    QString s = raw.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    // Fractions beyond milliseconds.
    static const QRegularExpression frac(QStringLiteral(R"(\.(\d{3})\d+)"));
    s.replace(frac, QStringLiteral(".\\1"));
    // "+00" or "+0200" zones.
    static const QRegularExpression shortZone(QStringLiteral(R"(([+-]\d{2})$)"));
    s.replace(shortZone, QStringLiteral("\\1:00"));
    static const QRegularExpression compactZone(QStringLiteral(R"(([+-]\d{2})(\d{2})$)"));
    // Longer than 19 characters means something follows "yyyy-MM-ddTHH:mm:ss", so four digits
    // after a sign at the end can be a zone: "+0200" becomes "+02:00". A zone completed by the
    // step above already has its colon and does not match.
    if (s.size() > 19)
        s.replace(compactZone, QStringLiteral("\\1:\\2"));
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Picks the rows worth showing, in the order they are to be shown. Rows without an id are dropped,
// since they could be neither told apart nor marked seen.
Rows broadcastsToQueue(const Rows& rows, const QStringList& seen, const QString& tenantId,
    const QDateTime& nowUtc, const Rows& queue, const QString& currentId)
{
    // A row dated exactly at the cutoff still passes; only earlier ones are dropped.
    const QDateTime cutoff = nowUtc.addSecs(-kBroadcastWindowSecs);
    Rows out;
    auto queued = [&](const QString& id) {
        auto has = [&](const Rows& list) {
            return std::any_of(list.begin(), list.end(), [&](const Json& r) { return broadcastId(r) == id; });
        };
        // Looking in the new list as well catches an id that occurs twice in one delivery.
        return has(queue) || has(out);
    };
    // Walks from the back, so the last row delivered is queued, and shown, first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const QString id = broadcastId(*it);
        if (id.isEmpty() || seen.contains(id) || rowText(*it, "tenant_id") != tenantId)
            continue;
        const auto at = parseBroadcastMoment(rowText(*it, "created_at"));
        if (!at || *at < cutoff)
            continue;
        if (queued(id) || id == currentId)
            continue;
        out.push_back(*it);
    }
    return out;
}

// New ids are appended, so the oldest marks sit at the front and go first: of 205 ids, the first 5
// are dropped.
QStringList seenBroadcastsToSave(const QStringList& seen)
{
    return seen.size() > kSeenKept ? seen.mid(seen.size() - kSeenKept) : seen;
}

BroadcastListener::BroadcastListener(QWidget* child, std::shared_ptr<BroadcastSource> source, QWidget* parent)
    : QWidget(parent)
    , _child(child)
    , _source(std::move(source))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    _load = [] { return platform::prefs().getStringList(kSeenKey).value_or(QStringList()); };
    _save = [](const QStringList& ids) { platform::prefs().setStringList(kSeenKey, ids); };
    if (!_source)
        _source = std::make_shared<IdleBroadcastSource>();
    // Both signals are connected before the session check, and a session that is already open is
    // started by hand because its signal may have come earlier.
    connect(_source.get(), &BroadcastSource::signedOut, this, &BroadcastListener::_stop);
    connect(_source.get(), &BroadcastSource::sessionStarted, this, [this] { _start(); });
    if (_source->hasSession())
        _start();
}

BroadcastListener::~BroadcastListener()
{
    // The source is shared and can outlive this widget, so its signals are cut before it is
    // closed; otherwise closing could call back into a half-destroyed listener.
    _alive = false;
    disconnect(_source.get(), nullptr, this, nullptr);
    if (_listening)
        _source->close();
}

void BroadcastListener::setSeenStore(SeenLoad load, SeenSave save)
{
    _load = std::move(load);
    _save = std::move(save);
}

// Waits for the source to be ready, loads the seen marks, then opens it for the current tenant.
// Callers drop the returned task, so exceptions are caught and logged here. Demo mode never
// listens.
QCoro::Task<void> BroadcastListener::_start()
{
    QPointer<BroadcastListener> self(this);
    try {
        if (_listening || SessionView::appWords().demoMode())
            co_return;
        // This copy keeps the source alive during the wait even if the listener, and its own
        // pointer, are gone by then.
        auto source = _source;
        co_await source->bootstrapped();
        // The widget may have been destroyed during the wait, or a second start may have got here
        // first; either way the source must not be opened again.
        if (!self || self->_listening)
            co_return;
        self->_seen = self->_load ? self->_load() : QStringList();
        self->_listening = true;
        self->_source->open(SessionView::appWords().tenantId(), [self](const Rows& rows) {
            if (self)
                self->_onRows(rows);
        });
    } catch (const std::exception& e) {
        qDebug().noquote() << "Broadcast listener idle:" << e.what();
    } catch (...) {
        qDebug() << "Broadcast listener idle";
    }
}

void BroadcastListener::_stop()
{
    if (_listening)
        _source->close();
    _listening = false;
    _queue.clear();
    if (_current) {
        _current.reset();
        showCard();
    }
}

void BroadcastListener::_onRows(const Rows& rows)
{
    // Other parts of the program mark broadcasts seen too (the sender marks its own):
    // take the stored marks in before deciding what is new.
    try {
        if (_load)
            for (const QString& id : _load())
                if (!_seen.contains(id))
                    _seen << id;
    } catch (...) {
        // An unreadable preference leaves the marks known so far.
    }
    // The current message has already left the queue, so its id is passed separately; without it a
    // repeated delivery would queue the card on screen again.
    const Rows fresh = broadcastsToQueue(rows, _seen, SessionView::appWords().tenantId(),
        platform::clock().nowUtc(), _queue, _current ? broadcastId(*_current) : QString());
    _queue.insert(_queue.end(), fresh.begin(), fresh.end());
    _advance();
}

// Moves the front of the queue into the current slot, but only when that is free: messages
// arriving while a card is up wait for its dismissal.
void BroadcastListener::_advance()
{
    if (!_alive || _current || _queue.empty())
        return;
    _current = _queue.front();
    _queue.erase(_queue.begin());
    showCard();
}

void BroadcastListener::_dismiss()
{
    // The id is taken first because the reset below destroys the row it is read from.
    const QString id = _current ? broadcastId(*_current) : QString();
    _current.reset();
    showCard();
    if (!id.isEmpty()) {
        // Marked in memory even if saving fails, so the message does not return while this
        // listener keeps its marks.
        if (!_seen.contains(id))
            _seen << id;
        try {
            if (_save)
                _save(seenBroadcastsToSave(_seen));
        } catch (...) {
            // A preference failure only means the card may show again next time.
        }
    }
    _advance();
}

// Rebuilds the card from the current message; with none, it only removes the old card.
void BroadcastListener::showCard()
{
    if (_card) {
        _card->hide();
        // Deletion is deferred because a dismissal arrives from the click of a button inside this
        // very card, which must survive until its handler returns.
        _card->deleteLater();
        _card = nullptr;
    }
    if (!_current)
        return;
    _card = new QWidget(this);
    auto* l = new QVBoxLayout(_card);
    l->setContentsMargins(12, 8, 12, 0);
    l->addWidget(_BroadcastCard(
        *_current, [this] { _dismiss(); }, _card));
    placeCard();
    _card->show();
}

void BroadcastListener::placeCard()
{
    if (!_card)
        return;
    // Wrapped text makes the height depend on the width; a result of zero or less means no such
    // dependency, and the size hint is used.
    const int h
        = _card->heightForWidth(width()) > 0 ? _card->heightForWidth(width()) : _card->sizeHint().height();
    _card->setGeometry(0, 0, width(), h);
    // The card is not in the layout, so it is placed by hand and raised to stay above the child.
    _card->raise();
}

void BroadcastListener::resizeEvent(QResizeEvent*)
{
    placeCard();
}

} // namespace app
