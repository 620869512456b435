/*
 * Builds the common screen header and keeps it in step with the navigation, the language and the
 * help mode. The constructor creates the whole row once with empty texts; rebuild then fills,
 * shows or hides its parts, and runs again on a session change, a navigator stack change and each
 * show. The titles are kept in English as lookup keys, for translation as well as for help. Back
 * and help taps go through goBack and showHelp.
 */
#include "app/core/widgets/top_bar_frame.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/help_sheet.h"
#include "app/core/widgets/session_view.h"
#include "app/core/widgets/tappable.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/overlay.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {
// The visible box is 34 x 34 whatever the look says; a larger tap area is made by a holder around
// it.
QWidget* squareButton(
    const TopBarFrame::Look& look, platform::ui::Glyph glyph, int glyphSize, QWidget* parent)
{
    auto* box = new platform::ui::Surface(parent);
    box->setFixedSize(34, 34);
    box->setFill(look.buttonFill);
    box->setBorder(look.buttonBorder, 1);
    box->setRadius(look.buttonRadius);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new platform::ui::GlyphWidget(glyph, look.glyphColor, glyphSize, box), 0, Qt::AlignCenter);
    return box;
}
} // namespace

TopBarFrame::TopBarFrame(SessionView& state, const Look& look, const QString& title, const QString& subtitle,
    QWidget* actions, QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _look(look)
    , _title(title)
    , _subtitle(subtitle)
    , _actions(actions)
{
    setFixedHeight(kPreferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    // The bottom pixel stays free for the line that paintEvent draws there.
    outer->setContentsMargins(0, 0, 0, 1);
    outer->setSpacing(0);
    auto* rowHost = new QWidget(this);
    _row = new QHBoxLayout(rowHost);
    _row->setSpacing(0);
    outer->addWidget(rowHost);
    outer->addStretch(1);

    // Back button: a tap target around the 34 x 34 box.
    auto* backBox = squareButton(look, platform::ui::Glyph::Back, 16, nullptr);
    auto* backHolder = new QWidget;
    backHolder->setFixedSize(look.backTarget, look.backTarget);
    auto* bl = new QVBoxLayout(backHolder);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(backBox, 0, Qt::AlignCenter);
    _back = new core::Tappable(
        backHolder, [this] { goBack(); }, 0, false, rowHost);
    _back->setObjectName(QStringLiteral("topBarBack"));
    static_cast<core::Tappable*>(_back)->setRipple(look.ripple);
    _row->addWidget(_back);
    // This spacer must stay at index 1 of the row, because rebuild finds it by that position to
    // collapse it.
    _row->addSpacing(look.backGap);

    auto* titles = new QWidget(rowHost);
    auto* tcol = new QVBoxLayout(titles);
    tcol->setContentsMargins(0, 0, 0, 0);
    tcol->setSpacing(0);
    TextStyle ts;
    TextStyle ss;
    if (look.coreStyle) {
        ts = core::QlText::heading();
        ss = core::QlText::caption();
    } else {
        ts.size = 17;
        ts.weight = QFont::Bold;
        ts.color = colmera::scheme().ink;
        ss.size = 11;
        ss.color = colmera::scheme().mutedText;
    }
    _titleText = styledText(QString(), ts, titles);
    _titleText->setWrap(false);
    _subtitleText = styledText(QString(), ss, titles);
    _subtitleText->setWrap(false);
    tcol->addWidget(_titleText);
    tcol->addWidget(_subtitleText);
    _row->addWidget(titles, 1, Qt::AlignVCenter);

    _info = new core::Tappable(
        squareButton(look, platform::ui::Glyph::Info, 18, nullptr), [this] { showHelp(); }, look.buttonRadius,
        false, rowHost);
    _info->setObjectName(QStringLiteral("topBarInfo"));
    static_cast<core::Tappable*>(_info)->setRipple(look.ripple);
    _row->addWidget(_info);
    if (_actions) {
        _row->addSpacing(6);
        // Action widgets that draw with the palette's text roles take on the bar's ink colour this
        // way.
        QPalette pal = _actions->palette();
        pal.setColor(QPalette::ButtonText, colmera::scheme().ink);
        pal.setColor(QPalette::WindowText, colmera::scheme().ink);
        _actions->setPalette(pal);
        _row->addWidget(_actions);
    }
    // Added last so that it sits at the end of the row; the layout owns it and rebuild sets its
    // width.
    _cornerGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _row->addSpacerItem(_cornerGap);
    connect(&_state, &SessionView::changed, this, &TopBarFrame::rebuild);
    rebuild();
}

bool TopBarFrame::canLeave() const
{
    if (platform::ui::Navigator::canPopFrom(this))
        return true;
    // A bar inside a dialog of its own can always close it.
    return platform::ui::enclosingDialog(this) != nullptr;
}

void TopBarFrame::goBack()
{
    // Back closes the dialog that holds the bar, unless the bar sits on a page of a
    // navigator inside that dialog.
    QDialog* dialog = platform::ui::enclosingDialog(this);
    platform::ui::Navigator* nav = platform::ui::Navigator::of(this);
    if (dialog && !(nav && dialog->isAncestorOf(nav))) {
        dialog->reject();
        return;
    }
    platform::ui::Navigator::popFrom(this);
}

void TopBarFrame::showHelp()
{
    if (!_help.isEmpty())
        showHelpSheet(this, _state.tr(_title), _help);
}

QMargins TopBarFrame::rowMargins() const
{
    return _row->contentsMargins();
}
QString TopBarFrame::shownTitle() const
{
    return _titleText->text();
}
QString TopBarFrame::shownSubtitle() const
{
    return _subtitleText->text();
}
bool TopBarFrame::subtitleShown() const
{
    // isVisibleTo does not ask whether the bar itself is on screen, so the answer also holds
    // before the first show.
    return _subtitleText->isVisibleTo(this);
}

void TopBarFrame::rebuild()
{
    // The bar may be built before it is placed under a navigator, so the lookup is repeated here.
    // When the navigator differs from the watched one, the old connection is dropped first;
    // otherwise changes in the former stack would still rebuild this bar.
    if (auto* nav = platform::ui::Navigator::of(this); nav && nav != _watched) {
        if (_watched)
            disconnect(_watched, nullptr, this, nullptr);
        _watched = nav;
        connect(nav, &platform::ui::Navigator::stackChanged, this, &TopBarFrame::rebuild);
    }
    const bool back = canLeave();
    _back->setVisible(back);
    // Without a back button its gap shrinks to 0 too, or the title would start too far in.
    if (auto* item = _row->itemAt(1); item && item->spacerItem())
        item->spacerItem()->changeSize(back ? _look.backGap : 0, 0);
    _row->setContentsMargins(back ? _look.backMargins : _look.margins);
    _cornerGap->changeSize(demoCornerClearance(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Empty help is what hides the information button: the page must allow help, help mode must be
    // on and the title must have a text.
    _help = _pageHelp && _state.helpMode() ? _state.pageInfo(_title, _state.arabic()) : QString();
    _info->setVisible(!_help.isEmpty());
    _titleText->setText(_state.tr(_title));
    _subtitleText->setText(_subtitle.isEmpty() ? QString() : _state.tr(_subtitle));
    _subtitleText->setVisible(!_subtitle.isEmpty());
    // Qt does not act on changeSize for a spacer already in a layout until the layout is
    // invalidated.
    _row->invalidate();
}

void TopBarFrame::setPageHelpShown(bool on)
{
    _pageHelp = on;
    rebuild();
}

void TopBarFrame::showEvent(QShowEvent* e)
{
    rebuild();
    QWidget::showEvent(e);
}

void TopBarFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colmera::scheme().page);
    p.fillRect(QRect(0, height() - 1, width(), 1), colmera::scheme().line);
}

namespace {
TopBarFrame::Look appLook()
{
    // The 44 px back target leaves 5 px around the 34 px box on each side. The margins with a back
    // button are therefore 5 smaller at the left, top and bottom (16 to 11, 10 to 5, 14 to 9), so
    // the visible box starts where the margins without one would put it, and the gap of 7 looks
    // like 12.
    TopBarFrame::Look l;
    l.margins = QMargins(16, 10, 16, 14);
    l.backMargins = QMargins(11, 5, 16, 9);
    l.backTarget = 44;
    l.buttonFill = colmera::scheme().accentTint;
    l.buttonBorder = colmera::withOpacity(colmera::scheme().accent, 0.30);
    l.buttonRadius = 10;
    l.glyphColor = colmera::scheme().accent;
    l.backGap = 7;
    l.coreStyle = false;
    l.ripple = true;
    return l;
}
} // namespace

AppTopBar::AppTopBar(const QString& title, const QString& subtitle, QWidget* actions, QWidget* parent)
    : TopBarFrame(SessionView::appWords(), appLook(), title, subtitle, actions, parent)
{
}

} // namespace app
