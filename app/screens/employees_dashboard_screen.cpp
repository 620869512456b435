/*
 * Reads the employee rows page by page, has a worker turn them into a list, tallies and a subset
 * with issues, and shows these on four tabs. The fields hold the whole state, and rebuild() throws
 * away the widgets and makes them again from those fields, so a change is stored first and drawn
 * second. Changes to the search or the branch filter redraw just the staff rows through
 * rebuildStaffList(). A read that was overtaken by a newer one, or whose screen is gone, ends
 * without touching anything.
 */
#include "app/screens/employees_dashboard_screen.h"
#include "app/theme/area_colors.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/document_checklist_tab.h"
#include "app/screens/hr/people_ui.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QFuture>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace app {

namespace {

// A horizontal bar chart of a tally.
QWidget* dashBars(const QList<QPair<QString, int>>& tally, int scale, const QColor& color, QWidget* parent)
{
    // Rows are drawn in the order of the tally, each with a label of fixed width so that the
    // tracks all start at the same edge; a label too long for one line is still readable in its
    // tooltip.
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(9);
    for (const auto& [label, count] : tally) {
        auto* row = new QHBoxLayout;
        auto* l = peopleText(label, 11, QFont::Normal, colmera::scheme().ink, w);
        l->setFixedWidth(72);
        l->setMaxLines(1);
        l->setToolTip(label);
        row->addWidget(l);
        auto* track = new QWidget(w);
        track->setFixedHeight(16);
        paintRoundedFill(track, colmera::scheme().raised.name(), 4);
        auto* th = new QHBoxLayout(track);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(0);
        // The share becomes two layout stretches out of 1000: a count of 3 on a scale of 12 gives
        // 0.25, so the fill gets 250 and the rest 750. The lower bound of 0.02 keeps a sliver
        // visible for tiny or zero counts, and a scale of 0 takes the same sliver instead of
        // dividing by zero.
        const double share = scale > 0 ? std::clamp(double(count) / scale, 0.02, 1.0) : 0.02;
        auto* fill = new QWidget(track);
        paintRoundedFill(fill, color.name(), 4);
        th->addWidget(fill, int(share * 1000));
        th->addStretch(int((1 - share) * 1000));
        row->addWidget(track, 1);
        row->addWidget(peopleText(QString::number(count), 11, QFont::Bold, colmera::scheme().ink, w));
        v->addLayout(row);
    }
    return w;
}

// The hiring trend: dots and one line through them.
class DashLine : public QWidget {
public:
    // Each point is a year and its count. Only the count is used for drawing; the horizontal place
    // comes from the position in the list, so years missing from the list leave no gap.
    DashLine(QList<QPair<int, int>> points, int scale, QWidget* parent)
        : QWidget(parent)
        , _points(std::move(points))
        , _scale(scale)
    {
        setFixedHeight(110);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (_points.isEmpty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width(), h = height();
        const int n = int(_points.size());
        QPolygonF line;
        for (int i = 0; i < n; ++i) {
            // Points are spread from edge to edge: five points on a width of 400 land at 0, 100,
            // 200, 300 and 400. A single point is centred, which also avoids dividing by n - 1
            // when that is zero.
            qreal x = n == 1 ? w / 2 : qreal(i) / (n - 1) * w;
            // The painter does not mirror by itself, while the row of year labels under the chart
            // is a layout and does, so x is flipped here to keep both in the same direction.
            if (layoutDirection() == Qt::RightToLeft)
                x = w - x;
            // The highest value uses 88% of the height and the baseline sits 6% above the bottom,
            // leaving 6% free at the top for the dots. With height 110 and scale 10, a count of 5
            // gives v = 48.4 and y = 55. A scale of 0 puts every dot on the baseline.
            const qreal v = _scale ? qreal(_points[i].second) / _scale * h * 0.88 : 0;
            line << QPointF(x, h - v - 0.06 * h);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colmera::scheme().green);
        for (const QPointF& pt : line)
            p.drawEllipse(pt, 4, 4);
        if (n > 1) {
            QPen pen(colmera::info, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.drawPolyline(line);
        }
    }

private:
    QList<QPair<int, int>> _points;
    int _scale;
};

// The index wraps after eight colours, so the ninth category has the same colour as the first.
const QColor& dashCatColor(int i)
{
    return colmera::peopleSeries[i % 8].current();
}

// Takes the untranslated text and translates it here, so callers must not pass a text that is
// already translated.
QWidget* dashTitle(const QString& t, QWidget* parent)
{
    return peopleText(app::tr(t), 14, QFont::Bold, colmera::scheme().ink, parent);
}

} // namespace

EmployeesDashboardScreen::EmployeesDashboardScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EmployeesDashboardScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // _loading is set before the call because _fetchEmployees() rebuilds at once, and that rebuild
    // shows the loading placeholder only when the flag is already true.
    addAction(new platform::ui::RefreshAction(this, [this] {
        _loading = true;
        _fetchEmployees();
    }));
    rebuild();
    _fetchEmployees();
}

// The index follows the order of the tabs made in rebuild(): 0 Analytics, 1 Issues, 2 All Staff, 3
// Documents. Setting the current tab again keeps the search, branch and sort but still redraws.
void EmployeesDashboardScreen::setTab(int i)
{
    if (i != _tab) {
        // A tab keeps its choices only while it is shown.
        _search.clear();
        _branch.clear();
        _sortKey = QStringLiteral("name");
        _ascending = true;
    }
    _tab = i;
    rebuild();
}

// Redraws the rows alone. A full rebuild() would replace the search field while the user is typing
// in it and lose the focus and cursor.
void EmployeesDashboardScreen::setSearch(const QString& s)
{
    _search = s;
    rebuildStaffList();
}

// Expects the code held as item data in the branch box, with an empty text standing for all
// branches.
void EmployeesDashboardScreen::setBranchFilter(const QString& code)
{
    _branch = code;
    rebuildStaffList();
}

// The same key flips the direction and another key starts ascending: from name ascending, "name"
// gives name descending, and "role" then gives role ascending. The whole page is rebuilt because
// the arrow is part of the header button's label.
void EmployeesDashboardScreen::_sort(const QString& key)
{
    if (key == _sortKey)
        _ascending = !_ascending;
    else {
        _sortKey = key;
        _ascending = true;
    }
    rebuild();
}

QCoro::Task<> EmployeesDashboardScreen::_fetchEmployees()
{
    // The screen can be destroyed while the coroutine is suspended, so after each wait the members
    // are reached through this pointer, once it has been checked.
    QPointer<EmployeesDashboardScreen> self(this);
    // Each run takes its own number. If run 1 is still waiting when a refresh starts run 2, run 1
    // finds 1 != 2 on resuming and stops, so a late answer cannot overwrite newer rows.
    const quint64 generation = ++_generation;
    rebuild();
    try {
        auto query = platform::backend::BackendClient::instance().from(QStringLiteral("employees"));
        query.select(QStringLiteral("id, name, role, branch_id, hire_date, phone"));
        const QList<FinanceOrderTerm> byColumn { { QStringLiteral("name"),
            platform::backend::SortOrder::Descending } };
        Rows rows = co_await readAllPages(std::move(query), byColumn);
        if (!self || generation != self->_generation)
            co_return;
        // Thousands of records, their checks and tallies: made on a worker.
        QFuture<EmpRegister> making = QtConcurrent::run(empRegisterOf, std::move(rows));
        // Waiting for the worker suspends again, so the check for a deleted screen or a newer run
        // has to be repeated before the results are stored.
        EmpRegister made = co_await making;
        if (!self || generation != self->_generation)
            co_return;
        // The three results come from one read and are replaced together, with no wait in between,
        // so the tabs do not mix figures from different reads.
        self->_emps = std::move(made.list);
        self->_analytics = std::move(made.analytics);
        self->_withIssues = std::move(made.withIssues);
        self->_error.reset();
        self->_loading = false;
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        // The text is made inside the handler, where the current exception is still available. A
        // failure of an overtaken run is dropped like its rows would be; otherwise _emps keeps its
        // earlier content while the error is shown in place of the tabs.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_error = why;
        self->_loading = false;
        self->rebuild();
        // The signal marks the end of a run, failed or not; a listener has to look at error() to
        // tell which. An overtaken run does not emit it.
        emit self->loaded();
    }
}

void EmployeesDashboardScreen::rebuild()
{
    // takeAt() hands over the layout item, which is deleted here, but the item does not own its
    // widget. The widget goes through deleteLater() because a rebuild can be started by a signal
    // from one of these very widgets, such as the refresh button.
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These point into the page just discarded. With _staffCol null, rebuildStaffList() returns
    // early, so a search or branch set while another tab or the placeholder is showing is merely
    // stored.
    _staffCol = nullptr;
    _staffScroll = nullptr;
    QPointer<EmployeesDashboardScreen> self(this);
    auto* refresh
        = peopleToolButton(platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), nullptr, [self] {
              if (!self)
                  return;
              self->_loading = true;
              self->_fetchEmployees();
          });
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Employees")), {}, refresh, this));
    auto* tabs = peopleTabs({ app::tr(QStringLiteral("Analytics")), app::tr(QStringLiteral("Issues")),
                                app::tr(QStringLiteral("All Staff")), app::tr(QStringLiteral("Documents")) },
        this);
    tabs->setObjectName(QStringLiteral("dashTabs"));
    // Selected before the signal is connected; otherwise restoring the tab would call setTab() and
    // start another rebuild.
    tabs->setCurrentIndex(_tab);
    connect(tabs, &QTabBar::currentChanged, this, [self](int i) {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, i] {
                    if (self)
                        self->setTab(i);
                },
                Qt::QueuedConnection);
    });
    _col->addWidget(tabs);
    // Loading is tested before the error, so a refresh after a failure shows the placeholder and
    // not the old message.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_error) {
        auto* err = new ErrorWidget2(
            *_error,
            [self] {
                if (self)
                    self->_fetchEmployees();
            },
            this);
        err->setObjectName(QStringLiteral("loadError"));
        _col->addWidget(err, 1);
        return;
    }
    QWidget* body = _tab == 1 ? _issuesTab()
        : _tab == 2           ? _allStaffTab()
        : _tab == 3           ? _documentsTab()
                              : _analyticsTab();
    _col->addWidget(body, 1);
}

QWidget* EmployeesDashboardScreen::_analyticsTab()
{
    const EmpAnalytics& a = _analytics;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(peopleStat(QString::number(a.total), app::tr(QStringLiteral("Total Employees")),
                        colmera::scheme().green, page),
        0, 0);
    // Counts the entries of the branch tally, so the figure agrees with the number of bars drawn
    // below.
    grid->addWidget(peopleStat(QString::number(a.byBranch.size()), app::tr(QStringLiteral("Branches")),
                        colmera::info, page),
        0, 1);
    grid->addWidget(peopleStat(QString::number(a.uniqueRoles), app::tr(QStringLiteral("Unique Roles")),
                        colmera::success, page),
        1, 0);
    grid->addWidget(peopleStat(QString::number(a.withIssues), app::tr(QStringLiteral("Data Issues")),
                        colmera::danger, page),
        1, 1);
    col->addLayout(grid);
    col->addWidget(dashTitle(QStringLiteral("Employees by Branch"), page));
    col->addWidget(dashBars(a.byBranch, a.branchScale(), colmera::fillUnderWhite(colmera::success), page));
    col->addWidget(dashTitle(QStringLiteral("Top 8 Roles"), page));
    // Role titles are the job vocabulary and read in the display language; branch names stay.
    QList<QPair<QString, int>> roles = a.topRoles;
    // Translates a copy, leaving the labels in _analytics as they were made.
    for (auto& role : roles)
        role.first = app::tr(role.first);
    col->addWidget(dashBars(roles, a.roleScale(), colmera::info, page));
    col->addWidget(dashTitle(QStringLiteral("Hiring Trend"), page));
    col->addWidget(new DashLine(a.byYear, a.yearScale(), page));
    auto* years = new QHBoxLayout;
    // Stretches go between the labels only, which puts the first and last year at the edges,
    // roughly under the first and last dot.
    for (int i = 0; i < a.byYear.size(); ++i) {
        if (i)
            years->addStretch();
        years->addWidget(peopleText(
            QString::number(a.byYear[i].first), 10, QFont::Normal, colmera::scheme().mutedText, page));
    }
    col->addLayout(years);
    col->addWidget(dashTitle(QStringLiteral("Role Categories"), page));
    auto* chips = new QWidget(page);
    auto* flow = new platform::ui::FlowLayout(chips, 12);
    for (int i = 0; i < a.categories.size(); ++i) {
        const auto& [name, count] = a.categories[i];
        auto* chip = new QWidget(chips);
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(0, 0, 0, 0);
        auto* sq = new QWidget(chip);
        sq->setFixedSize(12, 12);
        paintRoundedFill(sq, dashCatColor(i).name(), 0);
        h->addWidget(sq);
        h->addWidget(peopleText(
            app::tr(name) + QLatin1Char(' ') + QString::number(empCategoryPercent(count, a.total)) + QLatin1Char('%'),
            12, QFont::Normal, colmera::scheme().ink, chip));
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    col->addStretch();
    return peopleScroll(page, nullptr);
}

QWidget* EmployeesDashboardScreen::_issuesTab()
{
    // The card maker runs later, as the user scrolls, so it holds its own copy of the list; a
    // reload may replace _withIssues in the meantime.
    const QList<EmpModel> withIssues = _withIssues;
    if (withIssues.isEmpty()) {
        auto* w = peopleCentred(QStringLiteral("✓ ") + app::tr(QStringLiteral("No issues found")), nullptr);
        return w;
    }
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(8);
    // The stretch is added first and the cards are fed in from position 0, ahead of it, so that a
    // short list stays at the top.
    col->addStretch();
    auto* scroll = static_cast<QScrollArea*>(peopleScroll(page, nullptr));
    // Cards are made as they come into view: the list may hold every employee.
    feedColumnAsSeen(scroll, col, 0, int(withIssues.size()), [withIssues, page](int at) -> QWidget* {
        const EmpModel& m = withIssues[at];
        const QStringList issues = m.issues();
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setSpacing(3);
        auto* head = new QHBoxLayout;
        head->addWidget(peopleText(m.cleanName(), 14, QFont::DemiBold, colmera::scheme().ink, w), 1);
        const int n = int(issues.size());
        head->addWidget(peopleText(
            fmtCount(n, QStringLiteral("issues"), QStringLiteral("issue")), 11,
            QFont::Bold, colmera::warning, w));
        v->addLayout(head);
        v->addWidget(peopleText(
            app::tr(m.role) + QStringLiteral(" · ") + m.branch(), 12, QFont::Normal, colmera::scheme().mutedText, w));
        for (const QString& i : issues)
            v->addWidget(peopleText(QStringLiteral("⚠ ") + app::tr(i), 12, QFont::Normal, colmera::warning, w));
        QWidget* card = peopleCard(w, page, {}, colmera::warning);
        card->setObjectName(QStringLiteral("issueCard"));
        return card;
    });
    return scroll;
}

QWidget* EmployeesDashboardScreen::_allStaffTab()
{
    QPointer<EmployeesDashboardScreen> self(this);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 10, 16, 0);
    col->setSpacing(8);
    // The field is filled from _search before the signal is connected, so the text survives a
    // rebuild without triggering a redraw of the list.
    auto* search = new QLineEdit(_search, w);
    search->setObjectName(QStringLiteral("staffSearch"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search name or role…")));
    connect(search, &QLineEdit::textChanged, this, [self](const QString& s) {
        if (self)
            self->setSearch(s);
    });
    col->addWidget(search);
    auto* row = new QHBoxLayout;
    auto* branch = new QComboBox(w);
    branch->setObjectName(QStringLiteral("branchFilter"));
    branch->addItem(app::tr(QStringLiteral("All branches")), QString());
    for (const QString& c : empBranchChoices(_emps))
        branch->addItem(c, c);
    branch->setCurrentIndex(std::max(0, branch->findData(_branch)));
    // activated fires on a choice by the user and not on setCurrentIndex(), so restoring the
    // selection does not set the filter again.
    connect(branch, &QComboBox::activated, this, [self, branch](int i) {
        if (self)
            self->setBranchFilter(branch->itemData(i).toString());
    });
    row->addWidget(branch, 1);
    col->addLayout(row);
    auto* header = new QHBoxLayout;
    struct Col {
        const char* label;
        const char* key;
        int share;
    };
    // The shares 3, 3, 2, 2 are repeated as stretches in the staff rows and must be changed in
    // both places, or headings and columns drift apart. The key is what _sort() stores and what
    // decides which heading carries the arrow.
    for (const Col& c : { Col { "Name", "name", 3 }, Col { "Role", "role", 3 }, Col { "Branch", "branch", 2 },
             Col { "Joined", "joined", 2 } }) {
        const QString key = QString::fromLatin1(c.key);
        QString label = app::tr(QString::fromLatin1(c.label));
        if (key == _sortKey)
            label += _ascending ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
        auto* b = new QPushButton(label, w);
        b->setObjectName(QStringLiteral("sort:") + key);
        b->setFlat(true);
        setKindInkStyle(b, QColor(), QStringLiteral("text-align:left;font-weight:700;"));
        connect(b, &QPushButton::clicked, this, [self, key] {
            // Queued for the same reason as the tab change: _sort() rebuilds the page and discards
            // the button that was clicked.
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, key] {
                        if (self)
                            self->_sort(key);
                    },
                    Qt::QueuedConnection);
        });
        header->addWidget(b, c.share);
    }
    // Keeps room for the mark at the end of each staff row, which has the same fixed width of 24.
    header->addSpacing(24);
    col->addLayout(header);
    // The host, its column and the scroll area must all be set before rebuildStaffList() runs, as
    // it fills them through these fields.
    _staffHost = new QWidget;
    _staffCol = new QVBoxLayout(_staffHost);
    _staffCol->setContentsMargins(0, 0, 0, 0);
    _staffCol->setSpacing(0);
    _staffScroll = static_cast<QScrollArea*>(peopleScroll(_staffHost, w));
    col->addWidget(_staffScroll, 1);
    rebuildStaffList();
    return w;
}

void EmployeesDashboardScreen::rebuildStaffList()
{
    if (!_staffCol)
        return;
    while (QLayoutItem* item = _staffCol->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The filtered and sorted rows are a separate list that the row maker keeps, so rows made
    // later on scrolling match the count shown above them.
    const QList<EmpModel> rows = _f();
    auto* count = peopleText(fmtCount(rows.size(), QStringLiteral("employees")), 12, QFont::DemiBold,
        colmera::scheme().mutedText, _staffHost);
    count->setObjectName(QStringLiteral("staffCount"));
    _staffCol->addWidget(count);
    _staffCol->addStretch();
    // Rows are made as they come into view: the list may hold every employee.
    QWidget* host = _staffHost;
    // Feeding starts at position 1 because the count label holds position 0; the stretch stays
    // behind the rows.
    feedColumnAsSeen(_staffScroll, _staffCol, 1, int(rows.size()), [rows, host](int at) -> QWidget* {
        const EmpModel& m = rows[at];
        auto* r = new QWidget(host);
        r->setObjectName(QStringLiteral("staffRow"));
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(0, 6, 0, 6);
        auto* name = peopleText(m.cleanName(), 13, QFont::DemiBold, colmera::scheme().ink, r);
        name->setMaxLines(1);
        h->addWidget(name, 3);
        auto* role = peopleText(app::tr(m.role), 12, QFont::Normal, colmera::scheme().mutedText, r);
        role->setMaxLines(1);
        h->addWidget(role, 3);
        h->addWidget(peopleText(m.branch(), 11, QFont::Bold, colmera::info, r), 2);
        // Ten characters keep the date part of a text such as 2024-03-05T00:00:00, giving
        // 2024-03-05; a shorter or empty text is shown as it is.
        h->addWidget(peopleText(m.joined.left(10), 11, QFont::Normal, colmera::scheme().mutedText, r), 2);
        const QStringList issues = m.issues();
        auto* mark = peopleText(issues.isEmpty() ? QStringLiteral("✓") : QStringLiteral("⚠"), 13, QFont::Bold,
            issues.isEmpty() ? colmera::success : colmera::warning, r);
        mark->setToolTip(issues.join(QLatin1Char('\n')));
        mark->setFixedWidth(24);
        h->addWidget(mark);
        return r;
    });
}

QWidget* EmployeesDashboardScreen::_documentsTab()
{
    return new DocumentsTab(_emps);
}

QUILLORA_REGISTER_SCREEN(EmployeesDashboardScreen)

} // namespace app
