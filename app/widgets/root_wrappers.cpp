/*
 * Wraps the root widget in layers for language, demo marking and lost connection. RtlWrapper and
 * OfflineBanner each fill themselves with their child; the first pushes direction and font to the
 * whole application when the session words change, the second feeds connectivity results through
 * _apply, which builds, shows and places a notice floating over the child. DemoRibbon paints its
 * band from the same constants that demoCornerClearance turns into a margin.
 */
#include "app/widgets/root_wrappers.h"
#include "app/core/widgets/top_bar_frame.h"

#include "app/config/app_config.h"
#include "app/core/widgets/session_view.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/after_paint.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

QStringList rtlFontFamilies(bool arabic)
{
    if (arabic)
        return { QStringLiteral("Cairo") };
    return { QStringLiteral("DM Sans"), QStringLiteral("Cairo") };
}

RtlWrapper::RtlWrapper(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , _child(child)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    connect(&SessionView::appWords(), &SessionView::changed, this, &RtlWrapper::apply);
    apply();
}

void RtlWrapper::apply()
{
    const bool ar = SessionView::appWords().arabic();
    const Qt::LayoutDirection dir = ar ? Qt::RightToLeft : Qt::LeftToRight;
    // Starting from the current application font changes the families alone and keeps its size and
    // weight.
    QFont f = QApplication::font();
    f.setFamilies(rtlFontFamilies(ar));
    // Application-wide, so dialogs and sheets opened later or already open follow too.
    if (QApplication::layoutDirection() != dir)
        QApplication::setLayoutDirection(dir);
    if (QApplication::font().families() != f.families())
        QApplication::setFont(f);
    setLayoutDirection(dir);
}

DemoRibbon::DemoRibbon(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("demoRibbon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(kSize, kSize);
}

void DemoRibbon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The band runs from the top edge to the end edge; mirrored for right-to-left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The origin moves to the top end corner and the axes turn so that y points into the widget,
    // at right angles to the band, and x runs along it.
    p.translate(rtl ? 0 : width(), 0);
    p.rotate(rtl ? -45 : 45);
    // Along the rotated axis a point's distance is (from end + from top) / sqrt 2.
    const qreal from = kBandFrom / M_SQRT2, to = kBandTo / M_SQRT2;
    // With 28 and 52 the band runs from about 19.8 to 36.8 along y. Its length of 108 is more than
    // the 73.5 visible at the far edge, so the widget clips both ends.
    const QRectF band(-kSize * 0.75, from, kSize * 1.5, to - from);
    p.fillRect(band, colmera::demoRibbon);
    QFont f = font();
    // 10.2 logical pixels; points are pixels at 72 per inch of the logical DPI.
    f.setPointSizeF(10.2 * 72.0 / logicalDpiY());
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(colmera::white);
    p.drawText(band, Qt::AlignCenter, SessionView::appWords().tr(QStringLiteral("DEMO")));
}

int demoCornerClearance()
{
    constexpr int kSmallestEndMargin = 16;
    // In demo mode this gives 52 - 16 = 36: added to an end margin of 16, it puts a button 52 from
    // the end edge, where the band has ended at every height.
    return AppConfig::isDemo() ? DemoRibbon::kBandTo - kSmallestEndMargin : 0;
}

namespace {
const QString kOfflineText
    = QStringLiteral("No internet connection — changes won't be saved until you're back online.");
}

OfflineBanner::OfflineBanner(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , _child(child)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    // The system's network information takes a backend to load: it is asked once the
    // first frame is out (a service already in place is heard at once).
    if (platform::connectivity::connectivityMade())
        _watch();
    else
        afterFirstPaint(this, [this] { _watch(); });
}

void OfflineBanner::_watch()
{
    auto& service = platform::connectivity::connectivity();
    // Connected before the current state is read, so a change in between is not missed; a repeated
    // result is dropped by _apply.
    connect(&service, &platform::connectivity::Connectivity::changed, this, &OfflineBanner::_apply);
    _apply(service.current());
}

QWidget* OfflineBanner::_makeNotice()
{
    if (_notice)
        return _notice;
    // A child of the banner but not in its layout, so it overlaps the wrapped widget instead of
    // taking height from it.
    _notice = new QWidget(this);
    _notice->setObjectName(QStringLiteral("offlineNotice"));
    auto* outer = new QVBoxLayout(_notice);
    outer->setContentsMargins(12, 0, 12, 8);
    auto* box = new platform::ui::Surface(_notice);
    box->setFill(colmera::ink);
    box->setRadius(12);
    auto* shadow = new QGraphicsDropShadowEffect(box);
    shadow->setColor(colmera::withOpacity(colmera::black, 0.25));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(12);
    box->setGraphicsEffect(shadow);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::NoWifi, colmera::warning, 18, box));
    TextStyle ts;
    ts.size = 12.5;
    ts.weight = QFont::DemiBold;
    ts.color = colmera::withOpacity(colmera::white, 0.92);
    row->addWidget(styledText(kOfflineText, ts, box), 1);
    _notice->hide();
    return _notice;
}

void OfflineBanner::_apply(const platform::connectivity::ConnectionKinds& kinds)
{
    const bool off = platform::connectivity::isOffline(kinds);
    // _offline starts false, so a first result of online stops here and builds nothing.
    if (off == _offline)
        return;
    _offline = off;
    ++_changes;
    // Built the first time it is needed.
    if (off)
        _makeNotice();
    if (_notice)
        _notice->setVisible(off);
    // Placed after the visibility is set, because placeNotice skips a hidden notice.
    placeNotice();
}

void OfflineBanner::placeNotice()
{
    if (!_notice || !_notice->isVisibleTo(this))
        return;
    // Wrapped text needs more height in a narrow window. heightForWidth gives -1 when the layout
    // does not depend on width, and the size hint is used then.
    const int h = _notice->heightForWidth(width()) > 0 ? _notice->heightForWidth(width())
                                                       : _notice->sizeHint().height();
    _notice->setGeometry(0, height() - h, width(), h);
    _notice->raise();
}

void OfflineBanner::resizeEvent(QResizeEvent*)
{
    placeNotice();
}

} // namespace app
