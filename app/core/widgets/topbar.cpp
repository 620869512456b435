/*
 * Sets up the shared header with the core look and the core word tables, and lays out a centred
 * spinner with an optional message; the header's behaviour comes from the base class.
 */
#include "app/core/widgets/topbar.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/session_view.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QVBoxLayout>

namespace core {

namespace {
app::TopBarFrame::Look coreLook()
{
    app::TopBarFrame::Look l;
    l.margins = QMargins(16, 10, 16, 14);
    // The back target equals the 34 px box, so the margins need no correction when the button
    // shows.
    l.backMargins = l.margins;
    l.backTarget = 34;
    l.buttonFill = app::colmera::scheme().surface;
    l.buttonBorder = app::colmera::scheme().line;
    l.buttonRadius = 8;
    l.glyphColor = app::colmera::scheme().green;
    l.backGap = 12;
    l.coreStyle = true;
    l.ripple = false; // plain taps
    return l;
}
} // namespace

AppTopBar::AppTopBar(const QString& title, const QString& subtitle, QWidget* actions, QWidget* parent)
    : app::TopBarFrame(app::SessionView::coreWords(), coreLook(), title, subtitle, actions, parent)
{
}

LoadingWidget::LoadingWidget(const QString& message, QWidget* parent)
    : QWidget(parent)
    , _hasMessage(!message.isEmpty())
{
    auto* col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignCenter);
    col->setSpacing(16);
    col->addWidget(new platform::ui::Spinner(app::colmera::scheme().green, 36, 4, this), 0, Qt::AlignHCenter);
    // The message is passed on as given: this widget does not translate it, so callers supply the
    // final text.
    if (_hasMessage) {
        app::TextStyle ts;
        ts.size = 13;
        ts.color = app::colmera::scheme().mutedText;
        auto* t = app::styledText(message, ts, this);
        t->setHAlign(Qt::AlignHCenter);
        col->addWidget(t);
    }
}

} // namespace core
