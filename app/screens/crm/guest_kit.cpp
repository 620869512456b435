#include "app/screens/crm/guest_kit.h"
#include "app/widgets/command_center_parts.h"

#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

platform::ui::TextBlock* guestText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QColor guestOnPage(const QColor& c)
{
    const bool dark = colmera::scheme().page.lightness() < 128;
    if (!dark)
        return c;
    if (c == colmera::info || c == colmera::danger || c == colmera::success || c == colmera::mutedText
        || c == colmera::warning)
        return c.lighter(165);
    return c;
}

QWidget* guestPill(const QString& s, const QColor& color, QWidget* parent, QColor fill)
{
    const QColor ink = guestOnPage(color);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(s);
    // A fixed light ground is for light pages only; a dark page takes a tint of the text.
    const bool dark = colmera::scheme().page.lightness() < 128;
    const QColor ground = fill.isValid() && !dark ? fill : colmera::withOpacity(ink, 0.10);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:9px;padding:2px 8px;"
                                        "font-size:11px;font-weight:600;}")
                             .arg(ink.name(), ground.name(QColor::HexArgb)));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QWidget* guestEmpty(const QString& symbol, const QString& title, const QString& line, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(24, 32, 24, 32);
    col->setSpacing(8);
    col->setAlignment(Qt::AlignHCenter);
    auto* badge = new QLabel(box);
    badge->setTextFormat(Qt::PlainText);
    badge->setText(symbol);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(64, 64);
    badge->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:32px;font-size:26px;color:%2;}")
                             .arg(colmera::withOpacity(colmera::accent, 0.12).name(QColor::HexArgb),
                                 colmera::scheme().accent.name()));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* t = guestText(title, 15, QFont::Bold, colmera::scheme().ink, box);
    t->setObjectName(QStringLiteral("emptyTitle"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    if (!line.isEmpty()) {
        auto* l = guestText(line, 12, QFont::Normal, colmera::scheme().mutedText, box);
        l->setHAlign(Qt::AlignHCenter);
        l->setWrap(true);
        col->addWidget(l);
    }
    return box;
}

QWidget* guestLabelledField(const QString& label, QLineEdit*& field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(guestText(label, 12, QFont::DemiBold, colmera::scheme().secondaryText, box));
    field = new QLineEdit(box);
    field->setMinimumHeight(40);
    col->addWidget(field);
    return box;
}

QPushButton* guestPrimaryButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;"
                                    "font-weight:700;}QPushButton:disabled{background:#C9B8A8;}")
                         .arg(colmera::accent.name()));
    return b;
}

void guestSetBusy(QPushButton* button, bool busy, const QString& label)
{
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("…") : label);
}

QWidget* guestFab(
    const QString& label, const QString& objectName, std::function<void()> onTap, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 6, 16, 14);
    h->addStretch();
    auto* b = new QPushButton(QStringLiteral("+  ") + label, row);
    b->setObjectName(objectName);
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:22px;"
                                    "padding:0 20px;font-weight:700;}")
                         .arg(colmera::accent.name()));
    QObject::connect(b, &QPushButton::clicked, row, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    h->addWidget(b);
    return row;
}

QWidget* guestScrollPage(QWidget* parent, QVBoxLayout*& col, const QString& objectName)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    platform::ui::makeClearScrollArea(area);
    auto* page = new QWidget;
    col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(10);
    area->setWidget(page);
    return area;
}

void guestSwapBody(QVBoxLayout* host, QWidget*& body, QWidget* next, int stretch, int index)
{
    if (body) {
        host->removeWidget(body);
        body->hide();
        body->setParent(nullptr);
        body->deleteLater();
    }
    body = next;
    if (body)
        host->insertWidget(index, body, stretch);
}

QString guestToggleStyle(bool on, bool pill)
{
    const QString shape
        = pill ? QStringLiteral("border-radius:16px;padding:0 14px;") : QStringLiteral("border-radius:10px;");
    if (on)
        return QStringLiteral("QPushButton{background:%1;color:white;border:none;%2font-weight:700;}")
            .arg(colmera::accent.name(), shape);
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;%4}")
        .arg(colmera::scheme().surface.name(), colmera::scheme().ink.name(),
            colmera::scheme().strongLine.name(QColor::HexArgb), shape);
}

QWidget* guestDivider(QWidget* parent, bool vertical)
{
    return ccDivider(parent, vertical);
}

} // namespace app
