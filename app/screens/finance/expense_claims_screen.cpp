/*
 * Lists the latest expense claims with totals, a status filter, a sheet for filing a claim, and
 * approve or reject buttons for those who may decide. ExpenseClaimsScreen::_load fills _claims and
 * _employees through readClaims, and rebuild draws the page from these plus _filter, _loading and
 * _deciding, so a change of state has to be followed by a rebuild. Filing and deciding write to
 * the expense_claims table, and the list catches up by reading it again, not by editing the rows
 * held here. ClaimSheet hangs on the window, not on the screen, so it checks that the screen still
 * exists before reloading it.
 */
#include "app/screens/finance/expense_claims_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace app {

namespace {

// These labels are also the filter keys: claimsFiltered lower-cases them to get the stored status,
// and setFilter accepts no others. Renaming one changes what it matches.
const QStringList kClaimFilters { QStringLiteral("All"), QStringLiteral("Pending"),
    QStringLiteral("Approved"), QStringLiteral("Rejected") };
// Shown and stored in the same wording: the picker takes them untranslated and ClaimSheet::submit
// writes the chosen text into the category column.
const QStringList kClaimCategories { QStringLiteral("Transport"), QStringLiteral("Supplies"),
    QStringLiteral("Food"), QStringLiteral("Uniform"), QStringLiteral("Other") };

platform::ui::TextBlock* claimText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// The latest expense claims and the active staff who may claim.
struct ClaimsRead {
    Json claims;
    Rows employees;
};

// The staff are asked for once the claims have arrived, and a failure in either read fails the
// whole load. The coroutine holds nothing of the screen, so the screen may close while it waits.
QCoro::Task<ClaimsRead> readClaims()
{
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("expense_claims"));
    // The claimant's name and role come nested in the claim row under "employees", where _card
    // reads them. Totals, pending count and filters cover the rows returned here, 200 at most.
    q.select(QStringLiteral("id, amount, status, description, employees(name, role)"))
        .order(QStringLiteral("created_at"))
        .limit(200);
    Json claims = co_await q.execute();
    Rows employees = co_await RefData::activeEmployees();
    co_return ClaimsRead { std::move(claims), std::move(employees) };
}

} // namespace

// A status that is neither pending nor approved takes the danger colour, rejected included. _card
// turns a null status into pending before it asks.
QColor claimStatusColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return colmera::warning;
    if (status == QLatin1String("approved"))
        return colmera::success;
    return colmera::danger;
}

// Works on the rows in memory, without a new read: "Approved" becomes "approved" and must equal
// the status exactly. Rows keep their order, and the result is a copy, so _claims stays whole for
// the totals.
Rows claimsFiltered(const Rows& claims, const QString& filter)
{
    if (filter == QLatin1String("All"))
        return claims;
    Rows out;
    const QString want = filter.toLower();
    for (const Json& c : claims)
        if (rowText(c, "status") == want)
            out.push_back(c);
    return out;
}

// One pass over the claims, in which rejected ones add to nothing. Pending 100 and 50, approved 30
// and rejected 70 give pendingCount 2, pending 150 and approved 30. rebuild passes the unfiltered
// claims, so the figures hold still while the filter changes.
ClaimTotals claimTotalsOf(const Rows& claims)
{
    ClaimTotals t;
    MoneySum pending, approved;
    for (const Json& c : claims) {
        const QString s = rowText(c, "status");
        if (s == QLatin1String("pending")) {
            ++t.pendingCount;
            pending += rowNumber(c, "amount");
        } else if (s == QLatin1String("approved")) {
            approved += rowNumber(c, "amount");
        }
    }
    t.pending = pending.value();
    t.approved = approved.value();
    return t;
}

// --- the filing sheet

ClaimSheet::ClaimSheet(ExpenseClaimsScreen* screen, const Rows& employees)
    : platform::ui::BottomSheet(screen->window(), 0.95)
    , _screen(screen)
{
    setObjectName(QStringLiteral("claimSheet"));
    // The sheet is deleted once closed, so code that runs after a close must not count on it still
    // being there.
    setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(10, &col);
    col->addWidget(claimText(
        app::tr(QStringLiteral("Submit Expense Claim")), 17, QFont::Bold, colmera::scheme().ink, content));
    _employee = new QComboBox(content);
    _employee->setObjectName(QStringLiteral("employeePicker"));
    // The prompt entry carries an invalid QVariant, which submit takes as no choice. The other
    // entries carry the employee id as data, so two people with the same name stay distinct. With
    // an empty staff list the prompt is the sole entry and no claim can be filed.
    _employee->addItem(app::tr(QStringLiteral("Select employee")), QVariant());
    for (const Json& e : employees)
        _employee->addItem(rowText(e, "name"), rowText(e, "id"));
    col->addWidget(_employee);
    _category = new QComboBox(content);
    _category->setObjectName(QStringLiteral("categoryPicker"));
    _category->addItems(kClaimCategories);
    col->addWidget(_category);
    _amount = new NumberField(NumberRules::amount(), content);
    _amount->edit()->setObjectName(QStringLiteral("amountField"));
    _amount->setPlaceholderText(app::tr(QStringLiteral("Amount (EGP)")));
    _amount->edit()->setMinimumHeight(40);
    col->addWidget(_amount);
    _description = new QLineEdit(content);
    _description->setObjectName(QStringLiteral("descriptionField"));
    _description->setPlaceholderText(app::tr(QStringLiteral("Description")));
    _description->setMinimumHeight(40);
    col->addWidget(_description);
    _submit = new QPushButton(app::tr(QStringLiteral("Submit")), content);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(44);
    paintSolidButton(_submit, cssColor(colmera::fillUnderWhite(colmera::accent)), 10, QStringLiteral("font-weight:600;"),
        cssColor(colmera::scheme().raised), cssColor(colmera::scheme().mutedText));
    col->addWidget(_submit);
    QPointer<ClaimSheet> self(this);
    connect(_submit, &QPushButton::clicked, this, [self] {
        if (self)
            self->submit();
    });
    setPanelColor(colmera::scheme().page);
    setContent(new platform::ui::SheetScrollBody(content));
}

QLineEdit* ClaimSheet::amountField() const
{
    return _amount->edit();
}

// Checks the form, inserts one row and, on success, closes the sheet and reloads the screen.
// submitFinished reports the outcome, false after a failed check or insert. A call made while
// another is under way returns without the signal, as does one whose sheet is gone after the wait.
QCoro::Task<> ClaimSheet::submit()
{
    if (_submitting)
        co_return;
    QPointer<ClaimSheet> self(this);
    const QVariant employee = _employee->currentData();
    if (!employee.isValid() || employee.toString().isEmpty()) {
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Warning, app::tr(QStringLiteral("Select employee")));
        emit submitFinished(false);
        co_return;
    }
    const std::optional<double> amount = _amount->checkedPositive();
    // Without a usable amount it stops before the form is locked, so the entry can be corrected
    // and sent again.
    if (!amount) {
        emit submitFinished(false);
        co_return;
    }
    Json row = Json::object();
    row["employee_id"] = platform::toUtf8(employee.toString());
    row["amount"] = *amount;
    row["description"] = platform::toUtf8(_description->text().trimmed());
    row["category"] = platform::toUtf8(_category->currentText());
    // A new claim starts as pending, the state in which _card offers the decision buttons.
    row["status"] = "pending";
    const std::optional<QString>& branch = AppState::instance().selectedBranchId();
    // With no branch selected, an explicit null is written instead of leaving the column out of
    // the row.
    row["branch_id"] = branch ? Json(platform::toUtf8(*branch)) : Json(nullptr);
    // Set after the checks, so a refused form stays usable. From here the flag turns further calls
    // away and the button is disabled. A failed insert undoes both, while success leaves them, so
    // a closing sheet cannot file the claim twice.
    _submitting = true;
    _submit->setEnabled(false);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("expense_claims"))
            .insert(row)
            .execute();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        // The sheet can be deleted during the wait, so its members are reached through self, and
        // only after this check.
        if (!self)
            co_return;
        self->_submitting = false;
        self->_submit->setEnabled(true);
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not submit claim: "), why), colmera::danger);
        emit self->submitFinished(false);
        co_return;
    }
    if (!self)
        co_return;
    // Taken out of the sheet before close(), which leads to the sheet's deletion. The reload below
    // waits again and must not depend on the sheet.
    QPointer<ExpenseClaimsScreen> screen = self->_screen;
    emit self->submitFinished(true);
    self->close();
    // The reload is what brings the new claim into the list and the totals.
    if (screen)
        co_await screen->_load();
}

// --- the screen

ExpenseClaimsScreen::ExpenseClaimsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExpenseClaimsScreen"));
    _col = screenColumn(this);
    QPointer<ExpenseClaimsScreen> self(this);
    // The action is the screen's own: it goes with the screen.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // A change of app state redraws from the rows at hand and reads nothing. During a load it is
    // skipped, as the load passes rebuild to settleLoad and draws the page when it ends.
    connect(&AppState::instance(), &AppState::changed, this, [self] {
        if (self && !self->_loading)
            self->rebuild();
    });
    rebuild();
    _load();
}

bool ExpenseClaimsScreen::isApprover() const
{
    return cashRoleDecides();
}

// A label outside kClaimFilters leaves the current filter as it is. The rows are already in
// memory, so a rebuild is enough and nothing is read.
void ExpenseClaimsScreen::setFilter(const QString& label)
{
    if (!kClaimFilters.contains(label))
        return;
    _filter = label;
    rebuild();
}

// Draws the loading state before it returns, then has _loads run readClaims. Success replaces
// claims and staff together, while the failure handler leaves both as last read, so a failed
// refresh does not empty the list.
QCoro::Task<LoadOutcome> ExpenseClaimsScreen::_load()
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, readClaims,
        [](ExpenseClaimsScreen& s, ClaimsRead read) {
            s._claims = rowsOf(read.claims);
            s._employees = std::move(read.employees);
            settleLoad(&s, s._loading, &ExpenseClaimsScreen::rebuild);
        },
        [](ExpenseClaimsScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &ExpenseClaimsScreen::rebuild,
                failureLine(QStringLiteral("Could not load claims: "), cashErrorText(e)));
        });
}

// Both strings come by value because the coroutine outlives the call, and a rebuild may remove the
// button whose handler supplied them.
QCoro::Task<> ExpenseClaimsScreen::_updateStatus(QString id, QString status)
{
    // An id in _deciding has a decision under way, so a second click on either of its buttons does
    // nothing.
    if (_deciding.contains(id))
        co_return;
    Json values = Json::object();
    values["status"] = platform::toUtf8(status);
    // A claim still without a status is offered as pending: it is decided from that state.
    std::optional<QString> seen = QStringLiteral("pending");
    // Looks the claim up in the rows the card was drawn from. A null status empties the optional,
    // otherwise "pending" stands, and the result goes along as the state the decision starts from.
    for (const Json& c : _claims)
        if (rowText(c, "id") == id && rowField(c, "status").is_null())
            seen.reset();
    // The flow gets a pointer to this screen's own _deciding, the same set _card consults for busy
    // buttons, together with callbacks to redraw, to reload and to announce the decision.
    CashDecisionFlow flow { this, &_deciding, [this] { rebuild(); },
        [this]() -> QCoro::Task<> { co_await _load(); }, [this] { emit decided(); },
        app::tr(QStringLiteral("Could not update claim: ")) };
    co_await cashDecideOnScreen(
        std::move(flow), QStringLiteral("expense_claims"), id, std::move(values), std::move(seen));
}

// Keeps to one sheet at a time: while _sheet stands, a further call returns it. The staff go in as
// last read and are copied into the picker, so a later reload does not change an open sheet.
ClaimSheet* ExpenseClaimsScreen::_addClaim()
{
    if (_sheet)
        return _sheet;
    _sheet = new ClaimSheet(this, _employees);
    _sheet->open();
    return _sheet;
}

// Makes the top bar and the body anew from the current state. It also runs before the first read,
// when the claims are empty and the totals come out as 0.
void ExpenseClaimsScreen::rebuild()
{
    const ClaimTotals totals = claimTotalsOf(_claims);
    QPointer<ExpenseClaimsScreen> self(this);
    if (_topBar) {
        _col->removeWidget(_topBar);
        // The refresh button sits in this bar and its click leads here through _load, so the bar
        // has to survive until the signal has returned.
        _topBar->deleteLater();
    }
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    _topBar = new AppTopBar(QStringLiteral("Expense Claims"),
        QString::number(totals.pendingCount) + QLatin1Char(' ') + app::tr(QStringLiteral("pending")), refresh, this);
    // Index 0 keeps the bar at the top, since the body of the last rebuild is still in the column
    // at this point.
    _col->insertWidget(0, _topBar);

    // The body is replaced before the widgets below are made, because they are created as children
    // of _body.
    QVBoxLayout* col = replaceBody(_col, _body, this, false, QStringLiteral("claimsBody"));

    auto* boxes = new QHBoxLayout;
    boxes->setContentsMargins(16, 12, 16, 4);
    boxes->setSpacing(10);
    // Builds one totals box and adds it with stretch 1, so the two boxes get equal shares of the
    // width. The caption is translated here, the value is printed as given, and one colour serves
    // both figure and border.
    auto box = [&](const QString& value, const QString& caption, const QColor& c, const char* name) {
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        auto* val = claimText(value, 18, QFont::Bold, c, inner);
        val->setObjectName(QString::fromLatin1(name));
        v->addWidget(val);
        v->addWidget(claimText(app::tr(caption), 11, QFont::Normal, colmera::scheme().mutedText, inner));
        AppCard::Options o;
        o.borderColor = c;
        boxes->addWidget(new AppCard(inner, o, _body), 1);
    };
    box(cashWholeMoney(totals.pending), QStringLiteral("Pending"), colmera::warning, "pendingTotal");
    box(cashWholeMoney(totals.approved), QStringLiteral("Approved"), colmera::success, "approvedTotal");
    col->addLayout(boxes);
    col->addWidget(cashChipRow(
        kClaimFilters, _filter,
        [self](const QString& label) {
            if (self)
                self->setFilter(label);
        },
        _body));

    const Rows shown = claimsFiltered(_claims, _filter);
    // The loading state takes the place of the list alone. Totals, filter chips and the Submit
    // Claim button are still drawn, so a claim can be started during a reload.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else if (shown.empty()) {
        auto* none = new QWidget(_body);
        none->setObjectName(QStringLiteral("noClaims"));
        auto* v = new QVBoxLayout(none);
        v->addStretch();
        auto* t = claimText(app::tr(QStringLiteral("No expense claims yet")), 14, QFont::DemiBold,
            colmera::scheme().mutedText, none);
        t->setHAlign(Qt::AlignHCenter);
        v->addWidget(t);
        auto* first = new QPushButton(app::tr(QStringLiteral("Submit First Claim")), none);
        first->setObjectName(QStringLiteral("submitFirst"));
        first->setFlat(true);
        paintLink(first, colmera::scheme().accent, QStringLiteral("font-weight:600;"));
        connect(first, &QPushButton::clicked, this, [self] {
            if (self)
                self->_addClaim();
        });
        v->addWidget(first, 0, Qt::AlignHCenter);
        v->addStretch();
        col->addWidget(none, 1);
    } else {
        col->addWidget(cardColumnScroll(
                           shown, [this](const Json& c, QWidget* page) { return _card(c, page); }, _body,
                           QMargins(16, 6, 16, 72)),
            1);
    }
    addFabRow(col, revenueFab(
                       app::tr(QStringLiteral("Submit Claim")), QStringLiteral("submitClaim"),
                       [self] {
                           if (self)
                               self->_addClaim();
                       },
                       _body));
}

QWidget* ExpenseClaimsScreen::_card(const Json& claim, QWidget* parent)
{
    // A null status counts as pending, so such a claim can be decided too; _updateStatus makes the
    // matching exception when it sets the state it expects.
    const QString status
        = rowField(claim, "status").is_null() ? QStringLiteral("pending") : rowText(claim, "status");
    const QColor color = claimStatusColor(status);
    const QString id = rowText(claim, "id");
    const Json& emp = rowField(claim, "employees");
    QPointer<ExpenseClaimsScreen> self(this);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* name = claimText(rowText(emp, "name"), 14, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("claimName"));
    top->addWidget(name, 1);
    auto* amount
        = claimText(cashWholeMoney(rowNumber(claim, "amount")), 14, QFont::Bold, colmera::scheme().ink, inner);
    amount->setObjectName(QStringLiteral("claimAmount"));
    top->addWidget(amount);
    v->addLayout(top);
    auto* sub = claimText(app::tr(rowText(emp, "role")) + QStringLiteral(" · ") + rowText(claim, "description"), 11,
        QFont::Normal, colmera::scheme().mutedText, inner);
    sub->setObjectName(QStringLiteral("claimLine"));
    v->addWidget(sub);
    v->addWidget(cashPill(statusText(status).toUpper(), color, inner), 0, Qt::AlignLeading);
    // A decided claim shows its pill without buttons, and so does a pending one when the viewer's
    // role may not decide.
    if (status == QLatin1String("pending") && isApprover()) {
        auto* h = new QHBoxLayout;
        // Busy is held per claim: both buttons of this card are marked while its decision is under
        // way, and the other cards are not affected.
        const bool busy = _deciding.contains(id);
        // Approve before reject, each tinted in its own colour.
        for (const auto& [label, name, decision, color] :
            { std::tuple(app::tr(QStringLiteral("Approve")), QStringLiteral("approve_"),
                  QStringLiteral("approved"), colmera::success),
                std::tuple(app::tr(QStringLiteral("Reject")), QStringLiteral("reject_"),
                    QStringLiteral("rejected"), colmera::danger) })
            h->addWidget(cashDecisionButton(label, name + id, color, CashDecisionLook::Tinted, busy,
                             [self, id, decision = decision] {
                                 if (self)
                                     self->_updateStatus(id, decision);
                             },
                             inner),
                1);
        v->addLayout(h);
    }
    AppCard::Options o;
    // This is the status colour chosen at the top. The loop above reuses the name color for its
    // buttons, which hides this one inside the loop and does not change it.
    o.borderColor = color;
    auto* card = new AppCard(inner, o, parent);
    // The claim id in the object names of the card and its buttons tells them apart from those of
    // the other claims.
    card->setObjectName(QStringLiteral("claim_") + id);
    return card;
}

QUILLORA_REGISTER_SCREEN(ExpenseClaimsScreen)

} // namespace app
