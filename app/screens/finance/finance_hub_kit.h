#pragma once

// Pieces shared by the finance hub, the petty-cash register, the cheque register and the
// expense claims: the whole-pound money text, generated storage names, guarded decisions,
// signed-link opening and the filter-chip row.

#include "app/utils/json.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QProgressBar;
class QPushButton;
class QWidget;

namespace platform::ui {
enum class Glyph;
}

namespace app {

// The currency word, a space and the amount rounded to whole pounds, no grouping
// ("EGP 1250"; "ج.م" in Arabic).
QString cashWholeMoney(double value);

// The tail of a storage object name taken from a picked file's name: the safe base name
// ([A-Za-z0-9._-], capped), whose extension is kept only when it is 1 to 5 letters or
// digits; `fallback` when the name is empty or nothing is left.
QString cashSafeObjectTail(const QString& pickedName, const QString& fallback);

// Uploads the bytes under `path` without overwriting, the content type read from the bytes
// (application/octet-stream when they are no known image).
QCoro::Task<> cashUpload(QString bucket, QString path, QByteArray bytes);

// Writes a decision onto a row only while it still has `fromStatus` (none: still without a
// status); true when a row was changed, false when it had been decided meanwhile. Failures
// reach the caller.
QCoro::Task<bool> cashDecide(
    QString table, QString id, Json values, std::optional<QString> fromStatus = QStringLiteral("pending"));

// Asks storage for a 60-second link to the object and opens it outside the application;
// only an https link is opened. Throws with a short reason otherwise. The link itself is
// never written anywhere.
QCoro::Task<> cashOpenSignedLink(QString bucket, QString path);

// The text of a failure as the backend client gives it (its own words, not reworded).
QString cashErrorText(std::exception_ptr failure);

// The device's local time as ISO-8601 text without a zone ("2026-03-10T11:00:00").
QString cashLocalStamp();

// A sideways-scrolling row of choice chips, one per key shown with its label, the one whose
// key is `current` highlighted in the accent colour. A tap calls `onPick` with the chip's
// key once the tap has been handled, so the callback may rebuild the row.
QWidget* cashChoiceRow(const QList<QPair<QString, QString>>& keysAndLabels, const QString& current,
    std::function<void(const QString&)> onPick, QWidget* parent = nullptr, int sideMargin = 16);
// The filter-chip row: each label is its own key.
QWidget* cashChipRow(const QStringList& labels, const QString& current,
    std::function<void(const QString&)> onPick, QWidget* parent = nullptr, int sideMargin = 16);

// A pill with `text` in `color` on a faint tint of it.
QWidget* cashPill(const QString& text, const QColor& color, QWidget* parent = nullptr);

// Whether the signed-in role decides requests and claims: owners and managers.
bool cashRoleDecides();

// One decision on a register's row, as every register takes it: the row's id is marked in
// `deciding` (a member of `screen`) and the list rebuilt, so its buttons show busy; the
// decision is written only while the row still has `fromStatus` (see cashDecide). A row
// decided meanwhile says "Already decided". Then the register reloads and `finished` runs.
// A failure takes the mark back, rebuilds and says `failureWords` (translated already)
// with the reason; `finished` runs then too. Nothing of `screen` is touched once it is
// gone. The caller turns away an id already marked.
struct CashDecisionFlow {
    QWidget* screen = nullptr;
    QSet<QString>* deciding = nullptr;
    std::function<void()> rebuild; // may be empty: the list shows no busy state
    std::function<QCoro::Task<>()> reload;
    std::function<void()> finished;
    QString failureWords;
};
QCoro::Task<> cashDecideOnScreen(CashDecisionFlow flow, QString table, QString id, Json values,
    std::optional<QString> fromStatus = QStringLiteral("pending"));

// A decision button under a pending row (36 px high): `Filled` white on the colour's fill,
// `Outlined` the colour on a line of it, `Tinted` the colour on a faint tint of it. It is
// disabled while `busy`; a tap calls `onTap`.
enum class CashDecisionLook { Filled, Outlined, Tinted };
QPushButton* cashDecisionButton(const QString& label, const QString& objectName, const QColor& color,
    CashDecisionLook look, bool busy, std::function<void()> onTap, QWidget* parent);

// A plain panel named `objectName` in `fill`, its corners rounded by `radius` (square at 0).
QWidget* cashPanel(const QString& objectName, const QColor& fill, int radius, QWidget* parent);

// A raised chip-like button with an accent glyph before `label`, as the pickers of a
// screen's header show the day or the branch.
QPushButton* cashPickerChip(platform::ui::Glyph glyph, const QString& label, QWidget* parent);

// A thin progress track `height` px high with round ends: `permille` of 1000 filled in
// `fill` over a track of the `track` colour, no text.
QProgressBar* cashProgressTrack(
    int permille, int height, const QColor& track, const QColor& fill, QWidget* parent);

// A flat button that reads as a link: semibold in the accent's ink.
void cashLinkLook(QPushButton* button);

// The start of a screen's load: a new generation (a load still under way from before sees
// that it is stale), the loading flag on and the screen drawn again with its spinner.
// Returns the new generation. The load ends with settleLoad (app/widgets/screen_scaffold.h).
template <class Screen, class Generation>
Generation cashLoadBegins(Screen* screen, Generation& generation, bool& loading, void (Screen::*rebuild)())
{
    const Generation next = ++generation;
    loading = true;
    (screen->*rebuild)();
    return next;
}

} // namespace app
