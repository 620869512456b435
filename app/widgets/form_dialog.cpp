/*
 * Shows one form in one of two frames, a card or a full page, and swaps them when the dialog's
 * width crosses the limit of formDialogWide. The constructor, resizeEvent and showEvent each call
 * build, which does nothing when the wanted frame already stands. The content and the action
 * widgets outlive a swap: they are taken out of the old frame before it goes and placed in the new
 * one, so what was typed stays.
 */
#include "app/widgets/form_dialog.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/theme/colmera_type.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr int kWideContentWidth = 440;
constexpr int kWideRadius = 18;
} // namespace

FormDialog::FormDialog(
    QWidget* parent, const QString& title, QWidget* content, const QList<QWidget*>& actions)
    : platform::ui::OverlayDialog(parent)
    , _title(title)
    , _content(content)
    , _actions(actions)
{
    setBarrierDismissible(false);
    // The layout has to exist before build runs, because build adds the frame through layout().
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    build(formDialogWide(width()));
}

bool FormDialog::hasBottomBar() const
{
    return _bottomBar != nullptr;
}

void FormDialog::build(bool wide)
{
    // _wide starts as true, so _built is what lets the first wide build through.
    if (_built && wide == _wide)
        return;
    _built = true;
    _wide = wide;
    // Keep the caller's widgets; drop the old frame around them.
    _content->setParent(nullptr);
    for (QWidget* a : _actions)
        a->setParent(nullptr);
    // By now the caller's widgets have left the frame, otherwise they would be deleted with it. It
    // is hidden at once because deleteLater waits for the event loop, and until then both frames
    // would show.
    if (_frame) {
        _frame->hide();
        _frame->deleteLater();
    }
    // Both bars belonged to the old frame. Clearing them keeps topBar() and hasBottomBar() from
    // answering with widgets about to be deleted.
    _topBar = nullptr;
    _bottomBar = nullptr;
    // Wide: a card over the dimmed window; narrow: a page of its own.
    setBarrierColor(wide ? colmera::withOpacity(colmera::black, 0.54) : colmera::paper);

    _frame = new QWidget(this);
    layout()->addWidget(_frame);
    _scroll = new QScrollArea(_frame);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* padded = new QWidget;
    auto* pad = new QVBoxLayout(padded);
    pad->setSpacing(0);
    pad->addWidget(_content);
    // The stretch takes the spare height, so a short form stays at the top.
    pad->addStretch(1);
    _scroll->setWidget(padded);

    if (wide) {
        auto* outer = new QVBoxLayout(_frame);
        outer->setAlignment(Qt::AlignCenter);
        auto* card = new platform::ui::Surface(_frame);
        card->setObjectName(QStringLiteral("formDialogCard"));
        card->setFill(colmera::white);
        card->setRadius(kWideRadius);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(24, 24, 24, 16);
        col->setSpacing(16);
        TextStyle ts = ColmeraType::display(17).withFamily(QStringLiteral("DM Sans")).withWeight(QFont::Bold);
        col->addWidget(styledText(_title, ts, card));
        pad->setContentsMargins(0, 0, 0, 0);
        _scroll->setFixedWidth(kWideContentWidth);
        // A window 700 high allows the form 500; one 350 high still allows 200.
        _scroll->setMaximumHeight(std::max(200, height() - 200));
        padded->setStyleSheet(QStringLiteral("background:white;"));
        col->addWidget(_scroll, 1);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget* a : _actions)
            row->addWidget(a);
        col->addLayout(row);
        outer->addWidget(card, 0, Qt::AlignCenter);
    } else {
        auto* col = new QVBoxLayout(_frame);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        _topBar = new AppTopBar(_title, QString(), nullptr, _frame);
        col->addWidget(_topBar);
        pad->setContentsMargins(16, 16, 16, 24);
        padded->setStyleSheet(QStringLiteral("background:%1;").arg(colmera::paper.name()));
        col->addWidget(_scroll, 1);
        // Without actions no bar is made, and hasBottomBar() stays false.
        if (!_actions.isEmpty()) {
            _bottomBar = new QWidget(_frame);
            _bottomBar->setObjectName(QStringLiteral("formBottomBar"));
            _bottomBar->setStyleSheet(QStringLiteral("#formBottomBar{background:%1;border-top:1px solid %2;}")
                                          .arg(colmera::paper.name(), colmera::line.name()));
            _bottomBar->setAttribute(Qt::WA_StyledBackground);
            auto* row = new QHBoxLayout(_bottomBar);
            row->setContentsMargins(16, 10, 16, 12);
            row->setSpacing(8);
            row->addStretch(1);
            for (QWidget* a : _actions)
                row->addWidget(a);
            col->addWidget(_bottomBar);
        }
    }
    // setParent hides a widget, so the moved ones must be shown again explicitly.
    _content->show();
    for (QWidget* a : _actions)
        a->show();
    _frame->show();
    update();
}

void FormDialog::resizeEvent(QResizeEvent*)
{
    build(formDialogWide(width()));
}

void FormDialog::showEvent(QShowEvent* e)
{
    platform::ui::OverlayDialog::showEvent(e);
    // The width may have changed since the constructor chose a frame, so it is asked again.
    build(formDialogWide(width()));
}

} // namespace app
