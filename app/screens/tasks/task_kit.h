#pragma once

// Pieces the checklist and task screens share: the floating add button, the form sheet
// with its fields and the Save / Delete row, the centred empty text and the failure's
// own text for a snack bar.

#include "app/utils/json.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <qcorotask.h>
#include <string_view>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// A checklist or step text in the language shown: in Arabic its "<column>_ar" where
// filled, else the column itself.
QString taskShownText(const Json& row, std::string_view column);

// The failure's own text (the backend's message where it gave one), not reworded.
QString taskErrorText(const std::exception_ptr& failure);

// A floating "+ label" button over `screen`; place it with taskPlaceFab on resize.
QPushButton* taskFab(QWidget* screen, const QString& label);

// The frame of a task screen: named `name`, its column over all of it returned; a
// refresh (F5) runs `reload`. With a `fabLabel`, the floating button (kept in `fab`)
// runs `onAdd` while the screen stands.
QVBoxLayout* taskScreenFrame(QWidget* screen, const QString& name, std::function<void()> reload,
    const QString& fabLabel = {}, std::function<void()> onAdd = {}, QPushButton** fab = nullptr);
void taskPlaceFab(QWidget* screen, QPushButton* fab);
// The height of the band at the foot of the screen a placed floating button sits in: a
// list that ends above it is never covered by the button, scrolled or not.
int taskFabBand(const QPushButton* fab);

// Empties a screen's column before it is built again; the widgets go on the next turn.
// Rows go into such a column as widgets: a row added as a bare layout is taken out but
// its widgets stay behind, shown where they stood (give the row a QWidget of its own).
void taskClearColumn(QVBoxLayout* col);

// A frameless, resizable scroll area owned by `parent` holding one column (margins
// 16/12/16/`bottom`, `spacing` between rows); `col` receives that column.
QScrollArea* taskScrollColumn(QWidget* parent, int bottom, int spacing, QVBoxLayout** col);

// An outlined button: `ink` for its text and its rounded border on no ground, `padding`
// pixels at its sides; grey while turned off when `greyWhenOff`.
void taskOutlinedLook(QPushButton* button, const QColor& ink, int padding, bool greyWhenOff = false);

// The accent pencil ("editButton") a row carries to open its form, `size` pixels square.
QToolButton* taskEditButton(QWidget* parent, int size);

// Centred grey text filling a body.
QWidget* taskCentredText(const QString& message, QWidget* parent);

// A bottom sheet with curved top corners holding a column; the sheet deletes itself on
// close. `col` receives the column the caller fills.
platform::ui::BottomSheet* taskSheet(
    QWidget* anchor, const QString& name, const QString& title, QVBoxLayout** col);
// A captioned one-line field; `rtl` aligns the text to the right for Arabic input.
QLineEdit* taskField(
    QVBoxLayout* col, const QString& caption, const QString& name, const QString& value, bool rtl);
// A one-line field showing `hint` while empty, `height` pixels tall at least; the caller
// places it.
QLineEdit* taskHintField(const QString& hint, const QString& name, int height, QWidget* parent);
// "Save" filling the width and, when editing, a red outlined "Delete" beside it.
void taskSheetButtons(QVBoxLayout* col, bool editing, QPushButton** save, QPushButton** remove);

// The body of a list screen under its top bar, added to `col` with stretch: the loading
// wheel, the centred `emptyText` when `empty`, else a scroll column (bottom margin 88 for
// the floating button, `spacing` between rows, named `scrollName` where one is given)
// that `fill` fills before a closing stretch. `fab` is raised above the new body.
QWidget* taskListBody(QWidget* screen, QVBoxLayout* col, bool loading, bool empty, const QString& emptyText,
    int spacing, const std::function<void(QVBoxLayout*)>& fill, QPushButton* fab,
    const QString& scrollName = {});

// One write of a list screen (a save, a delete). Refused (false) while `writing` is up,
// which stays up for the write's time. Stored: `reload` runs and the answer is true.
// Failed: a red snack bar on `screen` says `failPrefix` and the failure's own text, and
// the answer is false. `writing` belongs to `screen` and is touched only while it lives.
QCoro::Task<bool> taskGuardedWrite(QWidget* screen, bool& writing, std::function<QCoro::Task<>()> write,
    std::function<void()> reload, QString failPrefix);

// A sheet's Save or Delete in a coroutine frame of its own, so a sheet dismissed while
// the write runs leaves nothing dangling: nothing happens once `screen` is gone, and the
// sheet finishes with `how` when `write` answers true.
QCoro::Task<> taskFinishSheet(QPointer<QWidget> screen, QPointer<platform::ui::BottomSheet> sheet,
    std::function<QCoro::Task<bool>()> write, QString how);

} // namespace app

namespace app {

// The media type of image bytes, read from their first bytes ("image/jpeg",
// "image/png", "image/webp", "image/gif"); empty when the bytes are no image.
QByteArray taskImageType(const QByteArray& bytes);

// A square thumbnail of a stored photo: a camera mark without a link, the photo once
// fetched (kept in a process-wide cache by link), a broken-image mark when the link
// fails or is not https.
class TaskPhotoThumb : public QWidget {
    Q_OBJECT
public:
    TaskPhotoThumb(const QString& link, int size, QWidget* parent = nullptr);
    enum class State { Empty, Loading, Shown, Failed };
    State state() const { return _state; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _link;
    QImage _image;
    State _state = State::Empty;
};

} // namespace app
