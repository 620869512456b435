/*
 * Runs the delivery vouchers from list to redemption: free functions derive state, labels, link
 * and SMS text from a voucher row and talk to the backend, while DeliveryVouchers builds the tab
 * and its sheets on top of them. A tap in the list opens the detail sheet, which leads to sending
 * the SMS or to the redeem sheet; a new voucher is inserted, the screen reloaded, and the same
 * detail sheet opened for the new row. The flows are coroutines, and a sheet, the screen or this
 * object can disappear while one waits, so they hold QPointers and test them again after a wait.
 * Two members stop repeated taps: _creating for a running insert and _smsInFlight for the voucher
 * ids whose SMS is being sent. Redemption is settled by the database, through an update that
 * applies just to a voucher still active.
 */
#include "app/screens/operations/delivery_vouchers.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/tappable.h"
#include "app/l10n/translations.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/screens/operations/delivery_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/widgets/status_chip.h"
#include "app/utils/media_type.h"
#include "app/utils/sms_segments.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/documents/export_files.h"
#include "platform/documents/qr_code.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <qcorosignal.h>

#include <cmath>
#include <memory>

namespace app {

namespace {

// The QR code of a text, `px` square, dark modules on white.
QImage dlvQrImage(const QString& payload, int px)
{
    // RGB32 has no alpha, and a new QImage holds undefined pixels. The white fill is therefore
    // both the background of the code and the whole answer when the text can't be encoded.
    QImage img(px, px, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QByteArray bytes = payload.toUtf8();
    const platform::documents::QrCode code = platform::documents::encodeQrCode(bytes, QR_ECLEVEL_M);
    if (!code)
        return img;
    const int n = code->width;
    // Two empty modules stay free on each side. A code 21 modules wide at 180 px gives cells of
    // 180 / (21 + 4) = 7.2 px, and its first module starts at 14.4 px.
    const int quiet = 2;
    const qreal cell = qreal(px) / (n + 2 * quiet);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The lowest bit of a module's byte says whether it is dark. Cells are usually a fraction of a
    // pixel wide, so each square is drawn 0.3 px larger to overlap its neighbour and leave no
    // light seams.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.drawRect(QRectF((x + quiet) * cell, (y + quiet) * cell, cell + 0.3, cell + 0.3));
    return img;
}

// A photo tile: a low tile with the label until a photo is picked, then the photo.
class DlvPhotoTile : public QWidget {
public:
    DlvPhotoTile(QString label, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , _label(std::move(label))
        , _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // The same 54 px that setPhoto returns to when the bytes hold no image; change both
        // together.
        setFixedHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The handler can be set after construction because it usually needs a pointer to this very
    // tile, as in _redeemVoucher.
    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
    // Bytes that can't be decoded leave a null image, so the tile falls back to its low height and
    // paintEvent draws the label again. The height changes here, but a surrounding sheet has to be
    // told to fit itself again; see refit in _redeemVoucher.
    void setPhoto(const QByteArray& bytes)
    {
        _image.loadFromData(bytes);
        setFixedHeight(_image.isNull() ? 54 : 130);
        update();
    }
    bool hasPhoto() const { return !_image.isNull(); }

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // Calling an empty std::function throws, and the tile starts without a handler in
        // _redeemVoucher.
        if (_onTap)
            _onTap();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1 px outline falls inside the widget and isn't
        // cut at the edges.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(r, 12, 12);
        if (!_image.isNull()) {
            p.setClipPath(clip);
            // The photo covers the tile and the overflow is cropped evenly. A 1400 x 1050 photo in
            // a 300 x 130 tile scales to 300 x 225 and is placed at y = -47, with the clip path
            // cutting what sticks out and rounding the corners.
            const QSize scaled = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(
                QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            p.drawImage(target, _image);
            return;
        }
        const auto& s = colmera::scheme();
        p.setPen(QPen(s.line, 1, Qt::DashLine));
        p.setBrush(s.raised);
        p.drawPath(clip);
        // The icon sits on the leading side and the text takes the rest. At a width of 300 the
        // icon covers 16 to 38 and the text 48 to 288; right to left, the icon covers 260 to 282
        // and the text 12 to 252.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRectF iconBox(rtl ? width() - 40 : 16, (height() - 22) / 2.0, 22, 22);
        platform::ui::paintGlyph(p, iconBox, platform::ui::Glyph::Camera, s.green);
        p.setPen(s.ink);
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        const QRectF textBox
            = rtl ? QRectF(12, 0, width() - 60, height()) : QRectF(48, 0, width() - 60, height());
        // The side is already chosen from the layout direction above. AlignAbsolute keeps Qt from
        // mirroring it a second time in a right-to-left layout.
        p.drawText(
            textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, _label);
    }

private:
    QString _label;
    std::function<void()> _onTap;
    QImage _image;
};

// Drops a heading the error text already carries, so the snack bar doesn't say it twice: "Could
// not send: no network" becomes "no network". Text without the prefix comes back unchanged.
QString dlvAfterPrefix(const QString& why, const QString& prefix)
{
    return why.startsWith(prefix) ? why.mid(prefix.size()) : why;
}

// The signed-in user's id, or null without a session.
Json dlvSignedInUser()
{
    // A valid session with an empty user id counts as no session, so created_by and redeemed_by
    // are written as null and not as an empty string.
    const auto& session = platform::backend::BackendClient::instance().auth().currentSession();
    if (!session.isValid() || session.userId().isEmpty())
        return nullptr;
    return platform::toUtf8(session.userId());
}

// Asks for a photo source and picks one image from it (none when cancelled).
void dlvPickPhoto(QWidget* context, std::function<void(QByteArray)> done)
{
    // The context can be destroyed while the source sheet or the picker is open. It is tested
    // before the pick, which needs it, and again before the callback; when it is gone, the picked
    // image is dropped without a call.
    QPointer<QWidget> guard(context);
    core::showQcSourceSheet(context, app::tr(QStringLiteral("Camera")), app::tr(QStringLiteral("Gallery")),
        {}, [guard, done = std::move(done)](std::optional<platform::pickers::ImageSource> source) {
            if (!source || !guard)
                return;
            const std::optional<platform::pickers::PickedFile> picked
                = platform::pickers::pickers().pickImage(guard, *source, 1400, 70);
            if (picked && guard)
                done(picked->bytes);
        });
}

} // namespace

// --- rules

QString dlvVoucherState(const Json& voucher, const QDateTime& nowUtc)
{
    // Redemption is tested before the date, so a voucher used in time still reads "used" after its
    // expiry has passed.
    if (rowText(voucher, "status") == QLatin1String("redeemed"))
        return QStringLiteral("used");
    // A missing or unreadable expiry leaves the voucher active. The comparison is strict: at the
    // exact moment of expiry the voucher is still active.
    const QDateTime expires = parseIsoDateTime(rowText(voucher, "expires_at"));
    if (expires.isValid() && expires < nowUtc)
        return QStringLiteral("expired");
    return QStringLiteral("active");
}

// Takes the words dlvVoucherState returns; a word it doesn't know gets the success colour, like
// "active".
QColor dlvVoucherColour(const QString& state)
{
    if (state == QLatin1String("used"))
        return colmera::mutedText;
    if (state == QLatin1String("expired"))
        return colmera::danger;
    return colmera::success;
}

// Upper-cases the English state word, "used" to "USED". The list uses it when the app isn't in
// Arabic, where statusText supplies the word.
QString dlvVoucherBadge(const QString& state)
{
    return state.toUpper();
}

// Returns an empty string for an unknown key, which dlvScopeShown relies on to notice one. The
// labels are English; callers that show them on screen translate them.
QString dlvScopeLabel(const QString& scope)
{
    if (scope == QLatin1String("food"))
        return QStringLiteral("Food only");
    if (scope == QLatin1String("drinks"))
        return QStringLiteral("Drinks");
    if (scope == QLatin1String("all"))
        return QStringLiteral("Food & Drinks");
    return {};
}

// A scope without a label is shown as its raw key, so the row doesn't end in a blank.
QString dlvScopeShown(const QString& scope)
{
    const QString label = dlvScopeLabel(scope);
    return label.isEmpty() ? scope : label;
}

// Rounds halves up for display: 12.4 gives 12 and 12.5 gives 13. The stored discount keeps its
// fraction, since dlvVoucherRow writes the draft's own number. A value that wholeNumber can't
// express gives 0.
qint64 dlvWholeDiscount(double pct)
{
    return wholeNumber(std::floor(pct + 0.5)).value_or(0);
}

// An empty result means there is no usable page: the address must parse strictly, use https and
// name a host. Callers test for it before sending the SMS or offering to open the page.
QString dlvVoucherLink(const QString& token, const QString& pageUrl)
{
    QUrl url(pageUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    // The token is opaque: every character outside the unreserved set is encoded, so a
    // "&", "#" or "+" in it can never change the address.
    url.setQuery(
        QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    // The query set above replaces one already in the page address, and the fragment is dropped
    // too. A page ending in "?x=1#top" with the token "a&b" gives a link ending in "?token=a%26b".
    url.setFragment({});
    return url.toString(QUrl::FullyEncoded);
}

QString dlvVoucherLink(const QString& token)
{
    // A configured page wins even in the demo. The demo's fallback uses the reserved "invalid"
    // domain, which resolves to no real host; outside the demo an unset page leads to an empty
    // link.
    QString page = AppConfig::voucherPageUrl();
    if (page.isEmpty() && AppConfig::isDemo())
        page = QStringLiteral("https://vouchers.demo.invalid/voucher");
    return dlvVoucherLink(token, page);
}

// Starts with the same translated heading as a failed send in _sendVoucherSms, so both refusals
// read alike.
QString dlvNoVoucherPageText()
{
    return app::tr(QStringLiteral("Could not send: "))
        + app::tr(QStringLiteral("the voucher page address is not set up"));
}

// Builds the guest's message in English whatever language the app shows, matching the "en" that
// dlvNotifySms sends. None of the pieces passes through tr.
QString dlvVoucherSmsText(const QString& brand, double discountPct, const QString& scope,
    const QString& expiresAt, const QString& link)
{
    const QDateTime expires = parseIsoDateTime(expiresAt);
    // The date is the local one of the device. An expiry at 22:30 UTC on a device three hours
    // ahead is 01:30 the next day, and that next day is what the guest reads. Without a readable
    // expiry the text promises no date.
    const QString validity = expires.isValid()
        ? QStringLiteral("Valid until ") + expires.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"))
        : QStringLiteral("Limited time");
    return QStringLiteral("Your ") + brand + QStringLiteral(" voucher: ")
        + QString::number(dlvWholeDiscount(discountPct)) + QStringLiteral("% off ") + dlvScopeLabel(scope)
        + QStringLiteral(". ") + validity + QStringLiteral(". View: ") + link;
}

QString dlvVoucherSmsText(const Json& voucher)
{
    // The row must carry brand, discount_pct, scope, expires_at and token. With no voucher page
    // the text would end after "View: ", which is why _sendVoucherSms checks the link before it
    // calls this.
    return dlvVoucherSmsText(rowText(voucher, "brand"), rowNumber(voucher, "discount_pct"), rowText(voucher, "scope"),
        rowText(voucher, "expires_at"), dlvVoucherLink(rowText(voucher, "token")));
}

QString dlvProofObjectName(const QString& prefix, qint64 epochMs, const QString& extension)
{
    // The time in milliseconds gives a later upload for the same voucher a name of its own. Prefix
    // "v_7", time 1000 and extension "jpg" make "v_7_1000.jpg" before safeFileName goes over it.
    return platform::documents::safeFileName(
        prefix + QLatin1Char('_') + QString::number(epochMs) + QLatin1Char('.') + extension);
}

Json dlvVoucherRow(const DeliveryVoucherDraft& d, const QDateTime& nowUtc)
{
    // Counts full 24-hour days from the moment of creation, not calendar days: 14 days are
    // 1,209,600 seconds, so a voucher made at 15:00 UTC ends at 15:00 UTC. The cast comes first so
    // that the product is computed in 64 bits.
    const QDateTime expires = nowUtc.toUTC().addSecs(qint64(d.validDays) * 24 * 3600);
    // Neither an id nor a token is sent; dlvInsertVoucher reads both back from the created row.
    return Json {
        { "tenant_id", platform::toUtf8(AppState::tenantId()) },
        { "brand", platform::toUtf8(d.brand) },
        { "guest_name", platform::toUtf8(d.guestName.trimmed()) },
        { "guest_phone", platform::toUtf8(d.guestPhone.trimmed()) },
        { "discount_pct", d.discountPct },
        { "scope", platform::toUtf8(d.scope) },
        { "status", "active" },
        { "expires_at", platform::toUtf8(expires.toString(Qt::ISODateWithMs)) },
        { "created_by", dlvSignedInUser() },
    };
}

// The draft is taken by value because a coroutine may outlive its caller's variables: a reference
// could dangle once the insert is awaited. Backend errors pass to the caller as exceptions.
QCoro::Task<Json> dlvInsertVoucher(DeliveryVoucherDraft draft)
{
    Json rows = Json::array();
    rows.push_back(dlvVoucherRow(draft, platform::clock().nowUtc()));
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("delivery_vouchers"));
    q.insert(std::move(rows));
    // Asks for the created row in the same request. These columns are what the detail sheet, the
    // SMS text and the redemption read, so a field newly used there must be added here too.
    q.select(
        QStringLiteral("id, token, brand, guest_name, guest_phone, discount_pct, scope, status, expires_at"));
    const Json answer = co_await q.execute();
    // An answer without a row is turned into an exception, so a caller that gets a result can rely
    // on having a voucher.
    const Rows created = rowsOf(answer);
    if (created.empty())
        throw std::runtime_error("the voucher was not created");
    co_return created.front();
}

// Sends one message to a list of phones through the backend function. A failed call throws, and
// _sendVoucherSms takes a normal return as success.
QCoro::Task<Json> dlvNotifySms(QStringList phones, QString message, QString reason)
{
    // Created as an array so that an empty list of phones is still sent as a list.
    Json list = Json::array();
    for (const QString& p : phones)
        list.push_back(platform::toUtf8(p));
    // The gateway's texts are English: the language is "en" whatever the app shows.
    Json body { { "phones", list }, { "message", platform::toUtf8(message) }, { "lang", "en" },
        { "reason", platform::toUtf8(reason) } };
    const Json answer = co_await platform::backend::BackendClient::instance().invoke(
        QStringLiteral("notify-sms"), std::move(body));
    co_return answer;
}

QCoro::Task<QString> dlvUploadProof(QByteArray photo, QString prefix)
{
    // The type comes from the bytes themselves and supplies both the extension and the content
    // type. A file not recognised as an image throws here, before anything is uploaded.
    const std::optional<SniffedType> type = sniffImageType(photo);
    if (!type)
        throw std::runtime_error("the picked file is not a photo");
    const QString name
        = dlvProofObjectName(prefix, platform::clock().nowUtc().toMSecsSinceEpoch(), type->extension);
    platform::backend::UploadOptions up;
    up.contentType = type->contentType;
    co_await platform::backend::BackendClient::instance().storage(kDlvProofBucket).upload(name, photo, up);
    // The name inside the bucket is returned, not an address. dlvRedeemVoucher stores it as it is
    // in the photo columns.
    co_return name;
}

// Works in three steps: read the status, upload the photos, then update the row. False means the
// voucher is missing or no longer active; a failed request or upload throws instead, so the caller
// can tell "already redeemed" from "try again".
QCoro::Task<bool> dlvRedeemVoucher(QString id, QByteArray voucherPhoto, std::optional<QByteArray> chequePhoto)
{
    // A voucher already used uploads nothing; the conditional update below still
    // decides when two redemptions race.
    const Json current = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("delivery_vouchers"))
                             .select(QStringLiteral("id, status"))
                             .eq(QStringLiteral("id"), id)
                             .limit(1)
                             .execute();
    const Rows found = rowsOf(current);
    if (found.empty() || rowText(found.front(), "status") != QLatin1String("active"))
        co_return false;
    // The uploads come before the update because the row records their names. If one throws, the
    // update is never sent and the voucher stays active, so the redemption can be repeated.
    const QString voucherName = co_await dlvUploadProof(voucherPhoto, QStringLiteral("v_") + id);
    std::optional<QString> chequeName;
    if (chequePhoto) {
        const QString name = co_await dlvUploadProof(*chequePhoto, QStringLiteral("c_") + id);
        chequeName = name;
    }
    Json values { { "status", "redeemed" },
        { "redeemed_at", platform::toUtf8(platform::clock().nowUtc().toUTC().toString(Qt::ISODateWithMs)) },
        { "redeemed_by", dlvSignedInUser() }, { "voucher_photo_url", platform::toUtf8(voucherName) } };
    // The key is added just when there is a cheque photo, so without one the update leaves that
    // column alone.
    if (chequeName)
        values["cheque_photo_url"] = platform::toUtf8(*chequeName);
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("delivery_vouchers"));
    q.update(std::move(values));
    // Only a voucher still active is redeemed: a second redemption matches no row.
    q.eq(QStringLiteral("id"), id)
        .eq(QStringLiteral("status"), QStringLiteral("active"))
        .select(QStringLiteral("id"));
    // The select makes the update answer with the rows it changed. If two devices both read
    // "active" and uploaded, the first update returns one row and the second returns none, which
    // gives false there.
    const Json answer = co_await q.execute();
    co_return !rowsOf(answer).empty();
}

// Used by the form's field and by dlvCheckVoucherForm, so typing and creating judge the discount
// by the same rules.
NumberRules dlvDiscountRules()
{
    return NumberRules::amount();
}

// Shared by the days field and dlvValidDays for the same reason; the upper bound on days is not
// part of these rules but is tested in dlvValidDays.
NumberRules dlvDaysRules()
{
    return NumberRules { false, true, false };
}

// Blank text means the default of 14 days, the value the form also starts with. Nullopt means the
// text was refused, so callers must not treat it as blank.
std::optional<int> dlvValidDays(const QString& days)
{
    if (days.trimmed().isEmpty())
        return 14;
    const std::optional<double> d = numberValue(days, dlvDaysRules());
    // The bound is tested before the cast, since converting a double outside the range of int is
    // undefined. 3650 passes and 3651 is refused.
    if (!d || std::abs(*d) > 3650)
        return std::nullopt;
    return int(*d);
}

// One wording for the refusal in dlvCheckVoucherForm and for the error under the days field.
QString dlvDaysRefusal()
{
    return QStringLiteral("Enter the valid days as a whole number, e.g. 14");
}

// Checks name, discount and days in that order and stops at the first refusal, so a blank name
// hides a wrong day count until it is filled in. A draft is present exactly when nothing was
// refused. The phone may be blank: the voucher can still be created, and _sendVoucherSms refuses
// it later.
DlvFormCheck dlvCheckVoucherForm(const QString& brand, const QString& discount, const QString& days,
    const QString& scope, const QString& name, const QString& phone)
{
    DlvFormCheck out;
    if (name.trimmed().isEmpty()) {
        // The field name stays empty here, so the form shows this refusal in a snack bar and not
        // under a number field.
        out.refusal = app::tr(QStringLiteral("Guest name required"));
        return out;
    }
    const std::optional<double> pct = numberValue(discount, dlvDiscountRules());
    if (!pct) {
        out.refusal = app::tr(QStringLiteral("Enter the discount as a plain number, e.g. 20"));
        out.field = QStringLiteral("discount");
        return out;
    }
    const std::optional<int> validDays = dlvValidDays(days);
    if (!validDays) {
        out.refusal = app::tr(dlvDaysRefusal());
        out.field = QStringLiteral("days");
        return out;
    }
    DeliveryVoucherDraft draft;
    draft.brand = brand;
    draft.guestName = name.trimmed();
    draft.guestPhone = phone.trimmed();
    draft.discountPct = *pct;
    draft.scope = scope;
    draft.validDays = *validDays;
    out.draft = draft;
    return out;
}

// --- the tab and its flows

DeliveryVouchers::DeliveryVouchers(DeliveryScreen* screen)
    : QObject(screen)
    , _screen(screen)
{
}

// Returns a new widget without a parent, which the caller must place in one. Both the empty notice
// and the list carry the same object name.
QWidget* DeliveryVouchers::vouchersTab()
{
    const Rows& vouchers = _screen->vouchers();
    if (vouchers.empty()) {
        auto* w = dlvEmpty(
            app::tr(QStringLiteral("No vouchers yet.\nTap “New voucher” to create one.")), nullptr);
        w->setObjectName(QStringLiteral("vouchersTab"));
        return w;
    }
    // One moment for the whole list, so cards made later while scrolling are judged like the first
    // ones. _voucherDetail reads the clock again, so a voucher that expired in between opens as
    // expired.
    const QDateTime now = platform::clock().nowUtc();
    QPointer<DeliveryVouchers> self(this);
    // The cards are made as they are seen.
    auto card = [self, now](int, const Json& v) -> QWidget* {
        const QString state = dlvVoucherState(v, now);
        const QColor colour = dlvVoucherColour(state);
        auto* card = new DlvPanel(colmera::scheme().surface, colmera::scheme().line, 12);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(0, 0, 12, 0);
        h->setSpacing(12);
        auto* bar = new QWidget(card);
        bar->setFixedWidth(5);
        paintRoundedFill(bar, colour.name(), 2);
        h->addWidget(bar);
        auto* mid = new QVBoxLayout;
        mid->setContentsMargins(0, 10, 0, 10);
        mid->setSpacing(2);
        // A null name shows as "-".
        const Json& guest = rowField(v, "guest_name");
        mid->addWidget(dlvText(guest.is_null() ? QStringLiteral("-") : toText(guest), 14, QFont::Bold,
            colmera::scheme().ink, card));
        auto* line = dlvText(rowText(v, "brand") + QStringLiteral(" · ")
                + QString::number(dlvWholeDiscount(rowNumber(v, "discount_pct"))) + app::tr(QStringLiteral("% off "))
                + app::tr(dlvScopeShown(rowText(v, "scope"))),
            12, QFont::Normal, colmera::scheme().secondaryText, card);
        line->setObjectName(QStringLiteral("voucherLine"));
        mid->addWidget(line);
        h->addLayout(mid, 1);
        auto* badge = dlvPill(appIsArabic() ? statusText(state) : dlvVoucherBadge(state), colour, card);
        badge->setObjectName(QStringLiteral("voucherBadge"));
        h->addWidget(badge);
        // The tap keeps its own copy of the row, because the reference handed to the card maker
        // need not last until the tap.
        auto* tap = new core::Tappable(
            card,
            [self, v] {
                if (self)
                    self->_voucherDetail(v);
            },
            12);
        tap->setObjectName(QStringLiteral("voucherRow"));
        tap->setProperty("voucherId", rowText(v, "id"));
        tap->setProperty("state", state);
        return tap;
    };
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("vouchersTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 0);
    col->addWidget(dlvRowList(vouchers, card, QStringLiteral("voucherList")), 1);
    return page;
}

// Works on the row it is given and doesn't fetch it again. Both a tap in the list and a newly
// created voucher end up here.
void DeliveryVouchers::_voucherDetail(const Json& voucher)
{
    if (!_screen)
        return;
    // Decided once as the sheet opens; it sets the colour, the word and which buttons exist.
    const QString state = dlvVoucherState(voucher, platform::clock().nowUtc());
    const QColor colour = dlvVoucherColour(state);
    const QString link = dlvVoucherLink(rowText(voucher, "token"));
    auto* sheet = dlvSheet(_screen, QStringLiteral("voucherSheet"));
    sheet->setProperty("link", link);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);
    auto* heading = dlvText(rowText(voucher, "brand") + QStringLiteral(" · ")
            + QString::number(dlvWholeDiscount(rowNumber(voucher, "discount_pct"))) + QStringLiteral("% OFF"),
        18, QFont::Bold, colmera::scheme().ink, content);
    heading->setObjectName(QStringLiteral("voucherHeading"));
    heading->setHAlign(Qt::AlignHCenter);
    col->addWidget(heading);
    auto* scope = dlvText(
        app::tr(dlvScopeShown(rowText(voucher, "scope"))), 13, QFont::Normal, colmera::scheme().mutedText, content);
    scope->setHAlign(Qt::AlignHCenter);
    col->addWidget(scope);
    auto* qr = new QLabel(content);
    qr->setObjectName(QStringLiteral("voucherQr"));
    qr->setFixedSize(180, 180);
    // Drawn at the label's own 180 px, so the modules are not scaled again.
    qr->setPixmap(QPixmap::fromImage(dlvQrImage(link, 180)));
    col->addWidget(qr, 0, Qt::AlignHCenter);
    auto* guest = dlvText(rowText(voucher, "guest_name"), 15, QFont::Bold, colmera::scheme().ink, content);
    guest->setHAlign(Qt::AlignHCenter);
    col->addWidget(guest);
    auto* word = dlvText(statusText(state), 13, QFont::Bold, colour, content);
    word->setObjectName(QStringLiteral("voucherState"));
    word->setHAlign(Qt::AlignHCenter);
    col->addWidget(word);
    // The SMS text as the guest will read it, with its part count.
    const QString sms = dlvVoucherSmsText(voucher);
    auto* preview = new DlvPanel(colmera::scheme().raised, QColor(), 10, content);
    auto* pv = new QVBoxLayout(preview);
    pv->setContentsMargins(12, 8, 12, 8);
    auto* smsText = dlvText(sms, 12, QFont::Normal, colmera::scheme().ink, preview);
    smsText->setObjectName(QStringLiteral("smsPreview"));
    smsText->setLayoutDirection(Qt::LeftToRight); // the SMS goes out in English
    smsText->setWrap(true);
    pv->addWidget(smsText);
    // Counted on the very text _sendVoucherSms will build from the same row. The first number is
    // the length in UTF-16 units, as QString counts it, not in bytes.
    const int parts = smsSegments(sms);
    pv->addWidget(dlvText(QString::number(sms.size()) + QStringLiteral(" · ") + QString::number(parts)
            + QLatin1Char(' ')
            + app::tr(parts == 1 ? QStringLiteral("SMS part") : QStringLiteral("SMS parts")),
        11, QFont::Normal, colmera::scheme().mutedText, preview));
    col->addWidget(preview);

    QPointer<DeliveryVouchers> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // A used or expired voucher gets neither button, leaving just the one that opens its page.
    if (state == QLatin1String("active")) {
        auto* buttons = new QHBoxLayout;
        auto* send = dlvButton(app::tr(QStringLiteral("Send SMS")), false, content);
        send->setObjectName(QStringLiteral("sendSms"));
        QPointer<QPushButton> sendGuard(send);
        // The content widget is the context object, so the connection ends with the sheet's
        // content.
        connect(send, &QPushButton::clicked, content, [self, voucher, sendGuard] {
            if (!self)
                return;
            // Blocks a second tap on this button until the send ends. _smsInFlight covers the case
            // where the sheet is closed and opened again meanwhile, with a fresh, enabled button.
            if (sendGuard)
                sendGuard->setEnabled(false);
            // The coroutine captures nothing and takes its data as parameters. Parameters are
            // copied into the coroutine's frame, while captures live in the lambda object, which
            // is gone after this statement, so using them after the first wait would read freed
            // memory. The task isn't awaited; it runs on by itself.
            [](QPointer<DeliveryVouchers> s, Json v, QPointer<QPushButton> b) -> QCoro::Task<> {
                try {
                    co_await s->_sendVoucherSms(v);
                } catch (...) {
                }
                // Reached after success and failure alike. _sendVoucherSms shows its own message,
                // so nothing is reported here.
                if (b)
                    b->setEnabled(true);
            }(self, voucher, sendGuard);
        });
        buttons->addWidget(send);
        auto* redeem = dlvButton(app::tr(QStringLiteral("Redeem")), true, content);
        redeem->setObjectName(QStringLiteral("redeem"));
        connect(redeem, &QPushButton::clicked, content, [self, guard, voucher] {
            // The detail sheet is finished first, so the redeem sheet doesn't open on top of
            // buttons that would soon be out of date.
            if (guard)
                guard->finishWith(QStringLiteral("redeem"));
            if (self)
                self->_redeemVoucher(voucher);
        });
        buttons->addWidget(redeem);
        col->addLayout(buttons);
    }
    auto* open = dlvButton(app::tr(QStringLiteral("Open voucher page")), false, content);
    open->setObjectName(QStringLiteral("openVoucherPage"));
    // Without a configured page there is nothing to open, so the button shows but stays disabled.
    open->setEnabled(!link.isEmpty());
    connect(open, &QPushButton::clicked, content, [link] {
        // The link is parsed again and must pass the launcher's own check before it leaves the
        // app; otherwise the tap does nothing.
        const QUrl url(link, QUrl::StrictMode);
        if (url.isValid() && platform::launcher::isAllowed(url))
            platform::launcher::launcher().openExternal(url);
    });
    col->addWidget(open);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
}

// Returns true when the gateway call came back without an error. smsFinished follows each outcome
// except two: a repeat call while the same voucher is being sent, and this object being destroyed
// during the wait.
QCoro::Task<bool> DeliveryVouchers::_sendVoucherSms(Json voucher)
{
    // Taken before the first wait, because afterwards the members may be reached just through this
    // guard.
    QPointer<DeliveryVouchers> self(this);
    QPointer<DeliveryScreen> screen = _screen;
    const QString id = rowText(voucher, "id");
    if (_smsInFlight.contains(id))
        co_return false; // that voucher's SMS is on its way
    const QString phone = rowText(voucher, "guest_phone");
    if (phone.trimmed().isEmpty()) {
        if (screen)
            platform::ui::showSnackBar(
                screen, app::tr(QStringLiteral("No guest phone on this voucher")), colmera::danger);
        emit smsFinished(false);
        co_return false;
    }
    const QString link = dlvVoucherLink(rowText(voucher, "token"));
    // Checked before sending, since a message without a link would be of no use to the guest.
    if (link.isEmpty()) {
        if (screen)
            platform::ui::showSnackBar(screen, dlvNoVoucherPageText(), colmera::danger);
        emit smsFinished(false);
        co_return false;
    }
    // Marked after the early returns, so none of them can leave the id behind and block later
    // sends.
    _smsInFlight.insert(id);
    bool ok = false;
    QString why;
    try {
        const QStringList one { phone };
        co_await dlvNotifySms(one, dlvVoucherSmsText(voucher), QStringLiteral("voucher"));
        ok = true;
    } catch (...) {
        // The text is made inside the handler, where the current exception is still available; the
        // message is shown further down.
        why = friendlyError(std::current_exception());
    }
    if (!self)
        co_return ok;
    // Removed after success and failure alike, so the voucher can be sent again. This comes before
    // the signal, so a listener that starts another send isn't turned away.
    self->_smsInFlight.remove(id);
    if (screen) {
        if (ok)
            platform::ui::showSnackBar(screen, app::tr(QStringLiteral("Voucher SMS sent")), colmera::success);
        else
            platform::ui::showSnackBar(screen,
                app::tr(QStringLiteral("Could not send: "))
                    + dlvAfterPrefix(why, QStringLiteral("Could not send: ")),
                colmera::danger);
    }
    emit self->smsFinished(ok);
    co_return ok;
}

// Collects a voucher photo, which is required, and a cheque photo, which is optional, then
// redeems. The tiles, the button and the running coroutine share one Photos object.
void DeliveryVouchers::_redeemVoucher(const Json& voucher)
{
    if (!_screen)
        return;
    auto* sheet = dlvSheet(_screen, QStringLiteral("redeemSheet"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    col->addWidget(dlvText(QStringLiteral("Redeem — ") + rowText(voucher, "guest_name"), 17, QFont::Bold,
        colmera::scheme().ink, content));
    auto* hint = dlvText(
        app::tr(QStringLiteral(
            "Photograph the voucher the guest showed + their cheque. Uploading expires the voucher.")),
        12, QFont::Normal, colmera::scheme().mutedText, content);
    hint->setWrap(true);
    col->addWidget(hint);
    struct Photos {
        std::optional<QByteArray> voucher, cheque;
        bool busy = false;
    };
    // Held by shared pointer because the coroutine may still need the photos after the sheet and
    // its lambdas are gone.
    auto photos = std::make_shared<Photos>();
    auto* confirm = dlvButton(app::tr(QStringLiteral("Confirm redemption")), true, content);
    confirm->setObjectName(QStringLiteral("confirmRedeem"));
    confirm->setEnabled(false);
    QPointer<QPushButton> confirmGuard(confirm);
    // Brings the button in line with the shared state: enabled with a voucher photo and no
    // redemption running. It must be called after each change to either of these.
    auto refresh = [photos, confirmGuard] {
        if (confirmGuard) {
            confirmGuard->setEnabled(photos->voucher && !photos->busy);
            confirmGuard->setText(photos->busy ? app::tr(QStringLiteral("Redeeming…"))
                                               : app::tr(QStringLiteral("Confirm redemption")));
        }
    };
    // Made without a handler, because the handler below holds a guarded pointer to the tile.
    auto* voucherTile = new DlvPhotoTile(QStringLiteral("Voucher photo"), {}, content);
    voucherTile->setObjectName(QStringLiteral("voucherPhotoTile"));
    auto* chequeTile = new DlvPhotoTile(QStringLiteral("Guest cheque photo"), {}, content);
    chequeTile->setObjectName(QStringLiteral("chequePhotoTile"));
    QPointer<DlvPhotoTile> vt(voucherTile), ct(chequeTile);
    QPointer<QWidget> contentGuard(content);
    // A tile grows once it shows its photo: the sheet takes the new height.
    QPointer<platform::ui::BottomSheet> sheetGuard(sheet);
    auto refit = [sheetGuard] {
        // Waits for the next turn of the event loop, so the tile's new height has reached the
        // layout before the sheet measures itself.
        QTimer::singleShot(0, sheetGuard, [sheetGuard] {
            if (!sheetGuard)
                return;
            // Old and new size are equal: nothing is resized, the event just makes the sheet run
            // its resize handling again.
            QResizeEvent ev(sheetGuard->size(), sheetGuard->size());
            QCoreApplication::sendEvent(sheetGuard, &ev);
        });
    };
    // A picked photo replaces the tile's earlier one; a cancelled pick changes nothing.
    voucherTile->setOnTap([contentGuard, photos, vt, refresh, refit] {
        if (contentGuard)
            dlvPickPhoto(contentGuard, [photos, vt, refresh, refit](const QByteArray& bytes) {
                photos->voucher = bytes;
                if (vt)
                    vt->setPhoto(bytes);
                refresh();
                refit();
            });
    });
    chequeTile->setOnTap([contentGuard, photos, ct, refit] {
        if (contentGuard)
            dlvPickPhoto(contentGuard, [photos, ct, refit](const QByteArray& bytes) {
                // No refresh here, since the button doesn't depend on the cheque photo.
                photos->cheque = bytes;
                if (ct)
                    ct->setPhoto(bytes);
                refit();
            });
    });
    col->addWidget(voucherTile);
    col->addWidget(chequeTile);
    col->addWidget(confirm);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<DeliveryVouchers> self(this);
    const QString id = rowText(voucher, "id");
    connect(confirm, &QPushButton::clicked, content, [self, guard, photos, refresh, id] {
        if (!photos->voucher || photos->busy)
            return; // one redemption at a time
        // Set before the coroutine starts, so a second click finds it and returns.
        photos->busy = true;
        refresh();
        [](QPointer<DeliveryVouchers> s, QPointer<platform::ui::BottomSheet> g, std::shared_ptr<Photos> p,
            std::function<void()> redraw, QString voucherId) -> QCoro::Task<> {
            bool redeemed = false;
            QString why;
            bool failed = false;
            try {
                // Both photos are passed by value, so a picture picked while this runs doesn't
                // change the redemption under way.
                redeemed = co_await dlvRedeemVoucher(voucherId, *p->voucher, p->cheque);
            } catch (...) {
                // Kept apart from redeemed, because false without an error means the voucher was
                // no longer active, which is handled differently below.
                failed = true;
                why = friendlyError(std::current_exception());
            }
            if (!s)
                co_return;
            QPointer<DeliveryScreen> screen = s->_screen;
            if (failed) {
                // After an error the sheet stays open with its photos, and the button comes back
                // for another try. The message is shown just when the sheet is still there.
                p->busy = false;
                redraw();
                if (g && screen)
                    platform::ui::showSnackBar(screen,
                        app::tr(QStringLiteral("Could not redeem: "))
                            + dlvAfterPrefix(why, QStringLiteral("Could not redeem: ")),
                        colmera::danger);
                emit s->redeemFinished(false);
                co_return;
            }
            // Closes for true and false alike: in both cases the voucher's fate is settled and
            // trying again would change nothing.
            if (g)
                g->finishWith(redeemed);
            if (!screen)
                co_return;
            try {
                // The list is reloaded before the message, so it already shows the new state. A
                // failed reload is ignored, since it doesn't undo the redemption.
                co_await screen->_load();
            } catch (...) {
            }
            // Both are tested again, because the reload was another wait in which either may have
            // gone.
            if (!screen || !s)
                co_return;
            if (redeemed)
                platform::ui::showSnackBar(
                    screen, app::tr(QStringLiteral("Voucher redeemed")), colmera::success);
            else
                platform::ui::showSnackBar(
                    screen, app::tr(QStringLiteral("This voucher was already redeemed")), colmera::danger);
            emit s->redeemFinished(redeemed);
        }(self, guard, photos, refresh, id);
    });
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
}

// Opens the form sheet. Create checks the fields, hands a draft to _createVoucher and, once the
// row exists, swaps this sheet for the voucher's detail sheet.
void DeliveryVouchers::startNewVoucher()
{
    if (!_screen)
        return;
    auto* sheet = dlvSheet(_screen, QStringLiteral("newVoucherSheet"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);
    col->addWidget(
        dlvText(app::tr(QStringLiteral("New Voucher")), 18, QFont::Bold, colmera::scheme().ink, content));
    // Holds the chosen brand and scope outside the chips, because the chips are thrown away and
    // made again on each choice.
    struct Form {
        QString brand;
        QString scope = QStringLiteral("food");
    };
    auto form = std::make_shared<Form>();
    const QStringList brands = AppState::brands();
    // The first brand is chosen in advance; with no brands configured the brand stays empty.
    form->brand = brands.isEmpty() ? QString() : brands.front();
    auto label = [&](const QString& s) {
        col->addWidget(dlvText(s, 12, QFont::DemiBold, colmera::scheme().secondaryText, content));
    };
    // Brand chips, then scope chips: redrawn in place on a choice.
    auto* brandRow = new QWidget(content);
    auto* scopeRow = new QWidget(content);
    auto* brandLayout = new QHBoxLayout(brandRow);
    auto* scopeLayout = new QHBoxLayout(scopeRow);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    auto redraw = std::make_shared<std::function<void()>>();
    QPointer<QWidget> br(brandRow), sr(scopeRow);
    *redraw = [form, brands, br, sr, redraw] {
        for (QWidget* row : { br.data(), sr.data() }) {
            if (!row)
                return;
            // takeAt hands over the layout item but not its widget, so each is released
            // separately. The stretch at the end is an item without a widget, hence the test.
            while (QLayoutItem* item = row->layout()->takeAt(0)) {
                if (item->widget())
                    item->widget()->deleteLater();
                delete item;
            }
        }
        std::weak_ptr<std::function<void()>> again = redraw;
        for (const QString& b : brands) {
            auto* chip
                = dlvChip(b, b == form->brand ? DlvChipLook::Tinted : DlvChipLook::Plain, [form, b, again] {
                      // The choice is stored at once but the redraw is queued, because it removes
                      // the very chip whose handler is running.
                      form->brand = b;
                      if (auto r = again.lock())
                          QMetaObject::invokeMethod(
                              qApp, [r] { (*r)(); }, Qt::QueuedConnection);
                  });
            chip->setObjectName(QStringLiteral("voucherBrandChip"));
            chip->setProperty("value", b);
            chip->setProperty("selected", b == form->brand);
            br->layout()->addWidget(chip);
        }
        static_cast<QHBoxLayout*>(br->layout())->addStretch();
        // The key, such as "food", is what gets stored in the voucher; the translated label is
        // just for the chip.
        for (const char* key : kDlvScopes) {
            const QString k = QString::fromLatin1(key);
            auto* chip = dlvChip(app::tr(dlvScopeLabel(k)),
                k == form->scope ? DlvChipLook::Tinted : DlvChipLook::Plain, [form, k, again] {
                    form->scope = k;
                    if (auto r = again.lock())
                        QMetaObject::invokeMethod(
                            qApp, [r] { (*r)(); }, Qt::QueuedConnection);
                });
            chip->setObjectName(QStringLiteral("voucherScopeChip"));
            chip->setProperty("value", k);
            chip->setProperty("selected", k == form->scope);
            sr->layout()->addWidget(chip);
        }
        static_cast<QHBoxLayout*>(sr->layout())->addStretch();
    };
    (*redraw)();
    auto field = [&](const QString& name, const QString& value, const QString& hint) {
        auto* e = new QLineEdit(value, content);
        e->setObjectName(name);
        e->setPlaceholderText(hint);
        dlvPaintField(e);
        return e;
    };
    label(QStringLiteral("Brand"));
    col->addWidget(brandRow);
    // The discount and the valid days are typed numbers; each says what is wrong under itself.
    label(QStringLiteral("Discount %"));
    // Both number fields start filled, with 20 percent and 14 days, so a name is all that is
    // needed to create a voucher.
    auto* discount = new NumberField(
        field(QStringLiteral("discountField"), QStringLiteral("20"), {}), dlvDiscountRules(), content);
    col->addWidget(discount);
    label(QStringLiteral("Valid for (days)"));
    auto* days
        = new NumberField(field(QStringLiteral("daysField"), QStringLiteral("14"), QStringLiteral("e.g. 14")),
            dlvDaysRules(), content);
    col->addWidget(days);
    label(QStringLiteral("Applies to"));
    col->addWidget(scopeRow);
    auto* guestLine = new QHBoxLayout;
    guestLine->addWidget(
        dlvText(QStringLiteral("Guest"), 12, QFont::DemiBold, colmera::scheme().secondaryText, content));
    guestLine->addStretch();
    auto* pick = new QPushButton(app::tr(QStringLiteral("Pick guest")), content);
    pick->setObjectName(QStringLiteral("pickGuest"));
    pick->setFlat(true);
    pick->setCursor(Qt::PointingHandCursor);
    paintLink(pick, colmera::scheme().dark ? colmera::accentOnDark : colmera::accent,
        QStringLiteral("font-weight:700;padding:4px 6px;"));
    guestLine->addWidget(pick);
    col->addLayout(guestLine);
    auto* name = field(QStringLiteral("guestName"), {}, QStringLiteral("Guest name"));
    auto* phone = field(QStringLiteral("guestPhone"), {}, QStringLiteral("Guest phone (for SMS)"));
    // This steers the on-screen keyboard and doesn't check what is typed.
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    col->addWidget(name);
    col->addWidget(phone);
    auto* create = dlvButton(app::tr(QStringLiteral("Create voucher")), true, content);
    create->setObjectName(QStringLiteral("createVoucher"));
    col->addSpacing(6);
    col->addWidget(create);

    QPointer<DeliveryVouchers> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<QLineEdit> nameGuard(name), phoneGuard(phone);
    connect(pick, &QPushButton::clicked, content, [self, guard, nameGuard, phoneGuard] {
        if (!self || !self->_screen || !guard)
            return;
        // A chosen guest overwrites whatever was typed in both fields, while a cancelled pick
        // leaves them alone. Each field is tested after the wait, as the form may have been
        // closed.
        [](QPointer<DeliveryScreen> screen, QPointer<platform::ui::BottomSheet> over, QPointer<QLineEdit> n,
            QPointer<QLineEdit> p) -> QCoro::Task<> {
            try {
                const std::optional<Json> guest = co_await screen->_pickGuest(over);
                if (!guest)
                    co_return;
                if (n)
                    n->setText(rowText(*guest, "name"));
                if (p)
                    p->setText(rowText(*guest, "phone"));
            } catch (...) {
            }
        }(self->_screen, guard, nameGuard, phoneGuard);
    });
    QPointer<QPushButton> createGuard(create);
    QPointer<NumberField> discountGuard(discount), daysGuard(days);
    connect(create, &QPushButton::clicked, content,
        [self, guard, form, nameGuard, phoneGuard, discountGuard, daysGuard, createGuard] {
            if (!self || !self->_screen || self->_creating || !nameGuard)
                return;
            // The number fields mark their own errors, so the click can stop here without a
            // message.
            if (!NumberField::checkAll({ discountGuard, daysGuard }))
                return;
            const DlvFormCheck check = dlvCheckVoucherForm(form->brand, discountGuard->text(),
                daysGuard->text(), form->scope, nameGuard->text(), phoneGuard->text());
            // Reached when the text passed the field's rules but dlvValidDays refused it: 4000 is
            // a whole number yet beyond the 3650 bound. The error goes under the field and not
            // into a snack bar.
            if (check.field == QLatin1String("days")) {
                daysGuard->setError(dlvDaysRefusal());
                return;
            }
            if (!check.draft) {
                platform::ui::showSnackBar(self->_screen, check.refusal, colmera::danger);
                return;
            }
            // The button is changed before the coroutine starts and set back there when no row
            // comes out of it.
            createGuard->setEnabled(false);
            createGuard->setText(app::tr(QStringLiteral("Creating…")));
            [](QPointer<DeliveryVouchers> s, QPointer<platform::ui::BottomSheet> g, QPointer<QPushButton> b,
                DeliveryVoucherDraft d) -> QCoro::Task<> {
                std::optional<Json> row;
                try {
                    row = co_await s->_createVoucher(d);
                } catch (...) {
                }
                // On success the form closes and the new voucher opens, ready to be shown or sent.
                // Otherwise the form stays as typed; _createVoucher has already told the user why
                // the insert failed.
                if (row) {
                    if (g)
                        g->finishWith(true);
                    if (s)
                        s->_voucherDetail(*row);
                } else if (b) {
                    b->setEnabled(true);
                    b->setText(app::tr(QStringLiteral("Create voucher")));
                }
            }(self, guard, createGuard, *check.draft);
        });
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
}

// Nullopt stands for a failed insert, which also shows a message, and for a call made while
// another creation runs, which shows none. A returned row means the voucher exists in the
// database.
QCoro::Task<std::optional<Json>> DeliveryVouchers::_createVoucher(DeliveryVoucherDraft draft)
{
    if (_creating)
        co_return std::nullopt; // a creation is running: the second tap does nothing
    QPointer<DeliveryVouchers> self(this);
    _creating = true;
    std::optional<Json> row;
    QString why;
    try {
        const Json created = co_await dlvInsertVoucher(draft);
        row = created;
    } catch (...) {
        why = friendlyError(std::current_exception());
    }
    // The row is still returned, since the insert went through or not regardless of this object's
    // life.
    if (!self)
        co_return row;
    // Cleared as soon as the insert is over, so a slow reload below doesn't hold back the next
    // voucher.
    self->_creating = false;
    QPointer<DeliveryScreen> screen = self->_screen;
    if (!row) {
        if (screen)
            platform::ui::showSnackBar(screen,
                app::tr(QStringLiteral("Could not create: "))
                    + dlvAfterPrefix(why, QStringLiteral("Could not create: ")),
                colmera::danger);
        co_return std::nullopt;
    }
    if (screen) {
        // A failed reload must not count as a failed creation: the form would stay open and a
        // second try would make a second voucher.
        try {
            co_await screen->_load();
        } catch (...) {
        }
    }
    // Sent after the reload attempt, so a listener normally finds the new voucher already in the
    // screen's list.
    if (self)
        emit self->created(*row);
    co_return row;
}

} // namespace app
