/*
 * Splits a help text into paragraphs and shows them in a bottom sheet. The sheet is built from top
 * to bottom as a header, a thin rule and a scrolling body, then opened and returned. All text is
 * copied into widgets at that moment, so later changes to the help text do not reach an open
 * sheet.
 */
#include "app/core/widgets/help_sheet.h"

#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// The split is on two line feeds in a row: "a\n\n\nb" yields "a" and "\nb", and trimming makes the
// second "b". A separating line that holds spaces does not split. A blank text gives an empty
// list, and the sheet then shows just its header and rule.
QStringList helpParagraphs(const QString& help)
{
    QStringList out;
    for (const QString& part : help.split(QStringLiteral("\n\n"))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

namespace {
constexpr qreal kHelpMaxFraction = 0.72;
constexpr int kHelpRadius = 20;
} // namespace

platform::ui::BottomSheet* showHelpSheet(QWidget* anchor, const QString& title, const QString& help)
{
    auto* sheet = new platform::ui::BottomSheet(anchor, kHelpMaxFraction);
    // The sheet deletes itself when closed, so the returned pointer must not be used after that; a
    // caller that keeps it needs a guarded pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(kHelpRadius);
    sheet->setObjectName(QStringLiteral("helpSheet"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 18, 20, 14);
    row->setSpacing(12);
    auto* mark = new platform::ui::Surface(header);
    mark->setFixedSize(36, 36);
    mark->setFill(colmera::accentTint);
    mark->setRadius(11);
    auto* markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    markLayout->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Info, colmera::accent, 19, mark), 0,
                          Qt::AlignCenter);
    row->addWidget(mark);
    TextStyle ts;
    ts.size = 17;
    ts.weight = QFont::ExtraBold;
    ts.color = colmera::ink;
    auto* titleText = styledText(title, ts, header);
    titleText->setObjectName(QStringLiteral("helpTitle"));
    row->addWidget(titleText, 1);
    col->addWidget(header);

    auto* rule = new platform::ui::Surface(content);
    rule->setFill(colmera::line);
    rule->setFixedHeight(1);
    col->addWidget(rule);

    auto* body = new QWidget;
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(20, 16, 20, 28);
    bodyCol->setSpacing(13);
    const QStringList paras = helpParagraphs(help);
    for (int i = 0; i < paras.size(); ++i) {
        TextStyle ps;
        ps.size = i == 0 ? 15 : 14;
        ps.weight = i == 0 ? QFont::DemiBold : QFont::Normal;
        ps.color = colmera::ink;
        ps.lineHeight = 1.6;
        auto* para = styledText(paras.at(i), ps, body);
        para->setObjectName(QStringLiteral("helpParagraph"));
        bodyCol->addWidget(para);
    }
    // The stretch takes up spare height, so short texts stay at the top instead of spreading out.
    bodyCol->addStretch(1);
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so paragraphs can wrap to it; with the horizontal bar
    // off, wider content could not be reached by a scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:white;}"));
    const int width = anchor ? anchor->window()->width() : 420;
    // heightForWidth is negative when the layout has no width-dependent height, and the size hint
    // is used then. The cap makes a 240 pixel body ask for 240 and a 900 pixel one for 600, with
    // the rest scrolled. The layout must already hold its paragraphs here.
    scroll->setMinimumHeight(std::min(body->heightForWidth(width) > 0 ? body->heightForWidth(width)
                                                                      : body->sizeHint().height(),
                                      600));
    col->addWidget(scroll, 1);
    sheet->setContent(content);
    sheet->open();
    return sheet;
}

} // namespace app
