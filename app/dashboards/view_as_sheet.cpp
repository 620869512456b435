/*
 * Turns a tap on a role or user into a preview of the app as that role. showViewAsSheet reads role
 * keys and users one after the other, then opens the sheet; a tap runs _enter or _enterUser, which
 * fetch the role's permission rows and hand them to PermissionService and then to ViewContext,
 * both shared singletons. The reads turn failures into empty results, so with no backend the sheet
 * still offers the whole role table, without users. The chosen branch is the sheet's only changing
 * state, and each change rebuilds the whole content.
 */
#include "app/dashboards/view_as_sheet.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/l10n/translations.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"
#include "app/utils/role_words.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace app {

namespace {

using platform::ui::Glyph;

const QColor kSheetAccent(0xBF, 0x5B, 0x21);

// A role's mark as an icon on the sheet's cards, in the installed theme's word of the
// role's colour: the deep marks of the light cards (the owner's deep green, the finance
// blue) vanish on the dark ones.
QColor roleMarkInk(const QColor& role)
{
    // Built on each call instead of kept static, because the right-hand colours follow the theme
    // installed at that moment.
    const std::pair<QColor, QColor> words[] = {
        { colmera::deepGreen, colmera::scheme().green },
        { kSheetAccent, colmera::accentInk() },
        { QColor(0x9A, 0x34, 0x12), colmera::danger },
        { QColor(0x6D, 0x4C, 0x9F), colmera::hrRoleMark.current() },
        { colmera::lightColors.info, colmera::info },
        { QColor(0x8A, 0x5A, 0x00), colmera::warning },
        { QColor(0x47, 0x55, 0x69), colmera::mutedText },
    };
    // Compares rgb(), which leaves out alpha and colour spec; QColor's own == would treat the same
    // colour held in another spec as different.
    for (const auto& [from, to] : words)
        if (role.rgb() == from.rgb())
            return to;
    // A colour outside the table, such as one given to a new role option, still gets a mark
    // through textWord.
    return colmera::textWord(role);
}

// The QPointer turns null by itself when the sheet is destroyed, so nobody has to reset it after a
// close.
QPointer<ViewAsSheet>& shownSheet()
{
    static QPointer<ViewAsSheet> s;
    return s;
}

// One tappable row: an icon on a tinted tile, a title (and a second line), a chevron.
QWidget* sheetRow(QWidget* icon, const QColor& tint, const QString& title, const QString& sub,
    std::function<void()> onTap, const QString& name)
{
    auto* box = new platform::ui::Surface;
    box->setFill(colmera::scheme().surface);
    box->setBorder(colmera::scheme().line);
    box->setRadius(12);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* tile = new platform::ui::Surface(box);
    tile->setFill(colmera::withOpacity(tint, 0.12));
    tile->setRadius(10);
    tile->setFixedSize(36, 36);
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(icon, 0, Qt::AlignCenter);
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = dashText(title, 15, QFont::DemiBold, colmera::scheme().ink, box);
    t->setMaxLines(1);
    texts->addWidget(t);
    if (!sub.isEmpty()) {
        auto* s = dashText(sub, 12, QFont::Normal, colmera::scheme().mutedText, box);
        s->setMaxLines(1);
        texts->addWidget(s);
    }
    // This stretch and the one after it share the spare height, which centres the text against the
    // tile whether the row has one line or two.
    texts->insertStretch(0, 1);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(new platform::ui::GlyphWidget(Glyph::ChevronEnd, colmera::scheme().mutedText, 16));
    auto* tap = new core::Tappable(box, std::move(onTap), 12);
    tap->setObjectName(name);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

} // namespace

// Built once, so the returned reference stays valid. The labels are English and are translated
// when the sheet is built. The colours also serve as lookup values in roleMarkInk: the three
// options with 0xBF5B21 equal kSheetAccent and so get accentInk(). A colour changed here without
// its pair there falls back to textWord.
const QList<PreviewRoleOption>& previewRoleOptions()
{
    static const QList<PreviewRoleOption> options {
        { QStringLiteral("Executive / Owner"), Glyph::City, QColor(0x12, 0x3B, 0x2F), QStringLiteral("gm") },
        { QStringLiteral("Operations Manager"), Glyph::Shop, QColor(0xBF, 0x5B, 0x21), QStringLiteral("om") },
        { QStringLiteral("Branch Manager"), Glyph::Pin, QColor(0xBF, 0x5B, 0x21),
            QStringLiteral("branch_manager") },
        { QStringLiteral("Branch Supervisor"), Glyph::CheckCircle, QColor(0xBF, 0x5B, 0x21),
            QStringLiteral("branch_supervisor") },
        { QStringLiteral("Section Head (Kitchen)"), Glyph::Clock, QColor(0x9A, 0x34, 0x12),
            QStringLiteral("head_kitchen") },
        { QStringLiteral("HR"), Glyph::Calendar, QColor(0x6D, 0x4C, 0x9F), QStringLiteral("hr") },
        { QStringLiteral("Finance"), Glyph::ArrowDown, QColor(0x1A, 0x4A, 0x7A), QStringLiteral("finance") },
        { QStringLiteral("Kitchen / Chef"), Glyph::Clock, QColor(0x9A, 0x34, 0x12),
            QStringLiteral("master_kitchen") },
        { QStringLiteral("Maintenance"), Glyph::Warning, QColor(0x8A, 0x5A, 0x00),
            QStringLiteral("maintenance_supervisor") },
        { QStringLiteral("IT"), Glyph::NoWifi, QColor(0x47, 0x55, 0x69), QStringLiteral("it") },
    };
    return options;
}

// Walks the table rather than `existing`, which gives table order and drops unknown or repeated
// keys: {"hr", "x", "gm", "hr"} yields gm, then hr.
QList<PreviewRoleOption> offeredRoleOptions(const QStringList& existing)
{
    QList<PreviewRoleOption> out;
    for (const PreviewRoleOption& o : previewRoleOptions())
        if (existing.contains(o.roleKey))
            out << o;
    // No match can also mean that the read of the keys failed, so the sheet offers the table
    // rather than an empty role section.
    return out.isEmpty() ? previewRoleOptions() : out;
}

QString previewUserName(const Json& user)
{
    const Json& name = rowField(user, "name");
    return name.is_null() ? QStringLiteral("User") : toText(name);
}

QString previewUserSubtitle(const Json& user)
{
    QStringList parts;
    const QString role = rowText(user, "role_key");
    // The role is tested before roleText, so an absent role leaves an empty part to drop and not a
    // text made from an empty key.
    for (const QString& part : { role.isEmpty() ? QString() : roleText(role), rowText(user, "branch") }) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

QCoro::Task<QStringList> _existingRoleKeys()
{
    QStringList keys;
    try {
        const Json answer
            = co_await platform::backend::BackendClient::instance().rpc(QStringLiteral("dashboard_roles"));
        for (const Json& item : rowsOf(answer))
            keys << rowText(item, "key");
    } catch (...) {
        // Drops keys already taken when a later row throws, so a half-read list cannot hide roles
        // that exist.
        keys.clear();
    }
    co_return keys;
}

// A failure looks to the caller like a company without users, and _build then leaves the user
// section out.
QCoro::Task<Rows> _tenantUsers()
{
    Rows users;
    try {
        const Json answer
            = co_await platform::backend::BackendClient::instance().rpc(QStringLiteral("dashboard_users"));
        users = rowsOf(answer);
    } catch (...) {
        users.clear();
    }
    co_return users;
}

// Takes the key by value, so the coroutine frame holds its own copy across the co_await.
QCoro::Task<Json> previewPermissionRows(QString roleKey)
{
    try {
        Json params = Json::object();
        params["p_role_key"] = roleKey.toStdString();
        Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("preview_role_permissions"), params);
        if (answer.is_array())
            co_return answer;
    } catch (...) {
        // A failed read previews with an empty matrix: every check denies.
    }
    co_return Json::array();
}

// The only suspension comes before either singleton is touched. The two calls then run back to
// back, with no co_await between them that would leave new permissions beside the old context.
QCoro::Task<void> enterRolePreview(QString roleKey, BranchScope branchId, QString branchName)
{
    const Json rows = co_await previewPermissionRows(roleKey);
    PermissionService::instance().applyPreview(rows, roleKey);
    ViewContext::instance().enter(branchId, branchName, roleKey);
}

QCoro::Task<bool> enterUserPreview(Json user)
{
    const QString roleKey = rowText(user, "role_key");
    if (roleKey.isEmpty())
        co_return false;
    // Permissions are read by role key alone, so two users with the same role preview with the
    // same rows; only the branch and the label differ.
    const Json rows = co_await previewPermissionRows(roleKey);
    PermissionService::instance().applyPreview(rows, roleKey);
    const Json& branchId = rowField(user, "branch_id");
    const Json& branch = rowField(user, "branch");
    // A null branch id becomes an unset scope, the value that the all-branches chip also uses. The
    // last argument labels the preview: a null name with role "hr" gives "User — hr".
    ViewContext::instance().enter(branchId.is_null() ? BranchScope() : BranchScope(toText(branchId)),
        branch.is_null() ? std::optional<QString>() : std::optional<QString>(toText(branch)), roleKey,
        previewUserName(user) + QStringLiteral(" — ") + roleKey);
    co_return true;
}

void exitPreview()
{
    PermissionService::instance().clearPreview();
    ViewContext::instance().exit();
}

// Starts with no branch id and the translated all-branches name, the same pair that the
// all-branches chip sets, so a role tapped before any chip is entered with matching values.
ViewAsSheet::ViewAsSheet(QWidget* parent, QList<PreviewRoleOption> roles, Rows users)
    : platform::ui::BottomSheet(parent, 1.0)
    , _roles(std::move(roles))
    , _users(std::move(users))
    , _branchName(app::tr(AppState::allBranchesName()))
{
    setObjectName(QStringLiteral("viewAsSheet"));
    setPanelColor(colmera::scheme().page);
    _build();
}

// Sets id and name together, since _enter passes both on. The rebuild draws the chips anew from
// _branchId and needs no backend read, because roles and users are kept in members.
void ViewAsSheet::chooseBranch(const BranchScope& id, const QString& name)
{
    _branchId = id;
    _branchName = name;
    _build();
}

// The selected look is fixed when the chip is made; choosing another branch makes new chips
// instead of restyling these.
QWidget* ViewAsSheet::_branchChip(const QString& label, bool selected, std::function<void()> onTap)
{
    auto* box = new platform::ui::Surface;
    box->setRadius(16);
    box->setFill(selected ? kSheetAccent : colmera::scheme().surface);
    box->setBorder(selected ? kSheetAccent : colmera::scheme().line);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 7, 14, 7);
    row->addWidget(dashText(
        label, 13, QFont::DemiBold, selected ? colmera::white : colmera::scheme().secondaryText, box));
    auto* tap = new core::Tappable(box, std::move(onTap), 16);
    tap->setProperty("selected", selected);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

// Builds a complete new content widget from the members and AppState's branches, and swaps it in
// at the end. Runs from the constructor and again from chooseBranch, so it has to work both with
// and without earlier content.
void ViewAsSheet::_build()
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 18, 20, 24);
    col->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new ViewAsIcon(kSheetAccent, 24, content));
    titleRow->addWidget(dashText(app::tr(QStringLiteral("View As")), 20, QFont::ExtraBold,
                            colmera::scheme().ink, content, true),
        1);
    col->addLayout(titleRow);
    auto* note = dashText(
        app::tr(QStringLiteral(
            "Preview the app as another role. You stay logged in as MASTER; data access does not change.")),
        13, QFont::Normal, colmera::scheme().secondaryText, content);
    note->setWrap(true);
    col->addWidget(note);

    col->addSpacing(6);
    col->addWidget(dashCaption(QStringLiteral("Role"), colmera::scheme().mutedText, content));
    // The tap closures hold this guarded pointer instead of `this`, so a tap that arrives after
    // the sheet is gone does nothing.
    QPointer<ViewAsSheet> self(this);
    for (const PreviewRoleOption& o : _roles) {
        // Copied because the closure runs long after the loop reference has ended.
        const QString key = o.roleKey;
        // The tile is tinted with the role's raw colour, while the icon takes the themed ink that
        // stays readable on dark cards.
        col->addWidget(sheetRow(
            new platform::ui::GlyphWidget(o.icon, roleMarkInk(o.color), 18), o.color, app::tr(o.label), {},
            [self, key] {
                if (!self)
                    return;
                // The coroutine lambda captures nothing and gets its values as parameters, which
                // are copied into the coroutine frame. Captures would live in the temporary lambda
                // object, which is destroyed at the end of this statement while the coroutine may
                // still be suspended. Nobody awaits the task, so exceptions end here.
                [](QPointer<ViewAsSheet> s, QString k) -> QCoro::Task<> {
                    try {
                        co_await s->_enter(k);
                    } catch (...) {
                        // Entering never reports a failure.
                    }
                }(self, key);
            },
            QStringLiteral("roleRow_") + key));
    }

    const QList<BranchEntry>& branches = AppState::instance().branches();
    if (!branches.isEmpty()) {
        col->addSpacing(6);
        col->addWidget(
            dashCaption(QStringLiteral("Branch (optional)"), colmera::scheme().mutedText, content));
        auto* chips = new QWidget(content);
        auto* flow = new platform::ui::FlowLayout(chips, 8);
        const QString all = app::tr(AppState::allBranchesName());
        // With no branch id only this chip is selected; with an id set, only the chips of that id
        // are.
        QWidget* allChip = _branchChip(all, !_branchId, [self, all] {
            if (self)
                self->chooseBranch(std::nullopt, all);
        });
        allChip->setObjectName(QStringLiteral("branchChip_all"));
        flow->addWidget(allChip);
        for (const BranchEntry& b : branches) {
            // A copy, since the closure must not depend on AppState's list staying unchanged until
            // the tap.
            const BranchEntry entry = b;
            QWidget* chip = _branchChip(b.name, _branchId && *_branchId == b.id, [self, entry] {
                if (self)
                    self->chooseBranch(entry.id, entry.name);
            });
            chip->setObjectName(QStringLiteral("branchChip_") + b.id);
            flow->addWidget(chip);
        }
        col->addWidget(chips);
    }

    if (!_users.empty()) {
        col->addSpacing(6);
        col->addWidget(
            dashCaption(QStringLiteral("Or view as a specific user"), colmera::scheme().mutedText, content));
        auto* list = platform::ui::clearScrollArea(content);
        list->setMaximumHeight(220);
        auto* inner = new QWidget;
        auto* innerCol = new QVBoxLayout(inner);
        innerCol->setContentsMargins(0, 0, 0, 0);
        innerCol->setSpacing(8);
        for (std::size_t i = 0; i < _users.size(); ++i) {
            // Each closure keeps its own copy of the record for the later tap.
            const Json user = _users[i];
            innerCol->addWidget(sheetRow(
                new platform::ui::GlyphWidget(Glyph::CheckCircle, colmera::scheme().green, 18),
                colmera::deepGreen, previewUserName(user), previewUserSubtitle(user),
                [self, user] {
                    if (!self)
                        return;
                    // Parameters instead of captures, for the same lifetime reason as in the role
                    // rows.
                    [](QPointer<ViewAsSheet> s, Json u) -> QCoro::Task<> {
                        try {
                            co_await s->_enterUser(u);
                        } catch (...) {
                            // Entering never reports a failure.
                        }
                    }(self, user);
                },
                QStringLiteral("userRow_%1").arg(i)));
        }
        innerCol->addStretch(1);
        list->setWidget(inner);
        // Measured once all rows are in. A content height of 130 gives a minimum of 130; one of
        // 600 gives 220, which equals the maximum, so the list stays at 220 and scrolls inside.
        list->setMinimumHeight(std::min(220, inner->sizeHint().height()));
        col->addWidget(list);
    }
    col->addStretch(1);

    // Deletion has to wait for the event loop: a rebuild starts in the tap handler of a chip
    // inside the old content, and deleting that at once would destroy the chip and its closure
    // while they still run.
    if (QWidget* old = this->content())
        old->deleteLater();
    setContent(new platform::ui::SheetScrollBody(content));
}

// The sheet can be closed and destroyed during the co_await, so afterwards it is reached only
// through `self`. The preview itself does not depend on the sheet and is entered even then.
QCoro::Task<void> ViewAsSheet::_enter(QString roleKey)
{
    QPointer<ViewAsSheet> self(this);
    const BranchScope branchId = _branchId;
    const QString branchName = _branchName;
    co_await enterRolePreview(roleKey, branchId, branchName);
    // A closed sheet may still exist until its deferred deletion; the visibility check keeps it
    // from being finished a second time.
    if (self && self->isVisible())
        self->finishWith(roleKey);
}

// `user` is a by-value parameter, so its role key can still be read after the co_await even if the
// sheet and its rows are gone.
QCoro::Task<void> ViewAsSheet::_enterUser(Json user)
{
    QPointer<ViewAsSheet> self(this);
    co_await enterUserPreview(user);
    if (self && self->isVisible())
        self->finishWith(rowText(user, "role_key"));
}

ViewAsSheet* currentViewAsSheet()
{
    return shownSheet();
}

QCoro::Task<void> showViewAsSheet(QPointer<QWidget> caller)
{
    const QStringList keys = co_await _existingRoleKeys();
    const Rows users = co_await _tenantUsers();
    // Both reads take time, so the caller may have been destroyed or hidden meanwhile; the sheet
    // must not pop up over another screen.
    if (!caller || !caller->isVisible())
        co_return;
    auto* sheet = new ViewAsSheet(caller->window(), offeredRoleOptions(keys), users);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    shownSheet() = sheet;
    sheet->open();
    // Nothing may touch `sheet` after this line, because closing it also deletes it.
    co_await qCoro(sheet, &QDialog::finished);
}

// The raw pointer becomes a QPointer parameter in the coroutine frame, so a caller destroyed
// during the reads is noticed.
void startViewAsSheet(QWidget* caller)
{
    [](QPointer<QWidget> c) -> QCoro::Task<> {
        try {
            co_await showViewAsSheet(c);
        } catch (...) {
            // Opening the sheet reports nothing.
        }
    }(caller);
}

} // namespace app
