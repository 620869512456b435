/*
 * Shows, for one chosen branch, which active employees have passed which mandatory programmes. The
 * constructor draws the empty tab and starts _loadBranches(), which fills the chooser. Picking a
 * branch runs selectBranch(), which drops the old rows and hands over to _load(). That reads
 * programmes, then employees, then passes into members, and rebuild() throws the widgets away and
 * redraws them from those members. Both reads can outlast the tab, so they hold it by QPointer and
 * test it after each wait, and _generation decides which of several overlapping loads may still
 * write.
 */
#include "app/screens/hr/training_compliance_tab.h"
#include "app/widgets/screen_scaffold.h"

#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

// Used twice: as the fixed width of the name column and as the blank space before the column
// heads. The two must stay equal, or the heads drift away from the marks under them.
constexpr int kComplianceNameWidth = 150;

// The label arrives as the English key and is translated here, so callers pass it untranslated.
// The name becomes the object name of the box, and the number inside is a child called "count".
// The box has no parent until a layout adopts it.
QWidget* complianceStatBox(const QString& label, int count, const QColor& color, const QString& name)
{
    const QColor c = scheduleInk(color);
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    hrFramedLook(w, colmera::withOpacity(color, 0.1), colmera::withOpacity(color, 0.3), 12);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(8, 10, 8, 10);
    col->setSpacing(2);
    auto* n = peopleText(QString::number(count), 24, QFont::Bold, c, w);
    n->setObjectName(QStringLiteral("count"));
    n->setHAlign(Qt::AlignHCenter);
    col->addWidget(n);
    // "Partial" alone means part-paid elsewhere: the Arabic is looked up with its sense.
    const QString shown = label == QLatin1String("Partial") && appIsArabic()
        ? app::tr(QStringLiteral("Partial compliance"))
        : app::tr(label);
    auto* l = peopleText(shown, 11, QFont::DemiBold, c, w);
    l->setHAlign(Qt::AlignHCenter);
    col->addWidget(l);
    return w;
}

// A missing programme gets the coloured fill without a glyph; the check is drawn just for a pass.
// The object name carries the same distinction.
QLabel* complianceMark(bool passed, QWidget* parent)
{
    auto* m = new QLabel(parent);
    m->setFixedSize(22, 22);
    m->setAlignment(Qt::AlignCenter);
    m->setObjectName(passed ? QStringLiteral("passedMark") : QStringLiteral("missingMark"));
    hrFillLook(m, passed ? colmera::trainingDone.current() : colmera::trainingMissingMark.current(), 11);
    if (passed)
        m->setPixmap(platform::ui::glyphPixmap(platform::ui::Glyph::Check, Qt::white, 14));
    return m;
}

} // namespace

TrainingComplianceTab::TrainingComplianceTab(QWidget* parent)
    : QWidget(parent)
{
    // The column must exist before rebuild(), which clears and fills it. The callback may run
    // before a branch is chosen, because _load() returns at once in that state.
    _col = hrScreenColumn(this, QStringLiteral("complianceTab"), [this] { _load(); });
    rebuild();
    // The returned task is dropped on purpose of control flow: a QCoro task starts at once and
    // runs on without its owner, so the constructor does not wait for the branches.
    _loadBranches();
}

QStringList TrainingComplianceTab::mandatoryIds() const
{
    QStringList ids;
    for (const TrainingProg& p : _programs)
        ids << p.id;
    return ids;
}

// Worked out afresh from the members at each call and not cached, so the figures match whatever
// rows the tab holds at that moment.
TrainingComplianceCounts TrainingComplianceTab::counts() const
{
    return trainingComplianceCounts(_employees, _passes, mandatoryIds());
}

// Independent of the compliance load: it touches neither _loading nor _generation. Finishing late
// is harmless to a running load, since the rebuild here still finds _loading set and draws the
// spinner again.
QCoro::Task<> TrainingComplianceTab::_loadBranches()
{
    QPointer<TrainingComplianceTab> self(this);
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("branches"))
                              .select(QStringLiteral("id, name"))
                              .eq(QStringLiteral("is_active"), true)
                              .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                              .limit(50)
                              .execute();
        // The tab may have been destroyed during the wait, in which case no member may be touched.
        if (!self)
            co_return;
        self->_branches = rowsOf(rows);
        self->rebuild();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            trainingFailure(self, QStringLiteral("Could not load branches: "), failure);
    }
}

// The id is taken by value because a reference could dangle once the coroutine suspends. Employees
// and passes are cleared first, so one branch's people are not shown under another's name; the
// programmes stay, as they do not depend on the branch.
QCoro::Task<> TrainingComplianceTab::selectBranch(QString id)
{
    _branchId = id;
    _employees.clear();
    _passes.clear();
    rebuild();
    co_await _load();
}

// Reads in three steps, and each step may be overtaken. A run without a branch, or one overtaken
// by a newer run, ends without emitting loaded().
QCoro::Task<> TrainingComplianceTab::_load()
{
    if (!_branchId)
        co_return;
    QPointer<TrainingComplianceTab> self(this);
    // A branch chosen while an earlier one loads wins: only the newest run applies.
    const quint64 generation = ++_generation;
    // Copied because _branchId can change while this run waits, and the employee query must keep
    // to the branch it started with.
    const QString branch = *_branchId;
    _loading = true;
    rebuild();
    // Example: the load of branch A gets generation 1, then choosing B raises the counter to 2.
    // When A's answer arrives, 1 no longer equals 2 and it is dropped, with _loading left for B's
    // run to clear. The pointer is tested first, since the counter lives in the tab.
    auto current = [self, generation] { return self && generation == self->_generation; };
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json progRows = co_await db.from(QStringLiteral("training_programs"))
                                  .select(trainingProgramSelect())
                                  .eq(QStringLiteral("is_mandatory"), true)
                                  .eq(QStringLiteral("is_active"), true)
                                  .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                  .limit(200)
                                  .execute();
        if (!current())
            co_return;
        QList<TrainingProg> programs;
        for (const Json& r : rowsOf(progRows))
            programs << TrainingProg::fromMap(r);
        self->_programs = programs;
        const Json empRows = co_await db.from(QStringLiteral("employees"))
                                 .select(QStringLiteral("id, name, department"))
                                 .eq(QStringLiteral("is_active"), true)
                                 .eq(QStringLiteral("branch_id"), branch)
                                 .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
                                 .limit(200)
                                 .execute();
        if (!current())
            co_return;
        self->_employees = rowsOf(empRows);
        // Cleared before the test below, because a refresh that skips the third read would
        // otherwise keep passes from the previous run.
        self->_passes.clear();
        if (!self->_employees.empty() && !self->_programs.isEmpty()) {
            QStringList ids;
            for (const Json& e : self->_employees)
                ids << rowText(e, "id");
            // The programme is reached through the session of each enrolment. One employee can
            // have several passed enrolments, so the limit of 200 employees does not bound these
            // rows and they are read in pages.
            auto passQuery = db.from(QStringLiteral("training_enrollments"));
            passQuery.select(QStringLiteral("employee_id, training_sessions(program_id)"))
                .eq(QStringLiteral("status"), QStringLiteral("passed"))
                .in(QStringLiteral("employee_id"), ids);
            const Rows passRows = co_await readAllPages(std::move(passQuery));
            if (!current())
                co_return;
            self->_passes = trainingPassMap(passRows);
        }
        settleLoad(self.data(), self->_loading, &TrainingComplianceTab::rebuild);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!current())
            co_return;
        // The flag must fall before rebuild(), which would otherwise draw the spinner again.
        // loaded() is emitted here too, so a listener also hears of a run that failed.
        self->_loading = false;
        self->rebuild();
        trainingFailure(self, QStringLiteral("Could not load compliance data: "), failure);
        emit self->loaded();
    }
}

// The chooser is drawn first in every state, so another branch can be picked during a load. Below
// it comes the prompt, the spinner or the grid.
void TrainingComplianceTab::rebuild()
{
    scheduleClear(_col);
    QPointer<TrainingComplianceTab> self(this);
    const colmera::Scheme& s = colmera::scheme();
    auto* top = new QVBoxLayout;
    top->setContentsMargins(16, 12, 16, 8);
    top->setSpacing(4);
    top->addWidget(
        peopleText(app::tr(QStringLiteral("Select Branch")), 12, QFont::DemiBold, s.mutedText, this));
    auto* branch = new QComboBox(this);
    branch->setObjectName(QStringLiteral("branchChoice"));
    branch->setPlaceholderText(app::tr(QStringLiteral("Select Branch")));
    for (const Json& b : _branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    // Index -1 selects nothing and lets the placeholder show; findData() gives the same -1 for a
    // branch that is not in the list. Setting the index starts no load, because activated reports
    // user choices alone.
    branch->setCurrentIndex(_branchId ? branch->findData(*_branchId) : -1);
    // The id is copied out of the box before selectBranch() runs, as that call rebuilds the tab
    // and replaces this very box.
    connect(branch, &QComboBox::activated, this, [self, branch](int i) {
        if (self)
            self->selectBranch(branch->itemData(i).toString());
    });
    top->addWidget(branch);
    _col->addLayout(top);
    if (!_branchId) {
        _col->addWidget(trainingEmptyState(QStringLiteral("pin"),
                            QStringLiteral("Select a branch to view compliance"), this),
            1);
        return;
    }
    if (_loading) {
        _col->addWidget(new platform::ui::Spinner(colmera::accent, 36, 4, this), 1, Qt::AlignCenter);
        return;
    }
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 4, 16, 40);
    list->setSpacing(8);
    const TrainingComplianceCounts c = counts();
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    boxes->addWidget(complianceStatBox(QStringLiteral("Compliant"), c.compliant, colmera::trainingDone.current(),
                         QStringLiteral("compliant")),
        1);
    boxes->addWidget(
        complianceStatBox(QStringLiteral("Partial"), c.partial, colmera::trainingUnderway.current(), QStringLiteral("partial")),
        1);
    boxes->addWidget(complianceStatBox(QStringLiteral("No Training"), c.noTraining, colmera::alertRed.current(),
                         QStringLiteral("noTraining")),
        1);
    list->addLayout(boxes);
    if (!_programs.isEmpty()) {
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        head->addSpacing(kComplianceNameWidth);
        for (const TrainingProg& p : _programs) {
            // The head shows what trainingColumnHead makes of the name, and the tooltip keeps the
            // full name.
            auto* h = peopleText(trainingColumnHead(p.name), 10, QFont::DemiBold, s.mutedText, host);
            h->setHAlign(Qt::AlignHCenter);
            h->setToolTip(p.name);
            h->setObjectName(QStringLiteral("columnHead"));
            head->addWidget(h, 1);
        }
        list->addLayout(head);
    }
    for (const Json& e : _employees) {
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("employeeRow"));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 4, 0, 4);
        // The same spacing as in the head row, with no side margins, so that the equally stretched
        // marks fall under their heads.
        r->setSpacing(4);
        auto* names = new QWidget(row);
        names->setFixedWidth(kComplianceNameWidth);
        auto* nc = new QVBoxLayout(names);
        nc->setContentsMargins(0, 0, 0, 0);
        nc->setSpacing(1);
        auto* n = peopleText(rowText(e, "name"), 13, QFont::DemiBold, s.ink, names);
        n->setMaxLines(1);
        nc->addWidget(n);
        if (const QString dept = rowText(e, "department"); !dept.isEmpty())
            nc->addWidget(peopleText(dept, 10, QFont::Normal, s.mutedText, names));
        r->addWidget(names);
        if (_programs.isEmpty()) {
            r->addWidget(peopleText(app::tr(QStringLiteral("No mandatory programs defined")), 11,
                             QFont::Normal, s.mutedText, row),
                1);
        } else {
            // An employee without passes may have no entry in the map, which is why find() is
            // used: the row then gets a missing mark for each programme. With passes for P1 and
            // programmes P1 and P2, the row shows one check and one missing mark.
            const auto it = _passes.find(rowText(e, "id"));
            for (const TrainingProg& p : _programs)
                r->addWidget(complianceMark(it != _passes.end() && it->second.contains(p.id), row), 1,
                    Qt::AlignCenter);
        }
        list->addWidget(row);
    }
    list->addStretch();
    _col->addWidget(peopleScroll(host, this), 1);
}

} // namespace app
