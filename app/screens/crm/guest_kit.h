#pragma once

// Small building blocks the guest screens share: plain-text labels, tinted pills, the
// centred empty state, form fields and buttons, the replaceable scrolling body and the
// floating action button. Every text given to them is shown as plain text.

#include "app/utils/json.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class TextBlock;
}

namespace app {

platform::ui::TextBlock* guestText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent = nullptr);
// A rounded pill: the text in `color` on a light tint of it (or on `fill` when given).
QWidget* guestPill(const QString& s, const QColor& color, QWidget* parent = nullptr, QColor fill = {});
// The centred empty state: a symbol in a tinted circle, a bold title and a grey line.
QWidget* guestEmpty(
    const QString& symbol, const QString& title, const QString& line, QWidget* parent = nullptr);
// A labelled one-line field; the label above it, the field returned through `field`.
QWidget* guestLabelledField(const QString& label, QLineEdit*& field, QWidget* parent = nullptr);
QPushButton* guestPrimaryButton(const QString& label, QWidget* parent = nullptr);
// Shows a spinner-like "…" in place of the label while busy, and refuses taps.
void guestSetBusy(QPushButton* button, bool busy, const QString& label);
// The floating button at the foot of a screen: a row holding one accent button.
QWidget* guestFab(
    const QString& label, const QString& objectName, std::function<void()> onTap, QWidget* parent);
// A scrolling page whose column is returned through `col`.
QWidget* guestScrollPage(QWidget* parent, QVBoxLayout*& col, const QString& objectName);
// Replaces `body` in `host` with `next` (deleting the old one later).
// At `index` in the layout when given, else at its end.
void guestSwapBody(QVBoxLayout* host, QWidget*& body, QWidget* next, int stretch = 1, int index = -1);
// Gives a two-state button its look: accent-filled with white text when on, outlined
// otherwise; a pill (a chip) or a rounded block (a tab or a mode button).
void guestSetToggle(QPushButton* button, bool on, bool pill = false);
// A field-high button that opens a picker: `glyph` in grey before its text, aligned to
// the start.
QPushButton* guestPickButton(platform::ui::Glyph glyph, const QString& name, QWidget* parent);
// A symbol or a letter on a faint accent ground: `size` pixels square, corners of
// `radius`, the text `fontPx` high (bold when `bold`).
QLabel* guestBadge(const QString& s, int size, int radius, int fontPx, bool bold, QWidget* parent,
    qreal tint = 0.12);
// A thin line between rows.
QWidget* guestDivider(QWidget* parent = nullptr, bool vertical = false);
// A colour that reads on the current page: the colour lifted on a dark page.
QColor guestOnPage(const QColor& c);

// The caption over a field that is not a one-line field (a note, a time button).
platform::ui::TextBlock* guestFieldLabel(const QString& label, QWidget* parent);

// The frame of a guest screen: named `name`, a column over all of it that starts with
// the top bar of `title` and `subtitle` (shown as given) holding `actions`. A refresh
// (F5) runs `reload` while the screen stands; no refresh without one.
QVBoxLayout* guestScreenFrame(QWidget* screen, const QString& name, const QString& title,
    const QString& subtitle, std::function<void()> reload, QWidget* actions = nullptr);

// The body of a list screen in `host`, in place of `body`: the spinner while `loading`,
// else a scrolling page named `name` that `fill` fills and a stretch closes. At `index`
// of the layout when given. False while loading (nothing else belongs on the screen then).
// The rows' tiles in `col` of a guestListBody page, after what it holds, made as they
// come into view (feedColumnAsSeen): `tile` must stay callable while the page lives.
void guestFeedRows(QVBoxLayout* col, QWidget* page, const Rows& rows, std::function<QWidget*(const Json&)> tile);

bool guestListBody(QWidget* screen, QVBoxLayout* host, QWidget*& body, bool loading, const QString& name,
    const std::function<void(QVBoxLayout* col, QWidget* page)>& fill, int index = -1);

// A fresh floating button (see guestFab) at the foot of `host`, kept in `fab`.
void guestFooterFab(QVBoxLayout* host, QWidget*& fab, const QString& label, const QString& objectName,
    std::function<void()> onTap, QWidget* screen);

// A card of figures side by side between thin lines: each a grey label over its bold
// value, the value named `name` (and shrunk to its cell when `fit`). A figure with a
// glyph shows it in accent above a smaller value, the label under the value.
struct GuestFigure {
    QString label; // English, looked up when shown
    QString value;
    QString name;
    bool fit = false;
    std::optional<platform::ui::Glyph> glyph = std::nullopt;
};
QWidget* guestFigureCard(const QList<GuestFigure>& figures, int spacing = -1);

// The trailing figure of a tile, a column for its end: the bold value over its grey
// caption (shown as given), both at the end. The value's text block through `valueOut`.
QVBoxLayout* guestEndFigure(const QString& value, qreal size, const QColor& color, const QString& caption,
    QWidget* parent, platform::ui::TextBlock** valueOut = nullptr);

// The column of a form: the sheet's margins and spacing.
QVBoxLayout* guestFormColumn(QWidget* page);
// Names `sheet`, deletes it once closed and lays it on the page colour.
void guestDressSheet(platform::ui::BottomSheet* sheet, const QString& name);

// A form in a bottom sheet: its bold title over the fields the owner adds to form(),
// and at the foot the accent button finishForm() puts there.
class GuestFormSheet : public platform::ui::BottomSheet {
public:
    GuestFormSheet(QWidget* anchor, qreal heightFraction, const QString& name, const QString& title);

protected:
    QWidget* formPage() const { return _page; }
    QVBoxLayout* form() const { return _form; }
    // Ends the form with the accent button `label`, named "saveButton", that runs `onTap`
    // while the sheet stands, and shows the form.
    QPushButton* finishForm(const QString& label, std::function<void()> onTap);

private:
    QWidget* _page = nullptr;
    QVBoxLayout* _form = nullptr;
};

// Inserts `row` into `table`. On a failure a red snack bar on `sheet` (while it stands)
// says `failure` and the reason, and the answer is false.
QCoro::Task<bool> guestInsert(QPointer<QWidget> sheet, QString table, Json row, QString failure);

} // namespace app
