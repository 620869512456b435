/*
 * Lets the owner write a message for every app user and lists those sent lately. Sending stores a
 * row in the backend, notes its id on this device as seen, asks a server function for the phone
 * push, and then reads the list again. The stored row is the message itself: if the push fails the
 * user gets a warning, while a failed insert ends the whole send. Both the sending and the loading
 * are coroutines that may outlive the screen, so they check a guarded pointer before touching it
 * after a wait.
 */
#include "app/screens/more/broadcast_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/sms_kit.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/broadcast_listener.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/section_title.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// Preference entry for the ids of broadcasts already seen on this device. Renaming it would orphan
// the lists already saved.
const QString kBroadcastSeenKey = QStringLiteral("seenBroadcasts");

// A field without its own frame, on the card that holds both fields.
void broadcastBareField(QWidget* w)
{
    // No text colour: the palette's text and placeholder colours apply.
    const char* type = qobject_cast<QLineEdit*>(w) ? "QLineEdit" : "QPlainTextEdit";
    // The style is limited to the field's own class. Anything that is not a QLineEdit is treated
    // as a QPlainTextEdit, so another kind of widget needs its own case here.
    paintField(w,
        { .kinds = QLatin1String(type), .padding = QStringLiteral("6px 2px"), .extra = QStringLiteral("font-size:14px;") });
}

} // namespace

// --- rules

QString broadcastAge(const QString& createdAt, const QDateTime& nowUtc)
{
    // Text that does not parse gives an empty age instead of a wrong one.
    const QDateTime at = parseIsoDateTime(createdAt);
    if (!at.isValid())
        return {};
    const qint64 secs = at.secsTo(nowUtc);
    // Ages are cut down to whole units: 59 seconds is "Just now", 150 seconds is 2m, 7200 seconds
    // is 2h. A time slightly in the future gives a negative difference and also lands here.
    if (secs < 60)
        return app::tr(QStringLiteral("Just now"));
    if (secs < 3600)
        return QString::number(secs / 60) + QLatin1Char('m');
    if (secs < 86400)
        return QString::number(secs / 3600) + QLatin1Char('h');
    // From 24 hours on the date is shown. It is converted to the local zone first, since near
    // midnight the UTC day can be another one.
    const QDate local = at.toTimeZone(platform::clock().localZone()).date();
    return QStringLiteral("%1/%2/%3").arg(local.day()).arg(local.month()).arg(local.year());
}

// The result is saved in the message row and read by other users, so the fallback is not
// translated into the sender's language.
QString broadcastSenderName(const QString& ownerName)
{
    return ownerName.isEmpty() ? QStringLiteral("Owner") : ownerName;
}

// Returns a new list and leaves the given one alone. Adding "b" to a, b changes nothing, adding
// "c" gives a, b, c, and an empty id is ignored.
QStringList broadcastSeenWith(const QStringList& seen, const QString& id)
{
    QStringList out = seen;
    if (!id.isEmpty() && !out.contains(id))
        out << id;
    return out;
}

// --- the screen

BroadcastScreen::BroadcastScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BroadcastScreen"));
    const auto& s = colmera::scheme();
    auto* outer = app::screenColumn(this);
    outer->addWidget(new AppTopBar(
        QStringLiteral("Broadcast"), QStringLiteral("Popup message to every app user"), nullptr, this));
    QVBoxLayout* col = nullptr;
    outer->addWidget(smsScrollColumn(this, 24, 10, &col), 1);
    // The layout's owner is the scrolled page; the widgets below are created as its children.
    QWidget* page = col->parentWidget();

    col->addWidget(new SectionTitle(QStringLiteral("New message"), nullptr, page));
    auto* fields = new QWidget;
    auto* fv = new QVBoxLayout(fields);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    _title = new QLineEdit(fields);
    _title->setObjectName(QStringLiteral("broadcastTitleField"));
    _title->setPlaceholderText(app::tr(QStringLiteral("Title")));
    broadcastBareField(_title);
    fv->addWidget(_title);
    auto* divider = new QFrame(fields);
    divider->setFixedHeight(1);
    paintRoundedFill(divider, cssColor(s.line), 0);
    fv->addWidget(divider);
    _message = new QPlainTextEdit(fields);
    _message->setObjectName(QStringLiteral("broadcastMessageField"));
    _message->setPlaceholderText(app::tr(QStringLiteral("Message")));
    broadcastBareField(_message);
    // Between three and six lines at 22 pixels each, plus 12 for the padding above and below: 78
    // to 144 pixels.
    _message->setMinimumHeight(3 * 22 + 12);
    _message->setMaximumHeight(6 * 22 + 12);
    fv->addWidget(_message);
    AppCard::Options o;
    o.padding = QMargins(14, 6, 14, 6);
    col->addWidget(new AppCard(fields, o, page));

    auto* note = dlvText(
        app::tr(QStringLiteral(
            "Pops up on every open session instantly. Anyone opening the app within 48 hours sees it too.")),
        11, QFont::Normal, s.mutedText, page);
    note->setWrap(true);
    col->addWidget(note);

    // The button gets no text of its own; the mark and label laid out inside it take that place.
    _sendButton = smsSendButton({}, 48, page);
    _sendButton->setObjectName(QStringLiteral("sendToEveryone"));
    // The mark and the label sit together in the middle, in either direction.
    auto* inside = new QHBoxLayout(_sendButton);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(8);
    inside->addStretch();
    // The order of adding matters: page 0 is the megaphone and page 1 the spinner, and
    // refreshButton picks them by index. The fixed size keeps the label from jumping when they
    // swap.
    _sendMark = new QStackedWidget(_sendButton);
    _sendMark->setFixedSize(18, 18);
    _sendMark->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Megaphone, colmera::white, 18, _sendMark));
    _sendMark->addWidget(new platform::ui::Spinner(colmera::white, 16, 2, _sendMark));
    inside->addWidget(_sendMark, 0, Qt::AlignVCenter);
    _sendLabel = dlvText({}, 14, QFont::Bold, colmera::white, _sendButton);
    _sendLabel->setObjectName(QStringLiteral("sendLabel"));
    inside->addWidget(_sendLabel, 0, Qt::AlignVCenter);
    inside->addStretch();
    // Without this the mark and the label would take the mouse events meant for the button beneath
    // them.
    for (QWidget* w : { static_cast<QWidget*>(_sendMark), static_cast<QWidget*>(_sendLabel) })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<BroadcastScreen> self(this);
    connect(_sendButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_send();
    });
    col->addWidget(_sendButton);

    col->addSpacing(8);
    col->addWidget(new SectionTitle(QStringLiteral("Recent broadcasts"), nullptr, page));
    auto* listBox = new QWidget(page);
    _list = new QVBoxLayout(listBox);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    col->addWidget(listBox);
    col->addStretch();

    // These come last because they use the button, mark, label and list built above. The first
    // call also gives the label its text.
    refreshButton();
    rebuildList();
    _load();
}

// The age is worked out when a row is drawn and does not tick on; it changes at the next rebuild
// of the list.
QString BroadcastScreen::_when(const QString& createdAt) const
{
    return broadcastAge(createdAt, platform::clock().nowUtc());
}

// Brings button, mark and label in line with _sending, so it has to be called after every change
// of that flag.
void BroadcastScreen::refreshButton()
{
    _sendButton->setEnabled(!_sending);
    _sendMark->setCurrentIndex(_sending ? 1 : 0);
    _sendLabel->setText(
        app::tr(_sending ? QStringLiteral("Sending...") : QStringLiteral("Send to everyone")));
}

// Empties the list and draws one of three states: spinner, empty notice or rows. Loading goes
// first, otherwise "Nothing sent yet" would appear before the first answer is in.
void BroadcastScreen::rebuildList()
{
    smsClearLayout(_list);
    const auto& s = colmera::scheme();
    QWidget* box = _list->parentWidget();
    if (_loading) {
        _list->addWidget(new platform::ui::Spinner(colmera::accent, 28, 3, box), 0, Qt::AlignHCenter);
        return;
    }
    if (_rows.empty()) {
        auto* none
            = dlvText(app::tr(QStringLiteral("Nothing sent yet")), 13, QFont::Normal, s.mutedText, box);
        none->setObjectName(QStringLiteral("nothingSent"));
        none->setHAlign(Qt::AlignHCenter);
        _list->addWidget(none);
        return;
    }
    for (const Json& r : _rows) {
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* head = new QHBoxLayout;
        auto* title = dlvText(rowText(r, "title"), 14, QFont::Bold, s.ink, inner);
        title->setObjectName(QStringLiteral("rowTitle"));
        head->addWidget(title, 1);
        auto* age = dlvText(_when(rowText(r, "created_at")), 11, QFont::Normal, s.mutedText, inner);
        age->setObjectName(QStringLiteral("rowAge"));
        head->addWidget(age);
        v->addLayout(head);
        auto* body = dlvText(rowText(r, "body"), 13, QFont::Normal, s.secondaryText, inner);
        body->setObjectName(QStringLiteral("rowBody"));
        body->setWrap(true);
        v->addWidget(body);
        const QString by = rowText(r, "created_by_name");
        if (!by.isEmpty()) {
            auto* sender = dlvText(QStringLiteral("— ") + by, 11, QFont::Normal, s.mutedText, inner);
            sender->setObjectName(QStringLiteral("rowSender"));
            v->addWidget(sender);
        }
        auto* card = new AppCard(inner, box);
        // The row's id in the object name makes each card findable on its own.
        card->setObjectName(QStringLiteral("broadcastRow_") + rowText(r, "id"));
        _list->addWidget(card);
    }
}

// Does not raise the loading flag, so the reload after a send leaves the old rows on screen until
// the new ones arrive.
QCoro::Task<> BroadcastScreen::_load()
{
    QPointer<BroadcastScreen> self(this);
    const quint64 generation = ++_generation;
    try {
        // Descending order matters together with the limit: it keeps the 20 newest messages, drawn
        // from newest to oldest.
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("broadcast_messages"))
                              .select(QStringLiteral("id, title, body, created_by_name, created_at"))
                              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                              .limit(20)
                              .execute();
        // Stops if the screen is gone or a later load has started, so a slow old answer cannot
        // overwrite a newer one.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rows);
    } catch (...) {
        // A failed read keeps the rows shown.
        if (!self || generation != self->_generation)
            co_return;
    }
    // Reached after a failed read as well as a good one, so a failure does not leave the list
    // waiting.
    app::settleLoad(self.data(), self->_loading, &BroadcastScreen::rebuildList);
}

QCoro::Task<> BroadcastScreen::_send()
{
    QPointer<BroadcastScreen> self(this);
    // Both texts are copied before the first wait; the steps below work from the copies even if
    // the screen is closed meanwhile. Trimming makes a field of blanks count as empty.
    const QString title = _title->text().trimmed();
    const QString message = _message->toPlainText().trimmed();
    // Together with the flag set before the first wait, this keeps a second call from storing the
    // message twice.
    if (_sending)
        co_return;
    if (title.isEmpty() || message.isEmpty()) {
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Error, app::tr(QStringLiteral("Enter a title and a message")));
        co_return;
    }
    _sending = true;
    refreshButton();
    try {
        Json row = Json::object();
        row["title"] = title.toStdString();
        row["body"] = message.toStdString();
        row["created_by_name"] = broadcastSenderName(AppState::instance().ownerName()).toStdString();
        auto& db = platform::backend::BackendClient::instance();
        // The new row's id is asked for because the seen list below needs it. If the insert
        // throws, neither the push nor the clearing of the fields happens.
        const Json created = co_await db.from(QStringLiteral("broadcast_messages"))
                                 .insert(std::move(row))
                                 .select(QStringLiteral("id"))
                                 .single()
                                 .execute();
        // This device has seen its own message.
        try {
            // Trouble with the preferences is swallowed: the message is already stored, and
            // letting the error out would report the send as failed.
            auto& prefs = platform::prefs();
            const QStringList seen = prefs.getStringList(kBroadcastSeenKey).value_or(QStringList());
            prefs.setStringList(
                kBroadcastSeenKey, seenBroadcastsToSave(broadcastSeenWith(seen, rowText(created, "id"))));
        } catch (...) {
        }
        // The push has its own handler for the same reason: its failure only changes which notice
        // is shown.
        bool pushed = true;
        try {
            Json push = Json::object();
            push["title"] = title.toStdString();
            push["body"] = message.toStdString();
            push["type"] = "broadcast";
            push["tenant_id"] = AppState::tenantId().toStdString();
            co_await db.invoke(QStringLiteral("send-push-notification"), std::move(push));
        } catch (...) {
            pushed = false;
        }
        // The screen may have closed during the insert or the push; both have run by then, and
        // just the visible part is skipped.
        if (self) {
            self->_title->clear();
            self->_message->clear();
            if (pushed)
                platform::ui::showSnack(self, platform::ui::SnackTone::Success,
                    app::tr(QStringLiteral("Message sent to all app users")));
            else
                platform::ui::showSnack(self, platform::ui::SnackTone::Warning,
                    app::tr(QStringLiteral(
                        "The popup is on its way to every open app, but the phone push could not be sent.")));
            // The button stays in its sending state until the list has been read again. A failed
            // read is handled inside _load and does not turn into a send error.
            co_await self->_load();
        }
    } catch (...) {
        // The fields are not cleared on this path, so the text is still there for another try.
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnack(
                self, platform::ui::SnackTone::Error, failureLine(QStringLiteral("Could not send: "), why));
    }
    // Checked once more because the reload above is a further wait during which the screen can go
    // away.
    if (!self)
        co_return;
    // Success and failure both end here, which frees the button again. The early returns for a
    // running send or an empty field come before the flag is set and emit no signal.
    self->_sending = false;
    self->refreshButton();
    emit self->sendFinished();
}

QUILLORA_REGISTER_SCREEN(BroadcastScreen)

} // namespace app
