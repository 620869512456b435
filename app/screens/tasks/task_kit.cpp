/*
 * Builds the widgets the task screens have in common and runs their writes. A screen takes its
 * column from taskScreenFrame(), empties it with taskClearColumn() and refills it through
 * taskListBody() whenever its data changes. A form is a taskSheet() whose column is filled by
 * taskField() and taskSheetButtons(); its write goes through taskGuardedWrite(), usually wrapped
 * by taskFinishSheet() so that the sheet closes on success. Coroutines here hold QPointers and
 * test them after each wait, since screens and sheets can vanish meanwhile. Photo thumbnails share
 * one image cache.
 */
#include "app/screens/tasks/task_kit.h"
#include "app/widgets/flat_looks.h"

#include "app/theme/colmera_theme.h"
#include "app/utils/media_type.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/remote_photo_view.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include "platform/backend/backend_client.h"
#include "platform/http/http_transport.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// For the column "title" in Arabic this reads "title_ar" first. A translation of nothing but
// spaces counts as missing and falls back to the column itself, which is returned untrimmed.
QString taskShownText(const Json& row, std::string_view column)
{
    if (appIsArabic()) {
        const QString ar = rowText(row, std::string(column) + "_ar").trimmed();
        if (!ar.isEmpty())
            return ar;
    }
    return rowText(row, column);
}

QString taskErrorText(const std::exception_ptr& failure)
{
    return failureOwnText(failure);
}

QPushButton* taskFab(QWidget* screen, const QString& label)
{
    auto* fab = new QPushButton(
        platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 18), label, screen);
    fab->setObjectName(QStringLiteral("fab"));
    fab->setCursor(Qt::PointingHandCursor);
    fab->setMinimumHeight(48);
    paintSolidButton(fab, colmera::accent.name(), 16, QStringLiteral("padding:0 20px;font-weight:600;font-size:14px;"));
    fab->raise();
    return fab;
}

void taskOutlinedLook(QPushButton* button, const QColor& ink, int padding, bool greyWhenOff)
{
    // An invalid QColor stands for no separate colour while the button is turned off.
    paintOutline(button, ink, 10, QStringLiteral("padding:0 %1px;font-weight:600;").arg(padding), 1,
        greyWhenOff ? colmera::mutedText : QColor());
}

QVBoxLayout* taskScreenFrame(QWidget* screen, const QString& name, std::function<void()> reload,
    const QString& fabLabel, std::function<void()> onAdd, QPushButton** fab)
{
    screen->setObjectName(name);
    QVBoxLayout* col = screenColumn(screen);
    screen->addAction(new platform::ui::RefreshAction(screen, std::move(reload)));
    // The `fab` pointer decides whether there is a button, not the label: without it `fabLabel`
    // and `onAdd` are ignored. The button is not positioned here; the screen calls taskPlaceFab()
    // when it is resized.
    if (fab) {
        *fab = taskFab(screen, fabLabel);
        QPointer<QWidget> self(screen);
        QObject::connect(*fab, &QPushButton::clicked, screen, [self, onAdd = std::move(onAdd)] {
            if (self && onAdd)
                onAdd();
        });
    }
    return col;
}

void taskPlaceFab(QWidget* screen, QPushButton* fab)
{
    if (!fab)
        return;
    // The size must be settled first, as both coordinates are computed from it. On a screen 400
    // wide a button 120 wide lands at x = 400 - 120 - 20 = 260, or at 20 when the layout runs
    // right to left.
    fab->adjustSize();
    const int x = screen->layoutDirection() == Qt::RightToLeft ? 20 : screen->width() - fab->width() - 20;
    fab->move(x, screen->height() - fab->height() - 20);
    fab->raise();
}

int taskFabBand(const QPushButton* fab)
{
    // Works before the button has been laid out, because it reads the size hint and the minimum
    // instead of the actual height. A hint of 40 under the minimum of 48 gives 48 + 2 * 20 = 88;
    // no button gives 0.
    return fab ? std::max(fab->sizeHint().height(), fab->minimumHeight()) + 2 * 20 : 0;
}

void taskClearColumn(QVBoxLayout* col)
{
    while (QLayoutItem* item = col->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the widget goes separately. It
        // goes later because the rebuild may have been started by a signal from that very widget,
        // which still has to return.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// Loading wins over empty, so a list not yet read shows the wheel and not the empty text. `fill`
// runs only in the last case and before this returns, so it may refer to the caller's locals.
QWidget* taskListBody(QWidget* screen, QVBoxLayout* col, bool loading, bool empty, const QString& emptyText,
    int spacing, const std::function<void(QVBoxLayout*)>& fill, QPushButton* fab, const QString& scrollName)
{
    QWidget* body = nullptr;
    if (loading) {
        body = new LoadingWidget({}, screen);
    } else if (empty) {
        body = taskCentredText(emptyText, screen);
    } else {
        QVBoxLayout* c = nullptr;
        // The bottom margin of 88 is the band of a floating button at its minimum height, 48 + 2 *
        // 20, so the last row can be scrolled clear of it.
        auto* scroll = taskScrollColumn(screen, 88, spacing, &c);
        if (!scrollName.isEmpty())
            scroll->setObjectName(scrollName);
        fill(c);
        c->addStretch(1);
        body = scroll;
    }
    col->addWidget(body, 1);
    // A new child widget is stacked on top of its siblings, so the button has to be raised again
    // after each rebuild.
    if (fab)
        fab->raise();
    return body;
}

// `write`, `reload` and the prefix are taken by value, which keeps them alive in the coroutine's
// frame during the wait. `writing` is a reference into the screen, so after the wait it may be
// touched only when `self` still stands.
QCoro::Task<bool> taskGuardedWrite(QWidget* screen, bool& writing, std::function<QCoro::Task<>()> write,
    std::function<void()> reload, QString failPrefix)
{
    QPointer<QWidget> self(screen);
    if (writing)
        co_return false;
    writing = true;
    try {
        co_await write();
        // The write did succeed, so the answer is true even with the screen gone; only the flag
        // and the reload are skipped.
        if (!self)
            co_return true;
        // Lowered before the reload, so a screen rebuilt by it no longer finds a write in
        // progress.
        writing = false;
        reload();
        co_return true;
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (self) {
            writing = false;
            platform::ui::showSnackBar(self, failureLine(failPrefix, why), colmera::danger);
        }
        co_return false;
    }
}

// A write answering false leaves the sheet open with what was typed, ready for another try. The
// sheet is tested only after the wait, because it can be dismissed during it.
QCoro::Task<> taskFinishSheet(QPointer<QWidget> screen, QPointer<platform::ui::BottomSheet> sheet,
    std::function<QCoro::Task<bool>()> write, QString how)
{
    if (!screen)
        co_return;
    const bool done = co_await write();
    if (done && sheet)
        sheet->finishWith(how);
}

QScrollArea* taskScrollColumn(QWidget* parent, int bottom, int spacing, QVBoxLayout** col)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(16, 12, 16, bottom);
    c->setSpacing(spacing);
    // The column is set on `inner` beforehand, as QScrollArea requires for the content to be sized
    // properly; from here on the scroll area owns `inner`.
    scroll->setWidget(inner);
    *col = c;
    return scroll;
}

QToolButton* taskEditButton(QWidget* parent, int size)
{
    auto* edit = new QToolButton(parent);
    edit->setObjectName(QStringLiteral("editButton"));
    edit->setText(QStringLiteral("✎"));
    paintLink(edit, colmera::accentInk(), QStringLiteral("font-size:17px;"));
    edit->setFixedSize(size, size);
    return edit;
}

QWidget* taskCentredText(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    auto* t = styledText(message, TextStyle::of(14, QFont::DemiBold, colmera::scheme().mutedText), w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addStretch(1);
    col->addWidget(t, 0, Qt::AlignCenter);
    col->addStretch(1);
    return w;
}

platform::ui::BottomSheet* taskSheet(
    QWidget* anchor, const QString& name, const QString& title, QVBoxLayout** col)
{
    // Anchored to the whole window, so the sheet is not confined to the widget that opened it.
    auto* sheet = new platform::ui::BottomSheet(anchor->window());
    sheet->setObjectName(name);
    // The sheet is deleted once closed, so callers that keep it across a wait need a QPointer, as
    // taskFinishSheet() takes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    auto* content = new QWidget;
    // The sheet keeps the components' light tones in both themes; its fields follow it.
    app::paintLightInputs(content);
    content->setPalette(app::colmeraTheme().palette);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(20, 20, 20, 20);
    c->setSpacing(10);
    auto* heading = styledText(title, TextStyle::of(17, QFont::Bold, colmera::ink), content);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    c->addWidget(heading);
    sheet->setContent(content);
    *col = c;
    return sheet;
}

QLineEdit* taskField(
    QVBoxLayout* col, const QString& caption, const QString& name, const QString& value, bool rtl)
{
    // The column must already be set on a widget, as the one from taskSheet() is; otherwise the
    // caption and field would have no parent.
    auto* parent = col->parentWidget();
    col->addWidget(styledText(caption, TextStyle::of(12, QFont::DemiBold, colmera::secondaryText), parent));
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(40);
    if (rtl) {
        // In a right-to-left widget Qt mirrors AlignRight to the left edge; AlignAbsolute keeps
        // the text at the right.
        edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        edit->setLayoutDirection(Qt::RightToLeft);
    }
    col->addWidget(edit);
    return edit;
}

QLineEdit* taskHintField(const QString& hint, const QString& name, int height, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(height);
    return edit;
}

// Both out pointers are written in every case, so neither may be null. `remove` receives null when
// not editing, and the caller must test it before connecting.
void taskSheetButtons(QVBoxLayout* col, bool editing, QPushButton** save, QPushButton** remove)
{
    auto* parent = col->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* s = new QPushButton(app::tr(QStringLiteral("Save")), parent);
    s->setObjectName(QStringLiteral("saveButton"));
    s->setMinimumHeight(44);
    paintSolidButton(s, colmera::accent.name(), 10, QStringLiteral("font-weight:600;"), colmera::mutedText.name());
    row->addWidget(s, 1);
    *save = s;
    *remove = nullptr;
    if (editing) {
        auto* d = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 16),
            app::tr(QStringLiteral("Delete")), parent);
        d->setObjectName(QStringLiteral("deleteButton"));
        d->setMinimumHeight(44);
        taskOutlinedLook(d, colmera::danger, 14);
        row->addWidget(d);
        *remove = d;
    }
    col->addSpacing(6);
    col->addLayout(row);
}

QByteArray taskImageType(const QByteArray& bytes)
{
    const std::optional<MediaType> media = mediaTypeOfBytes(bytes);
    // Recognised media that is not an image gives the same empty answer as unrecognised bytes.
    return media && media->isImage ? media->contentType : QByteArray();
}

namespace {

// Created on first use and shared by all thumbnails. Only images that were fetched are stored, so
// a failed link is tried again by the next thumbnail made for it.
QHash<QString, QImage>& taskThumbCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

} // namespace

TaskPhotoThumb::TaskPhotoThumb(const QString& link, int size, QWidget* parent)
    : QWidget(parent)
    , _link(link)
{
    setObjectName(QStringLiteral("photoThumb"));
    setFixedSize(size, size);
    // Without a link the state stays Empty, which paints the camera mark and starts no fetch.
    if (link.isEmpty())
        return;
    const QUrl url(link);
    // Other schemes are refused before any request is made. QUrl gives the scheme in lower case,
    // so a link written with "HTTPS" passes as well.
    if (url.scheme() != QStringLiteral("https")) {
        _state = State::Failed;
        return;
    }
    if (taskThumbCache().contains(link)) {
        _image = taskThumbCache().value(link);
        _state = State::Shown;
        return;
    }
    _state = State::Loading;
    // Pointer and address are parameters and not captures, so they live in the coroutine's frame
    // after this temporary lambda is gone.
    [](QPointer<TaskPhotoThumb> self, QUrl url) -> QCoro::Task<> {
        const QImage image = co_await fetchRemoteImage(url);
        // Stored before the thumbnail is tested, so a photo that arrives after its row was rebuilt
        // still serves the next one.
        if (!image.isNull())
            taskThumbCache().insert(url.toString(), image);
        if (!self)
            co_return;
        self->_image = image;
        self->_state = image.isNull() ? State::Failed : State::Shown;
        self->update();
    }(QPointer<TaskPhotoThumb>(this), url);
}

void TaskPhotoThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    // Set before anything is painted, so ground, photo and mark are all cut to the rounded
    // corners.
    p.setClipPath(clip);
    p.fillRect(rect(), colmera::scheme().raised);
    if (_state == State::Shown) {
        // The photo covers the square and its excess is cropped evenly. A 200 by 100 photo in a 60
        // square scales to 120 by 60 and is drawn at x = (60 - 120) / 2 = -30, losing 30 pixels at
        // each side.
        const QImage scaled = _image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        return;
    }
    // The mark takes half the shorter side, centred: 30 pixels at offset 15 in a 60 square. Empty
    // and Loading share the camera, so only a failure looks different.
    const int g = qMin(width(), height()) / 2;
    const QRectF box((width() - g) / 2.0, (height() - g) / 2.0, g, g);
    platform::ui::paintGlyph(p, box,
        _state == State::Failed ? platform::ui::Glyph::BrokenImage : platform::ui::Glyph::Camera,
        colmera::scheme().mutedText);
}

} // namespace app
