#pragma once

// The frame every list screen is built on: its one column, the body that a rebuild
// swaps in it, and how its load ends.

#include "app/theme/palette.h"
#include "platform/ui/snack_bar.h"

#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <functional>

class QStackedWidget;

namespace app {

// The screen's column over the whole screen: no margins, no spacing (the parts inside
// keep their own).
inline QVBoxLayout* screenColumn(QWidget* screen)
{
    auto* col = new QVBoxLayout(screen);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}
// The same column on a screen named `objectName` and painted in the page colour.
QVBoxLayout* screenColumn(QWidget* screen, const QString& objectName);

// Replacing a screen's body (formerly dropBody, swapBody, renewScreenBody, opsRetire):
// the old `body` leaves `col` and is deleted once the event in progress is over (a tap on
// a part of it may still be running); what takes its place depends on the overload.

// Tags of replaceBody: the old body is also hidden and unparented at once (out of sight
// and out of findChild before its deletion); the new body is left for the caller to place.
struct BodyLeavesAtOnce { };
inline constexpr BodyLeavesAtOnce bodyLeavesAtOnce {};
struct BodyPlacedByCaller { };
inline constexpr BodyPlacedByCaller bodyPlacedByCaller {};

// Nothing takes its place; `body` is null after.
template <class Body> void replaceBody(QLayout* col, Body& body)
{
    if (!body)
        return;
    col->removeWidget(body);
    body->deleteLater();
    body = nullptr;
}
// The same, the old body out of sight at once; `col` may be null.
void replaceBody(QLayout* col, QWidget*& body, BodyLeavesAtOnce);
// `fresh` takes its place at the foot of `col`, stretched.
void replaceBody(QVBoxLayout* col, QWidget*& body, QWidget* fresh);
// A fresh, margin-less body owned by `owner`, named `objectName` when given, takes its
// place at the foot of `col`, stretched; its column is returned, `spacing` apart (the
// style's own when negative). While `loading` the loading spinner is the body and null is
// returned.
QVBoxLayout* replaceBody(QVBoxLayout* col, QWidget*& body, QWidget* owner, bool loading,
    const QString& objectName = {}, int spacing = 0);
// The same fresh body, not yet placed: the caller adds `body` to `col` when it is built.
QVBoxLayout* replaceBody(QVBoxLayout* col, QWidget*& body, QWidget* owner, BodyPlacedByCaller,
    const QString& objectName = {}, int spacing = 0);
// The old body leaves and, while `loading` only, the spinner takes its place, `above` (a
// floating button, if any) kept on top of it; true then (the caller has nothing more to
// build), else false and `body` is null.
bool swapToSpinner(QVBoxLayout* col, QWidget*& body, bool loading, QWidget* owner, QWidget* above = nullptr);

// The body of a screen of tabs, in place of the old one at the foot of `col`: the
// spinner while the screen loads (no stack then), else a page stack named `name` of the
// pages `pages` builds, showing `index`.
QStackedWidget* tabPagesBody(QWidget* screen, QVBoxLayout* col, QWidget*& body, bool loading,
    const QString& name, int index, const std::function<QList<QWidget*>()>& pages);

// A message centred in the space of a tab or a list that has nothing to show, named
// "emptyText".
QWidget* centredMessage(const QString& message, QWidget* parent);

// The end of a load, written once: the loading flag goes off, the screen draws itself
// again, a failed load says so in a red snack bar, and `loaded` is emitted last (tests
// and the tour wait on it). `rebuild` is the screen's own drawing member; `failure` is the snack bar's whole
// text (none after a load that succeeded).
template <class Screen>
void settleLoad(Screen* screen, bool& loading, void (Screen::*rebuild)(), const QString& failure = {})
{
    loading = false;
    (screen->*rebuild)();
    if (!failure.isEmpty())
        platform::ui::showSnackBar(screen, failure, colmera::danger);
    emit screen->loaded();
}

} // namespace app
