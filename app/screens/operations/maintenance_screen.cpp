/*
 * Shows the tenant's maintenance requests in five tabs and moves each one on through statuses such
 * as open, picked_up, parts_pending, parts_approved, purchased and repaired. _load reads the
 * tables into member rows, rebuildBody builds the tab pages from those rows, and a card's button
 * goes through _runAction either to a write or to a sheet whose send does the writing; a write
 * that lands is followed by a new _load. Status changes that several people may attempt are
 * conditional on the status the user saw, and two-table writes undo their first step when the
 * second is refused. The coroutines hold the screen by QPointer and test it after waiting, because
 * it can be closed while a call is in flight. _busy keeps card writes from overlapping, and
 * _generation lets a newer load overrule an older one.
 */
#include "app/screens/operations/maintenance_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/branch_detail_admin_screen.h"
#include "app/screens/operations/maintenance_orders_kit.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/document_writers.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/underline_tabs.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <stdexcept>

namespace app {

namespace {

using platform::backend::BackendClient;
using platform::backend::SortOrder;

QString mtScrTenant()
{
    return AppState::tenantId();
}

// The id is a JSON null, not an empty string, when there is no valid session, so it can go
// straight into columns such as assigned_to and created_by. _myTechIds tests for that null before
// turning it into text.
Json mtScrUser()
{
    const auto& s = BackendClient::instance().auth().currentSession();
    if (!s.isValid() || s.userId().isEmpty())
        return nullptr;
    return s.userId().toStdString();
}

// Follows the same null rule as mtScrUser. A new request uses the result twice, as the reporter's
// email and as the reporter's name.
Json mtScrEmail()
{
    const auto& s = BackendClient::instance().auth().currentSession();
    if (!s.isValid() || s.email().isEmpty())
        return nullptr;
    return s.email().toStdString();
}

// {"status": status}, built outside any awaited expression.
Json mtScrStatus(const QString& status)
{
    Json o = Json::object();
    o["status"] = status.toStdString();
    return o;
}

// For optional columns: "" becomes null and "b1" stays "b1". Without it a request raised with no
// brand would store an empty string as its brand_id.
Json mtScrTextOrNull(const QString& s)
{
    return s.isEmpty() ? Json(nullptr) : Json(s.toStdString());
}

// The text is shown as given. Callers translate labels with app::tr first, while names, phone
// numbers and dates go in untouched.
platform::ui::TextBlock* mtScrText(const QString& s, qreal size, int weight, const QColor& c, QWidget* parent)
{
    auto* t = styledText(s, TextStyle::of(size, weight, c), parent);
    return t;
}

// The anchor may be null: coroutines pass their QPointer to the screen, which has cleared itself
// if the screen was destroyed while they waited. The message is then dropped, as there is nowhere
// to show it.
void mtScrRed(QWidget* anchor, const QString& message)
{
    if (anchor)
        platform::ui::showSnackBar(anchor, message, colmera::danger);
}

// A filled card button: 32 high, radius 8, white bold 11 pt label.
QPushButton* mtScrActBtn(const QString& label, const QColor& color, QWidget* parent)
{
    // Takes the untranslated label. The visible text is translated, but the object name is built
    // from the English with its spaces removed, so "Request Parts" gives "act_RequestParts"
    // whatever the language.
    auto* b = new QPushButton(app::tr(label), parent);
    b->setObjectName(QStringLiteral("act_") + QString(label).remove(QLatin1Char(' ')));
    b->setFixedHeight(32);
    b->setCursor(Qt::PointingHandCursor);
    paintSolidButton(b, colmera::fillUnderWhite(color).name(), 8,
        QStringLiteral("font-weight:700;font-size:11pt;padding:0px 12px;margin:0px;min-height:0px;"),
        colmera::withOpacity(colmera::fillUnderWhite(color), 0.4).name(QColor::HexArgb));
    return b;
}

// The sheets' main button. It starts with the "act_" name from mtScrActBtn, and each sheet then
// replaces that with a name of its own, such as "sendParts".
QPushButton* mtScrWideBtn(const QString& label, QWidget* parent)
{
    auto* b = mtScrActBtn(label, colmera::accent, parent);
    b->setFixedHeight(44);
    return b;
}

// Takes the untranslated label and translates it here, unlike mtScrText. Plain text is forced
// because a QLabel otherwise guesses whether its string is markup.
QLabel* mtScrLbl(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(app::tr(s), parent);
    l->setTextFormat(Qt::PlainText);
    paintInk(l, colmera::scheme().mutedText, 0, 600, QStringLiteral("font-size:10pt;"));
    return l;
}

// The look is keyed to the widget's own class name, for example QPlainTextEdit for the fault
// details. className() points into the static meta object, so the QLatin1String made from it stays
// valid.
void mtScrPaintField(QWidget* field)
{
    paintField(field,
        { .kinds = QLatin1String(field->metaObject()->className()), .ground = colmera::scheme().field,
            .ink = colmera::scheme().ink, .radius = 8, .padding = QStringLiteral("6px 8px") });
}

// A panel of the Setup tab: a white card with a bold title, an optional trailing
// control at the end of the title row and the body below.
QWidget* mtScrPanel(const QString& title, QWidget* trailing, QWidget* body, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("panel_") + QString(title).remove(QLatin1Char(' ')));
    paintBox(card, colmera::scheme().surface, colmera::scheme().line, 14);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    auto* h = new QHBoxLayout;
    h->addWidget(mtScrText(app::tr(title), 14, QFont::Bold, colmera::scheme().ink, card), 1);
    // Both the trailing control and the body may be null. Callers can build them with another
    // parent, as the add icons are built on the page: once the row joins the card's layout, the
    // card becomes their parent.
    if (trailing)
        h->addWidget(trailing);
    v->addLayout(h);
    if (body)
        v->addWidget(body);
    return card;
}

QToolButton* mtScrAddIcon(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 20));
    b->setFixedSize(32, 32);
    return b;
}

// The outside technicians' chips and the in-house line of a trade, for the new request
// and forward forms.
struct MtScrTechBlock {
    QWidget* widget = nullptr;
};

// Builds the block afresh for one trade, to replace the last one when the trade changes. The list
// of picked ids belongs to the caller and is shared with the chips' handlers, so the caller can
// still read the choice at send time. With warnEmpty a red line appears when the trade has neither
// kind of technician.
QWidget* mtScrTechBlock(const MaintenanceAppScreen* s, const QString& trade,
    std::shared_ptr<QStringList> picked, bool warnEmpty, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("techBlock"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // With no trade chosen the caller still gets a widget, just an empty one, so it can be added
    // to the layout without a null test.
    if (trade.isEmpty())
        return w;
    const Rows inHouse = s->_techsForTrade(trade, false);
    const Rows outside = s->_techsForTrade(trade, true);
    if (!inHouse.empty()) {
        auto* l = mtScrText(QString::number(inHouse.size()) + QLatin1Char(' ')
                + app::tr(QStringLiteral("in-house")) + QLatin1Char(' ') + trade + QLatin1Char(' ')
                + app::tr(QStringLiteral("will be notified")),
            11, QFont::DemiBold, colmera::deepGreen, w);
        l->setObjectName(QStringLiteral("inHouseLine"));
        v->addWidget(l);
    }
    if (!outside.empty()) {
        v->addWidget(mtScrLbl(QStringLiteral("Also send to outsource (pick who)"), w));
        auto* chips = new QWidget(w);
        auto* flow = new platform::ui::FlowLayout(chips, 6);
        for (const Json& t : outside) {
            const QString id = rowText(t, "id");
            auto* chip = new platform::ui::ChoiceChip(rowText(t, "name"), chips);
            chip->setObjectName(QStringLiteral("outsideChip"));
            chip->setProperty("techId", id);
            chip->setSelectedColor(colmera::accent);
            // Ticked before the handler is connected, so restoring an earlier choice does not run
            // the handler.
            chip->setChecked(picked->contains(id));
            QObject::connect(chip, &QAbstractButton::toggled, chip, [picked, id](bool on) {
                // Removing before appending keeps an id in the list at most once: on, off and on
                // again leaves one entry. The order of the list is therefore the order of the last
                // ticks.
                picked->removeAll(id);
                if (on)
                    picked->append(id);
            });
            flow->addWidget(chip);
        }
        v->addWidget(chips);
    }
    // The same emptiness stays silent in the forward sheet, which passes false for warnEmpty.
    if (inHouse.empty() && outside.empty() && warnEmpty) {
        auto* l = mtScrText(app::tr(QStringLiteral("No technicians set up for this trade yet (Setup tab)")),
            11, QFont::DemiBold, colmera::danger, w);
        l->setObjectName(QStringLiteral("noTechLine"));
        v->addWidget(l);
    }
    return w;
}

// One of the load's reads, scoped to the tenant (and to active rows when asked).
QCoro::Task<Json> mtScrQuery(QString tenant, const char* table, const char* columns, const char* orderBy,
    bool ascending, int limit, bool activeOnly = false)
{
    // The tenant is taken by value because the coroutine outlives the call that made it. The
    // table, column and order names are bare pointers, so callers must pass string literals or
    // something else that lives as long.
    auto q = BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns)).eq(QStringLiteral("tenant_id"), tenant);
    if (activeOnly)
        q.eq(QStringLiteral("is_active"), true);
    // The order decides which rows the limit keeps: with created_at descending and a limit of 200,
    // the newest 200 stay and older ones are left out.
    q.order(QString::fromLatin1(orderBy), ascending ? SortOrder::Ascending : SortOrder::Descending)
        .limit(limit);
    const Json rows = co_await q.execute();
    co_return rows;
}

// The dispatch rows of a request: one per in-house technician, then one per outside
// technician, all "notified".
Json mtScrDispatchRows(const Rows& inHouse, const Rows& outside, const QString& tenant,
    const QString& requestId, const QString& trade, const Json& createdBy)
{
    // Two passes share one row shape; the pass number alone sets is_outsource. Two in-house
    // technicians and one outside give three rows flagged false, false, true. With neither list
    // filled the array is empty, which _dispatchRequest tests before it inserts.
    Json rows = Json::array();
    for (int pass = 0; pass < 2; ++pass)
        for (const Json& t : pass == 0 ? inHouse : outside)
            rows.push_back(
                Json { { "tenant_id", tenant.toStdString() }, { "request_id", requestId.toStdString() },
                    { "technician_id", rowField(t, "id") }, { "trade", trade.toStdString() },
                    { "is_outsource", pass == 1 }, { "status", "notified" }, { "created_by", createdBy } });
    return rows;
}

// The scroll area takes ownership of the page but has no parent itself; whoever places it in the
// tab stack becomes its owner.
QScrollArea* mtScrScroll(QWidget* page)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// --- rules

MtPartRows mtPartRows(const QString& requestId, const QList<MtPartLine>& lines)
{
    // Lines are read in order, and the first bad figure stops the reading with its typed text in
    // refused. Rows gathered before it stay in the result, so a caller must look at refused before
    // it uses the rows.
    MtPartRows out;
    for (const MtPartLine& l : lines) {
        // A line without a name is skipped before its figures are read, so an extra line left
        // blank, or holding only a quantity, does not block the send.
        const QString name = l.name.trimmed();
        if (name.isEmpty())
            continue;
        // A blank quantity counts as 1 and a blank price as 0. Name " Pump " with no quantity and
        // price 12 becomes Pump, qty 1, unit_cost 12.
        double qty = 1;
        if (!l.qty.trimmed().isEmpty()) {
            const std::optional<double> q = parseTypedNumber(l.qty);
            // Zero is refused here but accepted for the price below: a part may cost nothing, but
            // a line for none of it is no order.
            if (!q || *q <= 0) {
                out.refused = l.qty;
                return out;
            }
            qty = *q;
        }
        double price = 0;
        if (!l.price.trimmed().isEmpty()) {
            const std::optional<double> p = parseTypedNumber(l.price);
            if (!p || *p < 0) {
                out.refused = l.price;
                return out;
            }
            price = *p;
        }
        out.rows.push_back(
            Json { { "request_id", requestId.toStdString() }, { "part_name", name.toStdString() },
                { "qty", qty }, { "unit_cost", price }, { "status", "pending" } });
    }
    return out;
}

// Turns the form into the columns shared by insert and update. Phones are trimmed and blank ones
// dropped, so an empty phone row in the sheet never reaches the table. The tenant is not part of
// the record; _saveTechnician adds it for a new row.
Json mtTechRecord(const MtTechForm& form)
{
    Json phones = Json::array();
    for (const QString& p : form.phones)
        if (!p.trimmed().isEmpty())
            phones.push_back(p.trimmed().toStdString());
    Json trades = Json::array();
    for (const QString& t : form.trades)
        trades.push_back(t.toStdString());
    // An outside technician is saved without a login even when one is still selected, because the
    // sheet only hides the login picker when "Outsource" is ticked. An in-house technician with
    // "None" selected gets null as well.
    return Json { { "name", form.name.trimmed().toStdString() }, { "phones", phones }, { "trades", trades },
        { "is_outsource", form.outsource },
        { "user_id",
            form.outsource || form.userId.isEmpty() ? Json(nullptr) : Json(form.userId.toStdString()) },
        { "is_active", form.active } };
}

// --- the screen

MaintenanceAppScreen::MaintenanceAppScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceAppScreen"));
    _col = screenColumn(this);

    auto* print = new QToolButton(this);
    print->setObjectName(QStringLiteral("printButton"));
    print->setAutoRaise(true);
    print->setText(QStringLiteral("PDF"));
    print->setToolTip(app::tr(QStringLiteral("Print Maintenance Order")));
    print->setFixedHeight(32);
    paintLink(print, colmera::accent, QStringLiteral("font-weight:700;"));
    QPointer<MaintenanceAppScreen> self(this);
    // The handlers go through a QPointer rather than a bare this, the pattern used all over this
    // class, so a late call finds null instead of a destroyed screen.
    connect(print, &QToolButton::clicked, this, [self] {
        if (self)
            self->_print();
    });
    _col->addWidget(
        new AppTopBar(QStringLiteral("Maintenance"), QStringLiteral("Requests & spare parts"), print, this));

    _tabBar = scrollingUnderlineTabs(
        QStringLiteral("maintenanceTabs"), colmera::scheme().accent, colmera::mutedText, 16, this);
    // The order here must match the list of pages in rebuildBody, since a tab's index is used
    // directly as the index of its page.
    for (const char* label : { "Open", "Approvals", "Purchases", "Completed", "Setup" })
        _tabBar->addTab(app::tr(QString::fromLatin1(label)));
    // "Open" names the open requests here; the shared tables hold it as the verb.
    if (AppState::instance().isArabic())
        _tabBar->setTabText(0, QStringLiteral("المفتوحة"));
    // Connected after the tabs are added: a QTabBar already emits currentChanged when it gets its
    // first tab.
    connect(_tabBar, &QTabBar::currentChanged, this, [self](int i) {
        if (!self)
            return;
        // Stored before the stack is tested, so a tab chosen while there is no stack is not lost;
        // rebuildBody passes the index on when it builds the pages.
        self->_tabIndex = i;
        if (self->_stack)
            self->_stack->setCurrentIndex(i);
    });
    _col->addWidget(_tabBar);

    _fab = taskFab(this, app::tr(QStringLiteral("New Request")));
    _fab->setObjectName(QStringLiteral("newRequestButton"));
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_newRequest();
    });
    rebuildBody();
    // Started without being awaited, so the constructor returns while the reads are still running
    // and the rows arrive in a later turn of the event loop.
    _load();
}

MaintenanceAppScreen::~MaintenanceAppScreen() = default;

// The floating button is in no layout, so nothing else moves it when the window changes size. It
// is raised as well, so that it stays above the body.
void MaintenanceAppScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (_fab) {
        taskPlaceFab(this, _fab);
        _fab->raise();
    }
}

// The technician records linked to the signed-in user, worked out anew from _techs each time.
// Without a session an empty user id is passed. _claim uses the result to choose between its two
// ways of taking a request.
QStringList MaintenanceAppScreen::_myTechIds() const
{
    const Json user = mtScrUser();
    return mtMyTechIds(_techs, user.is_null() ? QString() : toText(user));
}

// Decides, together with the request itself, which buttons an open card gets in _openTab.
bool MaintenanceAppScreen::_inMyPool(const QString& requestId) const
{
    return mtInMyPool(_dispatch, _myTechIds(), requestId);
}

// Reads into locals and replaces the member rows in one go at the end, so the tabs never mix old
// and new data. Each call takes the next generation: if loads 4 and 5 overlap, load 4 later finds
// the counter at 5 and leaves without touching rows or _loading, and load 5 settles the screen.
QCoro::Task<> MaintenanceAppScreen::_load()
{
    QPointer<MaintenanceAppScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuildBody();
    try {
        const QString tenant = mtScrTenant();
        // A QCoro task starts running when it is called, so the seven queries from here on are in
        // flight together before the first is awaited. Awaiting inside each call instead would
        // make the waits add up.
        auto t1 = mtScrQuery(tenant, "maintenance_requests",
            "id, status, category, trade, branch_id, brand_id, created_at, priority, reported_by_name, "
            "description, "
            "description_ar, photo_url, video_url, media_type, assigned_to, assigned_technician_id",
            "created_at", false, 200);
        auto t2 = mtScrQuery(tenant, "branches", "id, name, brand_id, location", "name", true, 50);
        auto t3 = mtScrQuery(tenant, "brands", "id, name", "name", true, 50);
        auto t4 = mtScrQuery(
            tenant, "tenant_users", "id, user_id, role, phone, display_name", "created_at", false, 200);
        auto t5 = mtScrQuery(tenant, "maintenance_technicians",
            "id, name, phones, trades, is_outsource, user_id, is_active, notes", "name", true, 300);
        // The one read limited to active rows. _deleteTrade only switches a trade off, and this
        // filter is what then makes it vanish from the chips and pickers.
        auto t6 = mtScrQuery(
            tenant, "maintenance_trades", "id, name, name_ar, sort, is_active", "sort", true, 100, true);
        auto t7 = mtScrQuery(tenant, "maintenance_dispatch",
            "id, request_id, technician_id, trade, is_outsource, status, eta_date, token", "created_at",
            false, 600);
        // The results are collected in a fixed order, whichever arrives first. A failure in one of
        // them jumps to the outer catch, and no member row is changed.
        const Json requests = co_await std::move(t1);
        const Json branches = co_await std::move(t2);
        const Json brands = co_await std::move(t3);
        const Json users = co_await std::move(t4);
        const Json techs = co_await std::move(t5);
        const Json trades = co_await std::move(t6);
        const Json dispatch = co_await std::move(t7);
        Rows parts;
        QString partsError;
        // The parts have their own try so that a failure here costs only the Purchases tab. The
        // message is kept for _partsTab, and the other tabs are filled as usual.
        try {
            const Json p = co_await BackendClient::instance()
                               .from(QStringLiteral("maintenance_parts"))
                               .select(QStringLiteral("id, part_name, qty, unit_cost, total_cost"))
                               .order(QStringLiteral("created_at"))
                               .limit(100)
                               .execute();
            parts = rowsOf(p);
        } catch (...) {
            partsError = friendlyError(std::current_exception());
        }
        // One test is enough for the whole success path: up to here only locals were written, and
        // no await follows it.
        if (!self || generation != self->_generation)
            co_return;
        self->_requests = rowsOf(requests);
        self->_branches = rowsOf(branches);
        self->_brands = rowsOf(brands);
        self->_users = rowsOf(users);
        self->_techs = rowsOf(techs);
        self->_trades = rowsOf(trades);
        self->_dispatch = rowsOf(dispatch);
        self->_parts = std::move(parts);
        // Assigned on each successful load, empty or not, so an error from an earlier load
        // disappears once the parts can be read again.
        self->_partsError = partsError;
        settleLoad(self.data(), self->_loading, &MaintenanceAppScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // The rows from the last good load are still in place, so a failed refresh brings them
        // back along with the red message rather than an emptied screen.
        self->_loading = false;
        self->rebuildBody();
        mtScrRed(self, failureLine(QStringLiteral("Could not load maintenance requests: "), why));
        emit self->loaded();
    }
}

// Builds the pages from the member rows, so a change to the rows shows only after this runs. The
// tab index is handed in to keep the user on the same tab across reloads.
void MaintenanceAppScreen::rebuildBody()
{
    _stack
        = tabPagesBody(this, _col, _body, _loading, QStringLiteral("maintenanceTabPages"), _tabIndex, [this] {
              // Same order as the tab labels in the constructor.
              return QList<QWidget*> { _openTab(), _approveTab(), _partsTab(), _doneTab(), _setupTab() };
          });
    // Newly made sibling widgets stack above older ones, so the floating button has to be brought
    // to the front again after each rebuild.
    if (_stack && _fab)
        _fab->raise();
}

namespace {

// The page name goes to the empty text or to the scroll area, whichever is returned, so the tab
// can be found by one name in both cases. The cards come in without a parent and get one from the
// page's layout.
QWidget* mtScrListPage(const QString& name, const QList<QWidget*>& cards, const QString& empty)
{
    if (cards.isEmpty()) {
        auto* e = taskCentredText(app::tr(empty), nullptr);
        e->setObjectName(name);
        return e;
    }
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 90);
    col->setSpacing(10);
    for (QWidget* c : cards)
        col->addWidget(c);
    col->addStretch();
    auto* scroll = mtScrScroll(page);
    scroll->setObjectName(name);
    return scroll;
}

} // namespace

QWidget* MaintenanceAppScreen::_openTab()
{
    QList<QWidget*> cards;
    // An open card's buttons depend on the request and on whether the signed-in user is among the
    // technicians it was sent to, so two users can see different buttons on the same request.
    for (const Json& r : _byStatus(mtOpenStatuses()))
        cards << _reqCard(r, mtOpenButtons(r, _inMyPool(rowText(r, "id"))));
    return mtScrListPage(QStringLiteral("openTab"), cards, QStringLiteral("No open requests"));
}

QWidget* MaintenanceAppScreen::_approveTab()
{
    QList<QWidget*> cards;
    // Shown for parts_pending, the status _sendParts puts a request in. Approve moves it on to
    // parts_approved; Reject sends it back to picked_up, where the parts can be asked for again.
    const QList<MtButton> buttons { { QStringLiteral("Approve"), colmera::success, MtAction::Approve },
        { QStringLiteral("Reject"), mtcolors::newRed, MtAction::Reject } };
    for (const Json& r : _byStatus({ QStringLiteral("parts_pending") }))
        cards << _reqCard(r, buttons);
    return mtScrListPage(
        QStringLiteral("approveTab"), cards, QStringLiteral("No requests awaiting approval"));
}

QWidget* MaintenanceAppScreen::_doneTab()
{
    QList<QWidget*> cards;
    // Finished requests get an empty button list, which makes _reqCard leave out the button row.
    for (const Json& r : _byStatus(mtDoneStatuses()))
        cards << _reqCard(r, {});
    return mtScrListPage(QStringLiteral("doneTab"), cards, QStringLiteral("No completed maintenance"));
}

QWidget* MaintenanceAppScreen::_partsTab()
{
    // Tested before the empty case, because a failed read leaves _parts empty too and would
    // otherwise be reported as "No purchases".
    if (!_partsError.isEmpty()) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("partsTab"));
        auto* v = new QVBoxLayout(w);
        auto* t = mtScrText(app::tr(QStringLiteral("Could not load parts: ")) + _partsError, 12,
            QFont::Normal, colmera::danger, w);
        t->setObjectName(QStringLiteral("partsError"));
        t->setHAlign(Qt::AlignHCenter);
        v->addStretch();
        v->addWidget(t);
        v->addStretch();
        return w;
    }
    if (_parts.empty()) {
        auto* e = taskCentredText(app::tr(QStringLiteral("No purchases")), nullptr);
        e->setObjectName(QStringLiteral("partsTab"));
        return e;
    }
    // Summed with mtPartAmount, the function each line below uses for its own figure, so that
    // total and lines rest on the same rule. The sum is taken over unformatted amounts and
    // formatted once.
    double total = 0;
    for (const Json& p : _parts)
        total += mtPartAmount(p);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 90);
    col->setSpacing(8);
    auto* summary = new QFrame(page);
    summary->setObjectName(QStringLiteral("partsSummary"));
    paintBox(summary, colmera::deepGreen, {}, 14);
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(16, 14, 16, 14);
    auto kv = [&](const QString& label, const QString& value, const QString& name) {
        auto* box = new QVBoxLayout;
        box->addWidget(mtScrText(
            app::tr(label), 10, QFont::Normal, colmera::withOpacity(colmera::white, 0.54), summary));
        auto* v = mtScrText(value, 18, QFont::Bold, colmera::white, summary);
        v->setObjectName(name);
        box->addWidget(v);
        sh->addLayout(box, 1);
    };
    const QString currency = AppState::instance().isArabic() ? QStringLiteral("ج.م") : QStringLiteral("EGP");
    kv(QStringLiteral("Total"), currency + QLatin1Char(' ') + fmtNum(total, 0), QStringLiteral("partsTotal"));
    kv(QStringLiteral("Items"), QString::number(_parts.size()), QStringLiteral("partsCount"));
    col->addWidget(summary);
    for (const Json& p : _parts) {
        auto* line = new QFrame(page);
        line->setObjectName(QStringLiteral("partLine"));
        paintBox(line, colmera::scheme().surface, {}, 10);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(12, 10, 12, 10);
        h->addWidget(mtScrText(rowText(p, "part_name") + QStringLiteral(" x ") + rowText(p, "qty"), 12,
                         QFont::Normal, colmera::scheme().ink, line),
            1);
        h->addWidget(mtScrText(withCurrencyAfter(fmtNum(mtPartAmount(p), 0)), 12, QFont::Bold,
            colmera::scheme().ink, line));
        col->addWidget(line);
    }
    col->addStretch();
    auto* scroll = mtScrScroll(page);
    scroll->setObjectName(QStringLiteral("partsTab"));
    return scroll;
}

// Parts of the card with no data behind them, such as the reporter, description, dispatch line and
// media, are left out instead of shown blank. The calling tab decides the buttons.
QWidget* MaintenanceAppScreen::_reqCard(const Json& r, const QList<MtButton>& buttons)
{
    const QString status = rowText(r, "status");
    const QColor stColor = mtStatusColor(status);
    auto* card = new MtOrderCard(stColor);
    card->setObjectName(QStringLiteral("reqCard"));
    card->setProperty("requestId", rowText(r, "id"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 12, 12);
    v->setSpacing(6);

    auto* head = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    QString brand = mtBrandName(_brands, rowText(r, "brand_id"));
    // The category stands in when a row has no trade. Requests written by this screen carry the
    // same value in both columns, so for them the fallback is not used.
    QString trade = rowText(r, "trade");
    if (trade.isEmpty())
        trade = rowText(r, "category");
    // Brand "Roma", trade "Plumbing" and branch "Centre" give "Roma - Plumbing - Centre"; without
    // a brand the title starts at "Plumbing". Only the trade is translated, the other two being
    // names.
    const QString title = (brand.isEmpty() ? QString() : brand + QStringLiteral(" - "))
        + (trade.isEmpty() ? QString() : app::tr(trade)) + QStringLiteral(" - ")
        + _brName(rowText(r, "branch_id"));
    auto* titleText = mtScrText(title, 13, QFont::Bold, colmera::scheme().ink, card);
    titleText->setObjectName(QStringLiteral("cardTitle"));
    lines->addWidget(titleText);
    const QString priorityLabel = mtPriorityLabel(rowText(r, "priority"));
    // The first ten characters of an ISO timestamp are its year, month and day. The text is cut as
    // stored, with no conversion to local time.
    auto* sub = mtScrText(rowText(r, "created_at").left(10) + QStringLiteral(" - ")
            + (priorityLabel.isEmpty() ? QString() : app::tr(priorityLabel)),
        10, QFont::Normal, colmera::scheme().mutedText, card);
    sub->setObjectName(QStringLiteral("cardDate"));
    lines->addWidget(sub);
    if (!rowText(r, "reported_by_name").isEmpty())
        lines->addWidget(
            mtScrText(rowText(r, "reported_by_name"), 10, QFont::Normal, colmera::scheme().mutedText, card));
    head->addLayout(lines, 1);
    auto* chip = new QLabel(app::tr(mtStatusLabel(status)), card);
    chip->setObjectName(QStringLiteral("statusChip"));
    chip->setTextFormat(Qt::PlainText);
    paintPill(chip, stColor.name(), colmera::withOpacity(stColor, 0.10).name(QColor::HexArgb), 10,
        QStringLiteral("3px 8px"), QStringLiteral("font-size:9pt;font-weight:700;"));
    head->addWidget(chip, 0, Qt::AlignTop);
    v->addLayout(head);

    QString desc = rowText(r, "description");
    // The Arabic text is used only when the description is null; one stored as an empty string
    // counts as given and shows nothing.
    if (rowField(r, "description").is_null())
        desc = rowText(r, "description_ar");
    if (!desc.isEmpty()) {
        auto* d = mtScrText(desc, 12, QFont::Normal, colmera::scheme().ink, card);
        d->setObjectName(QStringLiteral("cardDescription"));
        d->setMaxLines(2);
        v->addWidget(d);
    }
    const QString dispatchLine = _dispatchLine(rowText(r, "id"));
    if (!dispatchLine.isEmpty()) {
        auto* d = mtScrText(dispatchLine, 10.5, QFont::DemiBold,
            colmera::scheme().ink == colmera::ink ? colmera::deepGreen : colmera::greenOnDark, card);
        d->setObjectName(QStringLiteral("dispatchLine"));
        v->addWidget(d);
    }
    const QString video = rowText(r, "video_url");
    const QString photo = rowText(r, "photo_url");
    // A video wins over a photo when a row has both. _submitRequest stores one or the other, never
    // the two together.
    if (!video.isEmpty()) {
        auto* bar = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Play, colmera::white, 18),
            app::tr(QStringLiteral("Play video")), card);
        bar->setObjectName(QStringLiteral("playVideo"));
        bar->setFixedHeight(44);
        paintSolidButton(bar, colmera::ink.name(), 8);
        // The button is the context object, so the connection goes away with the card at the next
        // rebuild.
        connect(bar, &QPushButton::clicked, bar, [video] { mtOpenUrl(video); });
        v->addWidget(bar);
    } else if (!photo.isEmpty()) {
        v->addWidget(new MtPhotoBox(photo, 120, card));
    }
    if (!buttons.isEmpty()) {
        auto* row = new QWidget(card);
        row->setMinimumHeight(36);
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* flow = new QHBoxLayout(row);
        flow->setContentsMargins(0, 2, 0, 0);
        flow->setSpacing(6);
        QPointer<MaintenanceAppScreen> self(this);
        for (const MtButton& b : buttons) {
            auto* btn = mtScrActBtn(b.label, b.color, row);
            // Fixed when the card is built; starting a write does not grey out cards already on
            // screen. A click during a write is stopped instead by the _busy test in the methods
            // that write straight from a card.
            btn->setEnabled(!_busy);
            const MtAction a = b.action;
            // A copy, since a reload replaces _requests while this card's handler may still be
            // waiting for a click. The action then works on the row the user was looking at.
            const Json req = r;
            connect(btn, &QPushButton::clicked, this, [self, a, req] {
                if (self)
                    self->_runAction(a, req);
            });
            flow->addWidget(btn);
        }
        flow->addStretch();
        v->addWidget(row);
    }
    return card;
}

// The single way from a card's button to its action. Forward and RequestParts open a sheet; the
// others start a write at once, and their coroutines run on after the returned task is dropped.
// Forward gets the whole row because _forwardTo also needs its branch and priority.
void MaintenanceAppScreen::_runAction(MtAction action, const Json& request)
{
    const QString id = rowText(request, "id");
    switch (action) {
    case MtAction::Claim:
        _claim(id);
        break;
    case MtAction::PickUp:
        _pickUp(id);
        break;
    case MtAction::Forward:
        _forward(request);
        break;
    case MtAction::Repaired:
        _markRepaired(id);
        break;
    case MtAction::RequestParts:
        _requestParts(id);
        break;
    case MtAction::Approve:
        _approve(id, true);
        break;
    case MtAction::Reject:
        _approve(id, false);
        break;
    case MtAction::Purchase:
        _purchase(id);
        break;
    }
}

void MaintenanceAppScreen::_err(const QString& why)
{
    mtScrRed(this, failureLine(QStringLiteral("Action failed: "), why));
}

namespace {

// The writes behind the card buttons. Each answers a note to show in grey (empty for
// none) and throws on failure.
QCoro::Task<QString> mtScrPickUpWrite(QString id)
{
    // Two technicians press at the same moment: the first update finds the request open and gets
    // one row back, the second matches none and gets an empty list. The second is told so by a
    // note, not an error, and _act then reloads to show the real state.
    Json values = Json::object();
    values["status"] = "picked_up";
    values["assigned_to"] = mtScrUser();
    // Only an open request is picked up: a second technician does not replace the first.
    const Json taken = co_await BackendClient::instance()
                           .from(QStringLiteral("maintenance_requests"))
                           .update(values)
                           .eq(QStringLiteral("id"), id)
                           .eq(QStringLiteral("status"), QStringLiteral("open"))
                           .select(QStringLiteral("id"))
                           .execute();
    co_return rowsOf(taken).empty() ? app::tr(QStringLiteral("Already taken by another technician")) : QString();
}

QCoro::Task<QString> mtScrClaimWrite(Json params)
{
    // Only an explicit false means the request was taken by somebody else. Any other answer, null
    // included, counts as claimed, and a failed call throws.
    const Json answer = co_await BackendClient::instance().rpc(QStringLiteral("mt_claim_request"), params);
    if (answer.is_boolean() && !answer.get<bool>())
        co_return app::tr(QStringLiteral("Already taken by another technician"));
    co_return QString();
}

// Moves the request from the status the user saw to its next one, and only when that
// matched moves its parts rows along. Of two managers deciding at once only one moves
// the request; the other is told "Already decided" and its parts are left alone, so
// parts never stand "approved" on a rejected request. A parts write that is refused
// puts the request back, so the decision can be taken again. A lost answer is read back
// before anything else; nothing is put back on an outcome that stays unknown.
QCoro::Task<QString> mtScrDecide(QString id, QString partsFrom, QString partsTo, QString from, QString to)
{
    // Two pairs of statuses come in: partsFrom and partsTo for the parts rows, from and to for the
    // request. The from values act as conditions in the updates, so they must be the statuses the
    // user's button stood for.
    const Json requestValues = mtScrStatus(to);
    // Kept in a named variable for the whole decision: a lambda that is a coroutine reads its
    // captures from the lambda object, which must therefore outlive the running call.
    const WriteStepWork move = [id, from, requestValues]() -> QCoro::Task<Json> {
        co_return co_await BackendClient::instance()
            .from(QStringLiteral("maintenance_requests"))
            .update(requestValues)
            .eq(QStringLiteral("id"), id)
            .eq(QStringLiteral("status"), from)
            .select(QStringLiteral("id"))
            .execute();
    };
    const WriteStepCheck moved = rowHolds(QStringLiteral("maintenance_requests"), id, requestValues);
    const bool decided = co_await runDecisionStep(move, moved,
        app::tr(QStringLiteral("Not known: whether the request was decided. Reload it and check.")));
    // The parts still waiting for this very decision: an earlier try whose request step
    // landed, its answer lost, before its parts moved. Then this try moves them.
    const WriteStepCheck partsMoved = [id, partsFrom]() -> QCoro::Task<bool> {
        const Json left = co_await BackendClient::instance()
                              .from(QStringLiteral("maintenance_parts"))
                              .select(QStringLiteral("id"))
                              .eq(QStringLiteral("request_id"), id)
                              .eq(QStringLiteral("status"), partsFrom)
                              .execute();
        // True also when the request never had parts in that status, so a decision on a request
        // without such parts goes through.
        co_return rowsOf(left).empty();
    };
    // Approve is tried again after a lost answer: the request already stands at parts_approved and
    // two parts are still pending, so partsWait is true and the parts are moved now. Had someone
    // rejected it, the request would be at picked_up, moved() would answer false and the user
    // would get "Already decided".
    if (!decided) {
        // Awaited one by one: g++ 12 mishandles awaits inside a condition's operators.
        const bool standsDecided = co_await moved();
        bool partsWait = false;
        if (standsDecided)
            partsWait = !(co_await partsMoved());
        if (!partsWait)
            co_return app::tr(QStringLiteral("Already decided"));
    }
    const Json partsValues = mtScrStatus(partsTo);
    // Limited to parts still in partsFrom, so lines settled by an earlier decision, such as
    // rejected ones, keep their status.
    const WriteStepWork moveParts = [id, partsFrom, partsValues]() -> QCoro::Task<Json> {
        co_return co_await BackendClient::instance()
            .from(QStringLiteral("maintenance_parts"))
            .update(partsValues)
            .eq(QStringLiteral("request_id"), id)
            .eq(QStringLiteral("status"), partsFrom)
            .execute();
    };
    // The parts moved when none of the request's is left in the status they were in.
    const WriteStep parts = co_await runWriteStep(moveParts, partsMoved);
    if (parts.ok())
        co_return QString();
    // Throws before the put-back below: the parts may have moved, and returning the request could
    // leave approved parts on an undecided one.
    if (parts.unknown())
        throw WriteStepsUnknown(parts.failure,
            app::tr(QStringLiteral("Not known: whether the request's parts moved on. The request moved on; check its parts.")));
    // Reached only when the parts write was refused. The put-back matches the status just written,
    // so it does nothing to a request that someone has moved further in the meantime.
    const Json backValues = mtScrStatus(from);
    const WriteStepWork putBack = [id, to, backValues]() -> QCoro::Task<Json> {
        co_return co_await BackendClient::instance()
            .from(QStringLiteral("maintenance_requests"))
            .update(backValues)
            .eq(QStringLiteral("id"), id)
            .eq(QStringLiteral("status"), to)
            .execute();
    };
    const WriteStepCheck isBack = rowHolds(QStringLiteral("maintenance_requests"), id, backValues);
    const WriteStep back = co_await runWriteStep(putBack, isBack);
    if (back.unknown())
        throw WriteStepsUnknown(back.failure,
            app::tr(QStringLiteral("Not known: whether the request was put back. Its parts did not move; check its parts.")));
    // Both the parts write and the undo were refused, so the message joins the first refusal with
    // a note on the state the request is left in.
    if (back.refused())
        throw std::runtime_error((writeStepFailure(parts)
            + app::tr(QStringLiteral(" — the request moved on but its parts did not; check its parts")))
                .toStdString());
    // The request is back where it was, so the user sees why the parts were refused. This call has
    // to throw: control must not run off the end of a coroutine that returns a value.
    throwWriteStepFailure(parts);
}

// Matches by id alone, with no condition on the current status, and has no note to give.
// _markRepaired and _deleteTrade use it.
QCoro::Task<QString> mtScrUpdateWrite(QString table, QString id, Json values)
{
    co_await BackendClient::instance().from(table).update(values).eq(QStringLiteral("id"), id).execute();
    co_return QString();
}

} // namespace

// Runs one card write to its end and then reloads. The task handed in is already running, as QCoro
// starts it at the call, so the caller must test _busy before it creates the write; a test in here
// would come too late.
QCoro::Task<> MaintenanceAppScreen::_act(QCoro::Task<QString> write)
{
    QPointer<MaintenanceAppScreen> self(this);
    _busy = true;
    QString note;
    QString failure;
    try {
        note = co_await std::move(write);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    // Closing the screen does not cancel the write; only the messages and the reload are skipped.
    if (!self)
        co_return;
    // Cleared before the reload, because the cards built by _load take their enabled state from
    // _busy and would otherwise come out disabled.
    self->_busy = false;
    if (!failure.isEmpty()) {
        self->_err(failure);
        co_return;
    }
    // A note, such as a request already taken by someone else, is shown but does not stop the
    // reload, which brings in the state that caused it.
    if (!note.isEmpty())
        platform::ui::showSnackBar(self, note, colmera::mutedText);
    co_await self->_load();
}

QCoro::Task<> MaintenanceAppScreen::_pickUp(QString id)
{
    if (_busy)
        co_return;
    co_await _act(mtScrPickUpWrite(id));
}

// A user linked to a technician record claims through the server function; anyone else falls back
// to _pickUp, which sets assigned_to directly. Either way only one of several takers should win,
// and the others get the same "Already taken" note.
QCoro::Task<> MaintenanceAppScreen::_claim(QString id)
{
    const QStringList mine = _myTechIds();
    if (mine.isEmpty()) {
        // No _busy test is needed before this call, since _pickUp makes its own.
        co_await _pickUp(id);
        co_return;
    }
    if (_busy)
        co_return;
    Json params = Json::object();
    params["p_request"] = id.toStdString();
    // A login linked to several technician records claims as the first of them.
    params["p_technician"] = mine.first().toStdString();
    params["p_user"] = mtScrUser();
    co_await _act(mtScrClaimWrite(params));
}

// Approve takes the request from parts_pending to parts_approved and its parts from pending to
// approved. Reject takes the request back to picked_up and marks those parts rejected, so the
// technician can send a new list.
QCoro::Task<> MaintenanceAppScreen::_approve(QString id, bool approve)
{
    if (_busy)
        co_return;
    co_await _act(mtScrDecide(id, QStringLiteral("pending"),
        approve ? QStringLiteral("approved") : QStringLiteral("rejected"), QStringLiteral("parts_pending"),
        approve ? QStringLiteral("parts_approved") : QStringLiteral("picked_up")));
}

// The step after approval: the request goes from parts_approved to purchased and its approved
// parts to purchased. Parts rejected earlier are not matched and stay as they are.
QCoro::Task<> MaintenanceAppScreen::_purchase(QString id)
{
    if (_busy)
        co_return;
    co_await _act(mtScrDecide(id, QStringLiteral("approved"), QStringLiteral("purchased"),
        QStringLiteral("parts_approved"), QStringLiteral("purchased")));
}

QCoro::Task<> MaintenanceAppScreen::_markRepaired(QString id)
{
    if (_busy)
        co_return;
    Json values = Json::object();
    values["status"] = "repaired";
    // Taken from the platform clock in UTC, so the stored time does not depend on the device's
    // time zone.
    values["completed_at"] = platform::clock().nowUtc().toString(Qt::ISODateWithMs).toStdString();
    co_await _act(mtScrUpdateWrite(QStringLiteral("maintenance_requests"), id, values));
}

// The answer tells the sheet what to do: true closes it, false keeps it open with the typed lines
// so they can be corrected or sent again.
QCoro::Task<bool> MaintenanceAppScreen::_sendParts(QString id, QList<MtPartLine> lines)
{
    QPointer<MaintenanceAppScreen> self(this);
    const MtPartRows parts = mtPartRows(id, lines);
    // Checked before the rows are used, since mtPartRows hands back the good lines read ahead of
    // the bad one and sending those would drop the rest.
    if (!parts.refused.isEmpty()) {
        mtScrRed(this, app::tr(QStringLiteral("Enter a valid number: ")) + parts.refused);
        co_return false;
    }
    // No line had a name, so nothing is written and the request keeps its status.
    if (parts.rows.empty())
        co_return false;
    try {
        Json rows = Json::array();
        for (const Json& r : parts.rows)
            rows.push_back(r);
        // The request's status moves first and only from "picked_up": a second send of
        // the same form finds it moved and writes no second set of lines.
        const Json pendingValues = mtScrStatus(QStringLiteral("parts_pending"));
        const WriteStepWork move = [id, pendingValues]() -> QCoro::Task<Json> {
            co_return co_await BackendClient::instance()
                .from(QStringLiteral("maintenance_requests"))
                .update(pendingValues)
                .eq(QStringLiteral("id"), id)
                .eq(QStringLiteral("status"), QStringLiteral("picked_up"))
                .select(QStringLiteral("id"))
                .execute();
        };
        const WriteStepCheck moved = rowHolds(QStringLiteral("maintenance_requests"), id, pendingValues);
        bool sendLines = co_await runDecisionStep(move, moved,
            app::tr(QStringLiteral("Not known: whether the parts request was sent. Reload it and check.")));
        if (!sendLines) {
            // An earlier send whose status landed, its answer lost before its lines went
            // in, left the request waiting for parts with none pending: this send's lines
            // complete it. Anything else was decided elsewhere.
            const Json request = co_await BackendClient::instance()
                                     .from(QStringLiteral("maintenance_requests"))
                                     .select(QStringLiteral("status"))
                                     .eq(QStringLiteral("id"), id)
                                     .execute();
            // One row is enough to know that lines are already in, hence the limit of 1.
            const Json listed = co_await BackendClient::instance()
                                    .from(QStringLiteral("maintenance_parts"))
                                    .select(QStringLiteral("id"))
                                    .eq(QStringLiteral("request_id"), id)
                                    .eq(QStringLiteral("status"), QStringLiteral("pending"))
                                    .limit(1)
                                    .execute();
            const Rows requests = rowsOf(request);
            // Both must hold. Status parts_pending with no pending lines is the half-finished
            // send, and the lines go in now. With pending lines present the earlier send was
            // complete, and adding these would list the parts twice.
            sendLines = !requests.empty() && rowText(requests.front(), "status") == QLatin1String("parts_pending")
                && rowsOf(listed).empty();
        }
        if (!sendLines) {
            if (self)
                platform::ui::showSnackBar(
                    self, app::tr(QStringLiteral("Already decided")), colmera::mutedText);
            if (self)
                self->_load();
            // Answers true although nothing was written, so the sheet closes: sending the same
            // lines again could not succeed.
            co_return true;
        }
        // The exception is kept and dealt with after the handler, because co_await is not allowed
        // inside a catch block and putting the request back needs one.
        std::exception_ptr failure;
        try {
            co_await BackendClient::instance()
                .from(QStringLiteral("maintenance_parts"))
                .insert(rows)
                .execute();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && writeOutcomeUnknown(failure))
            // The lines may stand: the request is not put back.
            throw WriteStepsUnknown(failure,
                app::tr(QStringLiteral("Not known: whether the parts were saved. The request waits for parts; reload it and check.")));
        if (failure) {
            // Refused, none of them stored: put the request back so the lines can be sent again.
            const Json backValues = mtScrStatus(QStringLiteral("picked_up"));
            // Only a request still in parts_pending is moved back, so a decision made in between
            // is not undone.
            const WriteStepWork putBack = [id, backValues]() -> QCoro::Task<Json> {
                co_return co_await BackendClient::instance()
                    .from(QStringLiteral("maintenance_requests"))
                    .update(backValues)
                    .eq(QStringLiteral("id"), id)
                    .eq(QStringLiteral("status"), QStringLiteral("parts_pending"))
                    .execute();
            };
            const WriteStepCheck isBack = rowHolds(QStringLiteral("maintenance_requests"), id, backValues);
            const WriteStep back = co_await runWriteStep(putBack, isBack);
            if (back.unknown())
                throw WriteStepsUnknown(back.failure,
                    app::tr(QStringLiteral("Not known: whether the request was put back. Its parts were not saved.")));
            std::rethrow_exception(failure);
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        mtScrRed(self, failureLine(QStringLiteral("Could not request parts: "), why));
        co_return false;
    }
    // Not awaited, so the sheet can close at once while the reload goes on behind it.
    if (self)
        self->_load();
    co_return true;
}

QCoro::Task<> MaintenanceAppScreen::_dispatchRequest(
    std::optional<QString> branchId, QStringList outside, QString priority, QString requestId, QString trade)
{
    // Spreads the word about a request that is already saved: dispatch rows first, then the in-app
    // alert, then text messages. An error from the dispatch insert reaches the caller; a failed
    // alert becomes a warning and a failed message is passed over, since neither changes the saved
    // request.
    QPointer<MaintenanceAppScreen> self(this);
    // What is needed from the member rows is read before the first co_await. After it the screen
    // may be gone, yet the alert and the messages still go out from these locals.
    const Rows inHouse = _techsForTrade(trade, false);
    Rows picked;
    // The chips hand over ids only, so the full rows, with their phones, are looked up here. An id
    // that is no longer in _techs is dropped.
    for (const Json& t : _techs)
        if (outside.contains(rowText(t, "id")))
            picked.push_back(t);
    const QString branchName = _brName(branchId.value_or(QString()));
    const QString tenant = mtScrTenant();
    const Json rows = mtScrDispatchRows(inHouse, picked, tenant, requestId, trade, mtScrUser());
    Rows inserted;
    // With nobody to notify the insert is skipped, which also leaves no outside technician to
    // message, but the alert is still posted.
    if (!rows.empty()) {
        // The new rows are read back for their token, which is not sent here and which each
        // outside technician's link needs.
        const Json back = co_await BackendClient::instance()
                              .from(QStringLiteral("maintenance_dispatch"))
                              .insert(rows)
                              .select(QStringLiteral("id, token, technician_id, is_outsource"))
                              .execute();
        inserted = rowsOf(back);
    }
    const Json alert { { "tenant_id", tenant.toStdString() }, { "type", "maintenance" },
        { "message", mtAlertMessage(trade, branchName).toStdString() },
        { "branch_id", branchId ? mtScrTextOrNull(*branchId) : Json(nullptr) },
        { "ref_table", "maintenance_requests" }, { "ref_id", requestId.toStdString() } };
    try {
        co_await BackendClient::instance().from(QStringLiteral("alerts")).insert(alert).execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self,
                failureLine(QStringLiteral("Request saved, but the in-app alert could not be posted: "), why),
                colmera::warning);
    }
    // In-house technicians all get the same text, so their numbers go out in one call. Outside
    // technicians are messaged one by one below, because each link carries its own token.
    Json phones = Json::array();
    for (const Json& t : inHouse)
        for (const QString& p : mtPhonesOf(t))
            phones.push_back(p.toStdString());
    if (!phones.empty()) {
        const Json body { { "phones", phones },
            { "message", mtInHouseSms(priority, trade, branchName).toStdString() }, { "lang", "en" },
            { "reason", "maintenance" } };
        try {
            co_await BackendClient::instance().invoke(QStringLiteral("notify-sms"), body);
        } catch (...) {
        }
    }
    const QString base = BackendClient::instance().config().baseUrl.toString();
    for (const Json& d : inserted) {
        // In-house rows were covered by the joint message above and are skipped here.
        if (!rowFlag(d, "is_outsource"))
            continue;
        QStringList techPhones;
        for (const Json& t : picked)
            if (rowText(t, "id") == rowText(d, "technician_id"))
                techPhones = mtPhonesOf(t);
        // A technician without a number keeps the dispatch row but gets no message.
        if (techPhones.isEmpty())
            continue;
        Json list = Json::array();
        for (const QString& p : techPhones)
            list.push_back(p.toStdString());
        const Json body { { "phones", list },
            { "message",
                mtOutsideSms(trade, branchName, mtExternalLink(base, rowText(d, "token"))).toStdString() },
            { "lang", "en" }, { "reason", "maintenance" } };
        // Each message has its own try, so one that fails does not keep the next technician from
        // getting theirs.
        try {
            co_await BackendClient::instance().invoke(QStringLiteral("notify-sms"), body);
        } catch (...) {
        }
    }
}

// Forwards in three steps: the old trade's dispatch rows are marked forwarded_away, the request is
// moved, then the new trade's technicians are notified. If the move is refused, the first step is
// undone. True closes the sheet.
QCoro::Task<bool> MaintenanceAppScreen::_forwardTo(Json request, QString trade, QStringList outside)
{
    QPointer<MaintenanceAppScreen> self(this);
    if (trade.isEmpty())
        co_return false;
    const QString id = rowText(request, "id");
    const Json awayValues = mtScrStatus(QStringLiteral("forwarded_away"));
    // The request starts over under its new trade: open again, with no assignee, technician or
    // claim time, so the new technicians can take it. Trade and category are kept equal, as in a
    // new request.
    const Json moveValues { { "trade", trade.toStdString() }, { "category", trade.toStdString() },
        { "status", "open" }, { "assigned_technician_id", nullptr }, { "assigned_to", nullptr },
        { "claimed_at", nullptr } };
    try {
        // The technicians told of the request are told it moved away, then the request
        // moves; a refused move tells them again, and a lost answer is read back.
        const Json told = co_await BackendClient::instance()
                              .from(QStringLiteral("maintenance_dispatch"))
                              .select(QStringLiteral("id"))
                              .eq(QStringLiteral("request_id"), id)
                              .eq(QStringLiteral("status"), QStringLiteral("notified"))
                              .execute();
        // The ids are fixed before anything changes, so the undo reaches exactly these rows. Say
        // rows 7 and 8 are notified and row 3 was forwarded away earlier: an undo by status alone
        // would wake row 3 too, while this list brings back only 7 and 8.
        QStringList toldIds;
        for (const Json& d : rowsOf(told))
            toldIds << rowText(d, "id");
        // Makes the update for either direction, notified to forwarded_away or back. The inner
        // lambda copies its values, since the parameters are gone by the time the step runs.
        const auto dispatchTo = [toldIds](Json values, QString from) -> WriteStepWork {
            return [toldIds, values, from]() -> QCoro::Task<Json> {
                co_return co_await BackendClient::instance()
                    .from(QStringLiteral("maintenance_dispatch"))
                    .update(values)
                    .in(QStringLiteral("id"), toldIds)
                    .eq(QStringLiteral("status"), from)
                    .execute();
            };
        };
        // The matching check for a step whose answer was lost: the update has landed when none of
        // the listed rows is left in the status it started from.
        const auto noneLeftIn = [toldIds](QString status) -> WriteStepCheck {
            return [toldIds, status]() -> QCoro::Task<bool> {
                const Json left = co_await BackendClient::instance()
                                      .from(QStringLiteral("maintenance_dispatch"))
                                      .select(QStringLiteral("id"))
                                      .in(QStringLiteral("id"), toldIds)
                                      .eq(QStringLiteral("status"), status)
                                      .execute();
                co_return rowsOf(left).empty();
            };
        };
        // Nobody had been told, so there is nothing to withdraw and no need to query with an empty
        // id list.
        if (!toldIds.isEmpty()) {
            const WriteStepWork away = dispatchTo(awayValues, QStringLiteral("notified"));
            const WriteStepCheck awayHolds = noneLeftIn(QStringLiteral("notified"));
            const WriteStep sent = co_await runWriteStep(away, awayHolds);
            // Stops before the request is touched, so whatever became of the dispatch rows, the
            // request still stands under its old trade.
            if (sent.unknown())
                throw WriteStepsUnknown(sent.failure,
                    app::tr(QStringLiteral("Not known: whether the technicians were told the request moved. Reload it and check.")));
            if (sent.refused())
                throwWriteStepFailure(sent);
        }
        // After a lost answer only the trade and status are compared with the stored row, not the
        // columns that were cleared to null.
        Json moved = Json::object();
        moved["trade"] = moveValues["trade"];
        moved["status"] = moveValues["status"];
        const WriteStepWork move = rowUpdate(QStringLiteral("maintenance_requests"), id, moveValues);
        const WriteStepCheck moveHolds = rowHolds(QStringLiteral("maintenance_requests"), id, moved);
        const WriteStep step = co_await runWriteStep(move, moveHolds);
        if (step.unknown())
            throw WriteStepsUnknown(step.failure,
                app::tr(QStringLiteral("Not known: whether the request moved to its new trade. Reload it and check.")));
        // The move is known not to have happened, so the technicians marked forwarded_away are set
        // back to notified before the refusal is reported.
        if (step.refused()) {
            if (!toldIds.isEmpty()) {
                // Known to have landed: the technicians are told of the request again.
                const WriteStepWork back = dispatchTo(mtScrStatus(QStringLiteral("notified")), QStringLiteral("forwarded_away"));
                const WriteStepCheck backHolds = noneLeftIn(QStringLiteral("forwarded_away"));
                const WriteStep again = co_await runWriteStep(back, backHolds);
                if (again.unknown())
                    throw WriteStepsUnknown(again.failure,
                        app::tr(QStringLiteral("Not known: whether the technicians were told of the request again. Reload it and check.")));
                // Move and undo were both refused. The message gives the move's refusal and adds
                // what was left behind, so the user knows to forward again.
                if (again.refused())
                    throw RefusedPartLeft(writeStepRefusal(step),
                        QStringLiteral(" — its technicians were told it moved; forward it again"));
            }
            throwWriteStepFailure(step);
        }
        if (!self)
            co_return false;
        const QString branch = rowText(request, "branch_id");
        // A request without a priority goes out as "normal", the same fallback the new request
        // sheet uses for an empty choice.
        QString priority = rowText(request, "priority");
        if (priority.isEmpty())
            priority = QStringLiteral("normal");
        // Named first: g++ 12 mishandles conditional temporaries inside an awaited call.
        std::optional<QString> branchId;
        if (!branch.isEmpty())
            branchId = branch;
        co_await self->_dispatchRequest(branchId, outside, priority, id, trade);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        mtScrRed(self, failureLine(QStringLiteral("Could not forward: "), why));
        co_return false;
    }
    if (self)
        self->_load();
    co_return true;
}

// Works in the order upload, insert, dispatch. A failed upload therefore leaves no request behind,
// and a stored row does not point at a file that was never uploaded.
QCoro::Task<bool> MaintenanceAppScreen::_submitRequest(MtNewRequest form)
{
    QPointer<MaintenanceAppScreen> self(this);
    if (form.branchId.isEmpty() || form.trade.isEmpty()) {
        mtScrRed(this, app::tr(QStringLiteral("Pick a branch and job type")));
        co_return false;
    }
    try {
        QString photoUrl, videoUrl, mediaType;
        // The video wins if both are filled, though the sheet clears one when it takes the other.
        // With neither, the URL and type columns are left out of the row.
        const QByteArray bytes = form.video.isEmpty() ? form.photo : form.video;
        if (!bytes.isEmpty()) {
            // The object's name is generated and its type read from the bytes, never
            // from the picked file's name.
            const std::optional<MediaType> type = mediaTypeOfBytes(bytes);
            const bool wantVideo = !form.video.isEmpty();
            // The content must match the button used: a picture chosen through "Video" is refused,
            // as is anything whose type is not recognised. This is tested before the upload.
            if (!type || (wantVideo ? !type->isVideo : !type->isImage)) {
                mtScrRed(self,
                    app::tr(QStringLiteral("Could not upload the file: "))
                        + app::tr(QStringLiteral("unsupported file type")));
                co_return false;
            }
            // The name is "maint_", the current time in milliseconds and the extension found from
            // the bytes.
            const QString name = QStringLiteral("maint_")
                + QString::number(platform::clock().nowUtc().toMSecsSinceEpoch()) + type->extension;
            auto bucket = BackendClient::instance().storage(QStringLiteral("maintenance-photos"));
            co_await bucket.upload(name, bytes, type->contentType);
            const QString url
                = BackendClient::instance().storage(QStringLiteral("maintenance-photos")).getPublicUrl(name);
            if (wantVideo) {
                videoUrl = url;
                mediaType = QStringLiteral("video");
            } else {
                photoUrl = url;
                mediaType = QStringLiteral("photo");
            }
        }
        const QString details = form.details.trimmed();
        // The same details go into both language columns, the reporter's email also serves as
        // their name, and the trade is stored as category too, which _reqCard falls back on.
        Json row { { "tenant_id", mtScrTenant().toStdString() }, { "branch_id", form.branchId.toStdString() },
            { "brand_id", mtScrTextOrNull(form.brandId) }, { "category", form.trade.toStdString() },
            { "trade", form.trade.toStdString() }, { "priority", form.priority.toStdString() },
            { "description", details.toStdString() }, { "description_ar", details.toStdString() },
            { "status", "open" }, { "reported_by", mtScrUser() }, { "reported_by_email", mtScrEmail() },
            { "reported_by_name", mtScrEmail() } };
        if (!photoUrl.isEmpty())
            row["photo_url"] = photoUrl.toStdString();
        if (!videoUrl.isEmpty())
            row["video_url"] = videoUrl.toStdString();
        if (!mediaType.isEmpty())
            row["media_type"] = mediaType.toStdString();
        // Asks for the new id back as a single object, because the dispatch rows and the alert
        // refer to the request by it.
        const Json saved = co_await BackendClient::instance()
                               .from(QStringLiteral("maintenance_requests"))
                               .insert(row)
                               .select(QStringLiteral("id"))
                               .single()
                               .execute();
        if (!self)
            co_return false;
        co_await self->_dispatchRequest(
            form.branchId, form.outside, form.priority, rowText(saved, "id"), form.trade);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        mtScrRed(self, failureLine(QStringLiteral("Could not submit request: "), why));
        co_return false;
    }
    if (self)
        self->_load();
    co_return true;
}

// A row that is null or has no id means a new technician; otherwise the existing one is updated.
// False keeps the sheet open with what was typed.
QCoro::Task<bool> MaintenanceAppScreen::_saveTechnician(Json row, MtTechForm form)
{
    QPointer<MaintenanceAppScreen> self(this);
    if (form.name.trimmed().isEmpty()) {
        mtScrRed(this, app::tr(QStringLiteral("Name is required")));
        co_return false;
    }
    const Json record = mtTechRecord(form);
    try {
        if (!row.is_null() && !rowText(row, "id").isEmpty()) {
            co_await BackendClient::instance()
                .from(QStringLiteral("maintenance_technicians"))
                .update(record)
                .eq(QStringLiteral("id"), rowText(row, "id"))
                .execute();
        } else {
            // The tenant is added only for a new row. An update leaves tenant_id out and so cannot
            // change it.
            Json withTenant { { "tenant_id", mtScrTenant().toStdString() } };
            for (auto it = record.begin(); it != record.end(); ++it)
                withTenant[it.key()] = it.value();
            co_await BackendClient::instance()
                .from(QStringLiteral("maintenance_technicians"))
                .insert(withTenant)
                .execute();
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        mtScrRed(self, failureLine(QStringLiteral("Could not save: "), why));
        co_return false;
    }
    if (self)
        self->_load();
    co_return true;
}

// Answers false on failure, and the sheet then stays open; true closes it while the list reloads.
QCoro::Task<bool> MaintenanceAppScreen::_deleteTechnician(QString id)
{
    QPointer<MaintenanceAppScreen> self(this);
    try {
        co_await BackendClient::instance()
            .from(QStringLiteral("maintenance_technicians"))
            .remove()
            .eq(QStringLiteral("id"), id)
            .execute();
    } catch (...) {
        co_return false;
    }
    if (self)
        self->_load();
    co_return true;
}

QCoro::Task<bool> MaintenanceAppScreen::_addTradeNamed(QString english, QString arabic)
{
    QPointer<MaintenanceAppScreen> self(this);
    const QString en = english.trimmed();
    const QString ar = arabic.trimmed();
    if (en.isEmpty())
        co_return false;
    Json row { { "tenant_id", mtScrTenant().toStdString() }, { "name", en.toStdString() } };
    // Left out when blank, so the column takes the table's own default instead of an empty string.
    if (!ar.isEmpty())
        row["name_ar"] = ar.toStdString();
    // The sort number is derived from how many trades are loaded now, and only active ones are. It
    // is read before the first await, while the screen is sure to exist.
    row["sort"] = mtNextTradeSort(int(_trades.size()));
    row["is_active"] = true; // only active trades are listed
    try {
        co_await BackendClient::instance().from(QStringLiteral("maintenance_trades")).insert(row).execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        mtScrRed(self, failureLine(QStringLiteral("Could not add trade: "), why));
        co_return false;
    }
    if (self)
        self->_load();
    co_return true;
}

// Switches the trade off instead of deleting its row. The reload after the write no longer reads
// it, so its chip and its entries in the pickers go.
QCoro::Task<> MaintenanceAppScreen::_deleteTrade(QString id)
{
    if (_busy)
        co_return;
    Json values = Json::object();
    values["is_active"] = false;
    co_await _act(mtScrUpdateWrite(QStringLiteral("maintenance_trades"), id, values));
}

// --- sheets

namespace {

// A sheet's send runs once at a time: the button is disabled while the send is in
// flight, and the sheet closes when the send says so.
bool mtScrBegin(QPushButton* button)
{
    // A disabled button means a send is still running, so a second click is turned away. The
    // handlers test this before they call the send, which matters because a QCoro task starts
    // running at the call itself.
    if (!button || !button->isEnabled())
        return false;
    button->setEnabled(false);
    return true;
}

// Waits for a send that is already running, then frees the button and closes the sheet on true.
// Both are held by QPointer because the user can dismiss the sheet meanwhile; the send carries on
// regardless.
QCoro::Task<> mtScrFinish(
    QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button, QCoro::Task<bool> send)
{
    bool close = false;
    try {
        close = co_await std::move(send);
    } catch (...) {
    }
    if (button)
        button->setEnabled(true);
    if (close && sheet)
        sheet->close();
}

QComboBox* mtScrCombo(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumHeight(38);
    return c;
}

} // namespace

void MaintenanceAppScreen::_requestParts(const QString& id)
{
    QVBoxLayout* col = nullptr;
    auto* sheet
        = taskSheet(this, QStringLiteral("partsSheet"), app::tr(QStringLiteral("Request Parts")), &col);
    QWidget* content = sheet->content();
    auto* linesBox = new QWidget(content);
    auto* linesCol = new QVBoxLayout(linesBox);
    linesCol->setContentsMargins(0, 0, 0, 0);
    // The widget pointers are captured by value because the "Add" button calls this long after
    // _requestParts has returned.
    auto addLine = [linesBox, linesCol] {
        auto* row = new QWidget(linesBox);
        row->setObjectName(QStringLiteral("partLineRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* name = taskHintField(app::tr(QStringLiteral("Part")), QStringLiteral("partName"), 38, row);
        // Both figures may be left blank; mtPartRows then reads the quantity as 1 and the price as
        // 0. The quantity is also filled in with 1 from the start.
        auto* qty = new NumberField(
            taskHintField(app::tr(QStringLiteral("Qty")), QStringLiteral("partQty"), 38, row),
            NumberRules::amount().optional(), row);
        qty->setText(QStringLiteral("1"));
        auto* price = new NumberField(
            taskHintField(app::tr(QStringLiteral("Price")), QStringLiteral("partPrice"), 38, row),
            NumberRules::amount().optional(), row);
        h->addWidget(name, 3, Qt::AlignTop);
        h->addWidget(qty, 1, Qt::AlignTop);
        h->addWidget(price, 2, Qt::AlignTop);
        linesCol->addWidget(row);
        // What is wrong with a line's figures shows under the line.
        linesCol->addWidget(qty->takeMessage());
        linesCol->addWidget(price->takeMessage());
    };
    addLine();
    col->addWidget(linesBox);
    auto* add = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 16),
        app::tr(QStringLiteral("Add")), content);
    add->setObjectName(QStringLiteral("addPartLine"));
    add->setFlat(true);
    connect(add, &QPushButton::clicked, add, addLine);
    col->addWidget(add, 0, Qt::AlignLeading);
    auto* send = mtScrWideBtn(QStringLiteral("Send for Approval"), content);
    send->setObjectName(QStringLiteral("sendParts"));
    col->addWidget(send);
    QPointer<MaintenanceAppScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(send, &QPushButton::clicked, sheet, [self, guard, send, linesBox, id] {
        bool typed = true;
        // check() stands before the && so that it runs for each field and every wrong figure shows
        // its message. The other way round, checking would stop after the first bad one.
        for (NumberField* f : linesBox->findChildren<NumberField*>())
            typed = f->check() && typed;
        if (!typed)
            return;
        QList<MtPartLine> lines;
        // The lines are found by object name, and so are the inputs inside them. These names are
        // part of the logic: renaming one where it is set makes findChild return null here.
        for (QWidget* row : linesBox->findChildren<QWidget*>(QStringLiteral("partLineRow"))) {
            lines << MtPartLine { row->findChild<QLineEdit*>(QStringLiteral("partName"))->text(),
                row->findChild<QLineEdit*>(QStringLiteral("partQty"))->text(),
                row->findChild<QLineEdit*>(QStringLiteral("partPrice"))->text() };
        }
        if (!self || !mtScrBegin(send))
            return;
        mtScrFinish(guard, send, self->_sendParts(id, lines));
    });
    sheet->open();
}

void MaintenanceAppScreen::_forward(const Json& request)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(
        this, QStringLiteral("forwardSheet"), app::tr(QStringLiteral("Forward to another trade")), &col);
    QWidget* content = sheet->content();
    col->addWidget(mtScrText(app::tr(QStringLiteral("e.g. the AC tech finds it's really a plumbing job")), 11,
        QFont::Normal, colmera::mutedText, content));
    col->addWidget(mtScrLbl(QStringLiteral("New trade"), content));
    auto* trades = mtScrCombo(content, QStringLiteral("forwardTrade"));
    // The item shows the translated trade but carries the stored name as its data. Matching
    // technicians and writing the request both use the data, never the shown text.
    for (const QString& t : _tradeNames())
        trades->addItem(app::tr(t), t);
    col->addWidget(trades);
    auto picked = std::make_shared<QStringList>();
    auto* holder = new QWidget(content);
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(0, 0, 0, 0);
    col->addWidget(holder);
    QPointer<MaintenanceAppScreen> self(this);
    // Runs when the trade changes. The picks are cleared because they belong to the old trade's
    // technicians; left in, they would be notified of a job in another trade.
    auto refill = [self, holder, hv, trades, picked] {
        if (!self)
            return;
        picked->clear();
        // Direct children only: deeper widgets go with their parent. deleteLater puts the deletion
        // off until the current signal has been handled.
        for (QWidget* w : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->deleteLater();
        hv->addWidget(mtScrTechBlock(self, trades->currentData().toString(), picked, false, holder));
    };
    refill();
    connect(trades, &QComboBox::currentIndexChanged, holder, refill);
    auto* send = mtScrWideBtn(QStringLiteral("Forward"), content);
    send->setObjectName(QStringLiteral("sendForward"));
    // Without any trade there is nothing to forward to. _forwardTo would answer false for an empty
    // trade as well.
    send->setEnabled(trades->count() > 0);
    col->addWidget(send);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(send, &QPushButton::clicked, sheet, [self, guard, send, trades, picked, request] {
        const QString trade = trades->currentData().toString();
        const QStringList outside = *picked;
        if (!self || !mtScrBegin(send))
            return;
        mtScrFinish(guard, send, self->_forwardTo(request, trade, outside));
    });
    sheet->open();
}

void MaintenanceAppScreen::_newRequest()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(
        this, QStringLiteral("newRequestSheet"), app::tr(QStringLiteral("New Maintenance Request")), &col);
    sheet->setMaxHeightFraction(0.95);
    QWidget* content = sheet->content();
    // Shared by the handlers below, which outlive this function. Each control writes its own field
    // as it changes; the details and picked technicians are added at submit.
    auto form = std::make_shared<MtNewRequest>();
    auto picked = std::make_shared<QStringList>();
    QPointer<MaintenanceAppScreen> self(this);

    QComboBox* brand = nullptr;
    if (!_brands.empty()) {
        col->addWidget(mtScrLbl(QStringLiteral("Brand"), content));
        brand = mtScrCombo(content, QStringLiteral("brandPick"));
        brand->setPlaceholderText(app::tr(QStringLiteral("All")));
        for (const Json& b : _brands)
            brand->addItem(rowText(b, "name"), rowText(b, "id"));
        // Selecting nothing shows the "All" placeholder and leaves brandId empty, which
        // fillBranches takes as no filter.
        brand->setCurrentIndex(-1);
        col->addWidget(brand);
    }
    col->addWidget(mtScrLbl(QStringLiteral("Branch"), content));
    auto* branch = mtScrCombo(content, QStringLiteral("branchPick"));
    col->addWidget(branch);
    // Refills the branches for the chosen brand and drops the earlier branch, which may not belong
    // to it. No branch is preselected, so the user has to pick one; _submitRequest refuses an
    // empty branch.
    auto fillBranches = [self, branch, form] {
        if (!self)
            return;
        branch->clear();
        for (const Json& b : self->branches())
            if (form->brandId.isEmpty() || rowText(b, "brand_id") == form->brandId)
                branch->addItem(rowText(b, "name"), rowText(b, "id"));
        branch->setCurrentIndex(-1);
        form->branchId.clear();
    };
    fillBranches();
    if (brand)
        connect(brand, &QComboBox::currentIndexChanged, branch, [brand, form, fillBranches] {
            // Set before the refill, which reads the brand from the form.
            form->brandId = brand->currentData().toString();
            fillBranches();
        });
    connect(branch, &QComboBox::currentIndexChanged, branch,
        [branch, form] { form->branchId = branch->currentData().toString(); });

    col->addWidget(mtScrLbl(QStringLiteral("Job type (trade)"), content));
    auto* trade = mtScrCombo(content, QStringLiteral("tradePick"));
    for (const QString& t : _tradeNames())
        trade->addItem(app::tr(t), t);
    // Taken by hand because the combo selected its first entry while it was being filled, before
    // the handler further down is connected.
    form->trade = trade->currentData().toString();
    col->addWidget(trade);

    col->addWidget(mtScrLbl(QStringLiteral("Priority"), content));
    auto* priority = mtScrCombo(content, QStringLiteral("priorityPick"));
    for (const auto& [value, label] : mtPriorities())
        priority->addItem(app::tr(label), value);
    col->addWidget(priority);
    connect(priority, &QComboBox::currentIndexChanged, priority, [priority, form] {
        const QString v = priority->currentData().toString();
        form->priority = v.isEmpty() ? QStringLiteral("normal") : v;
    });

    col->addWidget(mtScrLbl(QStringLiteral("Fault Details"), content));
    auto* details = new QPlainTextEdit(content);
    details->setObjectName(QStringLiteral("faultDetails"));
    details->setFixedHeight(78);
    mtScrPaintField(details);
    col->addWidget(details);

    auto* techHolder = new QWidget(content);
    auto* th = new QVBoxLayout(techHolder);
    th->setContentsMargins(0, 0, 0, 0);
    col->addWidget(techHolder);
    auto refillTechs = [self, techHolder, th, form, picked] {
        if (!self)
            return;
        picked->clear();
        for (QWidget* w : techHolder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->deleteLater();
        th->addWidget(mtScrTechBlock(self, form->trade, picked, true, techHolder));
    };
    refillTechs();
    connect(trade, &QComboBox::currentIndexChanged, techHolder, [trade, form, refillTechs] {
        // The form must hold the new trade before refillTechs runs, since the technician block is
        // built from it.
        form->trade = trade->currentData().toString();
        refillTechs();
    });

    col->addWidget(mtScrLbl(QStringLiteral("Photo or video (≤5s) — optional"), content));
    auto* mediaRow = new QHBoxLayout;
    auto* photoBtn
        = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Camera, colmera::scheme().ink, 16),
            app::tr(QStringLiteral("Photo")), content);
    photoBtn->setObjectName(QStringLiteral("pickPhoto"));
    auto* videoBtn
        = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Play, colmera::scheme().ink, 16),
            app::tr(QStringLiteral("Video")), content);
    videoBtn->setObjectName(QStringLiteral("pickVideo"));
    mediaRow->addWidget(photoBtn);
    mediaRow->addWidget(videoBtn);
    col->addLayout(mediaRow);
    auto* mediaState = mtScrText(QString(), 11, QFont::DemiBold, colmera::scheme().secondaryText, content);
    mediaState->setObjectName(QStringLiteral("mediaState"));
    col->addWidget(mediaState);
    QPointer<platform::ui::TextBlock> stateGuard(mediaState);
    // The picker may answer after the sheet is gone. The form is kept alive by its shared pointer
    // and the status label is reached through a guard, so a late answer touches no deleted widget.
    auto pick = [content, form, stateGuard](bool video) {
        mtPickMedia(content, video, [form, stateGuard, video](QByteArray bytes) {
            // Picking nothing leaves an earlier attachment as it was.
            if (bytes.isEmpty())
                return;
            // A request carries one attachment: taking a video drops the photo, and the other way
            // round.
            if (video) {
                form->video = bytes;
                form->photo.clear();
            } else {
                form->photo = bytes;
                form->video.clear();
            }
            if (stateGuard)
                stateGuard->setText(
                    app::tr(video ? QStringLiteral("Video attached") : QStringLiteral("Photo attached")));
        });
    };
    connect(photoBtn, &QPushButton::clicked, photoBtn, [pick] { pick(false); });
    connect(videoBtn, &QPushButton::clicked, videoBtn, [pick] { pick(true); });

    auto* submit = mtScrWideBtn(QStringLiteral("Submit Request"), content);
    submit->setObjectName(QStringLiteral("submitRequest"));
    col->addWidget(submit);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(submit, &QPushButton::clicked, sheet, [self, guard, submit, form, picked, details] {
        // Works on a copy, so changes made in the sheet while the send is running do not alter
        // what is sent.
        MtNewRequest f = *form;
        f.details = details->toPlainText();
        f.outside = *picked;
        if (!self || !mtScrBegin(submit))
            return;
        mtScrFinish(guard, submit, self->_submitRequest(f));
    });
    sheet->open();
}

// Built from the loaded rows like the other tabs, so a change made through a sheet shows here
// after the reload that follows it.
QWidget* MaintenanceAppScreen::_setupTab()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 90);
    col->setSpacing(12);
    QPointer<MaintenanceAppScreen> self(this);

    // Brands
    {
        auto* body = new QWidget(page);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        if (_brands.empty())
            v->addWidget(
                mtScrText(QStringLiteral("-"), 12, QFont::Normal, colmera::scheme().mutedText, body));
        for (const Json& b : _brands)
            v->addWidget(mtScrText(rowText(b, "name"), 12, QFont::Normal, colmera::scheme().ink, body));
        col->addWidget(mtScrPanel(QStringLiteral("Brands"), nullptr, body, page));
    }
    // Branches
    {
        auto* body = new QWidget(page);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        for (const Json& b : _branches) {
            QString line = rowText(b, "name");
            // Branch "Centre" of brand "Roma" gives "Centre · Roma", with the location on a second
            // line when there is one. The detail screen gets the bare name, not this label.
            const QString brand = mtBrandName(_brands, rowText(b, "brand_id"));
            if (!brand.isEmpty())
                line += QStringLiteral(" · ") + brand;
            QString label = line;
            if (!rowText(b, "location").isEmpty())
                label += QLatin1Char('\n') + rowText(b, "location");
            auto* row = new QPushButton(
                platform::ui::glyphIcon(platform::ui::Glyph::Shop, colmera::accent, 18), label, body);
            row->setObjectName(QStringLiteral("branchRow"));
            row->setFlat(true);
            paintLink(row, colmera::scheme().ink, QStringLiteral("text-align:left;padding:6px;"));
            const QString id = rowText(b, "id");
            const QString name = rowText(b, "name");
            connect(row, &QPushButton::clicked, this, [self, id, name] {
                if (!self)
                    return;
                auto* detail = new BranchDetailAdminScreen(id, name);
                // Waiting for destroyed catches the detail screen going away by whatever route it
                // is closed. The reload then picks up changes made to the branch there.
                connect(detail, &QObject::destroyed, self, [self] {
                    if (self)
                        self->_load();
                });
                openScreen(self, detail);
            });
            v->addWidget(row);
        }
        col->addWidget(mtScrPanel(QStringLiteral("Branches"), nullptr, body, page));
    }
    // Trades
    {
        auto* body = new QWidget(page);
        auto* flow = new platform::ui::FlowLayout(body, 6);
        for (const Json& t : _trades) {
            auto* chip
                = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::mutedText, 12),
                    rowText(t, "name"), body);
            chip->setObjectName(QStringLiteral("tradeChip"));
            // The right-to-left direction only moves the close icon behind the text. The whole
            // chip is the button, so a click on the name switches the trade off too.
            chip->setLayoutDirection(Qt::RightToLeft);
            paintChip(chip, colmera::scheme().raised, colmera::scheme().ink, {}, 12,
                QStringLiteral("padding:4px 10px;"));
            const QString id = rowText(t, "id");
            connect(chip, &QPushButton::clicked, this, [self, id] {
                if (self)
                    self->_deleteTrade(id);
            });
            flow->addWidget(chip);
        }
        auto* add = mtScrAddIcon(page, QStringLiteral("addTrade"));
        connect(add, &QToolButton::clicked, this, [self] {
            if (self)
                self->_addTrade();
        });
        col->addWidget(mtScrPanel(QStringLiteral("Trades"), add, body, page));
    }
    // Technicians
    {
        auto* body = new QWidget(page);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(8);
        if (_techs.empty()) {
            auto* none = mtScrText(app::tr(QStringLiteral("No technicians yet — tap + to add one")), 12,
                QFont::Normal, colmera::scheme().mutedText, body);
            none->setObjectName(QStringLiteral("noTechnicians"));
            v->addWidget(none);
        }
        // Inactive technicians are listed as well, since their query does not filter on is_active.
        // That is how one who was switched off can be opened and switched on again.
        for (const Json& t : _techs) {
            auto* card = new QFrame(body);
            card->setObjectName(QStringLiteral("techCard"));
            paintBox(card, {}, colmera::scheme().line, 10);
            auto* cv = new QVBoxLayout(card);
            cv->setContentsMargins(10, 8, 10, 8);
            auto* top = new QHBoxLayout;
            top->addWidget(mtScrText(rowText(t, "name"), 12, QFont::Bold, colmera::scheme().ink, card), 1);
            const bool out = rowFlag(t, "is_outsource");
            const QColor kind = out ? colmera::mutedText : colmera::deepGreen;
            auto* badge
                = new QLabel(app::tr(out ? QStringLiteral("Outsource") : QStringLiteral("In-house")), card);
            badge->setObjectName(QStringLiteral("kindBadge"));
            paintPill(badge, kind.name(), colmera::withOpacity(kind, 0.12).name(QColor::HexArgb), 8,
                QStringLiteral("2px 8px"), QStringLiteral("font-size:9pt;font-weight:700;"));
            top->addWidget(badge);
            auto* edit = taskEditButton(card, 28);
            // A copy for the handler, because _techs is replaced by the next load.
            const Json row = t;
            connect(edit, &QToolButton::clicked, this, [self, row] {
                if (self)
                    self->_editTechnician(row);
            });
            top->addWidget(edit);
            cv->addLayout(top);
            const QStringList phones = mtPhonesOf(t);
            if (!phones.isEmpty())
                cv->addWidget(mtScrText(phones.join(QStringLiteral(" · ")), 11, QFont::Normal,
                    colmera::scheme().secondaryText, card));
            const QStringList tradesOf = mtTradesOf(t);
            if (!tradesOf.isEmpty()) {
                auto* tw = new QWidget(card);
                auto* tf = new platform::ui::FlowLayout(tw, 4);
                for (const QString& name : tradesOf) {
                    auto* b = new QLabel(app::tr(name), tw);
                    paintPill(b, colmera::accent.name(),
                        colmera::withOpacity(colmera::accent, 0.12).name(QColor::HexArgb), 6,
                        QStringLiteral("1px 6px"), QStringLiteral("font-size:9pt;"));
                    tf->addWidget(b);
                }
                cv->addWidget(tw);
            }
            v->addWidget(card);
        }
        auto* add = mtScrAddIcon(page, QStringLiteral("addTechnician"));
        connect(add, &QToolButton::clicked, this, [self] {
            if (self)
                self->_editTechnician(nullptr);
        });
        col->addWidget(mtScrPanel(QStringLiteral("Technicians"), add, body, page));
    }
    col->addStretch();
    auto* scroll = mtScrScroll(page);
    scroll->setObjectName(QStringLiteral("setupTab"));
    return scroll;
}

// One sheet for adding and editing. Only a row with an id counts as editing and gets the delete
// button; _saveTechnician makes the same test to choose between update and insert.
void MaintenanceAppScreen::_editTechnician(const Json& row)
{
    const bool editing = !row.is_null() && !rowText(row, "id").isEmpty();
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("technicianSheet"),
        app::tr(editing ? QStringLiteral("Edit Technician") : QStringLiteral("Add Technician")), &col);
    QWidget* content = sheet->content();
    QPointer<MaintenanceAppScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    if (editing) {
        auto* del = new QToolButton(content);
        del->setObjectName(QStringLiteral("deleteTechnician"));
        del->setAutoRaise(true);
        del->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 18));
        col->insertWidget(0, del, 0, Qt::AlignTrailing);
        const QString id = rowText(row, "id");
        connect(del, &QToolButton::clicked, sheet, [self, guard, id] {
            // The pointers and id go in as parameters, not captures: this lambda object is gone at
            // the end of the statement, while a coroutine's parameters are copied into its own
            // frame and last until it finishes.
            [](QPointer<MaintenanceAppScreen> self, QPointer<platform::ui::BottomSheet> guard,
                QString id) -> QCoro::Task<> {
                if (!self)
                    co_return;
                const bool ok = co_await self->_deleteTechnician(id);
                if (ok && guard)
                    guard->close();
            }(self, guard, id);
        });
    }
    auto* name = taskField(
        col, app::tr(QStringLiteral("Name")), QStringLiteral("techName"), rowText(row, "name"), false);
    // The field is not needed here because the save handler finds it again by its object name.
    Q_UNUSED(name);
    col->addWidget(mtScrLbl(QStringLiteral("Phone number(s)"), content));
    auto* phonesBox = new QWidget(content);
    auto* pv = new QVBoxLayout(phonesBox);
    pv->setContentsMargins(0, 0, 0, 0);
    col->addWidget(phonesBox);
    // Shows the remove buttons only while there are two or more rows, so one phone field always
    // remains. It must run after each row is added or removed.
    auto relayPhoneRemovers = [phonesBox] {
        const auto rows = phonesBox->findChildren<QWidget*>(QStringLiteral("phoneRow"));
        for (QWidget* r : rows)
            if (auto* rm = r->findChild<QToolButton*>(QStringLiteral("removePhone")))
                rm->setVisible(rows.size() >= 2);
    };
    std::function<void(const QString&)> addPhone = [phonesBox, pv, relayPhoneRemovers](const QString& value) {
        auto* r = new QWidget(phonesBox);
        r->setObjectName(QStringLiteral("phoneRow"));
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 0, 0, 0);
        auto* f = taskHintField(QStringLiteral("01xxxxxxxxx"), QStringLiteral("phoneField"), 38, r);
        f->setText(value);
        f->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        h->addWidget(f, 1);
        auto* rm = new QToolButton(r);
        rm->setObjectName(QStringLiteral("removePhone"));
        rm->setAutoRaise(true);
        rm->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 14));
        QObject::connect(rm, &QToolButton::clicked, r, [r, relayPhoneRemovers] {
            // Taken out of the box at once, because deleteLater alone would leave it there for a
            // while: the count below would still include it, and a quick save would still store
            // its number.
            r->setParent(nullptr);
            r->deleteLater();
            relayPhoneRemovers();
        });
        h->addWidget(rm);
        pv->addWidget(r);
        relayPhoneRemovers();
    };
    const QStringList phones = mtPhonesOf(row);
    // A technician without phones starts with one blank field; left blank, it is dropped by
    // mtTechRecord.
    if (phones.isEmpty())
        addPhone(QString());
    for (const QString& p : phones)
        addPhone(p);
    auto* addNumber = new QPushButton(app::tr(QStringLiteral("Add number")), content);
    addNumber->setObjectName(QStringLiteral("addNumber"));
    addNumber->setFlat(true);
    connect(addNumber, &QPushButton::clicked, addNumber, [addPhone] { addPhone(QString()); });
    col->addWidget(addNumber, 0, Qt::AlignLeading);

    col->addWidget(mtScrLbl(QStringLiteral("Trades (pick all that apply)"), content));
    // Starts from the technician's stored trades. One that is no longer offered gets no chip below
    // but stays in the list, so saving does not remove it.
    auto ticked = std::make_shared<QStringList>(mtTradesOf(row));
    auto* chips = new QWidget(content);
    auto* flow = new platform::ui::FlowLayout(chips, 6);
    for (const QString& t : _tradeNames()) {
        auto* chip = new platform::ui::ChoiceChip(app::tr(t), chips);
        chip->setObjectName(QStringLiteral("tradeTick"));
        chip->setProperty("trade", t);
        chip->setSelectedColor(colmera::accent);
        chip->setChecked(ticked->contains(t));
        connect(chip, &QAbstractButton::toggled, chip, [ticked, t](bool on) {
            ticked->removeAll(t);
            if (on)
                ticked->append(t);
        });
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    auto* outsource = new QCheckBox(app::tr(QStringLiteral("Outsource (external contractor)")), content);
    outsource->setObjectName(QStringLiteral("outsourceSwitch"));
    outsource->setChecked(rowFlag(row, "is_outsource"));
    col->addWidget(outsource);
    col->addWidget(mtScrText(app::tr(QStringLiteral("Outsource get an SMS + link; in-house use the app")), 10,
        QFont::Normal, colmera::mutedText, content));
    auto* loginBox = new QWidget(content);
    auto* lv = new QVBoxLayout(loginBox);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(mtScrLbl(QStringLiteral("Link app login (so they can claim in-app)"), loginBox));
    auto* login = mtScrCombo(loginBox, QStringLiteral("loginPick"));
    // Comes first and carries an empty id, so index 0 means no login, and mtTechRecord stores null
    // for it.
    login->addItem(app::tr(QStringLiteral("None")), QString());
    for (const Json& u : _users) {
        // A user row without a login id has nothing to link to.
        if (rowField(u, "user_id").is_null() || rowText(u, "user_id").isEmpty())
            continue;
        QString label = rowText(u, "display_name");
        if (label.isEmpty())
            label = rowText(u, "role");
        if (!rowText(u, "phone").isEmpty())
            label += QStringLiteral(" · ") + ltrIsolated(rowText(u, "phone"));
        login->addItem(label, rowText(u, "user_id"));
    }
    const int at = login->findData(rowText(row, "user_id"));
    // findData answers -1 when no entry matches, and "None" is then selected.
    login->setCurrentIndex(at < 0 ? 0 : at);
    lv->addWidget(login);
    col->addWidget(loginBox);
    loginBox->setVisible(!outsource->isChecked());
    // The picker is hidden but not reset, so ticking and unticking "Outsource" keeps the chosen
    // login.
    connect(outsource, &QCheckBox::toggled, loginBox, [loginBox](bool on) { loginBox->setVisible(!on); });
    auto* active = new QCheckBox(app::tr(QStringLiteral("Active")), content);
    active->setObjectName(QStringLiteral("activeSwitch"));
    const Json& a = rowField(row, "is_active");
    // Only a stored false clears the tick. A missing or null value counts as active, so a new
    // technician starts out active.
    active->setChecked(!(a.is_boolean() && !a.get<bool>()));
    col->addWidget(active);
    auto* save = mtScrWideBtn(QStringLiteral("Save"), content);
    save->setObjectName(QStringLiteral("saveTechnician"));
    col->addWidget(save);
    const Json original = row;
    // The sheet is the context object, so the handler cannot run once the sheet, and the fields it
    // reads, are gone.
    connect(save, &QPushButton::clicked, sheet,
        [self, guard, save, content, phonesBox, ticked, outsource, login, active, original] {
            MtTechForm f;
            f.name = content->findChild<QLineEdit*>(QStringLiteral("techName"))->text();
            for (QLineEdit* e : phonesBox->findChildren<QLineEdit*>(QStringLiteral("phoneField")))
                f.phones << e->text();
            f.trades = *ticked;
            f.outsource = outsource->isChecked();
            f.userId = login->currentData().toString();
            f.active = active->isChecked();
            if (!self || !mtScrBegin(save))
                return;
            mtScrFinish(guard, save, self->_saveTechnician(original, f));
        });
    sheet->open();
}

void MaintenanceAppScreen::_addTrade()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("tradeSheet"), app::tr(QStringLiteral("Add Trade")), &col);
    auto* en = taskField(
        col, app::tr(QStringLiteral("Name (English)")), QStringLiteral("tradeEnglish"), {}, false);
    auto* ar
        = taskField(col, app::tr(QStringLiteral("Name (Arabic)")), QStringLiteral("tradeArabic"), {}, true);
    auto* save = mtScrWideBtn(QStringLiteral("Save"), sheet->content());
    save->setObjectName(QStringLiteral("saveTrade"));
    col->addWidget(save);
    QPointer<MaintenanceAppScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, save, en, ar] {
        // The names are read before the send starts; trimming and the test for an empty English
        // name are left to _addTradeNamed.
        const QString e = en->text();
        const QString a = ar->text();
        if (!self || !mtScrBegin(save))
            return;
        mtScrFinish(guard, save, self->_addTradeNamed(e, a));
    });
    sheet->open();
}

// Lets the user pick one of the loaded requests and passes its id to the document writer. With
// none loaded no dialog opens.
void MaintenanceAppScreen::_print()
{
    if (_requests.empty())
        return;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("selectRequestDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(app::tr(QStringLiteral("Select Request")));
    auto* v = new QVBoxLayout(dialog);
    v->addWidget(
        mtScrText(app::tr(QStringLiteral("Select Request")), 15, QFont::Bold, colmera::scheme().ink, dialog));
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("requestChoices"));
    list->setTextElideMode(Qt::ElideRight);
    list->setMinimumSize(420, 360);
    // At most 50 are offered. _load reads requests newest first, so these are the latest ones.
    for (std::size_t i = 0; i < _requests.size() && i < 50; ++i) {
        auto* item = new QListWidgetItem(mtPrintChoiceLine(_requests[i]), list);
        // The id travels with the item, since two requests may produce the same line of text.
        item->setData(Qt::UserRole, rowText(_requests[i], "id"));
    }
    v->addWidget(list);
    QPointer<MaintenanceAppScreen> self(this);
    connect(list, &QListWidget::itemClicked, dialog, [self, dialog](QListWidgetItem* item) {
        // Copied out before the dialog is closed: it deletes itself on closing, and the item goes
        // with it.
        const QString id = item->data(Qt::UserRole).toString();
        dialog->close();
        // The writer is a hook that may not be set, in which case choosing a request only closes
        // the dialog.
        if (!self || !documentWriters().maintenanceOrder)
            return;
        // Parameters instead of captures, for the same reason as in the technician sheet: the
        // lambda object does not outlive this statement, but the document may still be in the
        // making.
        [](QPointer<MaintenanceAppScreen> self, QString id) -> QCoro::Task<> {
            try {
                const QStringList ids(id);
                co_await documentWriters().maintenanceOrder(self, ids);
            } catch (...) {
            }
        }(self, id);
    });
    dialog->open();
}

QUILLORA_REGISTER_SCREEN(MaintenanceAppScreen)

} // namespace app
