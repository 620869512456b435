/*
 * Turns status words, departments and stock rows into colours, labels, icons and names, and builds
 * the small widgets that show them. StatusBadge and ReqProgress look their status up once, when
 * constructed, and paint from the values they kept. The quantity dialog and the thumbnail loader
 * are coroutines: both hold their widget in a QPointer, because it may be gone when they resume.
 * Thumbnails share one image cache keyed by link, so a picture already fetched is drawn at once in
 * a later list.
 */
#include "app/widgets/inventory_ui.h"

#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/values.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/remote_photo_view.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>
#include <QTimer>
#include <QVBoxLayout>
#include <qcorosignal.h>

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <charconv>
#include <cmath>

namespace app {

namespace {

const QColor kInvBrown { 0x7A, 0x52, 0x30 };
const QColor kInvViolet { 0x5B, 0x4A, 0x9E };
const QColor kInvDoneInk { 0x1E, 0x1B, 0x14 };
const QColor kInvFutureRing { 0xD9, 0xCD, 0xB6 };
const QColor kInvLightLine { 0xE5, 0xDB, 0xC8 };

// The colour comes in by value, so the caller's own keeps its opacity; `opacity` runs from 0 to 1.
QColor invAlpha(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

// The shape is laid out on a grid of 24 units across the box: in a box 48 wide a unit is 2 pixels,
// so the first circle is 16 across. simplified() merges the overlapping parts into one outline;
// under the path's default odd-even fill the overlaps would come out as holes.
void invPaintCloud(QPainter& p, const QRectF& box, const QColor& color)
{
    const qreal u = box.width() / 24.0;
    QPainterPath cloud;
    cloud.addEllipse(QRectF(box.left() + 3 * u, box.top() + 10 * u, 8 * u, 8 * u));
    cloud.addEllipse(QRectF(box.left() + 7 * u, box.top() + 5 * u, 10 * u, 10 * u));
    cloud.addEllipse(QRectF(box.left() + 13 * u, box.top() + 9 * u, 8 * u, 9 * u));
    cloud.addRect(QRectF(box.left() + 7 * u, box.top() + 13 * u, 10 * u, 5 * u));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(cloud.simplified());
}

} // namespace

// Letter case does not matter here. A word outside these groups gets the muted colour, so a new
// status still draws.
QColor reqStatusColor(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("received") || s == QLatin1String("completed") || s == QLatin1String("delivered"))
        return colmera::success;
    if (s == QLatin1String("dispatched"))
        return kInvBrown;
    if (s == QLatin1String("picking") || s == QLatin1String("placed"))
        return kInvViolet;
    if (s == QLatin1String("approved"))
        return colmera::info;
    if (s == QLatin1String("pending") || s == QLatin1String("awaiting") || s == QLatin1String("submitted"))
        return colmera::warning;
    if (s == QLatin1String("rejected") || s == QLatin1String("cancelled"))
        return colmera::danger;
    return colmera::mutedText;
}

// Fewer words are known here than in reqStatusColor: "picking" has a colour but comes back as its
// own label. An unknown word is returned as it was given, not in lower case.
QString reqStatusLabel(const QString& status, bool arabic)
{
    const QString s = status.toLower();
    if (s == QLatin1String("pending"))
        return arabic ? QStringLiteral("بانتظار الموافقة") : QStringLiteral("Awaiting approval");
    if (s == QLatin1String("approved"))
        return arabic ? QStringLiteral("تمت الموافقة") : QStringLiteral("Approved");
    if (s == QLatin1String("dispatched"))
        return arabic ? QStringLiteral("في الطريق") : QStringLiteral("Dispatched");
    if (s == QLatin1String("received"))
        return arabic ? QStringLiteral("تم الاستلام") : QStringLiteral("Received");
    if (s == QLatin1String("rejected"))
        return arabic ? QStringLiteral("مرفوض") : QStringLiteral("Rejected");
    return status;
}

// On the dark theme the lightness is raised to at least 170 of 255 while hue and saturation stay:
// kInvBrown has a lightness of 85 and goes to 170, a colour at 200 keeps its own. setHsl is given
// no alpha, so the dark result is opaque.
QColor invInk(const QColor& color)
{
    if (!colmera::scheme().dark)
        return color;
    QColor c = color.toHsl();
    c.setHsl(c.hslHue(), c.hslSaturation(), std::max(c.lightness(), 170));
    return c.toRgb();
}

// The number is both the count of finished steps and the index of the current one in
// reqProgressSteps. "approved" gives 2: steps 0 and 1 are done and step 2 is current. "received"
// gives 4, past the last index, so no step is current. Other words count as just requested.
int reqProgressDone(const QString& status)
{
    const QString s = status.toLower();
    if (s == QLatin1String("received"))
        return 4;
    if (s == QLatin1String("dispatched"))
        return 3;
    if (s == QLatin1String("approved"))
        return 2;
    return 1;
}

bool reqProgressShown(const QString& status)
{
    return status.toLower() != QLatin1String("rejected");
}

// The order must match the counts of reqProgressDone, and ReqProgress draws exactly four places,
// so a change in one needs the others changed too.
QStringList reqProgressSteps(bool arabic)
{
    if (arabic)
        return { QStringLiteral("طُلب"), QStringLiteral("موافقة"), QStringLiteral("إرسال"),
            QStringLiteral("استلام") };
    return { QStringLiteral("Requested"), QStringLiteral("Approved"), QStringLiteral("Dispatched"),
        QStringLiteral("Received") };
}

// 0 and below is critical, 1 is low, 2 and above is healthy.
StockLevel stockLevelAt(int position)
{
    if (position <= 0)
        return StockLevel::critical;
    return position == 1 ? StockLevel::low : StockLevel::healthy;
}

QColor stockLevelColor(StockLevel level)
{
    switch (level) {
    case StockLevel::critical:
        return colmera::danger;
    case StockLevel::low:
        return colmera::warning;
    case StockLevel::healthy:
        // Healthy leaves the switch for the shared return, which also gives a colour to a value
        // outside the enum.
        break;
    }
    return colmera::success;
}

DeptIcon deptIcon(const QString& department)
{
    const QString d = department.toLower();
    if (d == QLatin1String("kitchen"))
        return DeptIcon::Restaurant;
    if (d == QLatin1String("bar"))
        return DeptIcon::BarGlass;
    if (d == QLatin1String("shisha"))
        return DeptIcon::Cloud;
    return DeptIcon::Box;
}

QPixmap deptIconPixmap(const QString& department, const QColor& color, int size)
{
    switch (deptIcon(department)) {
    case DeptIcon::Restaurant:
        return shellIconPixmap(QStringLiteral("kitchen"), color, size);
    case DeptIcon::BarGlass:
        return shellIconPixmap(QStringLiteral("cup"), color, size);
    case DeptIcon::Cloud: {
        // The pixmap has twice the pixels each way: size 20 gives 40 by 40. Once the ratio is set,
        // the painter works in logical units, so the cloud is still drawn in a box of 20.
        const qreal dpr = 2.0;
        QPixmap pm(QSize(size, size) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        invPaintCloud(p, QRectF(0, 0, size, size), color);
        return pm;
    }
    case DeptIcon::Box:
        break;
    }
    return shellIconPixmap(QStringLiteral("box"), color, size);
}

// The match is on the exact lower-case word; other text is returned unchanged.
QString reqDeptLabel(const QString& department, bool arabic)
{
    if (department == QLatin1String("kitchen"))
        return arabic ? QStringLiteral("المطبخ") : QStringLiteral("Kitchen");
    if (department == QLatin1String("bar"))
        return arabic ? QStringLiteral("البار") : QStringLiteral("Bar");
    if (department == QLatin1String("shisha"))
        return arabic ? QStringLiteral("الشيشة") : QStringLiteral("Shisha");
    if (department == QLatin1String("general"))
        return arabic ? QStringLiteral("عام") : QStringLiteral("General");
    return department;
}

// In English the order is the English name, name_ar, the stock's name, then a dash. In Arabic it
// is name_ar, the stock's name, the English name, then the dash.
QString reqItemName(const Json& row, bool arabic)
{
    const QString ar = rowText(row, "name_ar");
    const Json& ownEn = rowField(row, "name_en");
    const Json& product = rowField(row, "product_master");
    // A product that is not an object falls back to the row's own field, so the null tests below
    // need no separate case. With a null name_en and a product named "Rice" the English name is
    // "Rice"; an own name_en that is not null wins over the product's.
    const Json& productEn = product.is_object() ? rowField(product, "name_en") : ownEn;
    const bool hasEn = !ownEn.is_null() || !productEn.is_null();
    const QString en = !ownEn.is_null() ? toText(ownEn) : toText(productEn);
    const Json& stock = rowField(row, "inventory");
    const Json& stockName = stock.is_object() ? rowField(stock, "name") : stock;
    if (!arabic && !en.isEmpty())
        return en;
    if (!ar.isEmpty())
        return ar;
    if (stock.is_object() && !stockName.is_null())
        return toText(stockName);
    if (hasEn)
        return en;
    return QStringLiteral("—");
}

QString reqQtyText(double quantity)
{
    if (!std::isfinite(quantity))
        return QStringLiteral("0");
    if (quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
        return wholeText(quantity);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, quantity);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// A border that is not valid stands for the default line, which depends on the theme. The colours
// are read at the time of the call, so a card keeps them until the decoration is applied again.
InvCardDecoration invCardDecoration(const QColor& border)
{
    InvCardDecoration d;
    d.fill = colmera::scheme().surface;
    d.border = border.isValid() ? border : (colmera::scheme().dark ? colmera::scheme().line : kInvLightLine);
    d.shadows = { { colmera::cardShadowNear, 4, 12, -6 }, { colmera::cardShadowFar, 1, 3, -1 } };
    return d;
}

void applyInvCardDecoration(platform::ui::Surface* surface, const QColor& border)
{
    const InvCardDecoration d = invCardDecoration(border);
    surface->setFill(d.fill);
    surface->setBorder(d.border, d.borderWidth);
    surface->setRadius(d.radius);
    surface->setShadows(d.shadows);
}

// The refusal is filled exactly when no number was read, so a caller can test either field.
InvTypedQty invReadTypedQty(const QString& text, bool arabic)
{
    InvTypedQty out;
    out.value = parseTypedNumber(text);
    if (!out.value)
        out.refusal = arabic ? QStringLiteral("أدخل رقماً صحيحاً مثل 12 أو 2.5")
                             : QStringLiteral("Enter a number such as 12 or 2.5");
    return out;
}

// The texts are taken by value so that the coroutine holds its own copies while it waits;
// references could dangle by then. The result is empty unless the dialog was accepted with a
// checked value.
QCoro::Task<std::optional<double>> invAskQuantity(
    QWidget* parent, QString title, double current, QString unit, bool arabic)
{
    // The dialog can be deleted along with its parent while the coroutine is suspended, so it is
    // tested again before the final deleteLater.
    QPointer<platform::ui::ModalDialog> dialog(new platform::ui::ModalDialog(parent, title));
    dialog->setObjectName(QStringLiteral("qtyDialog"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* quantity = new NumberField(NumberRules::amount(), content);
    QLineEdit* edit = quantity->edit();
    edit->setObjectName(QStringLiteral("qtyField"));
    edit->setPlaceholderText(QStringLiteral("0"));
    // A current quantity of zero leaves the field empty with its "0" placeholder, so the user need
    // not erase it first.
    quantity->setText(current == 0 ? QString() : reqQtyText(current));
    row->addWidget(quantity, 1);
    if (!unit.isEmpty()) {
        auto* suffix = new QLabel(unit, content);
        suffix->setTextFormat(Qt::PlainText);
        row->addWidget(suffix, 0, Qt::AlignTop);
    }
    col->addLayout(row);
    dialog->setContent(content);
    QPushButton* cancel = dialog->addAction(
        arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"), platform::ui::DialogAction::Quiet);
    cancel->setObjectName(QStringLiteral("qtyCancel"));
    QPushButton* ok = dialog->addAction(arabic ? QStringLiteral("حفظ") : QStringLiteral("OK"), true);
    ok->setObjectName(QStringLiteral("qtyOk"));
    // The answer lives outside the dialog, shared by the accept handler and the coroutine, so
    // reading it at the end does not depend on the dialog still existing.
    auto answer = std::make_shared<std::optional<double>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // A refused quantity keeps the dialog open with its reason under the field.
    auto tryAccept = [d = dialog.data(), quantity, answer] {
        if (!quantity->check())
            return;
        *answer = quantity->value();
        d->accept();
    };
    QObject::connect(ok, &QPushButton::clicked, dialog, tryAccept);
    QObject::connect(edit, &QLineEdit::returnPressed, dialog, tryAccept);
    dialog->open();
    edit->setFocus();
    // finished comes for both accept and reject; the answer tells them apart, since only tryAccept
    // writes it.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return *answer;
}

// Zero needs no work, as a fresh list starts at the top. The first set waits one turn of the event
// loop, because a bar clamps its value to its range: with a range still at 0 to 0, a wanted 300
// would become 0.
void invRestoreScroll(QScrollArea* area, int value)
{
    if (!area || value <= 0)
        return;
    QPointer<QScrollArea> guard(area);
    QTimer::singleShot(0, area, [guard, value] {
        if (!guard)
            return;
        QScrollBar* bar = guard->verticalScrollBar();
        bar->setValue(value);
        // The bars around the list, shown by their layout a turn later, and the old list
        // leaving change the view's height a few times: the place is set again as the
        // range changes, for a moment or until the user moves the view.
        auto follow = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        // The connections are made after this closure exists, so it reaches them through shared
        // storage. It runs on the user's move and on the timer; disconnecting a second time does
        // nothing.
        auto stop = [follow] {
            QObject::disconnect(follow->first);
            QObject::disconnect(follow->second);
        };
        follow->first
            = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, value] { bar->setValue(value); });
        // actionTriggered comes from the user's wheel, keys or drag and not from setValue, so the
        // restoring itself does not end the following.
        follow->second = QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, stop);
        QTimer::singleShot(300, bar, stop);
    });
}

// Plain text keeps a name holding "<" or "&" from being read as markup. The colour passes through
// invInk here, so callers hand over the ordinary one; it is written with its alpha, which a style
// sheet reads as #aarrggbb.
QLabel* invLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(
        QStringLiteral("color:%1;background:transparent;").arg(invInk(color).name(QColor::HexArgb)));
    return l;
}

QLabel* invIconLabel(const QPixmap& pixmap, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(pixmap);
    // The label takes the logical size: a pixmap of 40 pixels at a ratio of 2 gives a label of 20.
    l->setFixedSize(pixmap.size() / pixmap.devicePixelRatio());
    l->setStyleSheet(QStringLiteral("background:transparent;"));
    return l;
}

// `row` must not be null: it receives the layout the caller fills with chips. The scroll area owns
// the content and, through it, that layout.
QScrollArea* invChipRow(QWidget* parent, int height, QHBoxLayout** row)
{
    QScrollArea* scroll = platform::ui::clearScrollArea(parent);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(height);
    auto* content = new QWidget;
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(14, 6, 14, 6);
    h->setSpacing(8);
    scroll->setWidget(content);
    *row = h;
    return scroll;
}

namespace {

QHash<QString, QImage>& invThumbCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// The image is scaled to cover a square of twice `size`, then cut in the middle. For size 40 a 400
// by 200 image becomes 160 by 80, and the cut starts at x = 40. The image must not be null, which
// both callers check.
QPixmap invThumbPixmap(const QImage& image, int size)
{
    const QImage filled
        = image.scaled(size * 2, size * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((filled.width() - size * 2) / 2, (filled.height() - size * 2) / 2, size * 2, size * 2);
    QPixmap pm = QPixmap::fromImage(filled.copy(crop));
    pm.setDevicePixelRatio(2.0);
    return pm;
}

// The arguments are copies because the caller returns at the first wait. The image is cached even
// when the label has gone. Exceptions end here, since invProductThumb drops the task and nobody
// would receive them.
QCoro::Task<> invFetchThumb(QPointer<QLabel> label, QUrl link, int size)
{
    try {
        const QImage image = co_await fetchRemoteImage(link);
        invThumbCache().insert(link.toString(), image); // a failed fetch is kept as a null image
        if (label && !image.isNull())
            label->setPixmap(invThumbPixmap(image, size));
    } catch (...) {
        invThumbCache().insert(link.toString(), QImage());
    }
}

} // namespace

QLabel* invProductThumb(const QString& imageUrl, int size, QWidget* parent)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* thumb = new QLabel(parent);
    thumb->setObjectName(QStringLiteral("productThumb"));
    thumb->setFixedSize(size, size);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setPixmap(shellIconPixmap(QStringLiteral("box"), sc.mutedText, size / 2));
    thumb->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(sc.raised.name()));
    // The box icon is already set, so an empty, invalid or non-web link simply returns and keeps
    // it.
    const QUrl link(imageUrl.trimmed());
    const QString scheme = link.scheme().toLower();
    if (imageUrl.trimmed().isEmpty() || !link.isValid()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return thumb;
    const auto cached = invThumbCache().constFind(link.toString());
    // A null image in the cache marks a failed fetch: the icon stays and the link is not asked for
    // again.
    if (cached != invThumbCache().constEnd()) {
        if (!cached->isNull())
            thumb->setPixmap(invThumbPixmap(*cached, size));
        return thumb;
    }
    // The task is not awaited; the fetch goes on by itself and replaces the icon when the image
    // arrives.
    invFetchThumb(QPointer<QLabel>(thumb), link, size);
    return thumb;
}

// The icon is left out when either the button or the application runs right to left.
void invSetButtonIcon(QPushButton* button, const QPixmap& icon)
{
    if (button->layoutDirection() == Qt::RightToLeft || QGuiApplication::layoutDirection() == Qt::RightToLeft)
        return;
    button->setIcon(QIcon(icon));
}

QPushButton* invStepButton(const QString& sign, bool enabled, QWidget* parent)
{
    auto* b = new QPushButton(sign, parent);
    b->setFixedSize(32, 32);
    b->setEnabled(enabled);
    b->setCursor(Qt::PointingHandCursor);
    // %1 is the text and %2 the fill, although the fill comes first in the sheet, so the order of
    // the arguments matters. The size is repeated in the sheet so that padding or minimum widths
    // from an outer sheet do not stretch the button.
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:%2;color:%1;border:none;border-radius:8px;"
                       "font-weight:700;font-size:16px;padding:0;min-width:32px;max-width:32px;"
                       "min-height:32px;max-height:32px;}"
                       "QPushButton:disabled{background:%3;color:%4;}")
            .arg(colmera::accentInk().name(), colmera::withOpacity(colmera::accent, 0.12).name(QColor::HexArgb),
                colmera::withOpacity(colmera::mutedText, 0.12).name(QColor::HexArgb),
                // The muted word whole: a see-through one does not read on the faint fill.
                colmera::mutedText.name()));
    return b;
}

StatusBadge::StatusBadge(const QString& status, bool arabic, QWidget* parent)
    : QWidget(parent)
    , _label(reqStatusLabel(status, arabic).toUpper())
    , _color(invInk(reqStatusColor(status)))
{
    setObjectName(QStringLiteral("statusBadge"));
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 26 holds 18 on the dot's side, 6 on the other and the half-pixel insets of paintEvent. A
    // text 60 wide gives a badge of 86 and a text box of 61, so these numbers must change
    // together.
    return { fm.horizontalAdvance(_label) + 26, fm.height() + 8 };
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(invAlpha(_color, 0.09));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // QPainter does not mirror by itself, so the dot and the wider text margin are moved to the
    // right by hand.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal dotX = rtl ? r.right() - 12 : r.left() + 8;
    p.setBrush(_color);
    p.drawEllipse(QRectF(dotX, r.center().y() - 2.5, 5, 5));
    p.setPen(_color);
    const QRectF textBox = rtl ? r.adjusted(6, 0, -18, 0) : r.adjusted(18, 0, -6, 0);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignHCenter, _label);
}

// A status without progress gives a widget of zero size that paints nothing, so the caller can add
// it to a layout without a check.
ReqProgress::ReqProgress(const QString& status, bool arabic, QWidget* parent)
    : QWidget(parent)
    , _shown(reqProgressShown(status))
    , _done(reqProgressDone(status))
    , _color(reqStatusColor(status))
    , _names(reqProgressSteps(arabic))
{
    setObjectName(QStringLiteral("reqProgress"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!_shown)
        setFixedSize(0, 0);
}

QSize ReqProgress::sizeHint() const
{
    return _shown ? QSize(240, 44) : QSize(0, 0);
}

void ReqProgress::paintEvent(QPaintEvent*)
{
    if (!_shown)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal w = width();
    const qreal slot = w / 4.0;
    // Each step is centred in a quarter of the width: at 240 the centres are 30, 90, 150 and 210,
    // and right to left the same places are taken in reverse.
    auto centreX = [&](int i) { return rtl ? w - (slot * i + slot / 2) : slot * i + slot / 2; };
    const qreal cy = 12;
    for (int i = 0; i < 3; ++i) {
        const qreal x1 = centreX(i), x2 = centreX(i + 1);
        p.setPen(QPen(barDone(i) ? colmera::success
                                 : (colmera::scheme().dark ? colmera::scheme().strongLine : kInvLightLine),
            2));
        // The line stops 11 short of both centres, clear of the largest circle, whose radius is
        // 9.5 plus half its pen. Right to left the next centre lies to the left, so the signs turn
        // round.
        p.drawLine(QPointF(x1 + (rtl ? -11 : 11), cy), QPointF(x2 + (rtl ? 11 : -11), cy));
    }
    QFont f = font();
    f.setPixelSize(10);
    for (int i = 0; i < 4; ++i) {
        const QPointF c(centreX(i), cy);
        QColor nameColor;
        bool bold = true;
        // With _done at 2, steps 0 and 1 get a tick, step 2 the ring with a dot, and step 3 an
        // empty ring. With 4, each step gets a tick.
        if (i < _done) {
            p.setPen(Qt::NoPen);
            p.setBrush(colmera::success);
            p.drawEllipse(c, 8, 8);
            p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({ c + QPointF(-3.5, 0), c + QPointF(-1, 2.8), c + QPointF(3.8, -2.6) }));
            nameColor = colmera::scheme().dark ? colmera::scheme().ink : kInvDoneInk;
        } else if (i == _done) {
            p.setPen(QPen(invInk(_color), 1.6));
            p.setBrush(invAlpha(_color, 0.15));
            p.drawEllipse(c, 9.5, 9.5);
            p.setPen(Qt::NoPen);
            p.setBrush(_color);
            p.drawEllipse(c, 3.5, 3.5);
            nameColor = invInk(_color);
        } else {
            p.setPen(QPen(colmera::scheme().dark ? colmera::scheme().strongLine : kInvFutureRing, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 8, 8);
            nameColor = colmera::mutedText;
            bold = false;
        }
        f.setBold(bold);
        p.setFont(f);
        p.setPen(nameColor);
        // The name's box is as wide as the slot and ends at 42, within the hinted height of 44.
        // value() gives an empty text if the list were ever shorter.
        p.drawText(QRectF(c.x() - slot / 2, 24, slot, 18), Qt::AlignHCenter | Qt::AlignTop, _names.value(i));
    }
}

} // namespace app
