#pragma once

// A snack bar with more than one action (a saved file's "Open" and "Show in folder").

#include "platform/ui/snack_bar.h"

#include <QList>

namespace platform::ui {

// One button of a snack bar: its label and what a tap does (the bar closes after).
struct SnackAction {
    QString label;
    std::function<void()> run;
};

// Shows a snack bar over the overlay host of `anchor` with one button per action, in
// order, styled as the one-action bar's button.
SnackBar* showSnack(QWidget* anchor, SnackTone tone, const QString& text, const QList<SnackAction>& actions);

} // namespace platform::ui
