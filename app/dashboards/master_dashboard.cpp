/*
 * The landing page of the master user: an identity header, a card that starts the View-As preview,
 * four system figures and a button to the business dashboard. The page is shown at once and the
 * load started after it; when the counts arrive they are stored and the content is built anew. A
 * change of the app state also rebuilds the content, from the stored figures and without a new
 * load. Taps and the load hold the page weakly, as it can go away before they run or end.
 */
#include "app/dashboards/master_dashboard.h"
#include "app/core/widgets/top_bar_frame.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/dashboard_data.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/widgets/root_wrappers.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// These keys join a guarded count in _load() to its figure in tileText(); both sides must use the
// same one.
const QString kUsersKey = QStringLiteral("users");
const QString kRolesKey = QStringLiteral("roles");
const QString kUnreadKey = QStringLiteral("unread");

// A figure still loading shows an ellipsis. Afterwards the status gets the key along with the
// number and settles the text; an absent count goes in as 0.
QString masterFigure(
    bool loading, const DataStatus& status, const QString& key, const std::optional<qint64>& v)
{
    if (loading)
        return QStringLiteral("\u2026");
    return status.text(key, QString::number(v.value_or(0)));
}

} // namespace

// The order matters: _build() needs the scroll area and _startLoad() needs the refresh action, so
// both are made first. Building before loading puts the page up without waiting for the backend.
MasterDashboard::MasterDashboard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MasterDashboard"));
    _scroll = dashScrollArea(this);
    _refresh = new platform::ui::RefreshAction(this, [this] { _startLoad(); });
    connect(&AppState::instance(), &AppState::changed, this, &MasterDashboard::_build);
    _build();
    _startLoad();
}

// An answer that is not an array counts as 0 roles. It uses nothing of the page, so it can finish
// after the page is gone.
QCoro::Task<qint64> MasterDashboard::_roleCount()
{
    const Json answer
        = co_await platform::backend::BackendClient::instance().rpc(QStringLiteral("dashboard_roles"));
    co_return answer.is_array() ? qint64(answer.size()) : 0;
}

// Takes the English label, not its translation. The branch count comes from the app state, so it
// shows even during a load; a label not named here gets the unread figure, so a new tile needs its
// own case.
QString MasterDashboard::tileText(const QString& label) const
{
    if (label == QLatin1String("Branches"))
        return QString::number(AppState::instance().branches().size());
    if (label == QLatin1String("Active users"))
        return masterFigure(_loading, _status, kUsersKey, _users);
    if (label == QLatin1String("Roles"))
        return masterFigure(_loading, _status, kRolesKey, _roles);
    return masterFigure(_loading, _status, kUnreadKey, _unread);
}

void MasterDashboard::_startLoad()
{
    // dashRunLoad calls this lambda before it returns, so the plain this is still valid; _load()
    // makes its own weak pointer before it first waits.
    dashRunLoad(_refresh, [this] { return _load(); });
}

// Counts the users, roles and unread alerts, then stores the results together, so the tiles do not
// mix two loads. The three tasks are made before the first is awaited, so they need not wait for
// one another.
QCoro::Task<void> MasterDashboard::_load()
{
    QPointer<MasterDashboard> self(this);
    // The newest load wins: if a refresh raises the counter from 4 to 5 while load 4 waits, load 4
    // finds 5 at its end and drops its results.
    const quint64 generation = ++_generation;
    // A status of its own for this load, so a load that is dropped leaves the shown status
    // untouched.
    auto status = std::make_shared<DataStatus>();
    auto users = status->guard<qint64>(
        kUsersKey, [] { return DashData::count(QStringLiteral("tenant_users")); }, 0,
        app::tr(QStringLiteral("Active users")));
    auto roles = status->guard<qint64>(
        kRolesKey, [] { return _roleCount(); }, 0, app::tr(QStringLiteral("Roles")));
    auto unread = status->guard<qint64>(
        kUnreadKey,
        [] {
            return DashData::count(
                QStringLiteral("alerts"), false, std::nullopt, [](platform::backend::QueryBuilder& q) {
                    using platform::backend::Condition;
                    // A null is_read counts as unread. Comparing null with false does not match in
                    // the database, so it needs its own condition.
                    q.orWhere({ Condition::eq(QStringLiteral("is_read"), false),
                        Condition::is(QStringLiteral("is_read"), platform::backend::IsValue::Null) });
                });
        },
        0, app::tr(QStringLiteral("Unread alerts")));
    const qint64 u = co_await std::move(users);
    const qint64 r = co_await std::move(roles);
    const qint64 a = co_await std::move(unread);
    // The pointer is tested first, because the counter is a member of the page. Nothing below
    // waits again, so one test covers the rest.
    if (!self || generation != self->_generation)
        co_return;
    self->_users = u;
    self->_roles = r;
    self->_unread = a;
    self->_status = *status;
    // Cleared before the rebuild, or the tiles would show the ellipsis again.
    self->_loading = false;
    self->_build();
}

void MasterDashboard::_go(QWidget* screen)
{
    dashGo(this, screen);
}

// Makes one figure card without a parent; the tile grid takes it over. The value comes in as
// finished text, while the label is in English and translated here.
QWidget* MasterDashboard::_stat(
    platform::ui::Glyph icon, const QString& value, const QString& label, const QColor& color)
{
    auto* card = new platform::ui::Surface;
    card->setFill(colmera::scheme().surface);
    card->setBorder(colmera::scheme().line);
    card->setRadius(14);
    // Named after the English label, so the name is the same in every language.
    card->setObjectName(QStringLiteral("stat_") + label);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(2);
    col->addWidget(new platform::ui::GlyphWidget(icon, color, 20));
    // Keeps the icon at the top and pushes the figure and label to the bottom, whatever height the
    // grid gives the card.
    col->addStretch(1);
    auto* v = dashText(value, 24, QFont::ExtraBold, colmera::scheme().ink, card, true);
    v->setFitWidth(true);
    col->addWidget(v);
    auto* l = dashText(app::tr(label), 12, QFont::Medium, colmera::scheme().mutedText, card);
    l->setMaxLines(1);
    col->addWidget(l);
    return card;
}

// Builds the whole content from the current state instead of updating widgets, so colours, texts
// and figures are read afresh. Keep no pointer to a content widget beyond the next call, because
// the old content is destroyed at the end.
void MasterDashboard::_build()
{
    auto* content = new QWidget;
    QVBoxLayout* col = dashColumn(content);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* disc = new platform::ui::Surface(content);
    disc->setCircle(true);
    disc->setFill(colmera::deepGreen);
    disc->setFixedSize(44, 44);
    auto* discRow = new QHBoxLayout(disc);
    discRow->setContentsMargins(0, 0, 0, 0);
    discRow->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::white, 22), 0,
        Qt::AlignCenter);
    header->addWidget(disc);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = dashText(dashOwnerName(), 17, QFont::ExtraBold, colmera::scheme().ink, content, true);
    name->setMaxLines(1);
    names->addWidget(name);
    names->addWidget(dashText(app::tr(QStringLiteral("Master · system administrator")), 13, QFont::Normal,
        colmera::scheme().mutedText, content));
    // The names take the spare width, which moves the activity button to the end of the row.
    header->addLayout(names, 1);
    // Added alone rather than through dashHeaderActions(), so this header has no branch switcher,
    // and View-As has its card below.
    header->addWidget(dashActivityButton(this));
    header->addSpacing(demoCornerClearance());
    col->addLayout(header);

    auto* card = new platform::ui::Surface(content);
    card->setFill(colmera::deepGreen);
    card->setRadius(18);
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(18, 16, 18, 16);
    cardCol->setSpacing(8);
    auto* cardHead = new QHBoxLayout;
    cardHead->setSpacing(8);
    cardHead->addWidget(new ViewAsIcon(colmera::white, 22, card));
    cardHead->addWidget(
        dashText(app::tr(QStringLiteral("View As")), 18, QFont::ExtraBold, colmera::white, card, true), 1);
    cardCol->addLayout(cardHead);
    cardCol->addWidget(dashText(
        app::tr(QStringLiteral("Preview the app exactly as any role sees it. You stay logged in as MASTER.")),
        13, QFont::Normal, colmera::withOpacity(colmera::white, 0.8), card));
    auto* enterBox = new platform::ui::Surface;
    enterBox->setFill(colmera::scheme().surface);
    enterBox->setRadius(12);
    enterBox->setFixedHeight(44);
    auto* enterRow = new QHBoxLayout(enterBox);
    auto* enterText = dashText(
        app::tr(QStringLiteral("Enter Preview")), 14, QFont::Bold, colmera::scheme().green, enterBox);
    // The text block fills the row, so the centring has to happen inside it.
    enterText->setHAlign(Qt::AlignHCenter);
    enterRow->addWidget(enterText, 1, Qt::AlignVCenter);
    // Shared by the preview and business dashboard taps, which do nothing once the page is gone.
    QPointer<MasterDashboard> self(this);
    auto* enter = new core::Tappable(
        enterBox,
        [self] {
            if (self)
                startViewAsSheet(self);
        },
        12, false, card);
    enter->setObjectName(QStringLiteral("enterPreview"));
    enter->setCursor(Qt::PointingHandCursor);
    cardCol->addWidget(enter);
    col->addWidget(card);

    col->addWidget(dashCaption(QStringLiteral("System Overview"), colmera::scheme().mutedText, content));
    // Made anew in each build with the status of the last load that was kept; its callback starts
    // a full load of all three counts.
    auto* banner = new DataStatusBanner(
        _status, [this] { _startLoad(); }, {}, content);
    banner->refresh();
    col->addWidget(banner);
    using platform::ui::Glyph;
    // Each English label is used twice, to pick the figure in tileText() and as the caption, so
    // the two must be spelled alike.
    const QList<QWidget*> tiles {
        _stat(Glyph::Shop, tileText(QStringLiteral("Branches")), QStringLiteral("Branches"),
            QColor(0xBF, 0x5B, 0x21)),
        _stat(Glyph::CheckCircle, tileText(QStringLiteral("Active users")), QStringLiteral("Active users"),
            QColor(0x1A, 0x4A, 0x7A)),
        _stat(Glyph::Info, tileText(QStringLiteral("Roles")), QStringLiteral("Roles"),
            QColor(0x6D, 0x4C, 0x9F)),
        _stat(Glyph::Warning, tileText(QStringLiteral("Unread alerts")), QStringLiteral("Unread alerts"),
            QColor(0xB9, 0x1C, 0x1C)),
    };
    // On a 360 px page the 16 px margins leave 328 px: cells of 159 by 99 px, and a grid 208 px
    // high.
    col->addWidget(new DashTileGrid(tiles, 2, 1.6, content));
    col->addWidget(dashBarButton(
        app::tr(QStringLiteral("Open Business Dashboard")), colmera::deepGreen,
        [self] {
            if (self)
                dashGoTo(self, QStringLiteral("HomeScreen"));
        },
        QStringLiteral("openBusinessDashboard"), content));
    dashEndPage(col);
    // Done last, since the scroll area needs the content's layout in place when it takes the
    // widget. It also destroys the content of the build before.
    _scroll->setWidget(content);
}

// Lets the page be opened by its class name, so renaming the class changes the name that callers
// must use.
QUILLORA_REGISTER_SCREEN(MasterDashboard)

} // namespace app
