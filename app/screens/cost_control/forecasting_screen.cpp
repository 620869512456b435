/*
 * Shows the stored demand forecasts and reorder suggestions of the selected branch and adds new
 * ones, either typed into a sheet or worked out from thirty days of sales. The free functions turn
 * sales answers and typed text into rows, and the screen's coroutines send them. Loading and
 * generating set their flags and call rebuild, which redraws everything from the members. After a
 * successful write the lists are loaded again rather than patched in place. A branch change
 * reported by AppState starts a new load, and _generation makes an older one drop its answer.
 */
#include "app/screens/cost_control/forecasting_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/unsettled_write.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/branch_switcher.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

QUILLORA_REGISTER_SCREEN(ForecastingScreen)

namespace {

// Lower than the 20 items _autoGenerate asks for, so the items at the end of the ranking can get a
// forecast without a suggestion.
constexpr int kForecastSuggestionCount = 15;

// The strings are taken by value because a coroutine keeps its parameters in its own frame;
// references could dangle once the caller has moved on during the wait.
QCoro::Task<Rows> forecastReadAll(QString table, QString columns, QString branch)
{
    // The page routine is named before the await: a lambda written inside an awaited
    // call's arguments is miscompiled by g++ 12.
    PageRoutine page = [table, columns, branch](int first, int last) {
        // The ranges are cut out of the created_at order. Without an order a query may return its
        // rows differently from page to page, and rows could be repeated or missed.
        return platform::backend::BackendClient::instance()
            .from(table)
            .select(columns)
            .eq(QStringLiteral("branch_id"), branch)
            .order(QStringLiteral("created_at"))
            .range(first, last)
            .execute();
    };
    Rows rows = co_await fetchAllRows(std::move(page));
    co_return rows;
}

// Works only inside a catch block, because it reads the exception being handled at that moment.
QString forecastErrorText()
{
    return friendlyError(std::current_exception());
}

} // namespace

// Keeps the order of the ranking, which forecastSuggestionRows depends on when it takes the first
// entries. Rows without a name are left out, and equal names are not merged.
QList<ForecastSale> forecastNamedSales(const Json& answer)
{
    // An answer of another shape is raised as an error, so it is not mistaken for a month without
    // sales.
    if (!answer.is_array())
        throw CostReadError("the sales ranking is not a list");
    QList<ForecastSale> out;
    for (const Json& r : rowsOf(answer)) {
        // Read before the name is tested, so a bad quantity fails the whole answer even in a row
        // that would have been left out.
        const double qty = costStrictNum(r, "total_qty");
        const QString name = rowText(r, "item_name").trimmed();
        if (!name.isEmpty())
            out.append({ name, qty });
    }
    return out;
}

// The quantity sold in the thirty days is itself the forecast, rounded to a whole number, with 0
// where no whole number can be made of it. The rows have no id yet; _autoGenerate adds one to each
// before the insert.
Json forecastGeneratedRows(const QList<ForecastSale>& sales, const QString& branch, const QString& period)
{
    Json rows = Json::array();
    for (const ForecastSale& s : sales)
        rows.push_back(Json { { "product_ref", s.name.toStdString() },
            { "forecast_qty", wholeNumber(roundHalfAway(s.qty)).value_or(0) },
            { "branch_id", branch.toStdString() }, { "period", period.toStdString() },
            { "method", "auto-30d" } });
    return rows;
}

// A week's share of a thirty-day quantity, rounded up so that part of a unit is still ordered: 31
// gives 217 / 30 = 7.23 and so 8, and a single sale gives 1.
double forecastSuggestedQty(double qty)
{
    // 7 × qty first: whole quantities stay exact, so 30 a month gives 7, not 7.000…1 → 8.
    return std::ceil(7.0 * qty / 30.0);
}

// A quantity of 45 reads "1.5 units/day avg (last 30 days)". The sentence is stored with the
// suggestion and later shown as stored, so it is not translated here.
QString forecastReason(double qty)
{
    return QString::number(roundHalfAway(qty / 30.0, 1), 'f', 1)
        + QStringLiteral(" units/day avg (last 30 days)");
}

// Takes the head of the list, so the sales must arrive with the most important first; a shorter
// list simply gives fewer rows. Unlike the forecasts, these rows are given no id by the screen.
Json forecastSuggestionRows(const QList<ForecastSale>& sales, const QString& branch)
{
    Json rows = Json::array();
    for (int i = 0; i < sales.size() && i < kForecastSuggestionCount; ++i)
        rows.push_back(Json { { "product_ref", sales[i].name.toStdString() },
            { "suggested_qty", forecastSuggestedQty(sales[i].qty) },
            { "reason", forecastReason(sales[i].qty).toStdString() },
            { "branch_id", branch.toStdString() } });
    return rows;
}

// Shared by the summary, the tiles and the variance, so they all show quantities without decimals
// in the same way.
QString forecastQty(double v)
{
    return fmtNum(v, 0);
}

// Actual 12 against forecast 10 gives "+2" in the success tone, and 8 against 10 gives -2 in the
// danger tone. The plus has to be added by hand, while a negative number brings its own sign.
// Anything not above zero, an exact match included, takes the second return.
ForecastVariance forecastVariance(double actual, double forecast)
{
    const double d = actual - forecast;
    if (d > 0)
        return { QStringLiteral("+") + forecastQty(d), colmera::success };
    return { forecastQty(d), colmera::danger };
}

// Gives nothing when the reference is blank or the quantity does not parse, and the caller turns
// that into a message. A blank branch or period is left out of the row instead of being sent as
// empty text.
std::optional<Json> forecastManualRow(const QString& reference, const QString& quantity,
    const QString& period, const QString& method, const std::optional<QString>& branch)
{
    const QString ref = reference.trimmed();
    const std::optional<double> qty = numberValue(quantity, NumberRules::signedAmount());
    if (ref.isEmpty() || !qty)
        return std::nullopt;
    // A typed quantity goes in as parsed, without the rounding that generated forecasts get.
    Json row { { "product_ref", ref.toStdString() }, { "forecast_qty", *qty } };
    // _load filters on branch_id, so a row stored without one does not appear in this screen's
    // lists.
    if (branch && !branch->isEmpty())
        row["branch_id"] = branch->toStdString();
    if (!period.trimmed().isEmpty())
        row["period"] = period.trimmed().toStdString();
    // The default keeps typed forecasts apart from generated ones, which carry "auto-30d".
    row["method"] = method.trimmed().isEmpty() ? std::string("manual") : method.trimmed().toStdString();
    return row;
}

// The column and the button must both exist before the first rebuild, which fills the one and
// shows, raises and places the other.
ForecastingScreen::ForecastingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ForecastingScreen"));
    _col = screenColumn(this);
    QPointer<ForecastingScreen> self(this);
    _fab = taskFab(this, app::tr(QStringLiteral("New Forecast")));
    _fab->setObjectName(QStringLiteral("newForecast"));
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_openCreateForm();
    });
    costRefreshAction(this, &ForecastingScreen::_load);
    connect(&AppState::instance(), &AppState::changed, this, [self] {
        if (!self)
            return;
        // A branch picked on the screen (or anywhere) loads that branch's forecasts.
        if (self->_branch() != self->_loadedBranch)
            self->_load();
        else
            self->rebuild();
    });
    rebuild();
    _load();
}

// Folds "nothing selected" and an empty id into one case, so callers have a single test to make.
std::optional<QString> ForecastingScreen::_branch() const
{
    const std::optional<QString>& b = AppState::instance().selectedBranchId();
    if (!b || b->isEmpty())
        return std::nullopt;
    return b;
}

// The button floats over the column, so it has to be placed again whenever the size changes.
void ForecastingScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

QCoro::Task<> ForecastingScreen::_load()
{
    QPointer<ForecastingScreen> self(this);
    // Taking a new number makes any load still waiting out of date; it finds the mismatch when it
    // resumes and stops.
    const quint64 generation = ++_generation;
    _loading = true;
    _loadError.clear();
    _loadedBranch = _branch();
    rebuild();
    try {
        // A local copy, because _loadedBranch can change while this run waits if a newer load
        // begins.
        const std::optional<QString> branch = _loadedBranch;
        Rows forecasts;
        Rows suggestions;
        // Without a branch nothing is read, and the two empty lists then replace whatever the
        // previous branch had left.
        if (branch) {
            forecasts = co_await forecastReadAll(QStringLiteral("demand_forecasts"),
                QStringLiteral("id, product_ref, forecast_qty, actual_qty, period, method, created_at"),
                *branch);
            // Tested between the two reads as well, so an overtaken load does not send its second
            // query.
            if (!self || generation != self->_generation)
                co_return;
            suggestions = co_await forecastReadAll(QStringLiteral("reorder_suggestions"),
                QStringLiteral("id, product_ref, suggested_qty, reason, created_at"), *branch);
        }
        if (!self || generation != self->_generation)
            co_return;
        // Both lists are stored together after both reads, so forecasts of one run never stand
        // beside suggestions of another.
        self->_forecasts = std::move(forecasts);
        self->_suggestions = std::move(suggestions);
    } catch (...) {
        const QString why = forecastErrorText();
        if (!self || generation != self->_generation)
            co_return;
        // The old lists stay in memory, but _buildBody shows the error in their place until a
        // later load clears it.
        self->_loadError = why;
    }
    // Reached after success and after failure. An overtaken run has returned before this point, so
    // it cannot end the loading state of the newer one.
    settleLoad(self.data(), self->_loading, &ForecastingScreen::rebuild);
}

// Reads the best-selling items, then writes forecasts and suggestions as one job in which the
// forecasts are the header and the suggestions the lines. Each way out that leaves the screen
// alive clears _generating, or the button would stay disabled.
QCoro::Task<> ForecastingScreen::_autoGenerate()
{
    QPointer<ForecastingScreen> self(this);
    // Fixed for the whole run: if another branch is picked during the wait, the rows still go to
    // the branch whose sales were read.
    const std::optional<QString> branch = _branch();
    if (!branch || _generating)
        co_return;
    _generating = true;
    rebuild();
    bool forecastsWritten = false;
    int named = 0;
    try {
        auto& db = platform::backend::BackendClient::instance();
        // One reading of the clock serves both the start date and the period, so they cannot fall
        // on different sides of midnight.
        const QDateTime now = platform::clock().nowLocal();
        // 2592000 seconds are 30 × 86400, so a run on 31 July starts from 1 July.
        const QString since = now.addSecs(-2592000).toString(QStringLiteral("yyyy-MM-dd"));
        Json params = Json::object();
        params["p_since"] = since.toStdString();
        params["p_branch"] = branch->toStdString();
        params["p_limit"] = 20;
        const Json answer = co_await db.rpc(QStringLiteral("top_items"), std::move(params));
        // Nothing has been written yet, so a closed screen can simply end the run here.
        if (!self)
            co_return;
        const QList<ForecastSale> sales = forecastNamedSales(answer);
        // Also reached when there were sales but none of them had a name.
        if (sales.isEmpty()) {
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("No sales data found for last 30 days")), colmera::ink);
            self->_generating = false;
            self->rebuild();
            co_return;
        }
        named = int(sales.size());
        const QString period = now.toString(QStringLiteral("yyyy-MM"));
        Json forecastRows = forecastGeneratedRows(sales, *branch, period);
        QStringList forecastIds;
        // The ids are made here and not left to the database, so that job.headerIds can name
        // exactly these forecasts if they have to be taken out again.
        for (Json& r : forecastRows) {
            forecastIds << newRecordId();
            r["id"] = forecastIds.back().toStdString();
        }
        // Both sets are taken before the first insert, and the second goes in when the
        // screen was closed meanwhile. Refused suggestions take the forecasts out again.
        HeaderLines job;
        job.linesTable = QStringLiteral("reorder_suggestions");
        job.lines = forecastSuggestionRows(sales, *branch);
        job.headerTable = QStringLiteral("demand_forecasts");
        job.headerIds = forecastIds;
        job.linesNotKnown = app::tr(QStringLiteral("Not known: whether the reorder suggestions were saved."));
        job.headerWritten = app::tr(QStringLiteral("The forecasts were saved; reload and check."));
        job.headerNotKnown = app::tr(
            QStringLiteral("Not known: whether the forecasts saved without their suggestions were taken out again."));
        job.headerLeft = QStringLiteral(" — the forecasts were saved without their reorder suggestions");
        // If this insert throws, forecastsWritten is still false and the suggestions are not sent.
        co_await db.from(QStringLiteral("demand_forecasts")).insert(forecastRows).execute();
        forecastsWritten = true;
        co_await insertLinesOrTakeBackHeader(std::move(job));
        // The screen is checked only after both writes: closing it in between must not leave the
        // forecasts without their suggestions.
        if (!self)
            co_return;
        platform::ui::showSnackBar(self,
            QStringLiteral("Generated ") + QString::number(named)
                + QStringLiteral(" forecasts from 30-day sales"),
            colmera::success);
        // Cleared before _load, whose immediate rebuild and later body read this flag for the
        // button's text and state.
        self->_generating = false;
        emit self->generated();
        self->_load();
        co_return;
    } catch (...) {
        const QString why = forecastErrorText();
        if (!self)
            co_return;
        // The failure says what stands: nothing, or what is not known, or the forecasts
        // left without their suggestions; the list shows what was written.
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Auto-generate failed: "), why), colmera::danger);
        self->_generating = false;
        // Once the first insert has succeeded the stored rows may have changed even though the job
        // failed, so the lists are read again; otherwise a redraw is enough to bring the button
        // back.
        if (forecastsWritten)
            self->_load();
        else
            self->rebuild();
    }
}

// The numeric flag only hints at a number keyboard to the input method; checking the text is left
// to the caller.
QLineEdit* ForecastingScreen::_field(
    QVBoxLayout* col, const QString& label, const QString& name, bool numeric)
{
    QLineEdit* e = taskField(col, app::tr(label), name, QString(), layoutDirection() == Qt::RightToLeft);
    if (numeric)
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

// Builds the sheet, wires its save button to _saveManual and returns the sheet already open. The
// object names matter, since _saveManual finds the button by its name.
platform::ui::BottomSheet* ForecastingScreen::_openCreateForm()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(
        this, QStringLiteral("forecastSheet"), app::tr(QStringLiteral("New Demand Forecast")), &col);
    QWidget* content = col->parentWidget();
    QLineEdit* ref
        = _field(col, QStringLiteral("Item reference (name or code)"), QStringLiteral("refField"), false);
    // The quantity is typed; a refused one says why under the field.
    NumberField* qty = NumberField::replaceIn(col,
        _field(col, QStringLiteral("Forecast quantity"), QStringLiteral("qtyField"), false),
        NumberRules::signedAmount());
    QLineEdit* period = _field(
        col, QStringLiteral("Period (e.g. 2026-07 or Week 27)"), QStringLiteral("periodField"), false);
    QLineEdit* method
        = _field(col, QStringLiteral("Method (optional)"), QStringLiteral("methodField"), false);
    auto* save = new QPushButton(app::tr(QStringLiteral("Save forecast")), content);
    save->setObjectName(QStringLiteral("saveForecast"));
    save->setMinimumHeight(44);
    paintSubmitButton(save);
    col->addSpacing(6);
    col->addWidget(save);
    QPointer<ForecastingScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<QPushButton> saveGuard(save);
    // The fields are captured as plain pointers, which works because the connection's context is
    // the content widget that holds them: when it goes, the connection goes too.
    connect(save, &QPushButton::clicked, content, [self, guard, saveGuard, ref, qty, period, method] {
        if (!self || !guard || !qty->check())
            return;
        // This coroutine captures nothing and gets everything as parameters. The lambda object is
        // gone after the first suspension, and captures would go with it, while parameters are
        // copied into the coroutine's frame.
        [](QPointer<ForecastingScreen> s, QString r, QString q, QString p, QString m,
            QPointer<platform::ui::BottomSheet> g, QPointer<QPushButton> b) -> QCoro::Task<> {
            if (!s)
                co_return;
            const bool ok = co_await s->_saveManual(r, q, p, m, g);
            // _saveManual disables the button, so a failed attempt must enable it again for
            // another try. After a success the sheet is closed and the button may no longer exist.
            if (!ok && b)
                b->setEnabled(true);
        }(self, ref->text(), qty->text(), period->text(), method->text(), guard, saveGuard);
    });
    sheet->open();
    ref->setFocus();
    return sheet;
}

// Returns true when the row was stored, even if the screen was closed meanwhile, and false for
// refused input, for a save already under way or for a failed insert. The sheet may be null;
// messages then appear on the screen itself.
QCoro::Task<bool> ForecastingScreen::_saveManual(
    QString reference, QString quantity, QString period, QString method, platform::ui::BottomSheet* sheet)
{
    QPointer<ForecastingScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QWidget* anchor = sheet ? static_cast<QWidget*>(sheet) : static_cast<QWidget*>(this);
    // Built before the first await, so input that cannot be used is refused without a request and
    // without touching _saving.
    const std::optional<Json> row = forecastManualRow(reference, quantity, period, method, _branch());
    if (!row) {
        platform::ui::showSnackBar(anchor,
            app::tr(QStringLiteral("Enter an item reference and a numeric forecast quantity.")),
            colmera::danger);
        co_return false;
    }
    // One save at a time: a second request would otherwise insert the same forecast twice.
    if (_saving)
        co_return false;
    _saving = true;
    // The lookup depends on the object name given in _openCreateForm; if the two differ, the
    // button silently stays enabled during the save.
    if (guard)
        if (auto* b = guard->findChild<QPushButton*>(QStringLiteral("saveForecast")))
            b->setEnabled(false);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("demand_forecasts"))
            .insert(*row)
            .execute();
        // The insert has already gone through, so the answer is still true although there is no
        // screen left to update.
        if (!self)
            co_return true;
        self->_saving = false;
        if (guard)
            guard->close();
        // Loaded again and not added by hand, since id and created_at are not part of the row
        // sent.
        self->_load();
        co_return true;
    } catch (...) {
        const QString why = forecastErrorText();
        if (!self)
            co_return false;
        self->_saving = false;
        // Chosen again through the guard: the sheet may have been closed during the wait, and
        // anchor would then point to a deleted widget.
        QWidget* where = guard ? static_cast<QWidget*>(guard.data()) : static_cast<QWidget*>(self.data());
        platform::ui::showSnackBar(
            where, failureLine(QStringLiteral("Save failed"), why), colmera::danger);
        co_return false;
    }
}

// Replaces the content of the column and keeps the one floating button, which is only shown,
// raised and placed again.
void ForecastingScreen::rebuild()
{
    taskClearColumn(_col);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Demand Forecast"), QStringLiteral("Forecasts & reorder suggestions"), nullptr, this));
    // Hidden without a branch, because a forecast saved then would have no branch_id and would not
    // be listed.
    _fab->setVisible(_branch().has_value() && !_loading);
    if (_loading)
        _col->addWidget(new LoadingWidget({}, this), 1);
    else
        _col->addWidget(_buildBody(), 1);
    // Over the body just built.
    _fab->raise();
    taskPlaceFab(this, _fab);
}

// Tests the states in order: no branch, then a failed load, then the lists. The branch row comes
// before all of them, so another branch can be picked even from an empty or failed page.
QWidget* ForecastingScreen::_buildBody()
{
    QVBoxLayout* c = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 88, 10, &c);
    c->addWidget(screenBranchRow(scroll));
    if (!_branch()) {
        c->addWidget(_emptyState(
            QStringLiteral("Select a branch first."), QStringLiteral("Forecasts are tracked per branch.")));
        c->addStretch(1);
        return scroll;
    }
    if (!_loadError.isEmpty()) {
        auto* w = _emptyState(QStringLiteral("Could not load data. Pull to retry."), QString());
        QLabel* err = costText(_loadError, colmera::scheme().mutedText, 12, false, this, w);
        err->setObjectName(QStringLiteral("loadError"));
        err->setWordWrap(true);
        // At most three lines of the wrapped message are visible, so a long error does not fill
        // the page.
        err->setMaximumHeight(err->fontMetrics().lineSpacing() * 3 + 2);
        // Relies on _emptyState having given its widget a layout; the message becomes the last
        // line of it.
        w->layout()->addWidget(err);
        c->addWidget(w);
        c->addStretch(1);
        return scroll;
    }
    c->addWidget(_summaryCard());
    auto* generate
        = new QPushButton(_generating ? app::tr(QStringLiteral("Generating…"))
                                      : app::tr(QStringLiteral("Auto-generate from 30-day sales")));
    generate->setObjectName(QStringLiteral("autoGenerate"));
    generate->setMinimumHeight(42);
    // _autoGenerate calls rebuild after setting its flag, so the new button is disabled with the
    // waiting text, and a later rebuild brings it back.
    generate->setEnabled(!_generating);
    generate->setCursor(Qt::PointingHandCursor);
    paintOutline(generate, invInk(colmera::accent), 10, QStringLiteral("font-weight:600;"), 1,
        colmera::scheme().mutedText);
    QPointer<ForecastingScreen> self(this);
    connect(generate, &QPushButton::clicked, this, [self] {
        if (self)
            self->_autoGenerate();
    });
    c->addWidget(generate);
    // The count is that of the whole list, not of the tiles made so far.
    c->addWidget(_sectionTitle(QStringLiteral("Demand Forecasts"), int(_forecasts.size())));
    if (_forecasts.empty())
        c->addWidget(
            _emptyState(QStringLiteral("No forecasts yet."), QStringLiteral("Tap New Forecast to add one.")));
    // Each list is made as it is seen.
    feedRowsAsSeen(scroll, c, _forecasts, [this](const Json& r) { return _forecastTile(r); });
    c->addWidget(_sectionTitle(QStringLiteral("Reorder Suggestions"), int(_suggestions.size())));
    if (_suggestions.empty())
        c->addWidget(_emptyState(QStringLiteral("No reorder suggestions."),
            QStringLiteral("Suggestions appear here as they are generated.")));
    feedRowsAsSeen(scroll, c, _suggestions, [this](const Json& r) { return _suggestionTile(r); });
    c->addStretch(1);
    return scroll;
}

// The "figure" property holds the untranslated label, so the number can be told apart in any
// language.
QWidget* ForecastingScreen::_summaryMetric(const QString& value, const QString& label)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    QLabel* val = invLabel(value, colmera::accent, 20, true, w);
    val->setObjectName(QStringLiteral("summaryValue"));
    val->setProperty("figure", label);
    val->setAlignment(Qt::AlignCenter);
    v->addWidget(val);
    QLabel* l = invLabel(app::tr(label), sc.mutedText, 11, false, w);
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    return w;
}

// Adds up the loaded rows of the branch whatever their period, so forecasts for several months go
// into one total.
QWidget* ForecastingScreen::_summaryCard()
{
    double forecasted = 0;
    for (const Json& r : _forecasts)
        forecasted += rowNumber(r, "forecast_qty");
    double reorder = 0;
    for (const Json& r : _suggestions)
        reorder += rowNumber(r, "suggested_qty");
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(_summaryMetric(forecastQty(forecasted), QStringLiteral("Forecasted units")), 1);
    // A count of rows, sent through the same formatter so that it looks like the two sums beside
    // it.
    h->addWidget(_summaryMetric(forecastQty(double(_forecasts.size())), QStringLiteral("Forecast lines")), 1);
    h->addWidget(_summaryMetric(forecastQty(reorder), QStringLiteral("Reorder units")), 1);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("summaryCard"));
    return card;
}

QWidget* ForecastingScreen::_sectionTitle(const QString& title, int count)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 10, 0, 2);
    h->setSpacing(8);
    h->addWidget(costText(app::tr(title), sc.ink, 16, true, this, w));
    QLabel* badge = invLabel(QString::number(count), colmera::accent, 11, true, w);
    badge->setObjectName(QStringLiteral("sectionCount"));
    badge->setContentsMargins(8, 1, 8, 1);
    addGroundStyle(badge, colmera::withOpacity(colmera::accent, 0.12), 9);
    h->addWidget(badge);
    h->addStretch(1);
    return w;
}

// Serves the page without a branch, the failed load and the two empty lists. An empty second line
// adds no label at all, which leaves room for the error text that _buildBody puts there.
QWidget* ForecastingScreen::_emptyState(const QString& title, const QString& line)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("emptyState"));
    w->setProperty("title", title);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(12, 24, 12, 24);
    v->setSpacing(4);
    QLabel* t = invLabel(app::tr(title), sc.ink, 14, true, w);
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    if (!line.isEmpty()) {
        QLabel* l = invLabel(app::tr(line), sc.mutedText, 12, false, w);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        v->addWidget(l);
    }
    return w;
}

namespace {

// A tile's name column: the item's name (or "Unnamed item") first; the caller adds the
// lines beneath it.
QVBoxLayout* fcastNameColumn(const Json& row, const QWidget* page, QWidget* inner)
{
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    QString ref = rowText(row, "product_ref");
    if (ref.isEmpty())
        ref = app::tr(QStringLiteral("Unnamed item"));
    QLabel* name = costText(ref, colmera::scheme().ink, 14, true, page, inner);
    // The Ignored policy lets a long name be cut off instead of widening the tile and pushing the
    // quantity out.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(name);
    return v;
}

// A tile's end column: the quantity in large type with its word beneath.
QVBoxLayout* fcastFigure(
    const QString& qtyText, const QColor& color, const QString& objectName, const QString& word, QWidget* inner)
{
    auto* end = new QVBoxLayout;
    end->setSpacing(0);
    QLabel* qty = invLabel(qtyText, color, 16, true, inner);
    qty->setObjectName(objectName);
    // Trailing follows the layout direction: right in left-to-right languages, left in
    // right-to-left ones.
    qty->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(qty);
    QLabel* w = invLabel(word, colmera::scheme().mutedText, 10, false, inner);
    w->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(w);
    return end;
}

} // namespace

QWidget* ForecastingScreen::_forecastTile(const Json& row)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* v = fcastNameColumn(row, this, inner);
    QStringList parts;
    // Empty values are skipped before joining, so the dot appears only between two texts, as in
    // "2026-07  •  manual".
    for (const char* col : { "period", "method" })
        if (const QString t = rowText(row, col); !t.isEmpty())
            parts << t;
    if (!parts.isEmpty()) {
        QLabel* meta = costText(parts.join(QStringLiteral("  •  ")), sc.mutedText, 11, false, this, inner);
        meta->setObjectName(QStringLiteral("forecastMeta"));
        v->addWidget(meta);
    }
    h->addLayout(v, 1);
    const double forecast = rowNumber(row, "forecast_qty");
    QVBoxLayout* end = fcastFigure(forecastQty(forecast), sc.ink, QStringLiteral("forecastQty"),
        app::tr(QStringLiteral("forecast")), inner);
    // Null means that no actual quantity is recorded, and no variance is shown. A recorded 0
    // counts as a result: against a forecast of 10 it shows -10.
    if (!rowField(row, "actual_qty").is_null()) {
        const ForecastVariance var = forecastVariance(rowNumber(row, "actual_qty"), forecast);
        QLabel* vl = invLabel(var.text, var.color, 12, true, inner);
        vl->setObjectName(QStringLiteral("variance"));
        vl->setProperty("tone", var.color);
        vl->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        end->addWidget(vl);
    }
    h->addLayout(end);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("forecastTile"));
    return card;
}

// Differs from the forecast tile in its middle line, which is the stored reason and is left out
// when empty.
QWidget* ForecastingScreen::_suggestionTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* v = fcastNameColumn(row, this, inner);
    if (const QString reason = rowText(row, "reason"); !reason.isEmpty()) {
        QLabel* r = costText(reason, colmera::scheme().mutedText, 11, false, this, inner);
        r->setObjectName(QStringLiteral("suggestionReason"));
        r->setWordWrap(true);
        // Holds the wrapped reason to two lines, so a long one cannot stretch the tile.
        r->setMaximumHeight(r->fontMetrics().lineSpacing() * 2 + 2);
        v->addWidget(r);
    }
    h->addLayout(v, 1);
    QVBoxLayout* end = fcastFigure(forecastQty(rowNumber(row, "suggested_qty")), colmera::accent,
        QStringLiteral("suggestedQty"), app::tr(QStringLiteral("to order")), inner);
    h->addLayout(end);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("suggestionTile"));
    return card;
}

} // namespace app
