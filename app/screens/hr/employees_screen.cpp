/*
 * Reads the active staff and branches from the backend and draws them as a searchable list, with a
 * bottom sheet that adds an employee. _load() replaces both sets of rows together and rebuild()
 * then redraws the whole page, while a change of search text goes through setSearch() and redraws
 * only the rows. The add sheet hands its raw texts to _add(), which validates them, inserts the
 * row and starts another _load() so that the list picks it up. Button handlers hold the screen
 * through a QPointer and do nothing once it is gone.
 */
#include "app/screens/hr/employees_screen.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/data/ref_data.h"
#include "app/domain/hr/employee_model.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The active staff (their private details merged in) and the active branches.
struct EmployeesRead {
    Rows employees, branches;
};

// The reads are awaited one after another, so an exception in one ends the whole read and no
// half-filled result is returned. At most 500 employees, the first by name, and 50 branches are
// read; the search and the count in the top bar work on these rows alone.
QCoro::Task<EmployeesRead> readEmployees()
{
    auto& db = platform::backend::BackendClient::instance();
    const Json rows = co_await db.from(QStringLiteral("employees"))
                          .select(QStringLiteral("id, name, role, branches(name)"))
                          .eq(QStringLiteral("is_active"), true)
                          .order(QStringLiteral("name"))
                          .limit(500)
                          .execute();
    // The select above names no salary. The pay shown on a card comes from the details merged in
    // here, and an employee without them has a null salary.
    Rows merged = co_await EmployeePrivate::merge(rowsOf(rows));
    const Json branches = co_await db.from(QStringLiteral("branches"))
                              .select(QStringLiteral("id, name"))
                              .eq(QStringLiteral("is_active"), true)
                              .limit(50)
                              .execute();
    co_return EmployeesRead { std::move(merged), rowsOf(branches) };
}

} // namespace

EmployeesScreen::EmployeesScreen(QWidget* parent)
    : QWidget(parent)
{
    // _col has to be set before rebuild(), which empties and refills it. That first rebuild() runs
    // with _loading still true, before there are rows.
    _col = hrScreenColumn(this, QStringLiteral("EmployeesScreen"), [this] { _load(); });
    rebuild();
    _load();
}

// Keeps the backend's name order and ignores case: a search for "AN" finds names holding "an" or
// "An". An empty search matches every row, because each string contains the empty one. The text is
// not trimmed, so a trailing space counts.
Rows EmployeesScreen::_filtered() const
{
    const QString q = _search.toLower();
    Rows out;
    for (const Json& e : _employees)
        if (rowText(e, "name").toLower().contains(q))
            out.push_back(e);
    return out;
}

void EmployeesScreen::setSearch(const QString& s)
{
    _search = s;
    // Only the rows are redrawn. A full rebuild() would also replace the search field the user is
    // typing in.
    rebuildList();
}

QCoro::Task<LoadOutcome> EmployeesScreen::_load()
{
    // The store step receives the screen as an argument instead of capturing it, and moves staff
    // and branches in together, so the list and the branch choices come from the same read.
    return _loads.runSettled(this, &EmployeesScreen::_loading, &EmployeesScreen::rebuild,
        QStringLiteral("Could not load employees: "), readEmployees,
        [](EmployeesScreen& s, EmployeesRead read) {
            s._employees = std::move(read.employees);
            s._branches = std::move(read.branches);
        });
}

void EmployeesScreen::rebuild()
{
    // takeAt() hands the layout item to the caller, hence the delete. The widget goes through
    // deleteLater() because a redraw may start in a signal of one of these widgets, which must
    // outlive its own handler.
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old list column goes away with the widgets dropped above, so the pointer is cleared
    // before anything can use it.
    _listCol = nullptr;
    QPointer<EmployeesScreen> self(this);
    auto* add = new QPushButton(QStringLiteral("+ ") + app::tr(QStringLiteral("Add")));
    add->setObjectName(QStringLiteral("addEmployee"));
    hrFilledButtonLook(add, colmera::accent, 14, QStringLiteral("padding:6px 14px;font-weight:700;"));
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_showAddEmployee();
    });
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Employees")),
        fmtCount(_employees.size(), QStringLiteral("active staff")), add, this));
    // _search is passed in so that the typed text survives a full redraw. A null result means
    // there is no list to fill, and rebuildList() returns early for the same reason.
    _listCol = hrSearchList(_col, this, _search, app::tr(QStringLiteral("Search employees...")), 10, 6,
        _loading, hrSearchSetter(self), &_listHost);
    if (_listCol)
        rebuildList();
}

void EmployeesScreen::rebuildList()
{
    if (!_listCol)
        return;
    while (QLayoutItem* item = _listCol->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    QPointer<EmployeesScreen> self(this);
    const Rows rows = _filtered();
    // Reached both when there are no staff and when the search matches nobody.
    if (rows.empty()) {
        _listCol->addStretch();
        _listCol->addWidget(peopleCentred(app::tr(QStringLiteral("No employees found")), _listHost));
        auto* link = new QPushButton(app::tr(QStringLiteral("Add your first employee")), _listHost);
        link->setFlat(true);
        hrLinkLook(link, colmera::accentInk(), 700);
        connect(link, &QPushButton::clicked, this, [self] {
            if (self)
                self->_showAddEmployee();
        });
        _listCol->addWidget(link, 0, Qt::AlignHCenter);
        _listCol->addStretch();
        return;
    }
    const bool arabic = appIsArabic();
    QScrollArea* scroll = enclosingScroll(_listHost);
    feedRowsAsSeen(scroll, _listCol, rows, [this, self](const Json& e) -> QWidget* {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(4, 4, 4, 4);
        h->setSpacing(10);
        const QString name = rowText(e, "name");
        // A null name is passed as an empty string, so the initials are not taken from whatever
        // text rowText() gives for null.
        h->addWidget(peopleAvatar(
            nameInitials(rowField(e, "name").is_null() ? QString() : name), 38, 14, 8, colmera::accent, w));
        auto* mid = new QVBoxLayout;
        mid->setSpacing(2);
        mid->addWidget(peopleText(name, 14, QFont::DemiBold, colmera::scheme().ink, w));
        const QString role = rowText(e, "role");
        // A role "Cashier" in a branch "Main" reads "Cashier · Main"; an empty role reads "Staff".
        mid->addWidget(peopleText(app::tr(role.isEmpty() ? QStringLiteral("Staff") : role)
                + QStringLiteral(" · ") + rowText(rowField(e, "branches"), "name"),
            12, QFont::Normal, colmera::scheme().mutedText, w));
        h->addLayout(mid, 1);
        // The test is for null, not for zero: a salary of 0 is still drawn, a missing one leaves
        // the space empty.
        if (!rowField(e, "salary").is_null()) {
            auto* pay = peopleText(withCurrency(fmtNum(rowNumber(e, "salary")), QLatin1Char(' ')),
                13, QFont::Bold, colmera::accentInk(), w);
            pay->setObjectName(QStringLiteral("salary"));
            h->addWidget(pay);
        }
        // Id and name are copied here because the tap comes long after the reference e has ended.
        const Json args { { "employeeId", rowText(e, "id").toStdString() }, { "name", name.toStdString() } };
        QWidget* card = peopleCard(w, _listHost, [self, args] {
            if (self)
                openScreenNamed(self, QStringLiteral("EmployeeFullProfileScreen"), args);
        });
        card->setObjectName(QStringLiteral("employeeRow"));
        return card;
    });
    _listCol->addStretch();
}

platform::ui::BottomSheet* EmployeesScreen::_showAddEmployee()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = peopleSheet(
        this, QStringLiteral("addEmployeeSheet"), app::tr(QStringLiteral("Add Employee")), &col);
    QWidget* body = sheet->content();
    QLineEdit* name = peopleField({}, {}, body, col);
    name->setPlaceholderText(app::tr(QStringLiteral("Full name")));
    name->setObjectName(QStringLiteral("fullName"));
    QLineEdit* role = peopleField({}, {}, body, col);
    role->setPlaceholderText(app::tr(QStringLiteral("Role (e.g. Cashier, Manager)")));
    role->setObjectName(QStringLiteral("role"));
    QLineEdit* phone = peopleField({}, {}, body, col);
    phone->setPlaceholderText(app::tr(QStringLiteral("Phone number")));
    phone->setObjectName(QStringLiteral("phone"));
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLineEdit* salary = peopleField({}, {}, body, col);
    salary->setPlaceholderText(app::tr(QStringLiteral("Monthly salary (EGP)")));
    salary->setObjectName(QStringLiteral("salary"));
    salary->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* branch = new QComboBox(body);
    branch->setObjectName(QStringLiteral("branch"));
    // The id travels as item data, so the chosen name needs no lookup on submit.
    for (const Json& b : _branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    col->addWidget(branch);
    auto* submit = new QPushButton(app::tr(QStringLiteral("Add Employee")), body);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setMinimumHeight(42);
    hrFilledButtonLook(submit, colmera::accent, 10, QStringLiteral("font-weight:700;"));
    col->addWidget(submit);
    QPointer<EmployeesScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(submit, &QPushButton::clicked, sheet, [self, guard, name, role, phone, salary, branch] {
        if (!self || !guard)
            return;
        // A combo box that is given items selects the first one, so the index is -1 here only when
        // no branches were loaded. No branch is then passed, rather than an empty id.
        const std::optional<QString> b = branch->currentIndex() >= 0
            ? std::optional<QString>(branch->currentData().toString())
            : std::nullopt;
        self->_add(name->text(), role->text(), phone->text(), salary->text(), b, guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<bool> EmployeesScreen::_add(QString name, QString role, QString phone, QString salary,
    std::optional<QString> branchId, QPointer<platform::ui::BottomSheet> sheet)
{
    QPointer<EmployeesScreen> self(this);
    // The result carries an error to show, a row to insert, or neither; the last case ends quietly
    // below, as does a submit while another is running.
    const NewEmployee made = newEmployeeRow(name, role, phone, salary, branchId);
    if (!made.error.isEmpty()) {
        platform::ui::showSnackBar(
            sheet ? static_cast<QWidget*>(sheet) : this, app::tr(made.error), colmera::danger);
        co_return false;
    }
    if (!made.row || _adding)
        co_return false;
    const Json row = *made.row;
    // A coroutine lambda reads its captures from the lambda object, not from its own frame.
    // Keeping write and reread as locals of this coroutine holds them alive until the await below
    // ends.
    const std::function<QCoro::Task<>()> write = [row]() -> QCoro::Task<> {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("employees"))
            .insert(row)
            .execute();
    };
    // The list is read again without waiting for it.
    const std::function<QCoro::Task<>()> reread = [self]() -> QCoro::Task<> {
        RefData::invalidateEmployees();
        self->_load();
        co_return;
    };
    // The flag tested above is handed over by address, so the helper can hold it while the insert
    // runs and a second tap is turned away.
    co_return co_await hrSheetWrite(
        this, &_adding, sheet, write, reread, app::tr(QStringLiteral("Could not add employee: ")), false);
}

QUILLORA_REGISTER_SCREEN(EmployeesScreen)

} // namespace app
