/*
 * Lists the purchasing products with their average cost and lets the user search, edit and merge
 * them. _load reads the rows, checks their wac and leads to rebuildBody, which draws what
 * productFiltered lets through. A tap goes through tapRow to the edit sheet or, once startMerge
 * has set _mergeSource, to _completeMerge. A successful save and a merge that was sent both end in
 * a fresh _load, so the list follows the server. The screen may be gone after a co_await, so the
 * coroutines go on through a QPointer; _generation drops overtaken loads, and _saving and _merging
 * hold back a second request.
 */
#include "app/screens/cost_control/products_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/overlay.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {

// Row limit that _load hands to readAllPages. The search works on the loaded rows and does not ask
// the server again, so a product outside them cannot be found by it.
constexpr int kProductsLimit = 5000;

// Money as a row shows it: two decimals, so 12.5 reads 12.50, with a space between the number and
// the currency.
QString productsMoney(double value)
{
    return withCurrency(costsFixed(value, 2), QLatin1Char(' '));
}

QString productsQuoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// _load runs this over the wac of the rows before it accepts them, so the later calls in
// _rowWidget and _edit meet only numbers or null. The column name goes into the error text to tell
// which field was wrong.
double productNum(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0.0;
    if (!v.is_number())
        throw std::runtime_error("not a number in " + std::string(column));
    return v.get<double>();
}

// Matches anywhere in the name, so "min" finds "Beef Mince". The search text is not trimmed: "beef
// " with a trailing space finds "Beef Mince" but not a product named just "Beef". The order of the
// rows is kept.
Rows productFiltered(const Rows& rows, const QString& search)
{
    if (search.isEmpty())
        return rows;
    const QString needle = search.toLower();
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "name").toLower().contains(needle))
            out.push_back(r);
    return out;
}

// Joins the parts from left to right, leaving out what is missing: unit "kg", category "Dry Goods"
// and status "from_invoice" give "kg · Dry Goods · auto-created" in English, while a row with none
// of them gives just the dash.
QString productDetails(const Json& row)
{
    const QString unit = rowText(row, "unit");
    QString s = unit.isEmpty() ? QStringLiteral("—") : app::tr(unit);
    const QString category = rowText(row, "category");
    if (!category.isEmpty())
        s += QStringLiteral(" · ") + app::tr(category);
    if (rowText(row, "status") == QLatin1String("from_invoice"))
        s += QStringLiteral(" · ") + app::tr(QStringLiteral("auto-created"));
    return s;
}

// Takes the names and counts from the server's answer, not from the rows on screen, for example:
// Merged "Tomatos" → "Tomatoes" · 12 lines · 3 ingredients.
QString productMergedText(const Json& answer)
{
    return QStringLiteral("Merged ") + productsQuoted(rowText(answer, "merged")) + QStringLiteral(" → ")
        + productsQuoted(rowText(answer, "kept")) + QStringLiteral(" · ")
        + rowText(answer, "invoice_lines_repointed") + QStringLiteral(" lines · ")
        + rowText(answer, "recipe_ingredients_repointed") + QStringLiteral(" ingredients");
}

// The sentence is put together from separately translated pieces with the names between them. The
// leading space and comma belong to the translated pieces, so changing them here changes the text
// that is looked up.
QString productMergeQuestion(const QString& sourceName, const QString& keepName)
{
    return productsQuoted(sourceName) + app::tr(QStringLiteral(" will be DELETED.")) + QLatin1Char('\n')
        + app::tr(QStringLiteral("All its invoice lines and recipe ingredients will repoint to "))
        + productsQuoted(keepName) + app::tr(QStringLiteral(", and WAC will be recomputed."))
        + QStringLiteral("\n\n") + app::tr(QStringLiteral("This cannot be undone."));
}

QString productFieldShown(const QString& stored)
{
    return app::tr(stored);
}

// Both sides are trimmed before they are compared, so a stray space does not count as an edit.
// With "kg" stored and shown as "كجم", the text "كجم " returns "kg" and "جم" returns "جم". A
// cleared field returns the empty text, which productEditValues then turns into null.
QString productFieldKept(const QString& typed, const QString& stored)
{
    return typed.trimmed() == productFieldShown(stored).trimmed() ? stored : typed;
}

// Builds the update without touching the backend, so a refusal costs no request. Name "  Rice ",
// unit "kg" and a category of spaces give name "Rice", unit "kg" and category null. `refusal` may
// be null, and it is left alone on success.
std::optional<Json> productEditValues(
    const QString& name, const QString& unit, const QString& category, QString* refusal)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        if (refusal)
            *refusal = app::tr(QStringLiteral("Enter the product's name"));
        return std::nullopt;
    }
    // A blank unit or category is written as null and not left out of the object, so clearing a
    // field in the sheet also clears the stored value.
    auto orNull = [](const QString& s) {
        const QString t = s.trimmed();
        return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
    };
    Json v = Json::object();
    v["name"] = n.toStdString();
    v["unit"] = orNull(unit);
    v["category"] = orNull(category);
    return v;
}

// --- the screen

ProductsScreen::ProductsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProductsScreen"));
    _col = screenColumn(this);
    QPointer<ProductsScreen> self(this);
    costRefreshAction(this, &ProductsScreen::_load);
    // Made without a parent because rebuildBar decides where the field lives; it has to exist
    // before the first rebuildBar, which uses it unchecked.
    _search = rcpSearchField(
        app::tr(QStringLiteral("Search products...")), QStringLiteral("productsSearch"), nullptr);
    connect(_search, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->setSearch(t);
    });
    // The bars go in first, at positions 0 and 1 of the column; _load then starts the body, which
    // is added after them.
    rebuildBar();
    _load();
}

// Cleans up the two widgets that need a hand: an edit sheet still open, and the search field when
// it has no parent. _sheet is a QPointer and is already null if the sheet has been deleted.
ProductsScreen::~ProductsScreen()
{
    if (_sheet)
        _sheet->deleteLater();
    // In merge mode rebuildBar takes the field out of the widget tree, so Qt's deletion of
    // children would not reach it. Outside merge mode the bar owns it, and deleting it here is
    // left to Qt.
    if (_search && !_search->parent())
        delete _search;
}

Rows ProductsScreen::_filtered() const
{
    return productFiltered(_rows, _searchText);
}

// While a load runs only the text is kept; the rebuild at the end of the load filters with it.
// Equal text returns early, which saves rebuilding the list.
void ProductsScreen::setSearch(const QString& text)
{
    if (text == _searchText)
        return;
    _searchText = text;
    if (!_loading)
        rebuildBody();
}

// Replaces _rows only when the complete read has succeeded. After a failure the earlier rows stay
// in place and the error line is handed to settleLoad. It can be called again while running; the
// last call wins.
QCoro::Task<> ProductsScreen::_load()
{
    QPointer<ProductsScreen> self(this);
    // The number of this load, compared with _generation after the wait: if they differ, a later
    // load has taken over and this one must touch neither the rows nor the loading flag.
    const quint64 generation = costBeginLoad(this, _generation, _loading, &ProductsScreen::rebuildBody);
    try {
        // The rows are asked for by name because neither productFiltered nor rebuildBody sorts
        // them.
        const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("name"),
            platform::backend::SortOrder::Ascending } };
        Rows rows = co_await readAllPages(
            platform::backend::BackendClient::instance()
                .from(QStringLiteral("global_products"))
                .select(QStringLiteral("id, name, unit, category, wac, status, created_at")),
            pageOrder, true, kProductsLimit);
        for (const Json& r : rows)
            productNum(r, "wac"); // a text WAC fails the read
        // This check comes before the first use of the screen after the wait; the loop above works
        // on the local rows alone.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = std::move(rows);
        settleLoad(self.data(), self->_loading, &ProductsScreen::rebuildBody);
    } catch (...) {
        // The text is taken while the exception is still current and needs nothing from the
        // screen, so it may come before the check on self.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &ProductsScreen::rebuildBody,
            failureLine(QStringLiteral("Could not load products: "), why));
    }
}

// Replaces both bars whole, to match whether _mergeSource is set. Call it after each change of
// _mergeSource, or the title, the search field and the Cancel button would show the wrong mode. It
// does not touch the rows; their highlight comes from rebuildBody.
void ProductsScreen::rebuildBar()
{
    const bool merge = mergeMode();
    auto* top = new AppTopBar(app::tr(QStringLiteral("Products")),
        merge ? QStringLiteral("MERGE MODE — tap the product to KEEP") : QStringLiteral("Cost master (WAC)"),
        nullptr, this);
    // The first call has nothing to replace and inserts at the top. Later calls swap in place,
    // which keeps the order of bar, search row and body in the column.
    if (_topBar) {
        _col->replaceWidget(_topBar, top);
        _topBar->deleteLater();
    } else {
        _col->insertWidget(0, top);
    }
    _topBar = top;

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("productsBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 8, 16, 8);
    if (merge) {
        bar->setAttribute(Qt::WA_StyledBackground, true);
        paintBox(bar, rcpcolor::mergeBar.current(), QColor(), 0);
        auto* what = rcpText(QStringLiteral("Merging ") + productsQuoted(rowText(*_mergeSource, "name"))
                + QStringLiteral(" — tap target product"),
            13, QFont::DemiBold, colmera::scheme().ink, bar);
        what->setObjectName(QStringLiteral("mergeText"));
        h->addWidget(what, 1);
        auto* cancel = new QPushButton(app::tr(QStringLiteral("Cancel")), bar);
        cancel->setObjectName(QStringLiteral("mergeCancel"));
        cancel->setFlat(true);
        paintLink(cancel, colmera::accent, QStringLiteral("font-weight:600;padding:4px 10px;"));
        QPointer<ProductsScreen> self(this);
        connect(cancel, &QPushButton::clicked, this, [self] {
            if (self)
                self->cancelMerge();
        });
        h->addWidget(cancel);
        // The field is the same object for the life of the screen, so it must leave the old bar
        // before that bar is deleted below; otherwise it would be deleted with it and _search
        // would dangle. Its text survives, so the list stays filtered while the target is chosen.
        _search->setParent(nullptr);
        _search->hide();
    } else {
        _search->setParent(bar);
        _search->show();
        h->addWidget(_search, 1);
    }
    if (_bar) {
        _col->replaceWidget(_bar, bar);
        _bar->deleteLater();
    } else {
        _col->insertWidget(1, bar);
    }
    _bar = bar;
}

// Draws the state held in _loading, _rows, _searchText and _mergeSource. The row factory below
// keeps its own copy of the filtered rows, because it is called later as the user scrolls, when
// _rows may already have been replaced.
void ProductsScreen::rebuildBody()
{
    if (swapToSpinner(_col, _body, _loading, this))
        return;
    const Rows shown = _filtered();
    if (shown.empty()) {
        _body
            = rcpCentred(app::tr(QStringLiteral("No products yet — post a purchase invoice to create them")),
                colmera::scheme().mutedText, this);
        _col->addWidget(_body, 1);
        return;
    }
    QVBoxLayout* list = nullptr;
    QScrollArea* scroll = rcpScrollColumn(this, QMargins(16, 4, 16, 24), 6, &list);
    _body = scroll;
    list->addStretch();
    // Rows are made as they come into view: the catalogue may hold thousands.
    feedColumnAsSeen(scroll, list, 0, int(shown.size()), [this, shown](int i) { return _rowWidget(shown[std::size_t(i)]); });
    _col->addWidget(_body, 1);
}

// The tap handler holds a copy of the row, so a tap works on the product that was drawn, even if
// _rows has changed since. The handler only passes the row on; tapRow decides what it means.
QWidget* ProductsScreen::_rowWidget(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = rcpText(rowText(row, "name"), 14, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("productName"));
    names->addWidget(name);
    auto* details = rcpText(productDetails(row), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    details->setObjectName(QStringLiteral("productDetails"));
    names->addWidget(details);
    h->addLayout(names, 1);
    auto* wac = rcpText(productsMoney(productNum(row, "wac")), 14, QFont::Bold, colmera::scheme().ink, inner);
    wac->setObjectName(QStringLiteral("productWac"));
    wac->setWrap(false);
    h->addWidget(wac, 0, Qt::AlignVCenter);
    AppCard::Options o;
    o.padding = QMargins(14, 10, 14, 10);
    // Compared by id, not by position, so the product being merged keeps its highlight through a
    // new search or a reload.
    const bool source = _mergeSource && rowText(*_mergeSource, "id") == rowText(row, "id");
    if (source) {
        o.color = rcpcolor::mergeSource.current();
        name->setColor(colmera::ink);
        wac->setColor(colmera::ink);
    }
    QPointer<ProductsScreen> self(this);
    o.onTap = [self, row] {
        if (self)
            self->tapRow(row);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(source ? QStringLiteral("mergeSourceRow") : QStringLiteral("productRow"));
    return card;
}

// In merge mode the tapped product is the one to keep and _mergeSource the one to go. A tap on the
// source itself does nothing, as a product cannot be merged into itself.
void ProductsScreen::tapRow(const Json& row)
{
    if (!mergeMode()) {
        _edit(row);
        return;
    }
    if (rowText(row, "id") == rowText(*_mergeSource, "id"))
        return;
    _completeMerge(row);
}

void ProductsScreen::_edit(const Json& row)
{
    // One sheet at a time: a second tap before the first sheet has closed is dropped.
    if (_sheet)
        return;
    auto* sheet = new platform::ui::BottomSheet(this, 0.95);
    sheet->setObjectName(QStringLiteral("productEditSheet"));
    // Deletion on close also empties the _sheet pointer, and that is what lets the next _edit
    // through.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    auto* wac = rcpText(app::tr(QStringLiteral("WAC: ")) + withCurrency(fmtNum(productNum(row, "wac"), 2), QLatin1Char(' '))
            + QStringLiteral("  (") + app::tr(QStringLiteral("computed from invoices — not editable")) + QLatin1Char(')'),
        12, QFont::DemiBold, colmera::secondaryText, content);
    wac->setObjectName(QStringLiteral("wacLine"));
    col->addWidget(wac);
    auto* nameCol = new QVBoxLayout;
    QLineEdit* name = rcpLabelledField(app::tr(QStringLiteral("Name")), rowText(row, "name"),
        QStringLiteral("nameField"), content, nameCol, true);
    col->addLayout(nameCol);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    auto* unitCol = new QVBoxLayout;
    QLineEdit* unit = rcpLabelledField(app::tr(QStringLiteral("Unit")), productFieldShown(rowText(row, "unit")),
        QStringLiteral("unitField"), content, unitCol, true);
    auto* catCol = new QVBoxLayout;
    QLineEdit* category = rcpLabelledField(app::tr(QStringLiteral("Category")), productFieldShown(rowText(row, "category")),
        QStringLiteral("categoryField"), content, catCol, true);
    pair->addLayout(unitCol, 1);
    pair->addLayout(catCol, 1);
    col->addLayout(pair);
    QPushButton* save = rcpAccentButton(app::tr(QStringLiteral("Save")), content);
    save->setObjectName(QStringLiteral("saveProduct"));
    col->addWidget(save);
    auto* merge = new QPushButton(app::tr(QStringLiteral("Merge this product into another...")), content);
    merge->setObjectName(QStringLiteral("mergeThis"));
    merge->setFlat(true);
    merge->setCursor(Qt::PointingHandCursor);
    paintLink(merge, colmera::accent, QStringLiteral("font-weight:600;padding:8px;"));
    col->addWidget(merge);
    platform::ui::useSurfacePalette(content);
    sheet->setContent(content);
    QPointer<ProductsScreen> self(this);
    // The captured fields sit in the same sheet as the button, so they exist whenever it can be
    // clicked. The row copy carries the id for the update and the stored unit and category that
    // productFieldKept compares with.
    connect(save, &QPushButton::clicked, this, [self, row, name, unit, category] {
        if (self)
            self->_saveEdit(row, name->text(), productFieldKept(unit->text(), rowText(row, "unit")),
                productFieldKept(category->text(), rowText(row, "category")));
    });
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Closes the sheet first and then enters merge mode with the row as it was loaded; anything
    // typed into the sheet is dropped.
    connect(merge, &QPushButton::clicked, this, [self, guard, row] {
        if (guard)
            guard->reject();
        if (self)
            self->startMerge(row);
    });
    _sheet = sheet;
    sheet->open();
}

// The arguments are taken by value because the coroutine outlives the click handler that started
// it. A blank name, a success and a failure each emit saveAnswered; a call made while a save is
// under way returns without it.
QCoro::Task<> ProductsScreen::_saveEdit(Json row, QString name, QString unit, QString category)
{
    QPointer<ProductsScreen> self(this);
    if (_saving)
        co_return;
    QString refusal;
    const std::optional<Json> values = productEditValues(name, unit, category, &refusal);
    if (!values) {
        platform::ui::showSnackBar(self, refusal, colmera::danger);
        emit self->saveAnswered();
        co_return;
    }
    _saving = true;
    try {
        // Asking for the id back shows whether a row was changed: an update whose filter matches
        // nothing can succeed with an empty list, and that is turned into an error below.
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("global_products"))
                                .update(*values)
                                .eq(QStringLiteral("id"), rowText(row, "id"))
                                .select(QStringLiteral("id"))
                                .execute();
        if (rowsOf(answer).empty())
            throw std::runtime_error("the product was not found (it may have been merged away)");
        if (!self)
            co_return;
        // The flag is cleared before the sheet closes and saveAnswered is emitted, so a listener
        // may start the next save.
        self->_saving = false;
        if (self->_sheet)
            self->_sheet->accept();
        emit self->saveAnswered();
        self->_load();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_saving = false;
        // The sheet stays open with what was typed.
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not update product: "), why), colmera::danger);
        emit self->saveAnswered();
    }
}

// Keeps a copy of the row, so the source stays known when _rows is read again. Both rebuilds are
// needed: one changes the bars, the other highlights the source.
void ProductsScreen::startMerge(const Json& source)
{
    _mergeSource = source;
    rebuildBar();
    rebuildBody();
}

void ProductsScreen::cancelMerge()
{
    if (!_mergeSource)
        return;
    _mergeSource.reset();
    rebuildBar();
    rebuildBody();
}

// Asks, merges and reports. Declining the question keeps merge mode so another target can be
// tapped; a success, a refused answer and a thrown error all leave merge mode and reload the list.
QCoro::Task<> ProductsScreen::_completeMerge(Json keep)
{
    QPointer<ProductsScreen> self(this);
    if (!_mergeSource || _merging || rowText(keep, "id") == rowText(*_mergeSource, "id"))
        co_return;
    // A copy, because Cancel in the bar can reset _mergeSource while the question or the request
    // is still waiting.
    const Json source = *_mergeSource;
    _merging = true;
    try {
        const bool sure = co_await rcpAsk(self, app::tr(QStringLiteral("Merge products?")),
            productMergeQuestion(rowText(source, "name"), rowText(keep, "name")), app::tr(QStringLiteral("Merge")),
            app::tr(QStringLiteral("Cancel")), rcpcolor::brightRed);
        if (!self)
            co_return;
        if (!sure) {
            self->_merging = false; // merge mode stays on
            emit self->mergeAnswered();
            co_return;
        }
        Json params = Json::object();
        // The direction matters: the tapped product is kept and the source is merged away, as the
        // question has said. The ids are passed on as the JSON values they were read as.
        params["p_keep_id"] = rowField(keep, "id");
        params["p_merge_id"] = rowField(source, "id");
        Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("merge_products"), std::move(params));
        if (!self)
            co_return;
        // An answer of another shape becomes an empty object, which has no "ok" and no "error" and
        // so ends as "Error: unknown".
        if (!answer.is_object())
            answer = Json::object();
        if (rowFlag(answer, "ok")) {
            platform::ui::showSnackBar(self, productMergedText(answer), colmera::success);
        } else {
            const QString why = rowText(answer, "error");
            platform::ui::showSnackBar(self,
                QStringLiteral("Error: ") + (why.isEmpty() ? QStringLiteral("unknown") : why),
                colmera::danger);
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not merge products: "), why), colmera::danger);
    }
    if (!self)
        co_return;
    // The flag, the source and the bars are reset before mergeAnswered, so a listener sees the
    // screen out of merge mode, though still with the old rows. The _load that follows redraws
    // them without the highlight.
    self->_merging = false;
    self->_mergeSource.reset();
    self->rebuildBar();
    emit self->mergeAnswered();
    self->_load();
}

QUILLORA_REGISTER_SCREEN(ProductsScreen)

} // namespace app
