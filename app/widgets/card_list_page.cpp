#include "app/widgets/card_list_page.h"

#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QVBoxLayout* pageScreenColumn(QWidget* screen, const QString& objectName)
{
    return screenColumn(screen, objectName);
}

QScrollArea* plainScrollPage(QWidget* parent, const QMargins& margins, int spacing, QVBoxLayout** col)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    *col = new QVBoxLayout(page);
    (*col)->setContentsMargins(margins);
    if (spacing >= 0)
        (*col)->setSpacing(spacing);
    scroll->setWidget(page);
    return scroll;
}

QScrollArea* cardColumnScroll(const Rows& rows, const std::function<QWidget*(const Json&, QWidget*)>& card,
    QWidget* parent, const QMargins& margins, int spacing)
{
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = plainScrollPage(parent, margins, spacing, &col);
    QWidget* page = col->parentWidget();
    for (const Json& r : rows)
        col->addWidget(card(r, page));
    col->addStretch();
    return scroll;
}

QWidget* emptyListNote(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* none = new QWidget(parent);
    if (!objectName.isEmpty())
        none->setObjectName(objectName);
    auto* v = new QVBoxLayout(none);
    auto* t = styledText(text, TextStyle::of(13, QFont::Normal, colmera::scheme().mutedText), none);
    t->setHAlign(Qt::AlignHCenter);
    v->addStretch();
    v->addWidget(t);
    v->addStretch();
    return none;
}

QWidget* sheetContent(int spacing, QVBoxLayout** col)
{
    auto* content = new QWidget;
    *col = new QVBoxLayout(content);
    (*col)->setContentsMargins(20, 16, 20, 20);
    if (spacing >= 0)
        (*col)->setSpacing(spacing);
    return content;
}

void addFabRow(QVBoxLayout* column, QWidget* fab)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 16);
    row->addStretch();
    row->addWidget(fab);
    column->addLayout(row);
}

void formSubmitLook(QPushButton* button)
{
    paintSubmitButton(button);
}

QPushButton* plusPillFab(const QString& label, const QString& objectName, QWidget* parent)
{
    auto* fab = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 20), label, parent);
    fab->setObjectName(objectName);
    fab->setMinimumHeight(48);
    paintSubmitButton(fab, 24, 600, QStringLiteral("0 20px"));
    return fab;
}

} // namespace app
