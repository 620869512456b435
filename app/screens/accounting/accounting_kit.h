#pragma once

// Pieces shared by the accounting screens' lists and sheets.

#include <QDate>
#include <QString>

class QPushButton;
class QWidget;

namespace app {

// The outlined look of a sheet's inputs, in the theme's colours.
QString acctFieldStyle();
// A box showing a date as "yyyy-MM-dd"; a tap opens the date picker (`first`, by default
// 2020-01-01, to 2100-01-01) and a picked date replaces it. The date is the button's "date"
// property.
QPushButton* acctDateButton(
    const QDate& d, const QString& name, QWidget* parent, const QDate& first = QDate(2020, 1, 1));
// A card with one centred grey line (the text goes through tr).
QWidget* acctEmptyState(const QString& message, QWidget* parent);

} // namespace app
