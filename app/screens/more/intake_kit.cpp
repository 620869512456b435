/*
 * Builds styled widgets and sheets for several screens, and runs the write behind a sheet. The
 * builders keep no state and use the colours current at the call, so a page picks up a new theme
 * when it is built again. A sheet's life runs from intakeSheet(), through intakeSheetWrite(),
 * which awaits the save, to either a closed sheet or intakeSheetFailed(), which leaves it open for
 * another try.
 */
#include "app/screens/more/intake_kit.h"

#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

platform::ui::TextBlock* intakeText(
    const QString& text, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(text, TextStyle::of(size, weight, color), parent);
}

QWidget* intakeScroll(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // The page follows the width of the view, so with the horizontal bar off, wrapped text breaks
    // to fit instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    return scroll;
}

QWidget* intakeCentred(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->addStretch(1);
    auto* t = intakeText(message, 14, QFont::DemiBold, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch(1);
    return w;
}

QPushButton* intakeButton(const QString& label, const QColor& fill, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    paintSolidButton(b, fill.name(), 12, QStringLiteral("font-weight:700;font-size:14px;padding:0 16px;"),
        colmera::mutedText.name());
    return b;
}

QPushButton* intakeOutlined(const QString& label, const QColor& ink, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    paintOutline(b, ink, 12, QStringLiteral("font-weight:700;font-size:13px;padding:0 14px;"), 1.5,
        colmera::mutedText);
    return b;
}

QPushButton* intakeTextButton(const QString& label, const QColor& ink, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    paintLink(b, ink, QStringLiteral("font-weight:700;font-size:13px;padding:8px;"));
    return b;
}

QLineEdit* intakeField(QVBoxLayout* col, const QString& caption, const QString& hint, const QString& name)
{
    QWidget* parent = col->parentWidget();
    if (!caption.isEmpty())
        col->addWidget(intakeText(caption, 12, QFont::DemiBold, colmera::scheme().secondaryText, parent));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(42);
    paintField(edit,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink,
            .border = colmera::scheme().line, .radius = 10, .padding = QStringLiteral("0 10px"),
            .extra = QStringLiteral("font-size:13px;"), .focus = colmera::accent, .focusWidth = 2 });
    col->addWidget(edit);
    return edit;
}

platform::ui::BottomSheet* intakeSheet(
    QWidget* anchor, const QString& name, QVBoxLayout** col, qreal maxHeightFraction)
{
    // The sheet belongs to the anchor's whole window, not to the anchor. As it deletes itself on
    // close, code that keeps it across an await should hold it in a QPointer.
    auto* sheet = new platform::ui::BottomSheet(anchor->window(), maxHeightFraction);
    sheet->setObjectName(name);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    sheet->setPanelColor(colmera::scheme().surface);
    auto* content = new QWidget;
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(20, 20, 20, 20);
    c->setSpacing(10);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    *col = c;
    return sheet;
}

QWidget* intakeTintBox(QWidget* child, const QColor& tint, const QColor& border, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("intakeTintBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(box, tint, border, 12);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(12, 10, 12, 10);
    // Adding it to the layout makes the box the child's parent, so callers may pass a child
    // without one.
    l->addWidget(child);
    return box;
}

QColor intakeTone(IntakeTone tone)
{
    switch (tone) {
    case IntakeTone::Info:
        return colmera::info;
    case IntakeTone::Success:
        return colmera::success;
    case IntakeTone::Accent:
        return colmera::accentInk();
    case IntakeTone::Warning:
        return colmera::warning;
    case IntakeTone::Danger:
        return colmera::danger;
    case IntakeTone::Secondary:
        return colmera::secondaryText;
    case IntakeTone::Ink:
        return colmera::scheme().ink;
    // Muted leaves the switch for the final return, which also answers a value outside the
    // enumeration; without a default case the compiler can warn when a new tone is not handled.
    case IntakeTone::Muted:
        break;
    }
    return colmera::mutedText;
}

QWidget* intakeMark(const QString& initials, const QColor& color, int size, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("intakeMark"));
    tile->setFixedSize(size, size);
    tile->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(tile, colmera::withOpacity(color, 0.10), {}, size / 4);
    auto* l = new QVBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    // Longer marks get smaller letters to fit the tile: at size 40, three characters are drawn at
    // 11.2 and two at 15.2.
    const qreal textSize = initials.size() >= 3 ? size * 0.28 : size * 0.38;
    auto* t = intakeText(initials, textSize, QFont::Black, color, tile);
    t->setHAlign(Qt::AlignHCenter);
    t->setWrap(false);
    l->addWidget(t, 0, Qt::AlignCenter);
    return tile;
}

void intakeSetBody(QVBoxLayout* col, QWidget*& body, QWidget* next)
{
    // Deletion waits for the event loop, since a button inside the old body may be what led here.
    // next must not be the current body, which would be deleted after being put back.
    if (body) {
        col->removeWidget(body);
        body->deleteLater();
    }
    body = next;
    if (body)
        col->addWidget(body, 1);
}

// Parameters are taken by value because references could dangle once the coroutine is suspended.
// The sheet may be closed during the write, which then goes on and still reports its result.
QCoro::Task<bool> intakeSheetWrite(QPointer<platform::ui::BottomSheet> sheet, QCoro::Task<Json> write,
    QString failure, QString buttonName, QString label)
{
    try {
        co_await std::move(write);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (sheet)
            intakeSheetFailed(sheet, failureLine(failure, why), buttonName, label);
        co_return false;
    }
    if (sheet)
        sheet->close();
    co_return true;
}

void intakeSheetFailed(
    QWidget* sheet, const QString& message, const QString& buttonName, const QString& label)
{
    platform::ui::showSnackBar(sheet, message, colmera::danger);
    // The button is looked up by object name; without a match the message still shows. An empty
    // label keeps the button's text, so a caller that changed it for the wait has to pass the
    // original.
    if (auto* b = sheet->findChild<QPushButton*>(buttonName)) {
        b->setEnabled(true);
        if (!label.isEmpty())
            b->setText(label);
    }
}

} // namespace app
