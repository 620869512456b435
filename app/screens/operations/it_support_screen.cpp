/*
 * Lists IT support tickets, filters them by status, moves a ticket to its next status and files
 * new tickets with an optional photo. _load fetches the tickets into _tickets, and rebuildBody
 * draws them through _filter, so switching the filter needs no request. A card's button goes
 * through _updateStatus and the new-ticket sheet through _save; after a successful write both
 * start a fresh _load instead of editing _tickets. The free functions at the top turn status and
 * priority codes into words, colours and the next action. The coroutines hold a QPointer to the
 * screen and test it after waiting, as the screen may be gone.
 */
#include "app/screens/operations/it_support_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/maintenance_orders_kit.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

using platform::backend::BackendClient;

bool itScrArabic()
{
    return AppState::instance().isArabic();
}

// The language is read at each call, so a widget keeps the wording it was built with until it is
// built again. The bytes are taken as UTF-8, which the Arabic literals need.
QString itScrT(const char* en, const char* ar)
{
    return itScrArabic() ? QString::fromUtf8(ar) : QString::fromUtf8(en);
}

QLabel* itScrBadge(const QString& label, const QColor& c, QWidget* parent)
{
    auto* b = new QLabel(label, parent);
    // Stops QLabel from guessing that the label is rich text; the word can come straight from a
    // stored code.
    b->setTextFormat(Qt::PlainText);
    // The fill is the text colour at 12 percent opacity; HexArgb is needed to keep that alpha in
    // the name.
    paintPill(b, c.name(), colmera::withOpacity(c, 0.12).name(QColor::HexArgb), 8, QStringLiteral("2px 8px"),
        QStringLiteral("font-size:9pt;font-weight:700;"));
    return b;
}

// Stores null instead of an empty string, so a ticket without a photo has no photo_url value at
// all.
Json itScrTextOrNull(const QString& s)
{
    return s.isEmpty() ? Json(nullptr) : Json(s.toStdString());
}

} // namespace

// A ticket with an empty status is treated as pending, so its card still gets a badge and the
// Start button.
QString itStatusOf(const Json& ticket)
{
    const QString s = rowText(ticket, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

// Arabic looks the code up in statusText; otherwise the code itself becomes the word, with
// underscores turned into spaces: "in_progress" reads "in progress". The copy is needed because
// replace changes the string in place.
QString itWord(const QString& code)
{
    if (itScrArabic())
        return statusText(code);
    QString word = code;
    return word.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The Arabic lookup uses the upper-case code, so "high" is looked up as "HIGH". Otherwise the code
// is returned unchanged, and a caller wanting capitals has to apply them.
QString itPriorityWord(const QString& priority)
{
    return itScrArabic() ? statusText(priority.toUpper()) : priority;
}

QString itStatusBadge(const QString& status)
{
    return itWord(status);
}

// Pending and any unknown status share the muted colour.
QColor itStatusColor(const QString& status)
{
    if (status == QLatin1String("in_progress"))
        return colmera::warning;
    if (status == QLatin1String("resolved"))
        return colmera::success;
    return colmera::mutedText;
}

// Defines the path of a ticket: pending, then in_progress, then resolved. A resolved ticket
// returns an empty action, and the empty label tells _ticketCard to draw no button. Any other
// status, in_progress included, offers Resolve. The language is a parameter, so the result depends
// on the arguments alone.
ItAction itActionOf(const QString& status, bool arabic)
{
    if (status == QLatin1String("resolved"))
        return {};
    if (status == QLatin1String("pending"))
        return { arabic ? QStringLiteral("بدء") : QStringLiteral("Start"), QStringLiteral("in_progress") };
    return { arabic ? QStringLiteral("حل") : QStringLiteral("Resolve"), QStringLiteral("resolved") };
}

// An empty priority reads as medium, which is also what the new-ticket form preselects.
QString itPriorityOf(const Json& ticket)
{
    const QString p = rowText(ticket, "priority");
    return p.isEmpty() ? QStringLiteral("medium") : p;
}

// Medium has no branch of its own: it and any unknown priority get the info colour.
QColor itPriorityColor(const QString& priority)
{
    if (priority == QLatin1String("urgent"))
        return colmera::danger;
    if (priority == QLatin1String("high"))
        return colmera::warning;
    if (priority == QLatin1String("low"))
        return colmera::mutedText;
    return colmera::info;
}

// "all" is a filter key, not a status, and returns the whole list. Any other key keeps the tickets
// whose stored status equals it exactly, in their loaded order: pending, resolved, pending under
// "pending" gives the first and third.
Rows itFiltered(const Rows& tickets, const QString& filter)
{
    if (filter == QLatin1String("all"))
        return tickets;
    Rows out;
    for (const Json& t : tickets)
        if (rowText(t, "status") == filter)
            out.push_back(t);
    return out;
}

ItSupportScreen::ItSupportScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ItSupportScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(itScrT("IT Support", "دعم تكنولوجيا المعلومات"),
        itScrT("Technical support tickets", "تذاكر الدعم الفني"), nullptr, this));

    auto* chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // Lets the row of chips widen with the screen; when the chips need more room than that, the
    // area scrolls sideways.
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(52);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chips = new QWidget;
    auto* ch = new QHBoxLayout(_chips);
    ch->setContentsMargins(16, 8, 16, 8);
    ch->setSpacing(8);
    QPointer<ItSupportScreen> self(this);
    // The keys are the stored status codes and stay the same in both languages; only the labels
    // are translated.
    const std::pair<QString, QString> filters[] = { { QStringLiteral("all"), itScrT("All", "الكل") },
        { QStringLiteral("pending"), itStatusBadge(QStringLiteral("pending")) },
        { QStringLiteral("in_progress"), itStatusBadge(QStringLiteral("in_progress")) },
        { QStringLiteral("resolved"), itStatusBadge(QStringLiteral("resolved")) } };
    for (const auto& [key, label] : filters) {
        auto* chip = new platform::ui::ChoiceChip(label, _chips);
        chip->setObjectName(QStringLiteral("filter_") + key);
        chip->setSelectedColor(colmera::accent);
        // Exclusivity works among buttons with the same parent, which is why the chips are all
        // created under _chips.
        chip->setAutoExclusive(true);
        chip->setChecked(key == _filter);
        // The handler needs its own copy of the key, because the filters array lives only until
        // the constructor returns.
        const QString k = key;
        connect(chip, &QAbstractButton::clicked, this, [self, k] {
            if (self)
                self->setFilter(k);
        });
        ch->addWidget(chip);
    }
    ch->addStretch();
    chipScroll->setWidget(_chips);
    _col->addWidget(chipScroll);

    // Created before the first rebuildBody, so that call can already raise it above the new body.
    _fab = taskFab(this, QString());
    _fab->setObjectName(QStringLiteral("newTicketButton"));
    _fab->setToolTip(itScrT("New Ticket", "تذكرة جديدة"));
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_newTicket();
    });
    rebuildBody();
    _load();
}

// The floating button is not added to the column here, so it has to be placed again whenever the
// size changes.
void ItSupportScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (_fab) {
        taskPlaceFab(this, _fab);
        _fab->raise();
    }
}

void ItSupportScreen::setFilter(const QString& filter)
{
    // Set before rebuildBody, which reads it to choose the cards.
    _filter = filter;
    // Chips are found by object name, so a call from code updates them just as a click does.
    // setChecked does not emit clicked, so this cannot call itself again. Qt will not uncheck the
    // checked button of an exclusive group; it is checking the new chip that clears the old one.
    for (auto* chip : _chips->findChildren<platform::ui::ChoiceChip*>())
        chip->setChecked(chip->objectName() == QStringLiteral("filter_") + filter);
    rebuildBody();
}

QCoro::Task<> ItSupportScreen::_load()
{
    QPointer<ItSupportScreen> self(this);
    // Numbers the loads so that a late answer can be recognised: if load 2 begins while load 1
    // waits, load 1 sees that _generation is no longer 1 and drops its rows.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuildBody();
    try {
        auto q = BackendClient::instance().from(QStringLiteral("it_requests"));
        // branches(name) brings the related branch along inside each ticket; _ticketCard reads the
        // name from that nested object.
        q.select(
            QStringLiteral("id, status, priority, category, title, description, photo_url, branches(name)"));
        // Without a selected branch no condition is added, and tickets are fetched regardless of
        // branch.
        if (const auto& branch = AppState::instance().selectedBranchId())
            q.eq(QStringLiteral("branch_id"), *branch);
        q.order(QStringLiteral("created_at")).limit(200);
        const Json rows = co_await q.execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_tickets = rowsOf(rows);
        settleLoad(self.data(), self->_loading, &ItSupportScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // An overtaken load must not clear _loading or show its error, because the newer load is
        // still running or has already settled.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &ItSupportScreen::rebuildBody,
            failureLine(itScrT("Could not load IT tickets: ", "تعذّر تحميل تذاكر الدعم: "), why));
    }
}

// Replaces the area below the chips with the loading widget, the empty text or the card list. The
// bar, the chips and the floating button survive, so the scroll position of the chips is kept.
void ItSupportScreen::rebuildBody()
{
    if (_body) {
        _col->removeWidget(_body);
        // deleteLater instead of delete, because a rebuild may be set off by a button inside the
        // old body, which must outlive its own click signal.
        _body->deleteLater();
        _body = nullptr;
    }
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else {
        const Rows shown = itFiltered(_tickets, _filter);
        // This covers both an empty load and a filter that matches nothing.
        if (shown.empty()) {
            _body = taskCentredText(itScrT("No tickets", "لا توجد تذاكر"), this);
            _body->setObjectName(QStringLiteral("noTickets"));
        } else {
            QList<QWidget*> cards;
            for (const Json& t : shown)
                cards << _ticketCard(t);
            QScrollArea* scroll = opsCardList(this, cards, QMargins(16, 8, 16, 90), 10);
            scroll->setObjectName(QStringLiteral("ticketList"));
            _body = scroll;
        }
    }
    // Added at the end of the column, which keeps it below the chips; the stretch gives it the
    // remaining height.
    _col->addWidget(_body, 1);
    // A new child widget is stacked above its older siblings, so the button has to be brought to
    // the front after each rebuild.
    if (_fab)
        _fab->raise();
}

QWidget* ItSupportScreen::_ticketCard(const Json& t)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("ticketCard"));
    paintBox(card, colmera::scheme().surface, colmera::scheme().line, 14);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    const QString priority = itPriorityOf(t);
    const QString status = itStatusOf(t);
    // The capitals are applied here: "medium" shows as "MEDIUM". Arabic has no letter case, so its
    // words are unaffected.
    auto* pb = itScrBadge(itPriorityWord(priority).toUpper(), itPriorityColor(priority), card);
    pb->setObjectName(QStringLiteral("priorityBadge"));
    top->addWidget(pb);
    auto* sb = itScrBadge(itStatusBadge(status), itStatusColor(status), card);
    sb->setObjectName(QStringLiteral("statusBadge"));
    top->addWidget(sb);
    top->addStretch();
    top->addWidget(
        styledText(itWord(rowText(t, "category")), TextStyle::of(11, QFont::Normal, colmera::scheme().mutedText), card));
    v->addLayout(top);
    auto* title = styledText(rowText(t, "title"), TextStyle::of(13, QFont::Bold, colmera::scheme().ink), card);
    title->setObjectName(QStringLiteral("ticketTitle"));
    v->addWidget(title);
    if (!rowText(t, "description").isEmpty())
        v->addWidget(styledText(
            rowText(t, "description"), TextStyle::of(11, QFont::Normal, colmera::scheme().mutedText), card));
    if (!rowField(t, "photo_url").is_null() && !rowText(t, "photo_url").isEmpty())
        v->addWidget(new MtPhotoBox(rowText(t, "photo_url"), 120, card));
    auto* bottom = new QHBoxLayout;
    // The stretch makes the branch name take the free width, pushing the action button to the end
    // of the row even when the name is empty.
    bottom->addWidget(styledText(rowText(rowField(t, "branches"), "name"),
                          TextStyle::of(11, QFont::Normal, colmera::scheme().mutedText), card),
        1);
    const ItAction action = itActionOf(status, itScrArabic());
    if (!action.label.isEmpty()) {
        auto* b = new QPushButton(action.label, card);
        b->setObjectName(QStringLiteral("ticketAction"));
        b->setFixedHeight(32);
        paintSolidButton(b, colmera::deepGreen.name(), 8,
            QStringLiteral("font-weight:700;padding:0px 14px;margin:0px;min-height:0px;"));
        QPointer<ItSupportScreen> self(this);
        // Copied, because t refers to a row in a list that is local to rebuildBody and gone by the
        // time of a click.
        const QString id = rowText(t, "id");
        const QString next = action.next;
        connect(b, &QPushButton::clicked, this, [self, id, next, b] {
            if (!self)
                return;
            // Blocks a second click during the request. Nothing enables this button again: success
            // and failure both lead to a rebuild, which replaces the card with a new one. Using b
            // is fine here, as it is the sender of the signal and so still exists.
            b->setEnabled(false);
            self->_updateStatus(id, next);
        });
        bottom->addWidget(b);
    }
    v->addLayout(bottom);
    return card;
}

// Writes the new status and leaves _tickets alone; the list changes only when the following load
// brings the row back.
QCoro::Task<> ItSupportScreen::_updateStatus(QString id, QString status)
{
    QPointer<ItSupportScreen> self(this);
    Json values = Json::object();
    values["status"] = status.toStdString();
    try {
        co_await BackendClient::instance()
            .from(QStringLiteral("it_requests"))
            .update(values)
            .eq(QStringLiteral("id"), id)
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self) {
            platform::ui::showSnackBar(
                self, failureLine(itScrT("Could not update ticket status: ", "تعذّر تحديث حالة التذكرة: "), why), colmera::danger);
            // Draws fresh cards from the unchanged tickets, which gives the user a working button
            // for another try.
            self->rebuildBody();
        }
        co_return;
    }
    if (self)
        self->_load();
}

// Uploads the photo, if there is one, then inserts the ticket. Returns true only once the row is
// written. A blank title or a save already in progress returns false without a message. Between
// the waits it uses just locals and shared instances, so the screen is tested only when its
// members are needed again.
QCoro::Task<bool> ItSupportScreen::_save(ItNewTicket ticket)
{
    QPointer<ItSupportScreen> self(this);
    const QString title = ticket.title.trimmed();
    if (title.isEmpty() || _saving)
        co_return false;
    _saving = true;
    try {
        QString photoUrl;
        if (!ticket.photo.isEmpty()) {
            // The type is read from the bytes themselves and supplies both the extension and the
            // content type. Anything that is not an image throws before the upload, so no ticket
            // is inserted either.
            const std::optional<MediaType> type = mediaTypeOfBytes(ticket.photo);
            if (!type || !type->isImage)
                throw std::runtime_error("The photo is not an image");
            // The current time in milliseconds sets the names of successive uploads apart.
            const QString name = QStringLiteral("it_")
                + QString::number(platform::clock().nowUtc().toMSecsSinceEpoch()) + type->extension;
            // Uploaded before the insert, so the ticket never points to a photo that failed to
            // arrive.
            co_await BackendClient::instance()
                .storage(QStringLiteral("it_requests"))
                .upload(name, ticket.photo, type->contentType);
            photoUrl = BackendClient::instance().storage(QStringLiteral("it_requests")).getPublicUrl(name);
        }
        const auto& branch = AppState::instance().selectedBranchId();
        // The branch is the one selected at this moment, after any upload, and is null when none
        // is selected.
        const Json row { { "branch_id", branch ? Json(branch->toStdString()) : Json(nullptr) },
            { "category", ticket.category.toStdString() }, { "priority", ticket.priority.toStdString() },
            { "title", title.toStdString() }, { "description", ticket.description.trimmed().toStdString() },
            { "photo_url", itScrTextOrNull(photoUrl) } };
        co_await BackendClient::instance().from(QStringLiteral("it_requests")).insert(row).execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self) {
            self->_saving = false;
            platform::ui::showSnackBar(
                self, failureLine(itScrT("Could not submit ticket: ", "تعذّر إرسال التذكرة: "), why), colmera::danger);
        }
        co_return false;
    }
    // The ticket is already stored, so the answer is true even though the screen no longer exists.
    if (!self)
        co_return true;
    self->_saving = false;
    // Not awaited, so the sheet can close while the list reloads.
    self->_load();
    co_return true;
}

void ItSupportScreen::_newTicket()
{
    QVBoxLayout* col = nullptr;
    auto* sheet
        = taskSheet(this, QStringLiteral("newTicketSheet"), itScrT("New Ticket", "تذكرة جديدة"), &col);
    QWidget* content = sheet->content();
    // Shared by the photo and save handlers, which both outlive this function. It only collects
    // the photo; the other values are read from the fields on saving.
    auto form = std::make_shared<ItNewTicket>();
    auto* title
        = taskField(col, itScrT("Title", "العنوان"), QStringLiteral("ticketTitleField"), {}, itScrArabic());
    col->addWidget(styledText(itScrT("Description", "الوصف"),
        TextStyle::of(12, QFont::DemiBold, colmera::scheme().secondaryText), content));
    auto* desc = new QPlainTextEdit(content);
    desc->setObjectName(QStringLiteral("ticketDescription"));
    desc->setFixedHeight(78);
    col->addWidget(desc);
    col->addWidget(styledText(itScrT("Category", "الفئة"),
        TextStyle::of(12, QFont::DemiBold, colmera::scheme().secondaryText), content));
    auto* category = new QComboBox(content);
    category->setObjectName(QStringLiteral("ticketCategory"));
    // The visible word is translated while the item data keeps the code, and the code is what gets
    // saved.
    for (const char* c : { "pos", "network", "printer", "software", "hardware", "other" })
        category->addItem(itWord(QString::fromLatin1(c)), QString::fromLatin1(c));
    col->addWidget(category);
    col->addWidget(styledText(itScrT("Priority", "الأولوية"),
        TextStyle::of(12, QFont::DemiBold, colmera::scheme().secondaryText), content));
    auto* priority = new QComboBox(content);
    priority->setObjectName(QStringLiteral("ticketPriority"));
    for (const char* p : { "low", "medium", "high", "urgent" })
        priority->addItem(itPriorityWord(QString::fromLatin1(p)), QString::fromLatin1(p));
    // Index 1 is "medium" in the list above; reordering that list means changing this number.
    priority->setCurrentIndex(1);
    col->addWidget(priority);
    auto* photo
        = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Camera, colmera::scheme().ink, 16),
            itScrT("Add Photo", "إضافة صورة"), content);
    photo->setObjectName(QStringLiteral("ticketPhoto"));
    col->addWidget(photo);
    QPointer<QPushButton> photoGuard(photo);
    connect(photo, &QPushButton::clicked, photo, [content, form, photoGuard] {
        const std::optional<platform::pickers::PickedFile> picked = platform::pickers::pickers().pickImage(
            content, platform::pickers::ImageSource::Camera, 1600, 70);
        // Cancelling or an empty file keeps a photo chosen earlier. The button is tested because
        // the sheet may have gone while the picker was open.
        if (!picked || picked->bytes.isEmpty() || !photoGuard)
            return;
        form->photo = picked->bytes;
        photoGuard->setText(itScrT("Photo selected", "تم اختيار الصورة"));
    });
    auto* save = new QPushButton(itScrT("Save", "حفظ"), content);
    save->setObjectName(QStringLiteral("saveTicket"));
    save->setFixedHeight(44);
    paintSolidButton(save, colmera::accent.name(), 8, QStringLiteral("font-weight:700;"),
        colmera::withOpacity(colmera::accent, 0.4).name(QColor::HexArgb));
    col->addWidget(save);
    QPointer<ItSupportScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<QPushButton> saveGuard(save);
    // The sheet is the context of the connection, so the handler is dropped with it and cannot
    // reach the plain field pointers after that.
    connect(
        save, &QPushButton::clicked, sheet, [self, guard, saveGuard, form, title, desc, category, priority] {
            if (!self || !saveGuard || !saveGuard->isEnabled())
                return;
            // A copy, so choosing another photo during the request does not alter the ticket being
            // sent.
            ItNewTicket t = *form;
            t.title = title->text();
            t.description = desc->toPlainText();
            t.category = category->currentData().toString();
            t.priority = priority->currentData().toString();
            // Returns before the button is disabled, so the user can add a title and press Save
            // again.
            if (t.title.trimmed().isEmpty())
                return;
            const QString label = saveGuard->text();
            saveGuard->setEnabled(false);
            saveGuard->setText(QStringLiteral("..."));
            // The values go in as parameters because a coroutine keeps those in its own frame;
            // captures would be lost with the temporary lambda at the first wait.
            [](QPointer<ItSupportScreen> self, QPointer<platform::ui::BottomSheet> guard,
                QPointer<QPushButton> save, QString label, ItNewTicket t) -> QCoro::Task<> {
                bool ok = false;
                // Whatever is thrown, ok stays false and the code below still runs, so the button
                // does not stay stuck on "...".
                try {
                    if (self)
                        ok = co_await self->_save(t);
                } catch (...) {
                }
                if (save) {
                    save->setEnabled(true);
                    save->setText(label);
                }
                // The sheet closes only after a stored ticket; otherwise it stays open with the
                // typed text for another attempt.
                if (ok && guard)
                    guard->close();
            }(self, guard, saveGuard, label, t);
        });
    sheet->open();
}

QUILLORA_REGISTER_SCREEN(ItSupportScreen)

} // namespace app
