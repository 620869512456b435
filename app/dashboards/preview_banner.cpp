/*
 * Builds its row of widgets once, then keeps them in step with the ViewContext singleton: every
 * changed signal runs refresh(), which sets the texts, visibility and geometry. sizeHint() and
 * paintEvent() ask the same singleton, so height and painting follow one state without a flag of
 * their own. The exit pill only calls exitPreview() and touches no widget; the band reacts when
 * the context reports the change. The form is fixed at construction and decides margins, height,
 * corner radius and who places the band.
 */
#include "app/dashboards/preview_banner.h"

#include "app/core/widgets/tappable.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/l10n/translations.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/widgets/nav/preview_banner_source.h"
#include "platform/ui/motion.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace app {

// The shell's band above its bottom bar is this one, in its full form.
QUILLORA_REGISTER_PREVIEW_BANNER([](QWidget* parent) -> QWidget* { return new PreviewBanner(parent); })

namespace {
// Reported by sizeHint() only while a preview runs; otherwise the height is 0.
constexpr int kBannerHeight = 58;
constexpr int kCompactHeight = 36;
} // namespace

QString _label(const std::optional<QString>& roleKey)
{
    if (!roleKey)
        return app::tr(QStringLiteral("role"));
    // A linear search over the options; a key that matches none falls through and is shown
    // untranslated.
    for (const PreviewRoleOption& o : previewRoleOptions())
        if (o.roleKey == *roleKey)
            return app::tr(o.label);
    return *roleKey;
}

QString previewBannerTitle(const ViewContext& v)
{
    // A user label wins over the role, so the role name is looked up only when no user is
    // previewed. With user label "Ann" and branch "North" the line reads "Preview mode — viewing
    // as Ann · North".
    const QString subject = v.userLabel() ? *v.userLabel() : _label(v.roleKey());
    QString line = app::tr(QStringLiteral("Preview mode — viewing as")) + QLatin1Char(' ') + subject;
    if (v.branch())
        line += QStringLiteral(" · ") + *v.branch();
    return line;
}

PreviewBanner::PreviewBanner(QWidget* parent, Form form)
    : QWidget(parent)
    , _form(form)
    , _color(colmera::deepGreen)
    , _fade(new QVariantAnimation(this))
{
    const bool compact = form == Form::Compact;
    setObjectName(compact ? QStringLiteral("previewStrip") : QStringLiteral("previewBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    // All visible parts sit in this one child, so refresh() hides or shows them with a single
    // call.
    _content = new QWidget(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_content);
    auto* row = new QHBoxLayout(_content);
    if (compact)
        row->setContentsMargins(14, 3, 10, 3);
    else
        row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new ViewAsIcon(colmera::white, compact ? 16 : 20, _content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    _title = dashText({}, 13, QFont::Bold, colmera::white, _content);
    _title->setMaxLines(1);
    _subtitle = dashText({}, 11, QFont::Normal, colmera::withOpacity(colmera::white, 0.7), _content);
    _subtitle->setMaxLines(1);
    // The compact form hides the subtitle but still creates it, so refresh() and subtitleText()
    // need no test of the form.
    _subtitle->setVisible(!compact);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    auto* pill = new platform::ui::Surface;
    pill->setFill(colmera::withOpacity(colmera::white, 0.16));
    pill->setRadius(20);
    auto* pillRow = new QHBoxLayout(pill);
    if (compact)
        pillRow->setContentsMargins(10, 3, 10, 3);
    else
        pillRow->setContentsMargins(12, 6, 12, 6);
    _exit = dashText({}, 12, QFont::Bold, colmera::white, pill);
    _exit->setMaxLines(1);
    pillRow->addWidget(_exit, 0, Qt::AlignVCenter);
    auto* tap = new core::Tappable(
        pill, [this] { exitTapped(); }, 20, false, _content);
    tap->setObjectName(QStringLiteral("exitPreview"));
    tap->setCursor(Qt::PointingHandCursor);
    row->addWidget(tap);

    _fade->setDuration(platform::ui::motionMs(200));
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _color = v.value<QColor>();
        update();
    });
    // The signal reports later changes only, so the direct refresh() below sets the first state.
    // It must come last, because it uses the texts, the pill label and the animation created
    // above.
    connect(&ViewContext::instance(), &ViewContext::changed, this, &PreviewBanner::refresh);
    refresh();
}

QString PreviewBanner::titleText() const
{
    return _title->text();
}

QString PreviewBanner::subtitleText() const
{
    return _subtitle->text();
}

void PreviewBanner::exitTapped()
{
    exitPreview();
}

// minimumSizeHint() returns this too, so a layout can shrink the band to nothing when no preview
// runs.
QSize PreviewBanner::sizeHint() const
{
    const int height = _form == Form::Compact ? kCompactHeight : kBannerHeight;
    return ViewContext::instance().active() ? QSize(320, height) : QSize(0, 0);
}

void PreviewBanner::refresh()
{
    const ViewContext& v = ViewContext::instance();
    const bool on = v.active();
    _content->setVisible(on);
    if (on) {
        _title->setText(previewBannerTitle(v));
        _subtitle->setText(app::tr(QStringLiteral("You are still logged in as MASTER")));
        _exit->setText(app::tr(QStringLiteral("Exit Preview")));
        _fade->stop();
        _fade->setStartValue(_color);
        _fade->setEndValue(colmera::deepGreen);
        _fade->start();
    } else {
        // Cleared so that titleText() does not return the name of a preview that has ended.
        _title->setText({});
    }
    // Tells a surrounding layout that the size hint has changed; the compact strip depends on this
    // to get its new height.
    updateGeometry();
    // The shell places the band by its size hint when it lays out; keep the bottom edge
    // where it is and grow or shrink upwards so the band follows the preview at once.
    // The compact strip sits in a layout, which follows the size hint itself.
    if (_form == Form::Full && parentWidget() && width() > 0) {
        // With y 700 and height 0, a starting preview gives h = 58 and y = 700 + 0 - 58 = 642;
        // when it ends, 642 + 58 - 0 returns to 700.
        const QRect g = geometry();
        const int h = sizeHint().height();
        setGeometry(g.x(), g.y() + g.height() - h, g.width(), h);
    }
    // The compact strip's host decides where it shows (see QuilloraApp).
    if (_form == Form::Full)
        setVisible(on);
}

void PreviewBanner::paintEvent(QPaintEvent*)
{
    if (!ViewContext::instance().active())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The compact strip spans the top edge with square corners; the full band is rounded by 16.
    const qreal radius = _form == Form::Compact ? 0 : 16;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, _color);
}

} // namespace app
