/*
 * Lets staff text an SMS to the loaded customers, narrowed by area, brand or both. The free
 * functions hold the rules for matching, counting, pricing and wording, and the screen applies
 * them to the guest list it loads once at construction. A filter or language choice goes through a
 * setter that stores it and rebuilds the chips, header and button, while typing refreshes only the
 * button and counter. Sending runs from confirmation through a wallet check, a broadcast record
 * and delivery to recording the outcome. Loading and sending are coroutines that may outlive the
 * widget, so they test a QPointer before touching it after a wait.
 */
#include "app/screens/crm/customer_broadcast_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/screens/more/sms_kit.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/services/sms_wallet.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/sms_segments.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextCursor>
#include <QVBoxLayout>

#include <set>

namespace app {

namespace {

QString cbcTrimmed(const Json& row, std::string_view column)
{
    // Filter values, chip values and phones all pass through this trim, so a row stored as " Maadi
    // " still matches the chip "Maadi".
    return rowText(row, column).trimmed();
}

} // namespace

// --- rules

QStringList cbcDistinct(const Rows& guests, std::string_view column)
{
    // The set removes duplicates and sorts in one step. Comparison is by character code and
    // case-sensitive, so "Maadi" and "maadi" stay two values. Blank values are skipped and never
    // become a chip.
    std::set<QString> values;
    for (const Json& g : guests)
        if (const QString v = cbcTrimmed(g, column); !v.isEmpty())
            values.insert(v);
    return QStringList(values.begin(), values.end());
}

// An empty filter lets every value through, and two set filters must both hold. With area "Maadi"
// and no brand, a Maadi guest of any brand passes. A guest whose phone is blank after trimming is
// dropped whatever the filters say, so neither the count nor the spend includes them.
Rows cbcMatched(const Rows& guests, const std::optional<QString>& area, const std::optional<QString>& brand)
{
    Rows out;
    for (const Json& g : guests) {
        if (cbcTrimmed(g, "phone").isEmpty())
            continue;
        if (area && cbcTrimmed(g, "area") != *area)
            continue;
        if (brand && cbcTrimmed(g, "last_brand") != *brand)
            continue;
        out.push_back(g);
    }
    return out;
}

// One entry per distinct trimmed number, in order of first appearance, so two guests sharing a
// phone get one SMS. Numbers are compared as text: the same number written with and without a
// space counts twice.
QStringList cbcPhones(const Rows& matched)
{
    QStringList out;
    for (const Json& g : matched)
        if (const QString p = cbcTrimmed(g, "phone"); !p.isEmpty() && !out.contains(p))
            out << p;
    return out;
}

// Adds up rows rather than phones. Two guests with one shared phone, spending 100 and 250, give
// one recipient but a spend of 350.
double cbcSpend(const Rows& matched)
{
    double sum = 0;
    for (const Json& g : matched)
        sum += rowNumber(g, "total_spend");
    return sum;
}

QString cbcSpendText(double spend)
{
    // The fixed English locale keeps digits and grouping the same whatever the device locale:
    // 12345 reads "12,345". The value is rounded first, so formatting with no decimals has nothing
    // left to round.
    static const QLocale english(QLocale::English);
    return egp() + QLatin1Char(' ') + english.toString(roundHalfAway(spend), 'f', 0);
}

QString cbcAudienceLabel(const std::optional<QString>& area, const std::optional<QString>& brand)
{
    // This text becomes the broadcast's stored name. Area comes before brand, and an unset filter
    // adds nothing, so no filters gives just the translated "Customers".
    QString label = app::tr(QStringLiteral("Customers"));
    if (area)
        label += QStringLiteral(" · ") + *area;
    if (brand)
        label += QStringLiteral(" · ") + *brand;
    return label;
}

qint64 cbcNeeded(const QString& message, qint64 phones)
{
    // Each recipient is charged for every segment: a message of 2 segments to 150 phones needs
    // 300. The cast comes before the multiplication so that the product is computed in 64 bits.
    return qint64(smsSegments(message)) * phones;
}

QString cbcResultText(qint64 sent, qint64 failed)
{
    QString s = app::tr(QStringLiteral("Sent to")) + QLatin1Char(' ') + fmtCount(sent, QStringLiteral("customers"));
    // The failed part appears only when there is a failure; 3 failures add " (3 failed)" in
    // English.
    if (failed >= 1)
        s += QStringLiteral(" (") + QString::number(failed) + QLatin1Char(' ')
            + app::tr(QStringLiteral("failed")) + QLatin1Char(')');
    return s;
}

// --- the screen

CustomerBroadcastScreen::CustomerBroadcastScreen(QWidget* parent)
    : QWidget(parent)
{
    const auto& s = colmera::scheme();
    _col = guestScreenFrame(this, QStringLiteral("CustomerBroadcastScreen"), QStringLiteral("SMS Broadcast"),
        QStringLiteral("All customers, or filter by area or brand"), {});

    auto* stackHost = new QWidget(this);
    auto* stack = new QStackedLayout(stackHost);
    // Page order matters: rebuild() shows index 0 while loading and index 1 otherwise, so the
    // loading page must be added before the scroll area.
    stack->addWidget(new LoadingWidget({}, stackHost));
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = smsScrollColumn(stackHost, 24, 10, &col);
    stack->addWidget(scroll);
    _body = scroll;
    _col->addWidget(stackHost, 1);
    // The scroll column's own widget is the parent for the controls below, so they scroll together
    // and are destroyed with it.
    QWidget* page = col->parentWidget();

    // The header card: recipients and their spend.
    auto* head = new QWidget;
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(12);
    hh->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Megaphone, colmera::accent, 30, head), 0,
        Qt::AlignVCenter);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    _countText = dlvText({}, 28, QFont::Black, s.ink, head);
    _countText->setObjectName(QStringLiteral("recipientCount"));
    left->addWidget(_countText);
    left->addWidget(dlvText(
        app::tr(QStringLiteral("customers will receive this")), 12, QFont::Normal, s.mutedText, head));
    hh->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    _spendText = dlvText({}, 16, QFont::Bold, s.green, head);
    _spendText->setObjectName(QStringLiteral("spendFigure"));
    _spendText->setHAlign(Qt::AlignTrailing);
    right->addWidget(_spendText);
    auto* spendLabel
        = dlvText(app::tr(QStringLiteral("their total spend")), 12, QFont::Normal, s.mutedText, head);
    spendLabel->setHAlign(Qt::AlignTrailing);
    right->addWidget(spendLabel);
    hh->addLayout(right);
    col->addWidget(new AppCard(head, page));

    auto* filterBox = new QWidget(page);
    _filters = new QVBoxLayout(filterBox);
    _filters->setContentsMargins(0, 0, 0, 0);
    _filters->setSpacing(8);
    col->addWidget(filterBox);

    col->addWidget(smsCaption(app::tr(QStringLiteral("Message")), page));
    _message = new QPlainTextEdit(page);
    _message->setObjectName(QStringLiteral("customerMessage"));
    _message->setPlaceholderText(app::tr(QStringLiteral("Type your SMS…")));
    smsFieldLook(_message);
    _message->setMinimumHeight(3 * 22 + 20);
    _message->setMaximumHeight(6 * 22 + 20);
    col->addWidget(_message);
    _counter = dlvText({}, 11, QFont::Normal, s.mutedText, page);
    _counter->setObjectName(QStringLiteral("messageCounter"));
    _counter->setHAlign(Qt::AlignTrailing);
    col->addWidget(_counter);
    QPointer<CustomerBroadcastScreen> self(this);
    connect(_message, &QPlainTextEdit::textChanged, this, [self] {
        if (!self)
            return;
        QString t = self->_message->toPlainText();
        if (t.size() > kCbcMessageLimit) {
            // The box holds at most the limit: what goes beyond is cut off.
            const QSignalBlocker block(self->_message);
            self->_message->setPlainText(t.left(kCbcMessageLimit));
            // setPlainText puts the cursor back at the start, so it is moved to the end to let
            // typing carry on there.
            self->_message->moveCursor(QTextCursor::End);
        }
        self->refreshButton();
    });

    auto* langLine = new QHBoxLayout;
    langLine->setSpacing(10);
    langLine->addWidget(
        dlvText(app::tr(QStringLiteral("Language")), 12, QFont::DemiBold, s.mutedText, page), 0, Qt::AlignVCenter);
    _langRow = new QWidget(page);
    // The layout installs itself on the row. rebuild() casts it back to QHBoxLayout without a
    // check, so the type here must stay the same.
    new QHBoxLayout(_langRow);
    _langRow->layout()->setContentsMargins(0, 0, 0, 0);
    langLine->addWidget(_langRow, 1, Qt::AlignVCenter);
    col->addLayout(langLine);

    _sendButton = smsSendButton({}, 50, page);
    _sendButton->setObjectName(QStringLiteral("sendCustomers"));
    connect(_sendButton, &QPushButton::clicked, this, [self] {
        // The count is taken at the click, from the filters as they stand then, and serves only
        // the wording of the confirmation.
        if (self)
            self->_confirmSend(cbcPhones(self->_matched()).size());
    });
    col->addWidget(_sendButton);
    col->addStretch();

    // Both calls come last because rebuild() uses the filter box, language row, header texts,
    // message box and button, which must all exist by then. _load() runs up to its first wait
    // before returning, and the rest follows from the event loop.
    rebuild();
    _load();
}

Rows CustomerBroadcastScreen::_matched() const
{
    return cbcMatched(_guests, _area, _brand);
}

QString CustomerBroadcastScreen::recipientCountText() const
{
    return _countText->text();
}

QString CustomerBroadcastScreen::spendText() const
{
    return _spendText->text();
}

void CustomerBroadcastScreen::setArea(const std::optional<QString>& area)
{
    // A value that is not among the loaded areas is ignored, so a filter can't be set to something
    // no chip offers. An empty optional is accepted and means all areas.
    if (area && !_areas.contains(*area))
        return;
    _area = area;
    rebuild();
}

void CustomerBroadcastScreen::setBrand(const std::optional<QString>& brand)
{
    if (brand && !_brands.contains(*brand))
        return;
    _brand = brand;
    rebuild();
}

void CustomerBroadcastScreen::setLanguage(const QString& lang)
{
    // Only the two codes the language chips offer are accepted; anything else leaves the current
    // choice in place.
    if (lang != QLatin1String("en") && lang != QLatin1String("ar"))
        return;
    _lang = lang;
    rebuild();
}

QWidget* CustomerBroadcastScreen::_filterChips(
    const QStringList& values, const std::optional<QString>& selected, bool brand)
{
    const auto& s = colmera::scheme();
    if (values.isEmpty()) {
        // This label and the chip box below are made without a parent; the caller's addWidget
        // gives them one and with it their ownership.
        auto* none = dlvText(app::tr(QStringLiteral("No data yet")), 12, QFont::Normal, s.mutedText, nullptr);
        none->setObjectName(brand ? QStringLiteral("brandNoData") : QStringLiteral("areaNoData"));
        return none;
    }
    auto* box = new QWidget;
    box->setObjectName(brand ? QStringLiteral("brandChips") : QStringLiteral("areaChips"));
    auto* flow = new platform::ui::FlowLayout(box, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QPointer<CustomerBroadcastScreen> self(this);
    // Builds the click handler for one chip. The value is captured by copy, because the lists it
    // came from can be replaced by a later load while the chip still exists.
    auto pick = [self, brand](std::optional<QString> v) {
        return [self, brand, v] {
            if (!self)
                return;
            if (brand)
                self->setBrand(v);
            else
                self->setArea(v);
        };
    };
    // "All" is marked as chosen exactly when the optional is empty, and clicking it passes an
    // empty optional to the setter.
    auto* all = smsChip(app::tr(QStringLiteral("All")), !selected, pick(std::nullopt), box);
    all->setObjectName(QStringLiteral("chipAll"));
    flow->addWidget(all);
    for (const QString& v : values) {
        auto* chip = smsChip(v, selected && *selected == v, pick(v), box);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setProperty("value", v);
        flow->addWidget(chip);
    }
    return box;
}

void CustomerBroadcastScreen::rebuild()
{
    // The rebuild replaces chips but not the message box, so text already typed survives a change
    // of filter, a change of language or a finished load.
    if (auto* stack = qobject_cast<QStackedLayout*>(_body->parentWidget()->layout()))
        stack->setCurrentIndex(_loading ? 0 : 1);
    smsClearLayout(_filters);
    QWidget* box = _filters->parentWidget();
    _filters->addWidget(smsCaption(app::tr(QStringLiteral("Brand")), box));
    _filters->addWidget(_filterChips(_brands, _brand, true));
    _filters->addWidget(smsCaption(app::tr(QStringLiteral("Area")), box));
    _filters->addWidget(_filterChips(_areas, _area, false));

    auto* row = static_cast<QHBoxLayout*>(_langRow->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // This can run from the click of the very chip being removed, so the widget is deleted
            // later, once that click has returned, and hidden at once so it doesn't linger. takeAt
            // hands over the layout item, which does not own the widget and is deleted separately.
            w->deleteLater();
        }
        delete item;
    }
    QPointer<CustomerBroadcastScreen> self(this);
    row->addWidget(smsLanguageChips(
        { { QStringLiteral("en"), trFor(u"CustomerBroadcastScreen", QStringLiteral("EN")) }, { QStringLiteral("ar"), QStringLiteral("ع") } },
        _lang,
        [self](const QString& code) {
            if (self)
                self->setLanguage(code);
        },
        _langRow));
    refreshHeader();
    refreshButton();
}

void CustomerBroadcastScreen::refreshHeader()
{
    const Rows matched = _matched();
    // The figure counts distinct phones, the same list that _send() delivers to, so it agrees with
    // the number on the button.
    _countText->setText(QString::number(cbcPhones(matched).size()));
    _spendText->setText(cbcSpendText(cbcSpend(matched)));
}

void CustomerBroadcastScreen::refreshButton()
{
    const qint64 count = cbcPhones(_matched()).size();
    const QString message = _message->toPlainText();
    // The counter shows the raw length, spaces included, because the limit is applied to the raw
    // text. The enabled test uses the trimmed text, so a message of blanks can't be sent.
    _counter->setText(QString::number(message.size()) + QLatin1Char('/') + QString::number(kCbcMessageLimit));
    _sendButton->setEnabled(!_sending && count > 0 && !message.trimmed().isEmpty());
    _sendButton->setText(_sending ? app::tr(QStringLiteral("Sending…"))
                                  : app::tr(QStringLiteral("Send to")) + QLatin1Char(' ')
                + fmtCount(count, QStringLiteral("customers")));
}

QCoro::Task<> CustomerBroadcastScreen::_load()
{
    QPointer<CustomerBroadcastScreen> self(this);
    _loading = true;
    rebuild();
    try {
        const Rows rows = co_await fetchAllRows([](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("crm_guests"))
                .select(QStringLiteral("name, phone, area, last_brand, total_spend"))
                .whereNot(platform::backend::Condition::is(
                    QStringLiteral("phone"), platform::backend::IsValue::Null))
                .range(first, last)
                .execute();
        });
        // The screen may have been closed during the wait, so nothing of it is touched before this
        // test.
        if (!self)
            co_return;
        // The lists are replaced before the filters are checked against them, and the rebuild
        // comes after both, so the chips, header and button all show the new state.
        self->_guests = rows;
        self->_areas = cbcDistinct(rows, "area");
        self->_brands = cbcDistinct(rows, "last_brand");
        // A choice the new list no longer holds is dropped.
        if (self->_area && !self->_areas.contains(*self->_area))
            self->_area.reset();
        if (self->_brand && !self->_brands.contains(*self->_brand))
            self->_brand.reset();
        self->_loading = false;
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // With no guests there are no phones, so the rebuild below shows a count of 0 and disables
        // sending. loaded() is emitted on failure too, so it means the load has ended, not that it
        // succeeded.
        self->_guests.clear();
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnack(
            self, platform::ui::SnackTone::Error, failureLine(QStringLiteral("Could not load guests: "), why));
        emit self->loaded();
    }
}

void CustomerBroadcastScreen::_confirmSend(qint64 count)
{
    QPointer<CustomerBroadcastScreen> self(this);
    const bool yes = platform::ui::confirm(this, app::tr(QStringLiteral("Send broadcast?")),
        app::tr(QStringLiteral("This will send an SMS to")) + QLatin1Char(' ') + fmtCount(count, QStringLiteral("customers")) + QLatin1Char('.'),
        app::tr(QStringLiteral("Send")), app::tr(QStringLiteral("Cancel")));
    // The dialog is modal and the screen can be destroyed while it is open, so the pointer is
    // tested as well as the answer. _send() works out the phones again instead of taking the
    // count.
    if (yes && self)
        self->_send();
}

QCoro::Task<> CustomerBroadcastScreen::_send()
{
    QPointer<CustomerBroadcastScreen> self(this);
    // Message, phones, label and language are copied before the first wait. Edits or new filters
    // made while sending therefore don't change what goes out, and closing the screen doesn't take
    // the data away.
    const QString message = _message->toPlainText().trimmed();
    const QStringList phones = cbcPhones(_matched());
    // This early exit happens before the flag is set, so it emits no sendFinished().
    if (_sending || message.isEmpty() || phones.isEmpty())
        co_return;
    const QString label = cbcAudienceLabel(_area, _brand);
    const QString lang = _lang;
    // Set before the first wait, this disables the button and turns away a second call until
    // finish() clears it.
    _sending = true;
    refreshButton();
    // Every path after the flag is set must end here, or the button stays on "Sending…". If the
    // screen is gone, there is nothing to reset and no signal is emitted.
    auto finish = [self] {
        if (!self)
            return;
        self->_sending = false;
        self->refreshButton();
        emit self->sendFinished();
    };
    try {
        const Json wallet = co_await readSmsWallet();
        const qint64 balance = SmsWallet::fromJson(wallet).balance;
        const qint64 needed = cbcNeeded(message, phones.size());
        // The check comes before the record is created, so a refused send leaves no broadcast row
        // behind. With 60 phones and 2 segments, 120 are needed: a balance of 100 is refused,
        // while exactly 120 goes through.
        if (balance < needed) {
            if (self)
                platform::ui::showSnack(self, platform::ui::SnackTone::Error,
                    smsInsufficientText(
                        Json(needed), Json(balance), QStringLiteral("Top up in SMS → Credits.")));
            finish();
            co_return;
        }
        Json row = Json::object();
        row["name"] = label.toStdString();
        row["message"] = message.toStdString();
        row["target_type"] = "customers";
        row["recipient_count"] = qint64(phones.size());
        row["status"] = "sending";
        // The row is created with status "sending" before delivery, because its id is needed both
        // to deliver and to record the outcome afterwards.
        const QString id = co_await createSmsBroadcast(std::move(row));

        const SmsDelivery d = co_await deliverSmsBroadcast(id, message, phones, lang);
        const QString recordFailure = co_await smsRecordDelivery(id, d, &failureOwnText);
        if (self) {
            const QString result = cbcResultText(d.sent, d.failed);
            // A failure to record the outcome is kept apart from a failure to deliver. If some
            // messages went out, the result is still shown, as a warning with the reason added; if
            // none did, the whole broadcast is reported as failed.
            if (!recordFailure.isEmpty() && d.anySent())
                platform::ui::showSnack(self, platform::ui::SnackTone::Warning,
                    result + QStringLiteral(" — ")
                        + app::tr(QStringLiteral("the history could not be updated: ")) + recordFailure);
            else if (!recordFailure.isEmpty())
                platform::ui::showSnack(self, platform::ui::SnackTone::Error,
                    app::tr(QStringLiteral("Broadcast failed")) + QStringLiteral(": ") + recordFailure);
            else
                platform::ui::showSnack(self,
                    d.anySent() ? platform::ui::SnackTone::Success : platform::ui::SnackTone::Error, result);
            // The text is cleared only if something was sent, so after a complete failure it stays
            // in the box for another try. Clearing triggers a button refresh while the sending
            // flag is still set; finish() then refreshes it again.
            if (d.anySent())
                self->_message->clear();
        }
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // Only the message depends on the screen being open; the exception is caught either way,
        // and finish() below runs after success and failure alike.
        if (self)
            platform::ui::showSnack(self, platform::ui::SnackTone::Error,
                failureLine(QStringLiteral("Broadcast failed"), why));
    }
    finish();
}

QUILLORA_REGISTER_SCREEN(CustomerBroadcastScreen)

} // namespace app
