/*
 * Builds the labels, fields, buttons and bottom sheets that the purchase order screens put
 * together, and runs a sheet as an awaited step. Tones come from the app's palette and painting
 * goes through the shared paint helpers. A caller gets a sheet and its column from poKitSheet,
 * fills the column, then awaits poKitRun, which opens the sheet and hands back its value. A
 * field's refused state lives on the widget itself, as a dynamic property.
 */
#include "app/screens/purchasing/purchase_orders_kit.h"

#include "app/screens/inventory/stock_label_align.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/bottom_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

namespace app {

QColor poKitInk()
{
    return colmera::ink;
}

QColor poKitMuted()
{
    return colmera::lightColors.mutedText;
}

QColor poKitLine()
{
    return colmera::line;
}

QLabel* poKitLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // QLabel guesses the format by default; fixed to plain text, a name holding "<b>" is shown
    // letter for letter.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    paintInk(l, color, px, bold ? 700 : 400, QStringLiteral("background:transparent;"));
    return l;
}

QLineEdit* poKitField(const QString& hint, const QString& text, QWidget* parent)
{
    auto* f = new QLineEdit(text, parent);
    f->setPlaceholderText(hint);
    f->setToolTip(hint);
    poKitMarkField(f, false);
    // A refused figure loses its red mark once it is edited.
    QObject::connect(f, &QLineEdit::textEdited, f, [f] {
        // textEdited fires for typing but not for setText, so a figure filled in by code keeps its
        // mark. Testing the property first avoids repainting on each keystroke.
        if (f->property("refused").toBool())
            poKitMarkField(f, false);
    });
    return f;
}

void poKitMarkField(QLineEdit* field, bool refused)
{
    if (!field)
        return;
    // The handler in poKitField reads this property back, so it has to change together with the
    // border painted below.
    field->setProperty("refused", refused);
    paintField(field,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::fieldFill, .ink = colmera::ink,
            .border = refused ? colmera::lightColors.danger : colmera::line, .radius = 8,
            .padding = QStringLiteral("6px 8px") });
}

QPushButton* poKitButton(const QString& text, const QColor& fill, QWidget* parent, const QString& extra)
{
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    // In a style sheet the later declaration wins, so `extra`, joined last, can override the
    // padding or weight given here.
    paintSolidButton(b, colmera::fillUnderWhite(fill).name(), 10,
        QStringLiteral("padding:10px 14px;font-weight:600;min-height:22px;min-width:0;") + extra,
        colmera::scheme().raised.name(), colmera::scheme().mutedText.name());
    return b;
}

QPushButton* poKitOutlineButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    paintOutline(b, colmera::accentInk(), 10,
        QStringLiteral("padding:10px 14px;font-weight:600;min-height:22px;min-width:0;"));
    return b;
}

platform::ui::BottomSheet* poKitSheet(QWidget* anchor, QVBoxLayout** col, qreal maxFraction)
{
    auto* sheet = new platform::ui::BottomSheet(anchor, maxFraction);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 16, 20, 20);
    v->setSpacing(10);
    *col = v;
    platform::ui::useSurfacePalette(content);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    return sheet;
}

// The guarded pointer is held by the coroutine across the wait and turns null if the sheet is
// destroyed meanwhile, hence the second check after resuming.
QCoro::Task<QVariant> poKitRun(QPointer<platform::ui::BottomSheet> sheet)
{
    if (!sheet)
        co_return QVariant();
    stockAlignLabels(sheet);
    sheet->open();
    co_await qCoro(sheet.data(), &QDialog::finished);
    // Resumed from the event loop: the sheet is let go only now.
    QVariant v = sheet ? sheet->value() : QVariant();
    if (sheet)
        sheet->deleteLater();
    co_return v;
}

QString poKitCurrency()
{
    return appIsArabic() ? QStringLiteral("ج.م") : QStringLiteral("EGP");
}

} // namespace app
