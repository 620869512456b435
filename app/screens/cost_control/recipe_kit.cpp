/*
 * Supplies the widgets, the strict number reading and the awaitable question that recipe cost
 * screens share. The functions keep no state between calls. Typed text follows one path:
 * rcpReadTyped tells blank, number and refused text apart, rcpReadRecipeFigures and rcpReadLineQty
 * add the range rules and the refusal text, and rcpRecipeSaveParams turns accepted figures into
 * the JSON of the save. The floating button is made once by rcpFab and has to go through
 * rcpPlaceFab after each size change, because no layout places it.
 */
#include "app/screens/cost_control/recipe_kit.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/text_block.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcorosignal.h>

namespace app {

platform::ui::TextBlock* rcpText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QWidget* rcpCentred(const QString& message, const QColor& color, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    // This stretch and the one after the text share the spare height equally, which keeps the
    // message in the vertical middle.
    col->addStretch();
    auto* t = rcpText(message, 14, QFont::DemiBold, color, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

QScrollArea* rcpScrollColumn(QWidget* parent, QMargins margins, int spacing, QVBoxLayout** col)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget hands it to the scroll area. Its layout has to be in
    // place before setWidget, or Qt may not show the content.
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(margins);
    c->setSpacing(spacing);
    scroll->setWidget(inner);
    *col = c;
    return scroll;
}

bool rcpLineSource(const Json& line, std::optional<QString>& productId, QString& name)
{
    // The id is written before the names are looked at, so a false return can still leave
    // productId set. With a null id the caller's productId keeps the value it came with.
    const Json& pid = rowField(line, "product_id");
    if (!pid.is_null())
        productId = toText(pid);
    // The product's name wins when a line carries both. The test is for null, not for empty text,
    // so an empty but present product_name is still taken.
    if (!rowField(line, "product_name").is_null())
        name = rowText(line, "product_name");
    else if (!rowField(line, "ingredient_name").is_null())
        name = rowText(line, "ingredient_name");
    else
        return false;
    return true;
}

void rcpClear(QVBoxLayout* col)
{
    rcpClearFrom(col, 0);
}

void rcpClearFrom(QVBoxLayout* col, int keep)
{
    // Takes from the same index each time, as the later items move down by one: with 5 items and
    // keep at 2, index 2 is taken three times.
    while (col->count() > keep) {
        QLayoutItem* item = col->takeAt(keep);
        // Deletion waits for the event loop, so a widget whose own signal led to this clearing can
        // finish its handler first.
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout()) {
            // Deleting a layout does not delete the widgets it places, so a nested row gives up
            // its widgets here before it goes.
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        // takeAt passes ownership to the caller. For a widget this frees only the wrapper item;
        // for a nested row the item is the layout itself.
        delete item;
    }
}

QProgressBar* rcpBusyLine(const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // A range of 0 to 0 makes Qt draw a running busy bar, so there is no progress value to set.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->setVisible(false);
    return bar;
}

QWidget* rcpTapCard(QWidget* inner, const QString& objectName, QMargins padding, std::function<void()> onTap)
{
    AppCard::Options o;
    o.padding = padding;
    o.onTap = std::move(onTap);
    auto* card = new AppCard(inner, o);
    card->setObjectName(objectName);
    return card;
}

QLineEdit* rcpLabelledField(const QString& label, const QString& initial, const QString& objectName,
    QWidget* parent, QVBoxLayout* column, bool onSheet)
{
    auto* l = rcpText(
        label, 11, QFont::DemiBold, onSheet ? colmera::mutedText : colmera::scheme().mutedText, parent);
    l->setMaxLines(2);
    column->addWidget(l);
    auto* edit = new QLineEdit(initial, parent);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(40);
    rcpStyleField(edit, onSheet);
    column->addWidget(edit);
    return edit;
}

void rcpStyleField(QLineEdit* edit, bool onSheet)
{
    const QColor line = onSheet ? colmera::strongLine : colmera::scheme().strongLine;
    const QColor fill = onSheet ? colmera::fieldFill : colmera::scheme().field;
    const QColor ink = onSheet ? colmera::ink : colmera::scheme().ink;
    paintField(edit,
        { .ground = fill, .ink = ink, .border = line, .radius = 10, .padding = QStringLiteral("0 10px"),
            .extra = QStringLiteral("font-size:14px;min-height:34px;") });
}

QLineEdit* rcpSearchField(
    const QString& placeholder, const QString& objectName, QWidget* parent, bool onSheet)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    edit->setMinimumHeight(44);
    const QColor line = onSheet ? colmera::line : colmera::scheme().line;
    const QColor fill = onSheet ? colmera::fieldFill : colmera::scheme().surface;
    const QColor ink = onSheet ? colmera::ink : colmera::scheme().ink;
    paintField(edit,
        { .ground = fill, .ink = ink, .border = line, .radius = 12, .padding = QStringLiteral("0 12px"),
            .extra = QStringLiteral("font-size:14px;") });
    return edit;
}

QColor rcpInk(const QColor& color)
{
    return invInk(color);
}

QPushButton* rcpAccentButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    paintSubmitButton(b, 12, 600, QStringLiteral("0 16px"), {}, 14);
    return b;
}

QPushButton* rcpFab(QWidget* screen, const QString& label)
{
    QPushButton* fab = rcpAccentButton(label, screen);
    fab->setObjectName(QStringLiteral("fab"));
    fab->setMinimumHeight(48);
    // Lifts the button only above the siblings that exist now, which is why rcpPlaceFab raises it
    // again.
    fab->raise();
    return fab;
}

void rcpPlaceFab(QWidget* screen, QPushButton* fab)
{
    if (!fab)
        return;
    // The size has to be settled first, since both coordinates use it. In a left-to-right screen
    // 400 wide, a button 160 wide lands at x = 400 - 160 - 20 = 220; right to left it sits 20 from
    // the left edge.
    fab->adjustSize();
    const int x = screen->layoutDirection() == Qt::RightToLeft ? 20 : screen->width() - fab->width() - 20;
    fab->move(x, screen->height() - fab->height() - 20);
    fab->raise();
    // The screen's column ends above the button's line while it shows, so the button never
    // lies over a card or a control (at the smallest window the list would run beneath it).
    if (QLayout* column = screen->layout()) {
        QMargins m = column->contentsMargins();
        // Uses isHidden and not isVisible, so a button whose screen is not on display yet still
        // gets its room. A button 48 high gives a margin of 76: the 20 below it, its own height
        // and 8 of air above.
        m.setBottom(fab->isHidden() ? 0 : fab->height() + 28);
        column->setContentsMargins(m);
    }
}

RcpTyped rcpReadTyped(const QString& text, std::optional<double> blank)
{
    // Blank is settled before parsing. No value with `refused` false therefore means nothing was
    // typed, and no value with `refused` true means unreadable text, so callers check `refused`
    // before they use the value.
    if (text.trimmed().isEmpty())
        return { blank, false };
    const std::optional<double> v = parseTypedNumber(text);
    if (!v)
        return { std::nullopt, true };
    return { v, false };
}

QString rcpNotANumberText(const QString& what)
{
    return what + QStringLiteral(" must be a plain number such as 1234.50 (no commas)");
}

std::optional<RcpRecipeFigures> rcpReadRecipeFigures(const QString& yieldText, const QString& priceText,
    const QString& targetText, const RcpFigureNames& names, QString* refusal)
{
    // Blank reads as 1.0, so once the refusal check has passed there is a number to dereference.
    // The fields are checked in the order yield, price, target, and the first failure sets the
    // refusal and ends the read.
    const RcpTyped yield = rcpReadTyped(yieldText, 1.0);
    if (yield.refused) {
        *refusal = rcpNotANumberText(names.yield);
        return std::nullopt;
    }
    if (*yield.value <= 0) {
        *refusal = app::tr(QStringLiteral("Yield must be above 0"));
        return std::nullopt;
    }
    const RcpTyped price = rcpReadTyped(priceText, std::nullopt);
    if (price.refused) {
        *refusal = rcpNotANumberText(names.price);
        return std::nullopt;
    }
    // Price and target may stay without a value, so they are passed on as optionals and not
    // dereferenced. Texts "", "85" and "" give a yield of 1, a price of 85 and no target.
    const RcpTyped target = rcpReadTyped(targetText, std::nullopt);
    if (target.refused) {
        *refusal = rcpNotANumberText(names.target);
        return std::nullopt;
    }
    return RcpRecipeFigures { *yield.value, price.value, target.value };
}

std::optional<double> rcpReadLineQty(const QString& qtyText, const QString& name, QString* refusal)
{
    // Blank becomes 0.0, which makes the dereference below valid and lets an unfilled quantity
    // through as 0. The ingredient's name goes into either refusal so the user can find the line.
    const RcpTyped qty = rcpReadTyped(qtyText, 0.0);
    if (qty.refused) {
        *refusal = rcpNotANumberText(QStringLiteral("The quantity of ") + name);
        return std::nullopt;
    }
    if (*qty.value < 0) {
        *refusal = QStringLiteral("The quantity of ") + name + QStringLiteral(" cannot be below 0");
        return std::nullopt;
    }
    return qty.value;
}

Json rcpRecipeSaveParams(Json recipeId, const RcpRecipeFigures& figures, Json ingredients)
{
    Json p = Json::object();
    p["p_recipe_id"] = std::move(recipeId);
    p["p_yield_qty"] = figures.yield;
    // A missing price or target is sent as an explicit null and not as 0, so the key is present
    // either way and a typed 0 stays distinct from a blank field.
    p["p_selling_price"] = figures.price ? Json(*figures.price) : Json(nullptr);
    p["p_target_cost_pct"] = figures.target ? Json(*figures.target) : Json(nullptr);
    p["p_ingredients"] = std::move(ingredients);
    return p;
}

// The texts are taken by value because a coroutine outlives the call expression: references to a
// caller's temporaries could dangle after the wait.
QCoro::Task<bool> rcpAsk(
    QWidget* anchor, QString title, QString text, QString yes, QString no, QColor confirmColor)
{
    // The QPointer turns null if the dialog is destroyed during the wait, which the clean-up after
    // co_await tests for.
    QPointer<platform::ui::ModalDialog> dialog = new platform::ui::ModalDialog(anchor, title);
    dialog->setObjectName(QStringLiteral("rcpAsk"));
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("confirmText"));
    // Plain text keeps characters such as "<" or "&" in the question from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    dialog->setContent(label);
    QPushButton* cancel = dialog->addAction(no, platform::ui::DialogAction::Quiet);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    QPushButton* accept = dialog->addAction(yes, platform::ui::DialogAction::Filled);
    accept->setObjectName(QStringLiteral("confirmAccept"));
    if (confirmColor.isValid())
        paintSubmitButton(accept, 10, 600, QStringLiteral("8px 16px"), confirmColor);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    // Enter presses Cancel by default, so confirming takes a deliberate choice.
    cancel->setDefault(true);
    // open() returns at once, and the coroutine then waits for finished, which both accept and
    // reject emit. Closing with Escape counts as reject and so answers false.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace app
