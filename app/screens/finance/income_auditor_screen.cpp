/*
 * Records the daily cash audit of a branch and lists the audits of one day. The screen's _load
 * reads audits and branches through readAudits, stores both and redraws with rebuild; a new date
 * or branch filter goes through _load again. The form's submit checks its fields, works out the
 * variance, upserts the row, posts an alert for a large gap, then closes and has the screen
 * reload. Free functions hold the threshold and the wording that form, header and cards share.
 * Network waits can outlast the widgets, so code that runs later reaches form and screen through
 * QPointer.
 */
#include "app/screens/finance/income_auditor_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

QPushButton* auditChip(platform::ui::Glyph glyph, const QString& label, QWidget* parent)
{
    QPushButton* b = cashPickerChip(glyph, label, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLineEdit* auditField(const QString& objectName, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(objectName);
    f->setMinimumHeight(40);
    return f;
}

// The income audits of `date` (at `branch` when one is picked) and the branches.
struct AuditsRead {
    // The raw reply of the query; _load turns it into rows with rowsOf when the read succeeds.
    Json audits;
    Rows branches;
};

// The parameters are taken by value because the coroutine keeps them across its waits, when the
// caller's own strings may be gone. The two reads run one after the other, and a failure of either
// fails the whole load.
QCoro::Task<AuditsRead> readAudits(QString date, std::optional<QString> branch)
{
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("income_audits"));
    // branches(name) nests the branch as an object inside each audit row; _card takes its title
    // from there, not from the separate branch list.
    q.select(QStringLiteral("id, status, variance, apex_revenue, actual_cash, notes, branches(name)"))
        .eq(QStringLiteral("date"), date);
    // Without a picked branch no condition is added, so the day's audits of every branch come
    // back.
    if (branch)
        q.eq(QStringLiteral("branch_id"), *branch);
    // At most 50 rows come back, and the header's totals are summed from these rows, so they cover
    // no more than that.
    q.order(QStringLiteral("created_at")).limit(50);
    Json rows = co_await q.execute();
    Rows branches = co_await RefData::branches();
    co_return AuditsRead { std::move(rows), std::move(branches) };
}

} // namespace

// --- rules

QString incomeAuditStatus(double variance)
{
    // Built on the same test that decides about the alert in submit, so a row saved as
    // "discrepancy" and a posted alert go by one threshold.
    return incomeAuditIsDiscrepancy(variance) ? QStringLiteral("discrepancy") : QStringLiteral("ok");
}

bool incomeAuditIsDiscrepancy(double variance)
{
    // The sign is dropped first, so a shortage counts like a surplus: -150 becomes 150 and is a
    // discrepancy, while 100 compares equal and is not.
    return moneyCompare(std::abs(variance), 100) > 0;
}

// This text is stored in the alert row and is not passed through app::tr, so it stays the same
// whatever language the user has chosen.
QString incomeAuditAlertMessage(double variance, const QString& branchName)
{
    return QStringLiteral("Cash variance of EGP ") + revenueWhole(std::abs(variance)) + QStringLiteral(" at ")
        + branchName;
}

QString incomeAuditVarianceText(double variance)
{
    // The figure is shown without its sign and the word after it gives the direction: -150 reads
    // as 150 with "short", 150 as 150 with "over", and a zero gap gets no word.
    QString out = cashWholeMoney(std::abs(variance));
    if (moneySign(variance) > 0)
        out += QLatin1Char(' ') + app::tr(QStringLiteral("over"));
    else if (moneySign(variance) < 0)
        out += QLatin1Char(' ') + app::tr(QStringLiteral("short"));
    return out;
}

// For example, 5 March 2025 gives "5/3/2025".
QString incomeAuditDateText(QDate day)
{
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

// Discrepancies are counted from the stored status, not worked out again from the variance. An
// empty list gives zeros throughout.
IncomeAuditTotals incomeAuditTotalsOf(const Rows& audits)
{
    IncomeAuditTotals t;
    MoneySum total;
    for (const Json& a : audits) {
        ++t.audited;
        if (rowText(a, "status") == QLatin1String("discrepancy"))
            ++t.discrepancies;
        // Absolute gaps are added so that a surplus at one branch can't hide a shortage at
        // another: 150 over and 150 short total 300, not 0.
        total += std::abs(rowNumber(a, "variance"));
    }
    t.totalVariance = total.value();
    return t;
}

// Each text is read on its own, so one amount may be present while the other is missing. ok() asks
// whether both were read, not whether they are above zero, so a typed 0 is a valid amount.
IncomeAuditAmounts incomeAuditParse(const QString& apex, const QString& cash)
{
    return { numberValue(apex, NumberRules::amount()), numberValue(cash, NumberRules::amount()) };
}

// --- the form

QLineEdit* IncomeAuditSheet::apexField() const
{
    return _apex->edit();
}

QLineEdit* IncomeAuditSheet::cashField() const
{
    return _cash->edit();
}

// The sheet is placed on the screen's window, so `screen` must not be null here, though it may
// disappear later while the form is open. The picker is filled once from `branches`; a later
// reload of the screen doesn't change it.
IncomeAuditSheet::IncomeAuditSheet(IncomeAuditorScreen* screen, const Rows& branches)
    : platform::ui::BottomSheet(screen->window(), 0.95)
    , _screen(screen)
{
    setObjectName(QStringLiteral("incomeAuditSheet"));
    // The form is destroyed after closing, which is why submit and the screen's _sheet hold it
    // through QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(10, &col);
    const auto& s = colmera::scheme();
    col->addWidget(
        revenueText(app::tr(QStringLiteral("Daily Income Audit")), 18, QFont::Bold, s.ink, content));
    col->addWidget(revenueText(app::tr(QStringLiteral("Branch")), 12, QFont::DemiBold, s.secondaryText, content));
    _branch = new QComboBox(content);
    _branch->setObjectName(QStringLiteral("auditBranch"));
    _branch->setMinimumHeight(40);
    // The prompt entry carries an invalid QVariant as its data; submit recognises from this that
    // no branch was picked.
    _branch->addItem(app::tr(QStringLiteral("Select Branch")), QVariant());
    for (const Json& b : branches)
        _branch->addItem(rowText(b, "name"), rowText(b, "id"));
    col->addWidget(_branch);
    col->addWidget(revenueText(
        app::tr(QStringLiteral("APEX System Revenue (EGP)")), 12, QFont::DemiBold, s.secondaryText, content));
    // The two figures are typed amounts; each says what is wrong under itself.
    _apex = new NumberField(auditField(QStringLiteral("apexField"), content), NumberRules::amount(), content);
    col->addWidget(_apex);
    col->addWidget(revenueText(
        app::tr(QStringLiteral("Actual Cash in Drawer (EGP)")), 12, QFont::DemiBold, s.secondaryText, content));
    _cash = new NumberField(auditField(QStringLiteral("cashField"), content), NumberRules::amount(), content);
    col->addWidget(_cash);
    col->addWidget(revenueText(app::tr(QStringLiteral("Notes")), 12, QFont::DemiBold, s.secondaryText, content));
    _notes = auditField(QStringLiteral("notesField"), content);
    col->addWidget(_notes);
    _submit = new QPushButton(app::tr(QStringLiteral("Submit Audit")), content);
    _submit->setObjectName(QStringLiteral("submitAudit"));
    _submit->setMinimumHeight(46);
    paintSubmitButton(_submit);
    col->addWidget(_submit);
    QPointer<IncomeAuditSheet> self(this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
    // owner, and submitFinished reports how it ended.
    connect(_submit, &QPushButton::clicked, this, [self] {
        if (self)
            self->submit();
    });
    setPanelColor(s.page);
    setContent(new platform::ui::SheetScrollBody(content));
}

// Checks the input, saves the audit, posts the alert if needed, then closes the form and reloads
// the screen. Each refusal or failed save emits submitFinished(false) and leaves the form open
// with its text. A failed alert doesn't undo the save, which still counts as a success.
QCoro::Task<> IncomeAuditSheet::submit()
{
    // A second call while a save is running ends here without emitting submitFinished, so a
    // listener hears one result per save.
    if (_submitting)
        co_return;
    QPointer<IncomeAuditSheet> self(this);
    const QVariant branchData = _branch->currentData();
    if (!branchData.isValid() || branchData.toString().isEmpty()) {
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Select a branch first.")), colmera::warning);
        emit submitFinished(false);
        co_return;
    }
    // A figure that does not read in full ("5,000", a blank) is refused under its field,
    // never saved as 0.
    if (!NumberField::checkAll({ _apex, _cash })) {
        emit submitFinished(false);
        co_return;
    }
    // The amounts are optionals, so ok() has to pass before they are dereferenced below.
    const IncomeAuditAmounts amounts = incomeAuditParse(_apex->text(), _cash->text());
    if (!amounts.ok()) {
        platform::ui::showSnackBar(this,
            QStringLiteral("Enter both amounts as plain numbers, without commas (for example 5000)."),
            colmera::warning);
        emit submitFinished(false);
        co_return;
    }
    const QString branchId = branchData.toString();
    // Counted cash minus system revenue: 4,850 in the drawer against 5,000 gives -150, which is
    // short and a discrepancy. Swapping the two would turn "over" and "short" round on the cards.
    const double variance = moneyMinus(*amounts.cash, *amounts.apex);
    const QString status = incomeAuditStatus(variance);
    Json row = Json::object();
    row["branch_id"] = platform::toUtf8(branchId);
    // The day comes from the screen at the moment of submitting; the form has no date field of its
    // own.
    row["date"] = platform::toUtf8(_screen ? _screen->date().toString(Qt::ISODate) : QString());
    row["apex_revenue"] = moneyRound(*amounts.apex);
    row["actual_cash"] = moneyRound(*amounts.cash);
    row["variance"] = variance;
    row["notes"] = platform::toUtf8(_notes->text().trimmed());
    row["status"] = platform::toUtf8(status);
    // Looked up before the first wait, because the alert further down may be written when the
    // screen no longer exists.
    const QString branchName = _screen ? _screen->_branchName(branchId) : QString();
    // Set before the first wait, so neither the button nor another call can start a second save. A
    // failure clears both again; after a success they stay as they are, since the form closes.
    _submitting = true;
    _submit->setEnabled(false);
    auto& db = platform::backend::BackendClient::instance();
    try {
        // Branch and date are part of the conflict key, so auditing the same branch and day again
        // replaces the earlier row instead of adding another.
        co_await db.from(QStringLiteral("income_audits"))
            .upsert(row, QStringLiteral("tenant_id,branch_id,date"))
            .execute();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        // The form may have been closed and destroyed during the wait. From here on members are
        // reached through self, because `this` could be dangling.
        if (!self)
            co_return;
        self->_submitting = false;
        self->_submit->setEnabled(true);
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save audit: "), why), colmera::danger);
        emit self->submitFinished(false);
        co_return;
    }
    // Runs even when the form has gone in the meantime: it uses just local values and the client,
    // so closing the form early doesn't lose the alert.
    if (incomeAuditIsDiscrepancy(variance)) {
        Json alert = Json::object();
        alert["type"] = "finance";
        alert["branch_id"] = platform::toUtf8(branchId);
        alert["message"] = platform::toUtf8(
            incomeAuditAlertMessage(variance, branchName.isEmpty() ? QStringLiteral("branch") : branchName));
        alert["is_read"] = false;
        // It has its own try block so that an error here is shown as a warning and isn't taken for
        // a failed save.
        try {
            co_await db.from(QStringLiteral("alerts")).insert(alert).execute();
        } catch (...) {
            const QString why = friendlyError(std::current_exception());
            // With the form gone there is nothing to anchor the message to, and it is left out.
            QWidget* anchor = self ? static_cast<QWidget*>(self.data()) : nullptr;
            if (anchor)
                platform::ui::showSnackBar(anchor,
                    failureLine(QStringLiteral("Audit saved, but the variance alert could not be posted: "), why),
                    colmera::warning);
        }
    }
    if (!self)
        co_return;
    // Copied out before the signal and close(), because the form may be destroyed while the reload
    // below is awaited and self must not be needed then.
    QPointer<IncomeAuditorScreen> screen = self->_screen;
    emit self->submitFinished(true);
    self->close();
    if (screen)
        co_await screen->_load();
}

// --- the screen

IncomeAuditorScreen::IncomeAuditorScreen(QWidget* parent)
    : QWidget(parent)
    , _date(platform::clock().nowLocal().date())
{
    // The layout returned here is what rebuild fills, so this has to come before the first
    // rebuild.
    _col = acctScreenFrame(this, QStringLiteral("IncomeAuditorScreen"),
        app::tr(QStringLiteral("Income Auditor")), app::tr(QStringLiteral("Daily cash variance tracking")),
        [this] { _load(); });
    rebuild();
    _load();
}

QString IncomeAuditorScreen::_branchName(const QString& id) const
{
    return revenueBranchName(_branches, id);
}

// An ellipsis stands in when a filter is set but its id has no name in the loaded branches.
QString IncomeAuditorScreen::branchChipText() const
{
    if (!_branchFilter)
        return app::tr(QStringLiteral("All"));
    const QString name = _branchName(*_branchFilter);
    return name.isEmpty() ? QStringLiteral("...") : name;
}

// Reads the audits for the current date and filter and shows them. _setDate and _setBranchFilter
// change their member first and then call this, so the new choice is what gets read.
QCoro::Task<LoadOutcome> IncomeAuditorScreen::_load()
{
    _loading = true;
    // Redraws at once with _loading set, so the spinner replaces the old cards and the header
    // leaves out their totals.
    rebuild();
    const QString date = _date.toString(Qt::ISODate);
    // Date and filter are copied into the reader, so a choice made during the wait doesn't alter
    // this read. The two handlers receive the screen as an argument and don't capture `this`.
    return _loads.run(
        this, [date, branch = _branchFilter] { return readAudits(date, branch); },
        [](IncomeAuditorScreen& s, AuditsRead read) {
            s._audits = rowsOf(read.audits);
            s._branches = std::move(read.branches);
            settleLoad(&s, s._loading, &IncomeAuditorScreen::rebuild);
        },
        [](IncomeAuditorScreen& s, const std::exception_ptr& e) {
            // The old audits are dropped so that cards of another day don't stand under the new
            // date. The branches are kept, so the filter chip and the form still have their names.
            s._audits.clear();
            settleLoad(&s, s._loading, &IncomeAuditorScreen::rebuild,
                failureLine(QStringLiteral("Could not load income audits: "), cashErrorText(e)));
        });
}

void IncomeAuditorScreen::_setDate(QDate day)
{
    _date = day;
    _load();
}

void IncomeAuditorScreen::_setBranchFilter(std::optional<QString> branchId)
{
    _branchFilter = std::move(branchId);
    _load();
}

// Returns the form that is already open, if there is one, so tapping twice doesn't stack two forms
// or discard typed figures.
IncomeAuditSheet* IncomeAuditorScreen::_addAudit()
{
    // A sheet that is closing (hidden, not yet deleted) gives way to a fresh one.
    if (_sheet && _sheet->isVisible())
        return _sheet;
    _sheet = new IncomeAuditSheet(this, _branches);
    _sheet->open();
    return _sheet;
}

void IncomeAuditorScreen::_pickDate()
{
    const QDate today = platform::clock().nowLocal().date();
    // Days from 1 January 2024 up to today can be picked. Cancelling gives no value, and the
    // current date stays without a reload.
    const auto picked = platform::ui::pickDate(this, _date, QDate(2024, 1, 1), today,
        app::tr(QStringLiteral("Date")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    if (picked)
        _setDate(*picked);
}

// Lists "All Branches" and then one button per loaded branch; a tap closes the sheet and reloads
// with that filter. No filter is passed as nullopt, not as an empty id.
void IncomeAuditorScreen::_openBranchSheet()
{
    auto* sheet = new platform::ui::BottomSheet(window(), 0.8);
    sheet->setObjectName(QStringLiteral("auditBranchSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 12, 12, 16);
    col->setSpacing(2);
    QPointer<IncomeAuditorScreen> self(this);
    QPointer<platform::ui::BottomSheet> sh(sheet);
    auto add = [&](const QString& label, std::optional<QString> id) {
        // A branch's "&" ("Central Kitchen & Warehouse") is shown, not taken as a shortcut mark.
        auto* b = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), content);
        b->setFlat(true);
        b->setMinimumHeight(42);
        paintLink(b, colmera::scheme().ink, QStringLiteral("text-align:left;padding:0 12px;font-size:14px;"));
        // The handler copies what it needs, because it runs long after this function has returned;
        // the enclosing lambda may capture by reference since it is called just below.
        connect(b, &QPushButton::clicked, content, [self, sh, id] {
            if (sh)
                sh->close();
            if (self)
                self->_setBranchFilter(id);
        });
        col->addWidget(b);
    };
    add(app::tr(QStringLiteral("All Branches")), std::nullopt);
    for (const Json& b : _branches)
        add(rowText(b, "name"), rowText(b, "id"));
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
}

// Draws the whole screen from the members: header, then spinner, empty notice or cards, then the
// button for a new audit. Members must therefore be set before the call, and pointers to widgets
// of the earlier body must not be kept.
void IncomeAuditorScreen::rebuild()
{
    // Comes first because everything below is parented to the new _body.
    QVBoxLayout* col = replaceBody(_col, _body, this, false);
    col->addWidget(_header(_body));
    QPointer<IncomeAuditorScreen> self(this);
    const auto& s = colmera::scheme();
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else if (_audits.empty()) {
        auto* empty = new QWidget(_body);
        empty->setObjectName(QStringLiteral("noAudits"));
        auto* v = new QVBoxLayout(empty);
        v->addStretch();
        auto* icon = new platform::ui::GlyphWidget(platform::ui::Glyph::Shop, s.mutedText, 48, empty);
        v->addWidget(icon, 0, Qt::AlignHCenter);
        auto* t = revenueText(
            app::tr(QStringLiteral("No audits for this date")), 15, QFont::DemiBold, s.mutedText, empty);
        t->setHAlign(Qt::AlignHCenter);
        v->addWidget(t);
        auto* add = new QPushButton(app::tr(QStringLiteral("Add Audit")), empty);
        add->setObjectName(QStringLiteral("addAudit"));
        cashLinkLook(add);
        connect(add, &QPushButton::clicked, this, [self] {
            if (self)
                self->_addAudit();
        });
        v->addWidget(add, 0, Qt::AlignHCenter);
        v->addStretch();
        col->addWidget(empty, 1);
    } else {
        col->addWidget(cardColumnScroll(
                           _audits, [this](const Json& r, QWidget* page) { return _card(r, page); }, _body,
                           QMargins(16, 12, 16, 16)),
            1);
    }
    // Added in all three states, so an audit can be entered while the list is loading or empty.
    addFabRow(col, revenueFab(
                       app::tr(QStringLiteral("New Audit")), QStringLiteral("newAudit"),
                       [self] {
                           if (self)
                               self->_addAudit();
                       },
                       _body));
}

QWidget* IncomeAuditorScreen::_header(QWidget* parent)
{
    const auto& s = colmera::scheme();
    QWidget* panel = cashPanel(QStringLiteral("auditHeader"), s.surface, 0, parent);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 10, 16, 10);
    v->setSpacing(10);
    auto* chips = new QHBoxLayout;
    auto* dateChip = auditChip(platform::ui::Glyph::Calendar, incomeAuditDateText(_date), panel);
    dateChip->setObjectName(QStringLiteral("dateChip"));
    auto* branchChip = auditChip(platform::ui::Glyph::Shop, branchChipText(), panel);
    branchChip->setObjectName(QStringLiteral("branchChip"));
    QPointer<IncomeAuditorScreen> self(this);
    connect(dateChip, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickDate();
    });
    connect(branchChip, &QPushButton::clicked, this, [self] {
        if (self)
            self->_openBranchSheet();
    });
    chips->addWidget(dateChip, 1);
    chips->addWidget(branchChip);
    v->addLayout(chips);
    // The totals appear just when there are loaded rows; otherwise the header holds the two chips
    // alone.
    if (!_loading && !_audits.empty()) {
        const IncomeAuditTotals t = incomeAuditTotalsOf(_audits);
        // One discrepancy turns both its count and the total red. Three gaps of 90 total 270 and
        // still show as a success, because no single row passed the limit.
        const QColor verdict = t.discrepancies == 0 ? colmera::success : colmera::danger;
        auto* stats = new QHBoxLayout;
        stats->setSpacing(8);
        stats->addWidget(
            _stat(QString::number(t.audited), QStringLiteral("Audited"), invInk(colmera::accent), panel), 1);
        stats->addWidget(
            _stat(QString::number(t.discrepancies), QStringLiteral("Discrepancies"), verdict, panel), 1);
        stats->addWidget(
            _stat(cashWholeMoney(t.totalVariance), QStringLiteral("Total Variance"), verdict, panel), 1);
        v->addLayout(stats);
    }
    return panel;
}

QWidget* IncomeAuditorScreen::_stat(
    const QString& value, const QString& label, const QColor& color, QWidget* parent)
{
    const auto& s = colmera::scheme();
    auto* box = new QWidget(parent);
    // The object name is built from the untranslated label, so it is the same in every language:
    // "Total Variance" gives "stat_Total_Variance". The visible label is translated separately
    // below.
    box->setObjectName(
        QStringLiteral("stat_") + label.simplified().replace(QLatin1Char(' '), QLatin1Char('_')));
    box->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(box, s.raised, s.line, 8, QStringLiteral("border-top:3px solid %1;").arg(cssColor(color)));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(2);
    auto* val = revenueText(value, 16, QFont::Bold, color, box);
    val->setObjectName(QStringLiteral("statValue"));
    v->addWidget(val);
    v->addWidget(revenueText(app::tr(label), 11, QFont::Normal, s.mutedText, box));
    return box;
}

QWidget* IncomeAuditorScreen::_row2(
    const QString& label, const QString& value, std::optional<QColor> color, QWidget* parent)
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    // Without a colour the figure takes the normal ink; just the variance figure passes one.
    auto* val = revenueText(value, 14, QFont::Bold, color.value_or(s.ink), w);
    val->setObjectName(QStringLiteral("figure_") + label);
    v->addWidget(val);
    v->addWidget(revenueText(app::tr(label), 11, QFont::Normal, s.mutedText, w));
    return w;
}

// Edge and badge follow the stored status, while the variance figure is coloured by applying the
// threshold to the stored variance.
QWidget* IncomeAuditorScreen::_card(const Json& row, QWidget* parent)
{
    const auto& s = colmera::scheme();
    // Any status other than exactly "ok", a missing one included, gets the danger edge and the
    // discrepancy badge.
    const bool ok = rowText(row, "status") == QLatin1String("ok");
    const QColor edge = ok ? colmera::success : colmera::danger;
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("audit_") + rowText(row, "id"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The coloured edge stands at the start of the line: the left, or the right in Arabic.
    const QString edgeSide
        = layoutDirection() == Qt::RightToLeft ? QStringLiteral("right") : QStringLiteral("left");
    paintBox(card, s.surface, s.line, 10, QStringLiteral("border-%1:4px solid %2;").arg(edgeSide, cssColor(edge)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    // A row without a nested branch object gets an empty title, and the badge keeps its place
    // beside it.
    const Json& branch = rowField(row, "branches");
    top->addWidget(
        revenueText(branch.is_object() ? rowText(branch, "name") : QString(), 14, QFont::Bold, s.ink, card), 1);
    auto* badge = revenueText(
        app::tr(ok ? QStringLiteral("✓ OK") : QStringLiteral("⚠ DISCREPANCY")), 11, QFont::Bold, edge, card);
    badge->setObjectName(QStringLiteral("auditBadge"));
    top->addWidget(badge);
    v->addLayout(top);
    const double variance = rowNumber(row, "variance");
    auto* figures = new QHBoxLayout;
    figures->addWidget(
        _row2(QStringLiteral("APEX"), cashWholeMoney(rowNumber(row, "apex_revenue")), std::nullopt, card), 1);
    figures->addWidget(
        _row2(QStringLiteral("Actual"), cashWholeMoney(rowNumber(row, "actual_cash")), std::nullopt, card), 1);
    figures->addWidget(_row2(QStringLiteral("Variance"), incomeAuditVarianceText(variance),
                           incomeAuditIsDiscrepancy(variance) ? colmera::danger : colmera::success, card),
        1);
    v->addLayout(figures);
    const QString notes = rowText(row, "notes");
    if (!notes.isEmpty())
        v->addWidget(revenueText(notes, 12, QFont::Normal, s.mutedText, card));
    return card;
}

QUILLORA_REGISTER_SCREEN(IncomeAuditorScreen)

} // namespace app
