/*
 * Builds the small widgets and colours the medical screens have in common, and holds the
 * replaceable delete question. The builders set object names, sizes and looks but connect no
 * signals, so behaviour is left to the caller. Widgets belong to the parent passed in, and the
 * fixed words are chosen by language once, when a piece is built.
 */
#include "app/screens/medical/medical_ui.h"
#include "app/widgets/flat_looks.h"

#include "app/screens/medical/medical_rules.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

// Returns a reference to one function shared by the whole program, so assigning to it replaces the
// question everywhere until it is assigned again. The labels are looked up inside the lambda, so
// they follow the language at the moment of asking.
MedicalConfirm& medicalConfirmDelete()
{
    static MedicalConfirm confirm = [](QWidget* parent, const QString& title) {
        return platform::ui::confirm(parent, title, {},
            medicalText(QStringLiteral("Delete"), QStringLiteral("حذف")),
            medicalText(QStringLiteral("Cancel"), QStringLiteral("إلغاء")),
            platform::ui::ConfirmTone::Destructive);
    };
    return confirm;
}

QWidget* medicalBadge(const QString& symbol, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(symbol, parent);
    l->setObjectName(QStringLiteral("medicalBadge"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    // The side of 40 and the pill radius of 20 belong together: half the side makes the shape a
    // circle. Change both or neither.
    l->setFixedSize(40, 40);
    paintPill(l, colour.name(), cssColor(colmera::withOpacity(colour, 0.12)), 20, QStringLiteral("0"),
        QStringLiteral("font-size:18px;"));
    return l;
}

namespace {

// The shared base of the delete and edit buttons. The object name is the same on each card, so a
// lookup by name has to start from the card wanted.
QToolButton* medicalToolButton(
    const QString& symbol, const QColor& colour, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(symbol);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setFixedSize(34, 34);
    paintLink(b, colour, QStringLiteral("font-size:17px;"));
    return b;
}

} // namespace

QToolButton* medicalDeleteButton(QWidget* parent)
{
    return medicalToolButton(QStringLiteral("🗑"), colmera::danger, QStringLiteral("deleteButton"), parent);
}

QToolButton* medicalEditButton(QWidget* parent)
{
    return medicalToolButton(
        QStringLiteral("✎"), colmera::accentInk(), QStringLiteral("editButton"), parent);
}

QPushButton* medicalSaveButton(QWidget* parent)
{
    auto* b = new QPushButton(medicalText(QStringLiteral("Save"), QStringLiteral("حفظ")), parent);
    b->setObjectName(QStringLiteral("saveButton"));
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(44);
    paintSolidButton(b, colmera::accent.name(), 12, QStringLiteral("font-weight:700;font-size:15px;"),
        cssColor(colmera::withOpacity(colmera::accent, 0.5)));
    return b;
}

// Adds the caption and an empty drop-down to the column; the caller fills it and connects its
// signals.
QComboBox* medicalCombo(const QString& caption, const QString& name, QWidget* parent, QVBoxLayout* column)
{
    auto* cap = styledText(caption, TextStyle::of(12, QFont::DemiBold, colmera::scheme().mutedText), parent);
    column->addWidget(cap);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumHeight(36);
    column->addWidget(combo);
    return combo;
}

// Wraps the text in U+2066 and U+2069, the Unicode left-to-right isolate and its end mark, so
// "2024-03-10" keeps its order inside an Arabic line. The marks are part of the string, so use the
// result for display and not for comparing or storing.
QString medicalLtr(const QString& s)
{
    return QChar(0x2066) + s + QChar(0x2069);
}

QColor medicalBlue()
{
    return colmera::scheme().dark ? colmera::info.lighter(190) : colmera::info;
}

QColor medicalFailureColour()
{
    return colmera::danger;
}

} // namespace app
