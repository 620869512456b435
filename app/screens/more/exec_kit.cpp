/*
 * Builds the shared widgets of the executive pages: labels, pills, badges, board columns, the top
 * bar and a bar strip. The coloured labels come from execText, which sets plain text, reading-edge
 * alignment and theme-adjusted colour; pills, headings and badges restyle its result. Functions
 * that hand back a layout through a pointer argument write to it unchecked, so the caller must
 * pass a valid address and then fill that layout. Colours are read from the current scheme while a
 * widget is being built, so a page is drawn again through execPageTopBar, which empties the column
 * first.
 */
#include "app/screens/more/exec_kit.h"
#include "app/widgets/flat_looks.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"

#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "app/utils/errors.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// A label that shortens its text while painting, so text() still returns the full string and a
// wider label shows more of it again.
class ExecElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel's own minimum for an unwrapped line is the full text width, which would keep a layout
    // from narrowing the label far enough for the ellipsis to be needed.
    QSize minimumSizeHint() const override { return { 20, QLabel::minimumSizeHint().height() }; }

protected:
    // Replaces QLabel's drawing entirely, so colour and font must be taken from the widget here.
    // The text is measured against the current width on each paint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        // drawText does not mirror alignment by itself; visualAlignment turns a leading alignment
        // into the right edge on a right-to-left screen.
        p.drawText(contentsRect(),
            int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::AlignVCenter, shown);
    }
};

} // namespace

// Deep status colours are lifted on the dark theme so that text in them stays readable.
QColor execReadable(const QColor& c)
{
    // Lightness runs from 0 to 1. On the dark theme a colour at 0.30 is lifted by a factor of 1.7,
    // while one at 0.36 or above stays as it is.
    return colmera::scheme().dark && c.lightnessF() < 0.36 ? c.lighter(170) : c;
}

void execPageTopBar(QVBoxLayout* col, QWidget* screen, const QString& title, const QString& subtitle,
    std::function<void()> onRefresh)
{
    // The old bar and content go first; otherwise a redraw would add a second bar below the
    // previous page.
    taskClearColumn(col);
    col->addWidget(new AppTopBar(title, subtitle, execRefreshActions(screen, std::move(onRefresh)), screen));
}

// The callback must hold a function, because the click handler calls it without a test.
// execScreenColumn, in contrast, accepts an empty one.
QWidget* execRefreshActions(QWidget* parent, std::function<void()> onRefresh)
{
    auto* actions = new QWidget(parent);
    auto* h = new QHBoxLayout(actions);
    h->setContentsMargins(0, 0, 0, 0);
    auto* b = new QToolButton(actions);
    b->setObjectName(QStringLiteral("refreshButton"));
    b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    b->setFixedSize(36, 36);
    b->setAutoRaise(true);
    // With the container as context object, the connection ends when the bar is cleared away.
    QObject::connect(b, &QToolButton::clicked, actions, [onRefresh] { onRefresh(); });
    h->addWidget(b);
    return actions;
}

// The colour is used exactly as given, without execReadable, so the caller must pick one that
// suits the ground behind the text.
QLabel* execElided(const QString& text, qreal size, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new ExecElidedLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    QFont f = l->font();
    f.setPointSizeF(size);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    // Ignoring the width hint lets the layout decide the width, and the text is cut to whatever
    // that gives.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// Plain format is set before the text so that names containing markup characters appear literally.
QLabel* execText(const QString& text, qreal size, int weight, const QColor& color, QWidget* parent, bool wrap)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setWordWrap(wrap);
    // English texts shown as written still start at the reading edge of an Arabic screen.
    if (QGuiApplication::isRightToLeft())
        l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSizeF(size);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, execReadable(color));
    l->setPalette(p);
    return l;
}

QLabel* execPill(const QString& text, const QColor& color, QWidget* parent)
{
    auto* l = execText(text, 9, QFont::Bold, color, parent, false);
    // The text takes the lifted colour, while the ground is a 12 % tint of the colour as passed.
    // The tint needs its alpha kept, which QColor::name() would drop.
    paintPill(l, execReadable(color).name(), cssColor(colmera::withOpacity(color, 0.12)), 8, QStringLiteral("2px 8px"));
    // Keeps the pill from stretching beyond its text when a row has space to spare.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QLabel* execHeading(const QString& text, QWidget* parent)
{
    auto* l = execText(text, 13, QFont::Bold, colmera::scheme().ink, parent);
    l->setObjectName(QStringLiteral("sectionTitle"));
    return l;
}

QLabel* execRankBadge(int rank, QWidget* parent)
{
    const bool top = rank <= 3;
    auto* l = execText(QString::number(rank), 10, QFont::Bold,
        top ? colmera::white : colmera::scheme().mutedText, parent, false);
    l->setObjectName(QStringLiteral("rankBadge"));
    l->setProperty("top", top);
    // Replaces the right alignment that execText sets on right-to-left screens; the figure must
    // sit in the middle of the square.
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(28, 28);
    paintPill(l, (top ? colmera::white : colmera::scheme().mutedText).name(),
        (top ? colmera::accent : colmera::scheme().raised).name(), 8, QStringLiteral("0"));
    return l;
}

QVBoxLayout* execScreenColumn(QWidget* screen, std::function<void()> onRefresh)
{
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The action belongs to the screen rather than the column, so it survives when the column is
    // emptied and redrawn.
    if (onRefresh)
        screen->addAction(new platform::ui::RefreshAction(screen, std::move(onRefresh)));
    return col;
}

void execLoadFailure(QVBoxLayout* col, const QString& why, QWidget* screen)
{
    auto* t = taskCentredText(failureLine(QStringLiteral("Could not load: "), why), screen);
    t->setObjectName(QStringLiteral("errorText"));
    col->addWidget(t, 1);
}

QScrollArea* execBoard(const QString& objectName, QWidget* parent, QHBoxLayout** row)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(12);
    // The layout is already installed at this point, as QScrollArea requires for its content to
    // show. The scroll area takes ownership of the parentless widget here.
    scroll->setWidget(inner);
    *row = h;
    return scroll;
}

QWidget* execBoardColumn(
    const QString& name, const QString& total, const QString& caption, QVBoxLayout** list, QWidget* parent)
{
    auto* col = new QWidget(parent);
    col->setObjectName(QStringLiteral("boardColumn"));
    col->setProperty("name", name);
    col->setFixedWidth(300);
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* band = new QWidget(col);
    band->setAttribute(Qt::WA_StyledBackground);
    paintRoundedFill(band, colmera::deepGreen.name(), 12);
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(12, 10, 12, 10);
    auto* title = execElided(name, 12, QFont::Bold, colmera::white, band);
    // The name takes the spare width and is the part that gets cut, so a long name does not
    // squeeze the total.
    bh->addWidget(title, 1);
    auto* sum = execText(total, 12, QFont::Bold, colmera::white, band, false);
    sum->setObjectName(QStringLiteral("columnTotal"));
    bh->addWidget(sum);
    v->addWidget(band);
    auto* cap = execText(caption, 10, QFont::Normal, colmera::scheme().mutedText, col);
    cap->setObjectName(QStringLiteral("columnCaption"));
    v->addWidget(cap);
    auto* scroll = new QScrollArea(col);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* lv = new QVBoxLayout(inner);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(6);
    scroll->setWidget(inner);
    // The stretch gives the list the height left under band and caption, and it scrolls on its
    // own.
    v->addWidget(scroll, 1);
    *list = lv;
    return col;
}

// Heights are pixels and are not scaled here, so the caller must fit them to the widget's height;
// a taller bar is cut off at the top.
ExecBars::ExecBars(QList<double> heights, int height, QColor color, QColor lastColor, QWidget* parent)
    : QWidget(parent)
    , _heights(std::move(heights))
    , _color(std::move(color))
    , _lastColor(std::move(lastColor))
{
    setFixedHeight(height);
    setMinimumWidth(60);
}

void ExecBars::paintEvent(QPaintEvent*)
{
    if (_heights.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // With 14 bars in 280 px a slot is 20 px: the bar is 14 px wide and starts 3 px in. The empty
    // list has returned above, so the divisor is not zero.
    const qreal slot = qreal(width()) / _heights.size();
    for (int i = 0; i < _heights.size(); ++i) {
        // An invalid colour, the default, means that the last bar looks like the others.
        const bool last = i == _heights.size() - 1 && _lastColor.isValid();
        p.setBrush(last ? _lastColor : _color);
        // Mirrored in right-to-left layouts so the newest bar stands at the reading end.
        const int at = layoutDirection() == Qt::RightToLeft ? int(_heights.size()) - 1 - i : i;
        const qreal h = _heights[i];
        // The y axis runs downwards, so a 10 px bar in a 40 px widget starts at 30 to stand on the
        // bottom edge.
        p.drawRoundedRect(QRectF(at * slot + slot * 0.15, height() - h, slot * 0.7, h), 2, 2);
    }
}

} // namespace app
