#pragma once

// The small building blocks the delivery screen's five tabs and sheets share: text,
// panels, chips, buttons, lists and the payment badge. Colours come from the palette.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace platform::ui {
class BottomSheet;
class TextBlock;
}

namespace app {

QColor dlvCardBlue();
QColor dlvAmber();
// Gives `field` the compact filled text-field look of the screen.
void dlvPaintField(QWidget* field);

platform::ui::TextBlock* dlvText(
    const QString& s, qreal size, int weight, const QColor& colour, QWidget* parent);

// A rounded panel with a fill and an outline.
class DlvPanel : public QWidget {
    Q_OBJECT
public:
    DlvPanel(QColor fill, QColor outline, qreal radius, QWidget* parent = nullptr);
    void setOutline(const QColor& outline);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _fill, _outline;
    qreal _radius;
};

// The square badge of an order: a banknote in green for cash, a card in blue otherwise.
class DlvPayBadge : public QWidget {
    Q_OBJECT
public:
    DlvPayBadge(bool cash, QWidget* parent = nullptr);
    bool cash() const { return _cash; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool _cash;
};

enum class DlvChipLook {
    Plain, // unselected
    Filled, // accent fill, white text
    Outlined, // accent border, light accent fill, bold accent text
    Tinted, // accent at 20 % (the voucher choices)
};
QPushButton* dlvChip(
    const QString& label, DlvChipLook look, std::function<void()> onTap, QWidget* parent = nullptr);
// A sideways-scrolling row of chips.
QWidget* dlvScrollRow(const QList<QWidget*>& chips, const QString& name);
// A full-width button; the primary one is filled with the accent colour.
QPushButton* dlvButton(const QString& label, bool primary, QWidget* parent = nullptr);
// A small pill of text on a tint of its colour.
QWidget* dlvPill(const QString& label, const QColor& colour, QWidget* parent);
// A label at the start in grey and a value at the end in bold.
QWidget* dlvKv(const QString& label, const QString& value, QWidget* parent, const QColor& valueColour = {});
QWidget* dlvDivider(QWidget* parent);
// A centred message filling a tab.
QWidget* dlvEmpty(const QString& message, QWidget* parent);
// A vertical scrolling list of cards with small gaps.
QWidget* dlvList(const QList<QWidget*>& cards, const QString& name);
// The same list with one card per row made by `card(i, row)`, made as it comes into view.
QWidget* dlvRowList(Rows rows, std::function<QWidget*(int, const Json&)> card, const QString& name);

// A sheet of the screen over `host`'s window, named `name`, in the surface colour with
// rounded top corners, gone once closed; at most `maxFraction` of the window high.
platform::ui::BottomSheet* dlvSheet(QWidget* host, const QString& name, qreal maxFraction = 0.95);

} // namespace app
