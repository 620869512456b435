/*
 * Reads SMS templates and broadcasts from the backend, turns each row into a plain record and
 * draws the records as cards; the credits part draws a wallet handed to it and starts purchases of
 * SMS packs. Every tab keeps its state in fields, and rebuild throws the shown body away and draws
 * a new one from them, so a change to a field shows only after a rebuild. The two list tabs share
 * loadRows, which lets just the newest read change the tab. Since a tab or dialog can be destroyed
 * while a coroutine waits, code that touches it after a wait goes through a QPointer first.
 */
#include "app/screens/more/sms_tabs.h"

#include "app/l10n/translations.h"
#include "app/screens/more/sms_kit.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/widgets/status_chip.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {

// Gives nullopt for a value that is not text, such as null or a number. An empty string still
// counts as present, so the cards test isEmpty as well before they draw a message line.
std::optional<QString> smsOptionalText(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (!v.is_string())
        return std::nullopt;
    return toText(v);
}

// An unreadable time comes back as an invalid QDateTime rather than an error, and the caller must
// test isValid before formatting it.
QDateTime smsLocalMoment(const QString& raw)
{
    const QDateTime d = parseIsoDateTime(raw);
    return d.isValid() ? d.toTimeZone(platform::clock().localZone()) : QDateTime();
}

// The empty view of a list tab: a large glyph over grey text.
QWidget* smsEmptyState(platform::ui::Glyph glyph, const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    col->addWidget(
        new platform::ui::GlyphWidget(glyph, colmera::scheme().strongLine, 52, w), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* t = dlvText(message, 14, QFont::Normal, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

// Swaps the single body widget of a tab. The body pointer is taken by reference, so the tab's own
// field points at the new widget afterwards; null is fine for the first call, when there is
// nothing to remove.
void smsReplaceBody(QVBoxLayout* col, QWidget*& body, QWidget* next)
{
    if (body) {
        col->removeWidget(body);
        // Deletion waits for the event loop, so the old body is hidden at once to keep it from
        // showing beside the new one.
        body->hide();
        // The old body may hold the very button whose click led here: a Buy click runs _buy and
        // its rebuild before the clicked signal has returned. Deleting the body directly would
        // destroy the sender in the middle of its own signal.
        body->deleteLater();
    }
    body = next;
    col->addWidget(body, 1);
}

// A template or history card's first line: the name in bold, a chip at the end.
QHBoxLayout* smsTitleLine(const QString& name, QWidget* chip, QWidget* parent)
{
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    auto* t = dlvText(name, 14, QFont::Bold, colmera::scheme().ink, parent);
    t->setObjectName(QStringLiteral("cardName"));
    t->setMaxLines(1);
    // The name takes all the spare width and is held to one line, so a long name cannot push the
    // chip off the card.
    h->addWidget(t, 1);
    h->addWidget(chip, 0, Qt::AlignVCenter);
    return h;
}

// Makes a message line of at most two wrapped lines, which keeps cards of similar height however
// long the SMS is. The object name is passed in because one card can hold two of these lines.
platform::ui::TextBlock* smsClampedText(const QString& s, const QString& name, QWidget* parent)
{
    auto* t = dlvText(s, 12, QFont::Normal, colmera::scheme().secondaryText, parent);
    t->setObjectName(name);
    t->setWrap(true);
    t->setMaxLines(2);
    return t;
}

} // namespace

// --- rules

std::optional<SmsTemplate> SmsTemplate::fromMap(const Json& row)
{
    const Json& id = rowField(row, "id");
    // The id must be text; a row with a numeric or missing id yields nothing and the loader skips
    // it, while the other rows are still listed.
    if (!id.is_string())
        return std::nullopt;
    SmsTemplate t;
    t.id = toText(id);
    t.name = rowText(row, "name");
    t.category = rowText(row, "category");
    // An empty category is treated like a missing one, so the chip on the card is never blank.
    if (t.category.isEmpty())
        t.category = QStringLiteral("general");
    t.messageEn = smsOptionalText(row, "message_en");
    t.messageAr = smsOptionalText(row, "message_ar");
    return t;
}

// The order here is also the order in the dialog's box, so the first entry is the one selected
// when the dialog opens. The list is built once, on the first call, and shared after that.
const QStringList& smsTemplateCategories()
{
    static const QStringList categories { QStringLiteral("hr"), QStringLiteral("ops"),
        QStringLiteral("events"), QStringLiteral("finance"), QStringLiteral("general") };
    return categories;
}

// Builds the row for the insert. For example, an English text of "  Hello " is stored as "Hello",
// and an Arabic text of only spaces is stored as null. The name is trimmed but not checked for
// being empty; _save_ does that before calling.
Json smsTemplateInsert(const QString& name, const QString& en, const QString& ar, const QString& category)
{
    auto orNull = [](const QString& s) {
        const QString t = s.trimmed();
        return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
    };
    Json row = Json::object();
    row["name"] = name.trimmed().toStdString();
    row["message_en"] = orNull(en);
    row["message_ar"] = orNull(ar);
    // A category outside the list is stored as "hr". That differs from reading, where
    // SmsTemplate::fromMap turns a missing category into "general".
    row["category"]
        = (smsTemplateCategories().contains(category) ? category : QStringLiteral("hr")).toStdString();
    return row;
}

std::optional<SmsBroadcastRecord> SmsBroadcastRecord::fromMap(const Json& row)
{
    const Json& id = rowField(row, "id");
    if (!id.is_string())
        return std::nullopt;
    SmsBroadcastRecord b;
    b.id = toText(id);
    b.createdAt = parseIsoDateTime(rowText(row, "created_at"));
    // The creation time is required because smsHistoryTime falls back on it when there is no
    // sending time; a row without a readable one is dropped from the history.
    if (!b.createdAt.isValid())
        return std::nullopt;
    b.name = rowText(row, "name");
    b.message = rowText(row, "message");
    b.status = rowText(row, "status");
    if (b.status.isEmpty())
        b.status = QStringLiteral("draft");
    b.recipientCount = smsWhole(row, "recipient_count");
    b.sentCount = smsWhole(row, "sent_count");
    b.failedCount = smsWhole(row, "failed_count");
    // A missing or unreadable sending time leaves sentAt unset instead of holding an invalid time,
    // so testing the optional is enough for readers of the record.
    const QDateTime sent = parseIsoDateTime(rowText(row, "sent_at"));
    if (sent.isValid())
        b.sentAt = sent;
    return b;
}

// Matches the stored status exactly, in lower case: "sent" is green, but "Sent" or "draft" falls
// through to grey. Pass the raw status here, not the upper-case text shown on the chip.
QColor smsStatusColor(const QString& status)
{
    if (status == QLatin1String("sent"))
        return colmera::success;
    if (status == QLatin1String("sending"))
        return colmera::warning;
    if (status == QLatin1String("failed"))
        return colmera::danger;
    return colmera::mutedText;
}

QString smsHistoryTime(const SmsBroadcastRecord& b)
{
    // With a creation time of 09:00 UTC, a sending time of 09:05 UTC and a device two hours ahead
    // of UTC, the card shows 11:05; without the sending time it would show 11:00.
    const QDateTime at = (b.sentAt ? *b.sentAt : b.createdAt).toTimeZone(platform::clock().localZone());
    return fmtDate(at, QStringLiteral("d MMM · h:mm a"));
}

QString smsActivityTime(const Json& entry)
{
    const QDateTime at = smsLocalMoment(rowText(entry, "created_at"));
    return at.isValid() ? fmtDate(at, QStringLiteral("d MMM · HH:mm")) : QString();
}

// A delta of 500 becomes "+500", while zero and negative deltas get no added sign. In Arabic the
// result is wrapped in a left-to-right isolate (U+2066) and its closing mark (U+2069), so the text
// holds two invisible characters that matter when comparing it.
QString smsDeltaText(const Json& entry)
{
    const qint64 delta = smsWhole(entry, "delta");
    const QString shown = delta > 0 ? QStringLiteral("+") + fmtNum(double(delta)) : fmtNum(double(delta));
    // The sign stays before the figure in a right-to-left line.
    return appIsArabic() ? QChar(0x2066) + shown + QChar(0x2069) : shown;
}

QString smsPackTitle(const SmsPack& pack)
{
    return fmtNum(pack.size) + QLatin1Char(' ') + app::tr(QStringLiteral("SMS"));
}

QString smsPackPriceLine(const SmsPack& pack)
{
    return fmtEgp(pack.price) + QStringLiteral(" · ") + smsPackPerSms(pack) + QLatin1Char(' ') + egp()
        + QLatin1Char(' ') + app::tr(QStringLiteral("per SMS"));
}

// --- the list tabs

SmsListTab::SmsListTab(QWidget* parent)
    : QWidget(parent)
{
    // Only the layout is made here. The base constructor cannot call rebuild, which is still pure
    // virtual at this point, so each derived constructor calls it once its own widgets exist.
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
}

// Shared path of both list tabs: await the rows, let keep store them in the derived tab, then
// redraw. The arguments are taken by value so that they live in the coroutine for as long as the
// read takes, after the caller's own variables are gone.
QCoro::Task<> SmsListTab::loadRows(
    QCoro::Task<Json> read, std::function<void(const Json&)> keep, QString failure)
{
    QPointer<SmsListTab> self(this);
    // Numbers this load. If load 1 is still waiting when load 2 starts, the field holds 2; when
    // the rows of load 1 arrive, 1 differs from 2 and they are dropped, even if they come last.
    const quint64 generation = ++_generation;
    try {
        const Json rows = co_await std::move(read);
        // The pointer test must come first, since the generation is read through it. An outdated
        // load leaves the loading flag alone too, as the flag now belongs to the newer load.
        if (!self || generation != self->_generation)
            co_return;
        // Runs only after the check above, which is what allows the keep functions to capture a
        // plain this pointer to their tab.
        keep(rows);
        app::settleLoad(self.data(), self->_loading, &SmsListTab::rebuild);
    } catch (...) {
        // The reason is taken first because it needs the exception being handled and nothing of
        // the tab, which may already be gone.
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // keep has not stored new rows when the read fails, so this rebuild shows the earlier list
        // again, or the empty view if there was none. An outdated load that fails has returned
        // above and shows no message.
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnack(self, platform::ui::SnackTone::Error, failureLine(failure, why));
        emit self->loaded();
    }
}

// --- templates

SmsTemplatesTab::SmsTemplatesTab(QWidget* parent)
    : SmsListTab(parent)
{
    setObjectName(QStringLiteral("templatesTab"));
    // The button must exist before the first rebuild, which ends by raising it through this
    // pointer.
    _fab = taskFab(this, app::tr(QStringLiteral("New Template")));
    _fab->setObjectName(QStringLiteral("addTemplate"));
    _fab->setToolTip(app::tr(QStringLiteral("New Template")));
    QPointer<SmsTemplatesTab> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->openAddDialog();
    });
    rebuild();
    // The returned task is not awaited; the coroutine goes on by itself, and loadRows copes with
    // the tab being destroyed meanwhile.
    _load();
}

// The button floats over the list and is not part of the column layout, so it has to be placed
// again at every change of size.
void SmsTemplatesTab::resizeEvent(QResizeEvent*)
{
    taskPlaceFab(this, _fab);
}

// Opens the dialog without blocking and returns at once. The dialog deletes itself when closed, so
// callers must not keep the returned pointer beyond that.
SmsAddTemplateDialog* SmsTemplatesTab::openAddDialog()
{
    QPointer<SmsTemplatesTab> self(this);
    // This lambda is itself a coroutine, and its captured pointer lives in the function object
    // held by the dialog, not in the coroutine. The dialog can be deleted while the reload is
    // still running, so self may be used only before the first wait, as it is here.
    auto* d = new SmsAddTemplateDialog(this, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_load();
    });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

// Starts a read and passes it to loadRows; it is no coroutine itself, so the flag and the progress
// view are set before it returns. Each load shows progress again, also over a list already filled,
// unlike the history tab.
QCoro::Task<> SmsTemplatesTab::_load()
{
    _loading = true;
    rebuild();
    QCoro::Task<Json> read = platform::backend::BackendClient::instance()
                                 .from(QStringLiteral("sms_templates"))
                                 .select(QStringLiteral("id, name, category, message_en, message_ar"))
                                 .order(QStringLiteral("category"), platform::backend::SortOrder::Ascending)
                                 .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                 .limit(200)
                                 .execute();
    return loadRows(
        std::move(read),
        [this](const Json& rows) {
            // The rows are collected in a fresh list that replaces the old one as a whole, so a
            // reload never doubles entries and templates deleted on the server disappear.
            QList<SmsTemplate> list;
            for (const Json& r : rowsOf(rows))
                if (auto t = SmsTemplate::fromMap(r))
                    list.append(*t);
            _templates = list;
        },
        QStringLiteral("Could not load SMS templates"));
}

// Picks one of three views: progress, the empty view or the cards. The loading flag is tested
// first, so an empty list is not announced as "No templates yet" before the read has ended.
void SmsTemplatesTab::rebuild()
{
    if (_loading) {
        smsReplaceBody(_col, _body, new LoadingWidget({}, this));
    } else if (_templates.isEmpty()) {
        smsReplaceBody(_col, _body,
            smsEmptyState(platform::ui::Glyph::Megaphone, QStringLiteral("No templates yet"), this));
    } else {
        QVBoxLayout* col = nullptr;
        auto* scroll = smsScrollColumn(this, 80, 10, &col);
        // smsScrollColumn hands back the column through its last argument; the widget that column
        // lies on becomes the parent of the cards.
        QWidget* page = col->parentWidget();
        for (const SmsTemplate& t : _templates) {
            auto* inner = new QWidget;
            auto* v = new QVBoxLayout(inner);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(6);
            v->addLayout(smsTitleLine(t.name, dlvPill(t.category, colmera::accent, inner), inner));
            if (t.messageEn && !t.messageEn->isEmpty())
                v->addWidget(smsClampedText(
                    QStringLiteral("EN: ") + *t.messageEn, QStringLiteral("englishLine"), inner));
            if (t.messageAr && !t.messageAr->isEmpty())
                v->addWidget(smsClampedText(
                    QStringLiteral("AR: ") + *t.messageAr, QStringLiteral("arabicLine"), inner));
            auto* card = new AppCard(inner, page);
            card->setObjectName(QStringLiteral("template_") + t.id);
            col->addWidget(card);
        }
        col->addStretch();
        smsReplaceBody(_col, _body, scroll);
    }
    // A newly created child widget lies above its older siblings, so each new body would cover the
    // floating button without this.
    _fab->raise();
}

// --- the add dialog

SmsAddTemplateDialog::SmsAddTemplateDialog(QWidget* parent, std::function<QCoro::Task<>()> reload)
    : SmsAddTemplateDialog(parent, std::move(reload),
        Buttons { new QPushButton(app::tr(QStringLiteral("Cancel"))),
            new QPushButton(app::tr(QStringLiteral("Save"))) })
{
}

// The public constructor creates both buttons and delegates here, because the base class needs
// them before the body of any constructor runs, and the same pointers are needed again below for
// names, colours and signals.
SmsAddTemplateDialog::SmsAddTemplateDialog(QWidget* parent, std::function<QCoro::Task<>()> reload, Buttons b)
    : FormDialog(parent, app::tr(QStringLiteral("New Template")), new QWidget, { b.cancel, b.save })
    , _reload(std::move(reload))
    , _save(b.save)
{
    setObjectName(QStringLiteral("addTemplateDialog"));
    QWidget* body = content();
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    _name = new QLineEdit(body);
    _name->setObjectName(QStringLiteral("templateName"));
    _name->setPlaceholderText(app::tr(QStringLiteral("Template Name *")));
    smsFieldLook(_name);
    col->addWidget(_name);
    col->addWidget(smsCaption(app::tr(QStringLiteral("Category")), body));
    _category = new QComboBox(body);
    _category->setObjectName(QStringLiteral("templateCategory"));
    // Each entry carries the stored value as its data as well as its text. _save_ reads the data,
    // so the visible text could be changed without affecting what is stored.
    for (const QString& c : smsTemplateCategories())
        _category->addItem(c, c);
    smsFieldLook(_category);
    col->addWidget(_category);
    _en = new QPlainTextEdit(body);
    _en->setObjectName(QStringLiteral("templateEnglish"));
    _en->setPlaceholderText(app::tr(QStringLiteral("English Message")));
    // Comes to 86 pixels (3 * 22 + 20). The height is fixed, so a longer message scrolls inside
    // the field and the dialog does not grow; the Arabic field uses the same figure.
    _en->setFixedHeight(3 * 22 + 20);
    smsFieldLook(_en);
    col->addWidget(_en);
    _ar = new QPlainTextEdit(body);
    _ar->setObjectName(QStringLiteral("templateArabic"));
    _ar->setPlaceholderText(app::tr(QStringLiteral("Arabic Message")));
    _ar->setFixedHeight(3 * 22 + 20);
    _ar->setLayoutDirection(Qt::RightToLeft);
    smsFieldLook(_ar);
    col->addWidget(_ar);

    b.cancel->setObjectName(QStringLiteral("templateCancel"));
    b.save->setObjectName(QStringLiteral("templateSave"));
    paintInk(b.save, colmera::accent, 0, 700);
    connect(b.cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPointer<SmsAddTemplateDialog> self(this);
    connect(b.save, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save_();
    });
}

// Stores the template, then closes the dialog and lets the tab reload. An empty name ends it
// silently, with nothing sent and the dialog still open.
QCoro::Task<> SmsAddTemplateDialog::_save_()
{
    QPointer<SmsAddTemplateDialog> self(this);
    const QString name = _name->text().trimmed();
    // The flag stops a second call while an insert is running, including a direct call that does
    // not come from the disabled button; otherwise the same template could be inserted twice.
    if (name.isEmpty() || _saving)
        co_return;
    _saving = true;
    _save->setEnabled(false);
    const QString category = _category->currentData().toString();
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("sms_templates"))
            .insert(smsTemplateInsert(name, _en->toPlainText(), _ar->toPlainText(), category))
            .execute();
        // If the dialog was closed and deleted during the insert, everything after this point is
        // skipped, including the reload of the list.
        if (!self)
            co_return;
        if (self->_reload)
            self->_reload();
        self->accept();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // Only a failure unlocks the form again; after a success the dialog closes. The typed
        // texts are left in place so the user can simply press Save once more.
        self->_saving = false;
        self->_save->setEnabled(true);
        // The message goes to the parent when there is one, and to the dialog itself otherwise.
        platform::ui::showSnack(self->parentWidget() ? self->parentWidget() : self.data(),
            platform::ui::SnackTone::Error, failureLine(QStringLiteral("Could not save template: "), why));
        emit self->saveFailed();
    }
}

// --- history

SmsHistoryTab::SmsHistoryTab(QWidget* parent)
    : SmsListTab(parent)
{
    setObjectName(QStringLiteral("historyTab"));
    QPointer<SmsHistoryTab> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

QCoro::Task<> SmsHistoryTab::_load()
{
    // Progress is shown only while there are no broadcasts to show. A refresh over a filled list
    // leaves the cards in place until the new rows arrive, and a failed refresh leaves them as
    // they were.
    const bool first = _broadcasts.isEmpty();
    _loading = first;
    if (first)
        rebuild();
    QCoro::Task<Json> read
        = platform::backend::BackendClient::instance()
              .from(QStringLiteral("sms_broadcasts"))
              .select(QStringLiteral("id, name, message, status, target_type, target_dept, "
                                     "recipient_count, sent_count, failed_count, created_at, "
                                     "sent_at, branches(name)"))
              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
              .limit(50)
              .execute();
    return loadRows(
        std::move(read),
        [this](const Json& rows) {
            // Rows that fromMap rejects are left out, so fewer cards than rows read is possible.
            // The order of the query, newest creation time first, is kept.
            QList<SmsBroadcastRecord> list;
            for (const Json& r : rowsOf(rows))
                if (auto b = SmsBroadcastRecord::fromMap(r))
                    list.append(*b);
            _broadcasts = list;
        },
        QStringLiteral("Could not load SMS broadcasts"));
}

void SmsHistoryTab::rebuild()
{
    if (_loading) {
        smsReplaceBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    if (_broadcasts.isEmpty()) {
        smsReplaceBody(_col, _body,
            smsEmptyState(platform::ui::Glyph::Clock, QStringLiteral("No broadcasts sent yet"), this));
        return;
    }
    const auto& s = colmera::scheme();
    QVBoxLayout* col = nullptr;
    auto* scroll = smsScrollColumn(this, 24, 10, &col);
    QWidget* page = col->parentWidget();
    for (const SmsBroadcastRecord& b : _broadcasts) {
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        // On the dark page the status tones are lifted so they stay readable.
        const auto onPage = [&s](const QColor& c) { return s.dark ? c.lighter(170) : c; };
        // The chip shows the upper-case status text, while its colour is chosen from the raw
        // status, which smsStatusColor expects.
        auto* chip = dlvPill(statusText(b.status).toUpper(), onPage(smsStatusColor(b.status)), inner);
        chip->setObjectName(QStringLiteral("statusChip"));
        v->addLayout(smsTitleLine(b.name, chip, inner));
        v->addWidget(smsClampedText(b.message, QStringLiteral("messageLine"), inner));
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        // For 48 sent, 50 recipients and 2 failed the line reads "48/50" followed by "2 failed";
        // with no failures the second part is left out.
        auto* counts
            = dlvText(QString::number(b.sentCount) + QLatin1Char('/') + QString::number(b.recipientCount), 12,
                QFont::DemiBold, s.secondaryText, inner);
        counts->setObjectName(QStringLiteral("countsLine"));
        line->addWidget(counts);
        if (b.failedCount > 0) {
            auto* failed = dlvText(app::tr(QStringLiteral("%1 failed")).arg(b.failedCount), 12,
                QFont::DemiBold, onPage(colmera::danger), inner);
            failed->setObjectName(QStringLiteral("failedLine"));
            line->addWidget(failed);
        }
        // The stretch pushes the time to the far end of the line, whether or not the failed count
        // is there.
        line->addStretch();
        auto* when = dlvText(smsHistoryTime(b), 11, QFont::Normal, s.mutedText, inner);
        when->setObjectName(QStringLiteral("timeLine"));
        line->addWidget(when);
        v->addLayout(line);
        auto* card = new AppCard(inner, page);
        card->setObjectName(QStringLiteral("broadcast_") + b.id);
        col->addWidget(card);
    }
    col->addStretch();
    smsReplaceBody(_col, _body, scroll);
}

// --- credits

SmsCreditsTab::SmsCreditsTab(std::function<QCoro::Task<>()> loadBalance, QWidget* parent)
    : QWidget(parent)
    , _loadBalance(std::move(loadBalance))
{
    setObjectName(QStringLiteral("creditsTab"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    QPointer<SmsCreditsTab> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_refresh();
    }));
    // Nothing is read here: with no wallet set yet this draws the progress view, which stays until
    // setWallet brings a value.
    rebuild();
}

// Every call redraws the whole tab. Passing none goes back to the progress view, but a purchase
// being started and the last payment address are kept, as they are fields of their own.
void SmsCreditsTab::setWallet(const std::optional<Json>& wallet)
{
    _wallet = wallet;
    rebuild();
}

QCoro::Task<> SmsCreditsTab::_refresh()
{
    // Without a wallet there is nothing to pull down.
    if (!_wallet || !_loadBalance)
        co_return;
    // Nothing after this wait touches the tab, so no guard is needed. The new balance is not
    // returned here; it has to arrive through setWallet.
    co_await _loadBalance();
}

QList<QPushButton*> SmsCreditsTab::buyButtons() const
{
    // Finds the buttons by the object name that rebuild gives them, so the two must be changed
    // together.
    return findChildren<QPushButton*>(QStringLiteral("buyButton"));
}

// Asks for a payment page for the pack and opens it in the browser. The outcome concerns only the
// opening: the purchase itself is finished outside the app, and new credits show when a later
// wallet is set.
QCoro::Task<> SmsCreditsTab::_buy(int packSize)
{
    if (_buying)
        co_return;
    QPointer<SmsCreditsTab> self(this);
    // Holds the pack size rather than a plain flag: a set value blocks further purchases, and its
    // number tells rebuild which button gets the spinner.
    _buying = packSize;
    rebuild();
    bool opened = false;
    try {
        const QUrl url = co_await requestSmsCheckout(packSize);
        // The page's address stays on the tab, also for a browser that did not open.
        if (self)
            self->_lastCheckout = url;
        // A browser that does not open is turned into an exception so that it shares the message
        // and the clean-up with a failed checkout request. The exception's own text is not shown
        // to the user.
        if (!platform::launcher::launchExternal(url))
            throw std::runtime_error("the browser did not open");
        opened = true;
        if (self)
            platform::ui::showSnack(self, platform::ui::SnackTone::Neutral,
                app::tr(QStringLiteral(
                    "Finish the payment in the browser — credits appear here a few seconds after.")));
    } catch (...) {
        if (self)
            platform::ui::showSnack(self, platform::ui::SnackTone::Error,
                app::tr(QStringLiteral("Could not open the payment page. Try again.")));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the buttons always come back to life. The signal
    // is sent last, when buying() is already empty and the view is redrawn; its argument tells
    // whether the page opened, not whether anything was paid.
    self->_buying.reset();
    self->rebuild();
    emit self->purchaseFinished(opened);
}

// Redraws everything from the wallet, the purchase being started and the last payment address. The
// wallet JSON is parsed anew each time, so there is no second copy to keep in step.
void SmsCreditsTab::rebuild()
{
    if (!_wallet) {
        smsReplaceBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    const auto& s = colmera::scheme();
    const SmsWallet w = SmsWallet::fromJson(*_wallet);
    QVBoxLayout* col = nullptr;
    auto* scroll = smsScrollColumn(this, 24, 10, &col);
    QWidget* page = col->parentWidget();

    // The wallet card.
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(dlvText(app::tr(QStringLiteral("SMS left")), 12, QFont::DemiBold, s.mutedText, inner));
    // A balance of 0 or below is drawn in the danger colour, lifted on the dark page; from 1
    // upwards it takes the normal ink.
    auto* balance = dlvText(fmtNum(double(w.balance)), 34, QFont::Black,
        w.balance < 1 ? (s.dark ? colmera::danger.lighter(170) : colmera::danger) : s.ink, inner);
    balance->setObjectName(QStringLiteral("walletBalance"));
    v->addWidget(balance);
    auto* stats = new QHBoxLayout;
    // Adds one labelled figure to the stats row. It captures the surrounding locals by reference,
    // which holds only because it is called right here and never stored.
    auto stat = [&](const QString& label, qint64 value, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(dlvText(label, 11, QFont::Normal, s.mutedText, inner));
        auto* figure = dlvText(fmtNum(double(value)), 16, QFont::Bold, s.ink, inner);
        figure->setObjectName(QString::fromLatin1(name));
        box->addWidget(figure);
        stats->addLayout(box, 1);
    };
    stat(app::tr(QStringLiteral("Free this month")), w.allowance, "walletAllowance");
    stat(app::tr(QStringLiteral("Used this month")), w.usedMonth, "walletUsed");
    v->addLayout(stats);
    // The sentence is joined from translated parts around the fixed allowance constant, so it
    // reads the same for every wallet; the allowance of this wallet is the figure above it.
    auto* note = dlvText(app::tr(QStringLiteral("Every active branch gets")) + QLatin1Char(' ')
            + QString::number(kSmsMonthlyAllowance) + QLatin1Char(' ')
            + app::tr(
                QStringLiteral("free SMS each month (unused free SMS do not carry over). Bought SMS never expire. Arabic messages use 1 SMS per 70 characters, English per 160.")),
        11, QFont::Normal, s.secondaryText, inner);
    note->setWrap(true);
    v->addWidget(note);
    col->addWidget(new AppCard(inner, page));

    // The packs.
    col->addSpacing(6);
    col->addWidget(dlvText(app::tr(QStringLiteral("Buy SMS")), 15, QFont::Bold, s.ink, page));
    QPointer<SmsCreditsTab> self(this);
    for (const SmsPack& pack : smsPacks()) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* title = dlvText(smsPackTitle(pack), 14, QFont::Bold, s.ink, row);
        title->setObjectName(QStringLiteral("packTitle"));
        names->addWidget(title);
        auto* price = dlvText(smsPackPriceLine(pack), 12, QFont::Normal, s.mutedText, row);
        price->setObjectName(QStringLiteral("packPrice"));
        names->addWidget(price);
        h->addLayout(names, 1);
        auto* buy = new QPushButton(row);
        buy->setObjectName(QStringLiteral("buyButton"));
        buy->setProperty("pack", pack.size);
        buy->setCursor(Qt::PointingHandCursor);
        // The fixed size keeps the row from shifting when the text gives way to the spinner.
        buy->setFixedSize(78, 36);
        paintSolidButton(buy, (s.dark ? colmera::deepGreen.lighter(160) : colmera::ink).name(), 10,
            QStringLiteral("font-weight:700;"), s.raised.name(), s.mutedText.name());
        // All the buttons are disabled while one purchase is starting, but only the chosen pack
        // shows a spinner. With pack 500 being bought, the button for 500 spins and the others
        // keep the text "Buy", greyed.
        buy->setEnabled(!_buying);
        if (_buying && *_buying == pack.size) {
            auto* bl = new QHBoxLayout(buy);
            bl->setContentsMargins(0, 0, 0, 0);
            bl->addWidget(new platform::ui::Spinner(colmera::white, 16, 2, buy), 0, Qt::AlignCenter);
        } else {
            buy->setText(app::tr(QStringLiteral("Buy")));
        }
        // The size is copied so that the click handler, which runs long after this loop, does not
        // refer to the loop's pack.
        const int size = pack.size;
        connect(buy, &QPushButton::clicked, this, [self, size] {
            if (self)
                self->_buy(size);
        });
        h->addWidget(buy, 0, Qt::AlignVCenter);
        auto* card = new AppCard(row, page);
        card->setObjectName(QStringLiteral("pack_") + QString::number(pack.size));
        col->addWidget(card);
    }

    // Empty until a first checkout address has been received. Because the address is a field, the
    // line comes back after every rebuild; a later purchase replaces it.
    if (!_lastCheckout.isEmpty()) {
        auto* link = dlvText(
            app::tr(QStringLiteral("Payment page")) + QStringLiteral(": ") + _lastCheckout.toDisplayString(),
            11, QFont::Normal, s.mutedText, page);
        link->setObjectName(QStringLiteral("checkoutLink"));
        link->setWrap(true);
        col->addWidget(link);
    }

    // The movements.
    col->addSpacing(6);
    col->addWidget(dlvText(app::tr(QStringLiteral("Recent activity")), 15, QFont::Bold, s.ink, page));
    if (w.history.empty()) {
        auto* none
            = dlvText(app::tr(QStringLiteral("No SMS activity yet.")), 13, QFont::Normal, s.mutedText, page);
        none->setObjectName(QStringLiteral("noActivity"));
        col->addWidget(none);
    } else {
        auto* list = new QWidget;
        auto* lv = new QVBoxLayout(list);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(10);
        // Entries appear in the order the wallet gives them, all in one card. An entry whose time
        // cannot be read keeps its line with an empty time.
        for (const Json& e : w.history) {
            auto* line = new QWidget(list);
            line->setObjectName(QStringLiteral("activityLine"));
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            auto* names = new QVBoxLayout;
            names->setSpacing(1);
            auto* label = dlvText(smsReasonLabel(rowText(e, "reason")), 13, QFont::DemiBold, s.ink, line);
            label->setObjectName(QStringLiteral("activityLabel"));
            names->addWidget(label);
            auto* when = dlvText(smsActivityTime(e), 11, QFont::Normal, s.mutedText, line);
            when->setObjectName(QStringLiteral("activityTime"));
            names->addWidget(when);
            h->addLayout(names, 1);
            // Only a gain is green; zero and spent SMS take the normal ink, which matches
            // smsDeltaText adding a plus sign only above zero.
            const bool plus = smsWhole(e, "delta") > 0;
            auto* delta = dlvText(smsDeltaText(e), 14, QFont::Bold, plus ? colmera::success : s.ink, line);
            delta->setObjectName(QStringLiteral("activityDelta"));
            // A signed figure reads left to right in either language.
            delta->setLayoutDirection(Qt::LeftToRight);
            h->addWidget(delta);
            lv->addWidget(line);
        }
        col->addWidget(new AppCard(list, page));
    }
    col->addStretch();
    smsReplaceBody(_col, _body, scroll);
}

} // namespace app
