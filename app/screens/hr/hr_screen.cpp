/*
 * Shows the HR dashboard: one scrolling page drawn whole from a single set of figures, _f, with no
 * widget updated in place. The constructor lays the column, draws once and starts the read;
 * readHrFigures sends its queries side by side and hands the answers to hrFigures, and the result
 * is stored in _f for rebuild to draw. Taps lead to other screens by name, to a sheet listing the
 * staff who stopped clocking in, or to the export of one employee's PDF. Work that outlives a
 * call, such as a click or an awaited read, holds the screen through a QPointer and checks it
 * before use.
 */
#include "app/screens/hr/hr_screen.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/exports/pdf_exports_screen.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspaces.h"
#include "app/services/employee_profile_pdf.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "platform/ui/mirror.h"
#include "platform/ui/overlay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace app {

namespace {

// Taking the builder by value moves it into the coroutine's own frame, so it lives until execute()
// has answered. Awaiting the query directly at each call would run the reads one after another; as
// a task, each starts when called.
QCoro::Task<Json> hrRead(platform::backend::QueryBuilder q)
{
    co_return co_await q.execute();
}

// Reads the active employees page by page, then passes them through EmployeePrivate::merge, so
// hrFigures gets the merged rows and not just the three columns selected here.
QCoro::Task<Rows> hrEmployees()
{
    auto query = platform::backend::BackendClient::instance().from(QStringLiteral("employees"));
    query.select(QStringLiteral("id,name,branch_name")).eq(QStringLiteral("is_active"), true);
    co_return co_await EmployeePrivate::merge(co_await readAllPages(std::move(query)));
}

// Compares the untranslated severity word, so callers must pass the code and translate it only for
// display. A word other than HIGH or MEDIUM takes the info colour.
QColor hrSeverity(const QString& s)
{
    return s == QLatin1String("HIGH")  ? colmera::danger
        : s == QLatin1String("MEDIUM") ? colmera::warning
                                       : colmera::info;
}

// Translates the title itself: callers pass the English key, and a title already translated would
// be looked up a second time.
QWidget* hrSection(const QString& title, QWidget* parent)
{
    return peopleText(app::tr(title), 16, QFont::Bold, colmera::scheme().ink, parent);
}

// The figures of the HR overview, read together.
QCoro::Task<HrFigures> readHrFigures()
{
    auto& db = platform::backend::BackendClient::instance();
    const QDate today = platform::clock().nowLocal().date();
    const QString from = today.toString(Qt::ISODate);
    // Both ends of the contract window are inclusive: at noon on 1 March it runs from 1 March to
    // 31 March, so a contract ending today still counts and one that ended yesterday does not. The
    // LL suffix makes the product of seconds a 64-bit one, as addSecs takes.
    const QString horizon
        = platform::clock().nowLocal().addSecs(30LL * 24 * 3600).date().toString(Qt::ISODate);
    // Started together, awaited in turn: one failure fails the whole load.
    auto employees = hrEmployees();
    auto onShift = db.rpc(QStringLiteral("hr_on_shift_now"));
    // Sorted by latest start date before the limit: with more than 200 pending requests, those
    // starting earliest are the ones left out, and hrFigures sees no more than 200.
    auto leave
        = hrRead(std::move(db.from(QStringLiteral("leave_requests"))
                               .select(QStringLiteral("employee_id,leave_type,from_date,to_date,days"))
                               .eq(QStringLiteral("status"), QStringLiteral("pending"))
                               .order(QStringLiteral("from_date"), platform::backend::SortOrder::Descending)
                               .limit(200)));
    auto advances = hrRead(std::move(db.from(QStringLiteral("salary_advances"))
                                         .select(QStringLiteral("amount"))
                                         .eq(QStringLiteral("status"), QStringLiteral("pending"))
                                         .limit(500)));
    auto contracts = hrRead(std::move(db.from(QStringLiteral("contracts"))
                                          .select(QStringLiteral("employee_id,end_date"))
                                          .gte(QStringLiteral("end_date"), from)
                                          .lte(QStringLiteral("end_date"), horizon)
                                          .limit(200)));
    auto ratings = readAllPages(
        db.from(QStringLiteral("performance_reviews")).select(QStringLiteral("rating")), {}, true, 2000);
    auto gaps = db.rpc(QStringLiteral("hr_attendance_gaps"));
    // The reads are already under way, so these lines only collect them, and their order does not
    // change what was sent. Each task is moved because awaiting it uses it up.
    const Rows e = co_await std::move(employees);
    const Json s = co_await std::move(onShift);
    const Json l = co_await std::move(leave);
    const Json a = co_await std::move(advances);
    const Json c = co_await std::move(contracts);
    const Rows r = co_await std::move(ratings);
    const Json g = co_await std::move(gaps);
    // The two rpc answers go in as raw Json, while the table answers are first turned into Rows by
    // rowsOf; the paged reads are Rows already.
    co_return hrFigures(e, s, rowsOf(l), rowsOf(a), rowsOf(c), r, g);
}

} // namespace

HrScreen::HrScreen(QWidget* parent)
    : QWidget(parent)
{
    // The column must exist before rebuild, which empties and fills _col without a null check.
    // Drawing before _load gives the screen its content while the first read is still out.
    _col = hrScreenColumn(this, QStringLiteral("HrScreen"), [this] { _load(); });
    rebuild();
    _load();
}

void HrScreen::_go(const QString& screen)
{
    openScreenNamed(this, screen);
}

// Not a coroutine itself: it returns the task of runSettled, which is given the loading flag, the
// redraw and the failure text. The reader is a free function that never touches the screen; only
// the last lambda writes _f, so the figures are replaced as a whole and never half filled.
QCoro::Task<LoadOutcome> HrScreen::_load()
{
    return _loads.runSettled(this, &HrScreen::_loading, &HrScreen::rebuild,
        QStringLiteral("Could not load HR: "), readHrFigures,
        [](HrScreen& s, HrFigures f) { s._f = std::move(f); });
}

QCoro::Task<> HrScreen::_exportEmployeePdf()
{
    QPointer<HrScreen> self(this);
    // The toolbar button drops the task this returns, so an exception leaving here would reach
    // nobody. Every failure is therefore turned into a snack bar below, or passes silently when
    // the screen is gone.
    try {
        // A named routine: a lambda passed straight into the awaited call is miscompiled.
        const PageRoutine page = [](int a, int b) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("employees"))
                .select(QStringLiteral("id, name"))
                .order(QStringLiteral("name"))
                .range(a, b)
                .execute();
        };
        const Rows all = co_await fetchAllRows(page);
        // The screen may have been closed while the rows were read, and the picker below needs it
        // as its parent.
        if (!self)
            co_return;
        QStringList names;
        // The picker offers at most the first fifty employees by name. Names are added in the
        // order of `all` with none skipped, which is what lets the chosen index be used on `all`
        // further down.
        for (std::size_t i = 0; i < all.size() && i < 50; ++i)
            names << rowText(all[i], "name");
        // The picker is a replaceable function that may be empty; an empty one counts as nothing
        // chosen, and the export ends without a message.
        const auto& choose = PdfExportsScreen::pickers().choose;
        const std::optional<int> chosen
            = choose ? choose(self, app::tr(QStringLiteral("Select Employee")), names) : std::nullopt;
        // Checked against `names` and not `all`: with 80 employees only 0 to 49 are valid answers.
        // A cancelled choice ends here too.
        if (!chosen || *chosen < 0 || *chosen >= names.size())
            co_return;
        co_await EmployeeProfilePdf::generateAndPrint(self, rowText(all[std::size_t(*chosen)], "id"));
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not make the document: "), why), colmera::danger);
    }
}

// Builds the row of one absent employee, used both on the page and in the sheet of all gaps;
// `parent` is whichever of the two it lies in. The dash stands in for a missing name on screen
// only, while the profile is still given the empty name.
QWidget* HrScreen::_gapRow(const Json& gap, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(6, 4, 6, 4);
    h->addWidget(peopleText(QStringLiteral("⊘"), 16, QFont::Bold, colmera::danger, w));
    auto* mid = new QVBoxLayout;
    const QString name = rowText(gap, "name");
    mid->addWidget(peopleText(
        name.isEmpty() ? QStringLiteral("—") : name, 14, QFont::DemiBold, colmera::scheme().ink, w));
    QStringList parts;
    if (!rowText(gap, "branch_name").isEmpty())
        parts << rowText(gap, "branch_name");
    // The branch part is left out when empty, but the attendance part is added whatever its value:
    // 22 days present reads "worked 22/30 days". The 30 is fixed text, so it must change together
    // with the period that days_present covers.
    parts << app::tr(QStringLiteral("worked")) + QLatin1Char(' ') + wholeText(rowNumber(gap, "days_present"))
            + QStringLiteral("/30 ") + app::tr(QStringLiteral("days"));
    mid->addWidget(
        peopleText(peopleLine(parts.join(QStringLiteral("  ·  "))), 12, QFont::Normal, colmera::scheme().mutedText, w));
    h->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    end->addWidget(peopleText(fmtDayCount(qint64(rowNumber(gap, "days_since"))), 15,
        QFont::Bold, colmera::danger, w));
    end->addWidget(
        peopleText(app::tr(QStringLiteral("since seen")), 11, QFont::Normal, colmera::scheme().mutedText, w));
    h->addLayout(end);
    QPointer<HrScreen> self(this);
    const Json args { { "employeeId", rowText(gap, "employee_id").toStdString() },
        { "name", name.toStdString() } };
    // The row lies on the page or in the sheet of all gaps: the sheet closes before the
    // profile opens, or it would stay over the profile with its barrier.
    auto holder = std::make_shared<QPointer<QWidget>>();
    // The click handler is made before peopleCard returns the card, so it cannot capture the card
    // itself. It shares a box that is filled just after; the QPointer inside does not keep the
    // card alive and turns null when the card is deleted.
    QWidget* card = peopleCard(w, parent, [self, args, holder] {
        if (!self)
            return;
        if (QDialog* sheet = *holder ? platform::ui::enclosingDialog(holder->data()) : nullptr)
            sheet->reject();
        // Opened from the screen and not from the card, because the card may lie in the sheet that
        // was just closed.
        openScreenNamed(self, QStringLiteral("EmployeeFullProfileScreen"), args);
    });
    *holder = card;
    card->setObjectName(QStringLiteral("gapRow"));
    return card;
}

// The sheet is filled from _f.gaps at the moment it opens. A later rebuild clears only _col, so a
// sheet left open keeps its old rows until it is opened again.
void HrScreen::_showGaps()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(this, QStringLiteral("gapSheet"),
        fmtCount(_f.gaps.size(), QStringLiteral("stopped showing up")),
        &col);
    auto* note = peopleText(
        app::tr(QStringLiteral(
            "Regular attendees with no clock-in for several days. Excludes anyone on approved leave.")),
        12, QFont::Normal, colmera::mutedText, sheet->content());
    col->addWidget(note);
    for (const Json& g : _f.gaps)
        col->addWidget(_gapRow(g, sheet->content()));
    sheet->open();
}

void HrScreen::rebuild()
{
    // Old widgets go by deleteLater because a rebuild can be started by a click on one of them,
    // such as Refresh, whose handler may still be running. Only widgets are taken care of here: a
    // layout added straight to _col would leave its widgets behind, so wrap it in a widget as the
    // page below does.
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    QPointer<HrScreen> self(this);
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->addWidget(peopleToolButton(
        platform::ui::Glyph::Calendar, app::tr(QStringLiteral("Employee Profile PDF")), actions, [self] {
            if (self)
                self->_exportEmployeePdf();
        }));
    ah->addWidget(
        peopleToolButton(platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), actions, [self] {
            if (self)
                self->_load();
        }));
    // Added before the loading check, so Refresh and the PDF button stay in reach while figures
    // are read.
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Human Resources")),
        app::tr(QStringLiteral("People Command Center")), actions, this));
    // While loading, the wheel replaces the whole page, module tiles included, and _f is not
    // looked at.
    if (_loading) {
        _col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading HR data...")), this), 1);
        return;
    }
    // The page has no parent until the last line hands it to peopleScroll. A return added in
    // between would leave it and all its children without an owner.
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);
    // Makes a tap handler for a named screen. The handler keeps the bare pointer, so pass string
    // literals only; text from a temporary string would be gone by the time of the click.
    const auto go = [self](const char* screen) {
        return [self, screen] {
            if (self)
                self->_go(QString::fromLatin1(screen));
        };
    };
    const bool hasGaps = !_f.gaps.empty();
    col->addWidget(hrSection(QStringLiteral("People Health"), page));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QColor muted = colmera::mutedText;
    struct Tile {
        QString value;
        const char* label;
        QColor color;
        std::function<void()> tap;
    };
    // The No-shows tile opens the sheet when there are gaps and the attendance screen otherwise.
    // Both arms are wrapped in std::function because two different lambdas have no common type for
    // the conditional. An average rating of zero is shown as a dash, so "no rating" does not look
    // like a bad one.
    const QList<Tile> tiles {
        { QString::number(_f.headcount), "Headcount", colmera::info, go("EmployeesScreen") },
        { QString::number(_f.onShiftNow), "On shift now", colmera::success, go("AttendanceScreen") },
        { QString::number(_f.gaps.size()), "No-shows", hasGaps ? colmera::danger : muted,
            hasGaps ? std::function<void()>([self] {
                if (self)
                    self->_showGaps();
            })
                    : std::function<void()>(go("AttendanceScreen")) },
        { QString::number(_f.lateToday), "Late Today", muted, go("AttendanceScreen") },
        { QString::number(_f.leavePending), "Leave Pending", _f.leavePending ? colmera::accentInk() : muted,
            go("LeaveScreen") },
        { QString::number(_f.advancesPending), "Advances", _f.advancesPending ? colmera::accentInk() : muted,
            go("SalaryAdvancesScreen") },
        { hrMoney(_f.payroll), "Payroll / mo", colmera::scheme().ink, go("PayrollScreen") },
        { _f.avgRating > 0 ? QString::number(roundHalfAway(_f.avgRating, 1), 'f', 1) : QStringLiteral("—"),
            "Avg Rating", colmera::warning, go("PerformanceScreen") },
    };
    // Four tiles to a row: the sixth, Advances, has index 5 and lands in row 1, column 1. The
    // order of the list is thus the order on screen.
    for (int i = 0; i < tiles.size(); ++i)
        grid->addWidget(peopleStat(tiles[i].value, app::tr(QString::fromLatin1(tiles[i].label)),
                            tiles[i].color, page, tiles[i].tap),
            i / 4, i % 4);
    col->addLayout(grid);

    col->addWidget(hrSection(QStringLiteral("Needs Attention"), page));
    // Title and subtitle must arrive ready to show, as they are drawn unchanged by app::tr, while
    // severity and action are English keys translated when the card is drawn.
    struct Attention {
        QString severity, title, subtitle, action;
        std::function<void()> tap;
    };
    // Cards appear in the order of the checks below; nothing sorts them by severity.
    QList<Attention> cards;
    if (_f.leavePending > 0) {
        QString sub;
        // Names the first request and counts the others: three pending give the name followed by
        // "+2 more", and one gives the name alone. The "+2" is isolated as left-to-right so that
        // its sign keeps its place in a right-to-left language. Without a preview the subtitle
        // stays empty and its line is not drawn.
        if (!_f.leavePreview.empty()) {
            sub = rowText(_f.leavePreview.front(), "name");
            if (_f.leavePending >= 2)
                sub += QLatin1Char(' ') + ltrIsolated(QStringLiteral("+") + QString::number(_f.leavePending - 1))
                    + QLatin1Char(' ') + app::tr(QStringLiteral("more"));
        }
        cards.append({ QStringLiteral("MEDIUM"),
            fmtCount(_f.leavePending, QStringLiteral("leave request(s) to approve")), sub,
            QStringLiteral("Review"), go("LeaveScreen") });
    }
    if (_f.advancesPending > 0)
        cards.append({ QStringLiteral("MEDIUM"),
            fmtCount(_f.advancesPending, QStringLiteral("salary advance(s) pending")),
            app::tr(QStringLiteral("Total")) + QLatin1Char(' ') + hrMoney(_f.advancesTotal), QStringLiteral("Review"),
            go("SalaryAdvancesScreen") });
    if (_f.contractsExpiring > 0)
        cards.append({ QStringLiteral("HIGH"),
            fmtCount(_f.contractsExpiring, QStringLiteral("contract(s) expiring in 30 days")),
            _f.contractPreview.empty()
                ? QString()
                : rowText(_f.contractPreview.front(), "name") + QStringLiteral(" + ") + app::tr(QStringLiteral("others")),
            QStringLiteral("Renew"), go("ContractsScreen") });
    if (hasGaps) {
        const Json& first = _f.gaps.front();
        // fmtTimeAgo is given seconds, hence the factor: 5 days become 432000. The cast comes
        // first, so a fraction of a day is dropped and the product is 64-bit.
        QString sub = rowText(first, "name") + QStringLiteral(" — ") + app::tr(QStringLiteral("last seen"))
            + QLatin1Char(' ') + fmtTimeAgo(qint64(rowNumber(first, "days_since")) * 86400);
        if (_f.gaps.size() >= 2)
            sub += QLatin1Char(' ') + ltrIsolated(QStringLiteral("+") + QString::number(_f.gaps.size() - 1))
                + QLatin1Char(' ') + app::tr(QStringLiteral("more"));
        cards.append({ QStringLiteral("HIGH"),
            fmtCount(_f.gaps.size(), QStringLiteral("staff stopped showing up")),
            sub, QStringLiteral("Review"), [self] {
                if (self)
                    self->_showGaps();
            } });
    }
    for (const Attention& a : cards) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setSpacing(3);
        // One colour, taken from the raw severity word, marks the label, the action line and the
        // card itself.
        const QColor tone = hrSeverity(a.severity);
        v->addWidget(peopleText(app::tr(a.severity), 10, QFont::Bold, tone, w));
        auto* t = peopleText(a.title, 14, QFont::DemiBold, colmera::scheme().ink, w);
        t->setMaxLines(2);
        v->addWidget(t);
        if (!a.subtitle.isEmpty())
            v->addWidget(peopleText(peopleLine(a.subtitle), 12, QFont::Normal, colmera::scheme().mutedText, w));
        v->addWidget(peopleText(platform::ui::Mirror::ofApplication().withForward(app::tr(a.action)), 12, QFont::Bold, tone, w));
        QWidget* card = peopleCard(w, page, a.tap, tone);
        card->setObjectName(QStringLiteral("attentionCard"));
        col->addWidget(card);
    }
    // "All clear" means that none of the four checks above made a card. Other figures, such as
    // late arrivals, do not prevent it.
    if (cards.isEmpty()) {
        auto* ok = peopleText(
            QStringLiteral("✓ ") + app::tr(QStringLiteral("All clear — no approvals or attendance issues.")),
            13, QFont::DemiBold, colmera::success, page);
        ok->setObjectName(QStringLiteral("allClear"));
        col->addWidget(peopleCard(ok, page));
    }

    if (hasGaps) {
        auto* head = new QHBoxLayout;
        head->addWidget(hrSection(QStringLiteral("Stopped Showing Up"), page), 1);
        // Four gaps are all shown without a link; with five, the first four are shown and the link
        // opens the sheet holding every one.
        if (_f.gaps.size() > 4) {
            auto* all
                = peopleText(app::tr(QStringLiteral("View all")), 12, QFont::Bold, colmera::accentInk(), page);
            head->addWidget(peopleCard(all, page, [self] {
                if (self)
                    self->_showGaps();
            }));
        }
        col->addLayout(head);
        for (std::size_t i = 0; i < _f.gaps.size() && i < 4; ++i)
            col->addWidget(_gapRow(_f.gaps[i], page));
    }

    col->addWidget(hrSection(QStringLiteral("Attendance"), page));
    auto* att = new QHBoxLayout;
    att->addWidget(peopleStat(
        QString::number(_f.onShiftNow), app::tr(QStringLiteral("On shift now")), colmera::success, page));
    att->addWidget(peopleStat(
        QString::number(_f.workedToday), app::tr(QStringLiteral("Worked today")), colmera::info, page));
    col->addLayout(att);
    auto* note = peopleText(
        app::tr(QStringLiteral("On shift now = currently clocked in. Worked today = distinct staff in the last 24 h — there is no fixed day cutoff for a 24/7 operation.")),
        11, QFont::Normal, colmera::scheme().mutedText, page);
    col->addWidget(note);

    if (!_f.branches.isEmpty()) {
        col->addWidget(hrSection(QStringLiteral("Headcount by Branch"), page));
        auto* strip = new QHBoxLayout;
        strip->setSpacing(8);
        for (const HrBranchRow& b : _f.branches) {
            auto* w = new QWidget;
            auto* v = new QVBoxLayout(w);
            v->addWidget(peopleText(b.branch, 13, QFont::DemiBold, colmera::scheme().ink, w));
            v->addWidget(
                peopleText(fmtCount(b.headcount, QStringLiteral("staff")),
                    12, QFont::Normal, colmera::scheme().mutedText, w));
            // hrRatioTone grades those on shift against the branch's headcount: 2 is green, 1 is
            // amber and any other value is red.
            const int tone = hrRatioTone(b.onShift, b.headcount);
            const QColor c = tone == 2 ? colmera::success : tone == 1 ? colmera::warning : colmera::danger;
            v->addWidget(peopleText(QStringLiteral("✓ ") + QString::number(b.onShift) + QLatin1Char('/')
                    + QString::number(b.headcount) + QLatin1Char(' ') + app::trFor(u"HrScreen", QStringLiteral("in")),
                12, QFont::Bold, c, w));
            QWidget* card = peopleCard(w, page, go("AttendanceScreen"));
            card->setObjectName(QStringLiteral("branchCard"));
            strip->addWidget(card);
        }
        strip->addStretch();
        col->addLayout(strip);
    }

    // Access is read again at every rebuild, so a change of rights shows in the tiles only after
    // the next one. visibleSections takes that access along with the "people" workspace, and only
    // the sections it returns are drawn.
    const ModuleAccess access = currentModuleAccess();
    for (const WorkspaceSection& s : visibleSections(workspaceById(QStringLiteral("people")), access)) {
        col->addWidget(hrSection(s.title, page));
        for (const ModuleEntry& m : s.modules) {
            auto* w = new QWidget;
            auto* v = new QVBoxLayout(w);
            v->setSpacing(1);
            v->addWidget(peopleText(app::tr(m.title), 13, QFont::DemiBold, colmera::scheme().ink, w));
            if (!m.subtitle.isEmpty())
                v->addWidget(
                    peopleText(app::tr(m.subtitle), 11, QFont::Normal, colmera::scheme().mutedText, w));
            // The handler takes its own copy of the name, since `m` is only a reference into the
            // loop's range and the click comes long after the loop has ended.
            const QString screen = m.screen;
            QWidget* card = peopleCard(w, page, [self, screen] {
                if (self)
                    self->_go(screen);
            });
            card->setObjectName(QStringLiteral("moduleTile"));
            col->addWidget(card);
        }
    }
    // The stretch takes up spare height, so a short page keeps its sections together at the top
    // instead of spreading them out.
    col->addStretch();
    _col->addWidget(peopleScroll(page, this), 1);
}

QUILLORA_REGISTER_SCREEN(HrScreen)

} // namespace app
