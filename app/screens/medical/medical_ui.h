#pragma once

// Small pieces the medical screens share: the delete question (replaceable in tests),
// a circular badge, a red delete button, the sheet's full-width save button and a
// captioned drop-down.

#include <QColor>
#include <QString>
#include <functional>

class QComboBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace app {

// Asks "title" with Cancel / Delete (red); true when Delete was chosen.
using MedicalConfirm = std::function<bool(QWidget* parent, const QString& title)>;
MedicalConfirm& medicalConfirmDelete();

QWidget* medicalBadge(const QString& symbol, const QColor& colour, QWidget* parent);
QToolButton* medicalDeleteButton(QWidget* parent);
QToolButton* medicalEditButton(QWidget* parent);
QPushButton* medicalSaveButton(QWidget* parent);
QComboBox* medicalCombo(const QString& caption, const QString& name, QWidget* parent, QVBoxLayout* column);
// Left-to-right text (dates, English words) kept whole inside Arabic lines.
QString medicalLtr(const QString& s);
// The blue of the medical figures, lifted on the dark theme so it stays readable.
QColor medicalBlue();
// The failure colour of the medical snack bars.
QColor medicalFailureColour();

} // namespace app
