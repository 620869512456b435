/*
 * Draws one card per branch with its stored location circle, and lets the user edit a circle by
 * hand or have a backend function fill circles in. What is on screen comes from _branches and
 * _fences: _load fetches them, rebuild turns them into widgets, and actions change state and
 * redraw instead of patching cards. _editCoords opens the dialog and passes typed text to
 * _saveCoords, which stores the row and starts a new load. The coroutines hold a QPointer to the
 * screen and test it after waiting, since the screen can be destroyed in between. _generation lets
 * only the newest load settle.
 */
#include "app/screens/operations/geofencing_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(GeofencingScreen)

namespace {

// The number hint steers on-screen keyboards but does not validate: letters can still be typed or
// pasted, so the text has to pass geofenceParse before it is used.
QLineEdit* geofenceField(QVBoxLayout* col, const QString& caption, const QString& name, const QString& value)
{
    auto* edit = taskField(col, caption, name, value, false);
    edit->setMinimumHeight(38);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

} // namespace

std::optional<GeofenceCircle> geofenceParse(const QString& lat, const QString& lng, const QString& radius)
{
    const std::optional<double> la = parseNum(lat);
    const std::optional<double> lo = parseNum(lng);
    bool ok = false;
    // The radius must be a whole number: "150" and " 150 " both give 150, while "150.5" and an
    // empty field leave ok false.
    const qint64 r = radius.trimmed().toLongLong(&ok);
    // The finite test has to come before the range test, because every comparison with NaN is
    // false and a NaN would slip through the limits below.
    if (!la || !lo || !ok || !std::isfinite(*la) || !std::isfinite(*lo))
        return std::nullopt;
    // The limits themselves are allowed, so latitude 90 passes and 90.1 does not; a radius of 0 is
    // refused. For example "30.0444", "31.2357" and "150" give { 30.0444, 31.2357, 150 }.
    if (*la < -90 || *la > 90 || *lo < -180 || *lo > 180 || r <= 0)
        return std::nullopt;
    return GeofenceCircle { *la, *lo, r };
}

QString geofenceLine(const Json& fence)
{
    return rowText(fence, "latitude") + QStringLiteral(", ") + rowText(fence, "longitude") + QStringLiteral(" · ")
        + rowText(fence, "radius_m") + QStringLiteral("m");
}

GeofencingScreen::GeofencingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GeofencingScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // _col has to exist before this call. _loading starts out true, so the first draw is the top
    // bar and the loading widget.
    rebuild();
    _load();
}

QCoro::Task<> GeofencingScreen::_load()
{
    QPointer<GeofencingScreen> self(this);
    // Each call takes the next number. If a refresh starts load 2 while load 1 still waits, load 1
    // finds _generation at 2 when its fences arrive and stops without touching them.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const Rows branches = co_await RefData::branches(false);
        if (!self)
            co_return;
        self->_branches = branches;
        const Json fences = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("outlets_coords"))
                                .select(QStringLiteral("branch_id, latitude, longitude, radius_m"))
                                .limit(50)
                                .execute();
        if (!self || generation != self->_generation)
            co_return;
        // Emptied only once the new answer is in, so a failed load leaves the earlier circles in
        // place.
        self->_fences.clear();
        // Keyed by branch id so that rebuild and _editCoords can look a circle up directly; if two
        // rows carry the same id, the later one replaces the earlier.
        for (const Json& f : rowsOf(fences))
            self->_fences.insert(rowText(f, "branch_id"), f);
        settleLoad(self.data(), self->_loading, &GeofencingScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // A load that has been overtaken stays silent about its failure too, because the newer one
        // now owns _loading and the message.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &GeofencingScreen::rebuild,
            failureLine(QStringLiteral("Could not load geofencing data: "), why));
    }
}

// Clears the whole column, top bar included, and builds it again from the current flags and data.
// Pointers to widgets inside the column must not be kept across a call.
void GeofencingScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<GeofencingScreen> self(this);
    auto* fill = new QToolButton;
    fill->setObjectName(QStringLiteral("autoFill"));
    fill->setToolTip(app::tr(QStringLiteral("Auto-fill from Google")));
    fill->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Pin, colmera::scheme().ink, 18));
    fill->setFixedSize(36, 36);
    fill->setAutoRaise(true);
    // The button is disabled while a fill runs. _autoFillFromGoogle calls rebuild after each
    // change of _autoFill, which is what makes this state visible.
    fill->setEnabled(!_autoFill);
    if (_autoFill)
        fill->setText(QStringLiteral("…"));
    connect(fill, &QToolButton::clicked, this, [self] {
        if (self)
            self->_autoFillFromGoogle();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Geofencing"), QStringLiteral("Branch location boundaries"), fill, this));
    if (_loading) {
        // While loading, nothing but the bar and this widget is drawn, so cards from an earlier
        // load disappear until the new one settles.
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 8, &c);
    for (const Json& b : _branches) {
        const QString id = rowText(b, "id");
        // Having an entry in _fences is what counts as set; it decides the badge colour and
        // whether the coordinates or "Not set" are shown.
        const bool set = _fences.contains(id);
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* badge = new QLabel(w);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        const QColor tone = set ? colmera::success : colmera::mutedText;
        badge->setPixmap(platform::ui::glyphPixmap(platform::ui::Glyph::Pin, tone, 18));
        // HexArgb keeps the alpha in the colour name, which the plain form would drop. A radius of
        // 18 on a 36 pixel square makes a circle.
        paintRoundedFill(badge, colmera::withOpacity(tone, 0.14).name(QColor::HexArgb), 18);
        h->addWidget(badge);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(
            styledText(rowText(b, "name"), TextStyle::of(14, QFont::Bold, colmera::scheme().ink), w));
        auto* line = styledText(set ? geofenceLine(_fences.value(id)) : app::tr(QStringLiteral("Not set")),
            TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), w);
        line->setObjectName(QStringLiteral("fenceLine"));
        names->addWidget(line);
        h->addLayout(names, 1);
        auto* edit = taskEditButton(w, 36);
        // The branch row is copied into the handler, because b refers into _branches and a later
        // load replaces that list.
        connect(edit, &QToolButton::clicked, this, [self, b] {
            if (self)
                self->_editCoords(b);
        });
        h->addWidget(edit);
        AppCard::Options o;
        o.padding = QMargins(12, 10, 8, 10);
        auto* card = new AppCard(w, o);
        card->setObjectName(QStringLiteral("fenceCard"));
        c->addWidget(card);
    }
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

// Builds the editor for one branch, prefilled from _fences. The dialog deletes itself on close, so
// the handlers hold it through a QPointer and a caller should not keep the returned pointer beyond
// that.
platform::ui::ModalDialog* GeofencingScreen::_editCoords(const Json& branch)
{
    const QString id = rowText(branch, "id");
    // The null default marks a branch with no circle; the fence.is_null() tests below depend on
    // it.
    const Json fence = _fences.value(id, Json(nullptr));
    // The dialog keeps the language it opened with.
    const bool arabic = app::currentLanguage() == QStringLiteral("ar");
    auto* dialog = new platform::ui::ModalDialog(window(), rowText(branch, "name"));
    dialog->setObjectName(QStringLiteral("fenceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    content->setMinimumWidth(300);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // The radius starts at 100 when there is no circle or its radius is null; a stored 150 shows
    // as 150. Latitude and longitude start empty without a circle, so they must be typed before
    // saving.
    const QString radius = fence.is_null() || rowField(fence, "radius_m").is_null() ? QStringLiteral("100")
                                                                                 : rowText(fence, "radius_m");
    auto* lat = geofenceField(col, trL(QStringLiteral("Latitude"), arabic), QStringLiteral("latField"),
        fence.is_null() ? QString() : rowText(fence, "latitude"));
    auto* lng = geofenceField(col, trL(QStringLiteral("Longitude"), arabic), QStringLiteral("lngField"),
        fence.is_null() ? QString() : rowText(fence, "longitude"));
    auto* rad = geofenceField(
        col, trL(QStringLiteral("Radius (m)"), arabic), QStringLiteral("radiusField"), radius);
    dialog->setContent(content);
    auto* cancel
        = dialog->addAction(trL(QStringLiteral("Cancel"), arabic), platform::ui::DialogAction::Quiet);
    auto* save = dialog->addAction(trL(QStringLiteral("Save"), arabic), true);
    save->setObjectName(QStringLiteral("saveButton"));
    QPointer<platform::ui::ModalDialog> guard(dialog);
    connect(cancel, &QPushButton::clicked, dialog, [guard] {
        if (guard)
            guard->reject();
    });
    QPointer<GeofencingScreen> self(this);
    connect(save, &QPushButton::clicked, dialog, [self, guard, branch, lat, lng, rad, arabic] {
        if (!self || !guard)
            return;
        // Checked here as well as in _saveCoords, so that the message appears over the dialog and
        // in the language it opened with.
        if (!geofenceParse(lat->text(), lng->text(), rad->text())) {
            // The dialog stays open with what was typed.
            platform::ui::showSnackBar(guard, trL(QStringLiteral("Invalid values"), arabic), colmera::danger);
            return;
        }
        // The coroutine takes its values as parameters, not captures: parameters are copied into
        // the coroutine frame, while captures would die with this temporary lambda at the first
        // wait.
        [](QPointer<GeofencingScreen> screen, QPointer<platform::ui::ModalDialog> d, Json b, QString la,
            QString lo, QString ra) -> QCoro::Task<> {
            const bool stored = co_await screen->_saveCoords(std::move(b), la, lo, ra);
            // A refused or failed save leaves the dialog open for another try, and d is tested
            // because the user may have closed it during the request.
            if (stored && d)
                d->accept();
        }(self, guard, branch, lat->text(), lng->text(), rad->text());
    });
    dialog->open();
    return dialog;
}

// Takes its arguments by value, since references could dangle once the coroutine suspends. Returns
// true only after the row has been written.
QCoro::Task<bool> GeofencingScreen::_saveCoords(Json branch, QString lat, QString lng, QString radius)
{
    QPointer<GeofencingScreen> self(this);
    const std::optional<GeofenceCircle> circle = geofenceParse(lat, lng, radius);
    if (!circle) {
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Invalid values")), colmera::danger);
        co_return false;
    }
    // One save at a time: a second click on Save during the request returns false and writes
    // nothing. Both outcomes below clear the flag again.
    if (_saving)
        co_return false;
    _saving = true;
    try {
        const QString now
            = platform::clock().nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const Json row { { "branch_id", rowText(branch, "id").toStdString() }, { "latitude", circle->latitude },
            { "longitude", circle->longitude }, { "radius_m", circle->radius },
            { "updated_at", now.toStdString() } };
        // The upsert matches on branch_id, so saving a branch again updates its row instead of
        // adding a second one.
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("outlets_coords"))
            .upsert(row, QStringLiteral("branch_id"))
            .execute();
        // The write has already succeeded here, so the result is true even if the screen is gone.
        if (!self)
            co_return true;
        self->_saving = false;
        // Started but not awaited: the dialog can close without waiting for the reload.
        self->_load();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self) {
            self->_saving = false;
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not save geofence: "), why), colmera::danger);
        }
        co_return false;
    }
}

QCoro::Task<> GeofencingScreen::_autoFillFromGoogle()
{
    QPointer<GeofencingScreen> self(this);
    if (_autoFill)
        co_return;
    // Set before the first wait, so a second call during the request returns at the test above.
    _autoFill = true;
    rebuild();
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("geofence-from-google"), Json(nullptr));
        // Thrown into the catch below, so an unusable answer is reported in the same way as a
        // failed request.
        if (!answer.is_object())
            throw std::runtime_error("the answer is not a map");
        // A count that is not a whole number is taken as 0, so the message can still be built; 3
        // gives "Filled 3 branch locations from Google".
        const qint64 filled = wholeNumber(rowNumber(answer, "filled")).value_or(0);
        // Awaited, so the message comes after the reload, and the button stays disabled until
        // then.
        if (self)
            co_await self->_load();
        if (self)
            platform::ui::showSnackBar(self,
                app::tr(QStringLiteral("Filled ")) + QString::number(filled)
                    + app::tr(QStringLiteral(" branch locations from Google")),
                colmera::success);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Auto-fill failed: "), why), colmera::danger);
    }
    // Success and failure both arrive here, so the button is enabled again in either case.
    if (self) {
        self->_autoFill = false;
        self->rebuild();
    }
}

} // namespace app
