#include "app/widgets/card_list_page.h"

#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QVBoxLayout* pageScreenColumn(QWidget* screen, const QString& objectName)
{
    screen->setObjectName(objectName);
    screen->setAttribute(Qt::WA_StyledBackground, true);
    screen->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(objectName, colmera::scheme().page.name()));
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

QVBoxLayout* renewScreenBody(
    QVBoxLayout* column, QWidget*& body, QWidget* owner, const QString& objectName, int spacing)
{
    if (body) {
        column->removeWidget(body);
        body->deleteLater();
        body = nullptr;
    }
    body = new QWidget(owner);
    if (!objectName.isEmpty())
        body->setObjectName(objectName);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        col->setSpacing(spacing);
    return col;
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
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border-radius:10px;font-weight:600;}"
                       "QPushButton:disabled{background:%2;}")
            .arg(colmera::fillUnderWhite(colmera::accent).name())
            .arg(colmera::mutedText.name()));
}

QPushButton* plusPillFab(const QString& label, const QString& objectName, QWidget* parent)
{
    auto* fab = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 20), label, parent);
    fab->setObjectName(objectName);
    fab->setMinimumHeight(48);
    fab->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:24px;"
                                      "padding:0 20px;font-weight:600;}")
                           .arg(colmera::fillUnderWhite(colmera::accent).name()));
    return fab;
}

} // namespace app
