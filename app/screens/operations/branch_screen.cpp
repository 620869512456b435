/*
 * Shows the branches read from the backend as a scrolling column of cards and lets the user add
 * one in a bottom sheet. _load() bumps a generation counter, reads the rows and hands over to
 * rebuild(), which redraws the whole column from _loading and _rows. The sheet made by _showAdd()
 * passes its texts to _add(), which inserts the branch, closes the sheet and loads again. A tapped
 * card opens the detail screen, and the list reloads on the way back. Both coroutines hold a
 * QPointer to the screen, because it may be destroyed while they wait for the backend.
 */
#include "app/screens/operations/branch_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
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
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(BranchScreen)

namespace {

// Text and tint come from one colour, so the state is told by the colour as well as by the
// translated word.
QLabel* branchRegPill(bool active, QWidget* parent)
{
    const QColor c = active ? colmera::success : colmera::danger;
    auto* pill = new QLabel(statusText(active ? QStringLiteral("active") : QStringLiteral("inactive")), parent);
    pill->setObjectName(QStringLiteral("statusPill"));
    paintTintedPill(
        pill, c, c, 0.10, 10, QStringLiteral("3px 10px"), QStringLiteral("font-size:11px;font-weight:700;"));
    return pill;
}

} // namespace

// The check trims a copy: "   " is refused and " North " is accepted, while _add() stores the text
// with its blanks as typed.
bool branchNameAccepted(const QString& typed)
{
    return !typed.trimmed().isEmpty();
}

BranchScreen::BranchScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchScreen"));
    // _col has to exist before rebuild() and _load(), since both start by redrawing into it.
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

// Each call takes a new generation number. If a refresh starts run 2 while run 1 still waits, run
// 1 finds 1 != 2 afterwards and leaves without touching the rows or the loading flag, so a late
// older answer can't replace a newer one.
QCoro::Task<> BranchScreen::_load()
{
    QPointer<BranchScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("branches"))
                              .select(QStringLiteral("id, name, location, is_active"))
                              .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                              .limit(50)
                              .execute();
        // The pointer is tested first: reading _generation through a destroyed screen would crash.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rows);
        settleLoad(self.data(), self->_loading, &BranchScreen::rebuild);
    } catch (...) {
        // The text is taken from the exception before the checks and uses no member, so it works
        // even when the screen is gone.
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &BranchScreen::rebuild,
            failureLine(QStringLiteral("Could not load branch info: "), why));
    }
}

// Throws away the column's widgets and makes new ones, so no pointer to a child may be kept across
// a call. The body is one of three: the loading face, the empty text or the cards.
void BranchScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<BranchScreen> self(this);
    auto* add = new QPushButton(QStringLiteral("+ ") + app::tr(QStringLiteral("Add")));
    add->setObjectName(QStringLiteral("addBranch"));
    add->setFixedHeight(32);
    add->setCursor(Qt::PointingHandCursor);
    paintSolidButton(add, colmera::accent.name(), 14, QStringLiteral("padding:6px 14px;font-weight:700;"));
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_showAdd();
    });
    // _load() replaces _rows only on success, so the count keeps the earlier number during a
    // reload and after a failed one.
    _col->addWidget(new AppTopBar(
        QStringLiteral("Branches"), fmtCount(_rows.size(), QStringLiteral("locations")), add, this));
    QWidget* body = nullptr;
    if (_loading) {
        body = new LoadingWidget({}, this);
    } else if (_rows.empty()) {
        auto* w = new QWidget(this);
        auto* c = new QVBoxLayout(w);
        auto* t = styledText(app::tr(QStringLiteral("No branches yet")),
            TextStyle::of(14, QFont::DemiBold, colmera::scheme().mutedText), w);
        t->setObjectName(QStringLiteral("emptyText"));
        c->addStretch(1);
        c->addWidget(t, 0, Qt::AlignCenter);
        c->addStretch(1);
        body = w;
    } else {
        QVBoxLayout* c = nullptr;
        auto* scroll = taskScrollColumn(this, 24, 8, &c);
        for (const Json& r : _rows)
            c->addWidget(_card(r));
        // The trailing stretch takes the spare height, which keeps a few cards packed at the top
        // instead of spread out.
        c->addStretch(1);
        body = scroll;
    }
    _col->addWidget(body, 1);
}

QWidget* BranchScreen::_card(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Shop, colmera::scheme().accent, 22, inner));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        styledText(rowText(row, "name"), TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner));
    // Only a null location leaves the line out; the name then stands alone.
    if (!rowField(row, "location").is_null()) {
        auto* where = styledText(
            rowText(row, "location"), TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner);
        where->setObjectName(QStringLiteral("locationText"));
        names->addWidget(where);
    }
    h->addLayout(names, 1);
    // Anything but a boolean counts as active: null gives the active pill, and only a stored false
    // gives the inactive one.
    const Json& active = rowField(row, "is_active");
    h->addWidget(branchRegPill(!active.is_boolean() || active.get<bool>(), inner));
    h->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, inner));
    QPointer<BranchScreen> self(this);
    AppCard::Options o;
    o.padding = QMargins(14, 12, 12, 12);
    // The row is captured by value, because the reference points into _rows, which a reload
    // replaces.
    o.onTap = [self, row] {
        if (!self)
            return;
        auto* nav = platform::ui::Navigator::of(self);
        const bool opened = openScreenNamed(self, QStringLiteral("BranchDetailAdminScreen"),
            Json { { "id", rowText(row, "id").toStdString() }, { "name", rowText(row, "name").toStdString() } });
        if (!opened || !nav)
            return;
        // The list reloads once the detail page has gone and this screen is on top again.
        auto* watch = new QObject(self);
        // The watcher is the connection's context, so deleting it ends the connection. Stack
        // changes with another page on top are passed over, and as a child of the screen it also
        // goes when the screen does.
        QObject::connect(nav, &platform::ui::Navigator::stackChanged, watch, [self, nav, watch] {
            if (!self || nav->top() != self.data())
                return;
            // The watcher is retired before the reload, so each visit to the detail page has its
            // own watcher and old ones don't pile up.
            watch->deleteLater();
            self->_load();
        });
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("branchCard"));
    return card;
}

// Builds the sheet on the window and returns it open. It deletes itself on closing, so a caller
// that keeps the pointer should guard it.
platform::ui::BottomSheet* BranchScreen::_showAdd()
{
    auto* sheet = new platform::ui::BottomSheet(window(), 1.0);
    sheet->setObjectName(QStringLiteral("addBranchSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    col->addWidget(styledText(
        app::tr(QStringLiteral("Add Branch")), TextStyle::of(17, QFont::Bold, colmera::ink), content));
    auto* name = taskHintField(app::tr(QStringLiteral("Branch name")), QStringLiteral("nameField"), 42, content);
    auto* location = taskHintField(app::tr(QStringLiteral("Location")), QStringLiteral("locationField"), 42, content);
    col->addWidget(name);
    col->addWidget(location);
    auto* add = new QPushButton(app::tr(QStringLiteral("Add Branch")), content);
    add->setObjectName(QStringLiteral("addButton"));
    add->setMinimumHeight(46);
    paintSolidButton(add, colmera::accent.name(), 10, QStringLiteral("font-weight:700;"));
    col->addWidget(add);
    sheet->setContent(content);
    QPointer<BranchScreen> self(this);
    QPointer<QWidget> guard(sheet);
    // The two fields are captured as plain pointers. That holds because they are children of
    // content, which is also the connection's context, so the connection ends with them.
    connect(add, &QPushButton::clicked, content, [self, guard, name, location] {
        if (self)
            self->_add(name->text(), location->text(), guard);
    });
    sheet->open();
    name->setFocus();
    return sheet;
}

// The texts are taken by value, since the coroutine outlives the click that started it. The result
// is false for a refused name, an insert already running or a failed insert.
QCoro::Task<bool> BranchScreen::_add(QString name, QString location, QPointer<QWidget> sheet)
{
    QPointer<BranchScreen> self(this);
    // A name of blanks alone would list as an empty card: refused like an empty one.
    if (!branchNameAccepted(name) || _adding)
        co_return false;
    // Set before the first wait, so a second click during the insert is turned away above and
    // can't store the branch twice.
    _adding = true;
    try {
        const Json row { { "name", name.toStdString() }, { "location", location.toStdString() } };
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("branches"))
            .insert(row)
            .execute();
        // Shared reference data is dropped even when this screen is gone, because other screens
        // read their branches through RefData.
        RefData::invalidate();
        if (self)
            self->_adding = false;
        // The user may have closed the sheet meanwhile; the guard is then null, the cast gives
        // null and nothing is finished.
        if (auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data()))
            s->finishWith(QStringLiteral("added"));
        if (self)
            self->_load();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            self->_adding = false;
        // On failure the sheet is left open with its texts, so the message appears on it and the
        // user can try again.
        if (sheet)
            platform::ui::showSnackBar(
                sheet, failureLine(QStringLiteral("Could not add branch: "), why), colmera::danger);
        co_return false;
    }
}

} // namespace app
