/*
 * Shows recipes with their food cost, and edits one recipe's yield, price, target and ingredients.
 * RecipeBuilderScreen loads the list and opens a RecipeEditorScreen for the tapped card; the
 * editor's saved signal makes the list load again. In the editor the fields hold the newest text
 * and _lines the last stored state: lines() joins the two, _recalc shows the resulting costs while
 * the user types, and _save sends them. RecipeEditorPicker searches products and returns a choice
 * that becomes a new line. Answers arrive through coroutines, so the code checks that its widget
 * still exists before touching it.
 */
#include "app/screens/cost_control/recipe_builder_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format_costs.h"
#include "app/utils/money.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/overlay.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {

// The target used when a recipe has none, and the width of the amber band above a target, both in
// percentage points. Without a target, 30 is still green, 38 still amber and anything above 38
// red.
constexpr double kRbDefaultTarget = 30;
constexpr double kRbAmberBand = 8;

// Keeps "no number" apart from 0, so a card can leave a figure out instead of showing 0.00. Text
// counts as no number too.
std::optional<double> rbMaybe(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

// For sums and counts, where a missing number may count as 0.
double rbAmount(const Json& row, std::string_view column)
{
    return rbMaybe(row, column).value_or(0);
}

// The text of a refused answer: its own error, else the fallback.
QString rbRefusal(const Json& answer, const char* fallback)
{
    const QString why = rowText(answer, "error");
    return why.isEmpty() ? QString::fromLatin1(fallback) : why;
}

// A small text of a card.
platform::ui::TextBlock* rbChip(const QString& s, const QColor& color, QWidget* parent)
{
    auto* t = rcpText(s, 11, QFont::DemiBold, color, parent);
    t->setObjectName(QStringLiteral("cardChip"));
    t->setWrap(false);
    return t;
}

} // namespace

QColor recipeTargetColor(std::optional<double> pct, std::optional<double> target, const QColor& none)
{
    if (!pct)
        return none;
    const double t = target.value_or(kRbDefaultTarget);
    if (*pct <= t)
        return colmera::success;
    if (*pct > t + kRbAmberBand)
        return colmera::danger;
    return colmera::warning;
}

// wac is the price of one referenceUnit, so the quantity is converted from the typed unit before
// it is multiplied. With 2 kg, a reference unit of kg and a wac of 200 the cost is 400. A blank or
// unreadable quantity counts as 0, which lets the totals be worked out in the middle of typing.
double RecipeEditorLine::lineCost() const
{
    const double q = parseTypedNumber(qtyText).value_or(0);
    return convertToReferenceUnit(q, unit, referenceUnit) * wac;
}

// Turns a line of the server's answer into an editable one. The unit it arrives with is also kept
// as referenceUnit, the unit its wac belongs to; later edits change `unit` alone. A line with
// neither product nor name shows a dash.
RecipeEditorLine RecipeEditorLine::fromDetail(const Json& line)
{
    RecipeEditorLine l;
    if (!rcpLineSource(line, l.productId, l.name))
        l.name = QStringLiteral("—");
    l.unit = rowText(line, "unit");
    l.referenceUnit = l.unit;
    l.wac = rbAmount(line, "wac");
    const double qty = rbAmount(line, "qty");
    // A quantity of 0 starts as an empty field, which shows the placeholder instead of a 0 to
    // delete.
    l.qtyText = qty == 0 ? QString() : costsShortestDecimal(qty);
    return l;
}

// Works on the typed texts, so the same rules serve the live display and figures(). Lines of 80
// and 40 with a yield of 4 give a total of 120 and 30 per unit; at a price of 100 that is a food
// cost of 30 %. Without a usable price pct stays empty.
RecipeEditorFigures recipeEditorFigures(const QList<RecipeEditorLine>& lines, const QString& yieldText,
    const QString& priceText, std::optional<double> derivedPrice)
{
    RecipeEditorFigures f;
    for (const RecipeEditorLine& l : lines)
        f.total += l.lineCost();
    // A blank or unreadable yield counts as 1. A typed 0 is kept, and the next line then gives a
    // cost per unit of 0 instead of dividing by it.
    f.yield = parseTypedNumber(yieldText).value_or(1);
    f.costPerUnit = f.yield == 0 ? 0 : f.total / f.yield;
    const std::optional<double> typed = parseTypedNumber(priceText);
    // A typed price counts only when above zero; blank, 0 or a negative one falls back to the
    // derived price, which may be missing as well.
    f.price = typed && moneySign(*typed) > 0 ? typed : derivedPrice;
    if (f.price && !moneyIsZero(*f.price))
        f.pct = f.costPerUnit / *f.price * 100;
    return f;
}

// The texts the fields start with. A missing yield starts as "1", the same value
// recipeEditorFigures assumes for a blank one. A missing price or target leaves its field empty,
// so the fallbacks for blank fields apply.
RecipeSheetStart recipeEditorStart(const Json& recipe)
{
    RecipeSheetStart s;
    const Json& yield = rowField(recipe, "yield_qty");
    s.yield = yield.is_number() ? costsAsReceived(yield.get<double>()) : QStringLiteral("1");
    const Json& price = rowField(recipe, "selling_price");
    if (price.is_number())
        s.price = costsAsReceived(price.get<double>());
    const Json& target = rowField(recipe, "target_cost_pct");
    if (target.is_number())
        s.target = costsAsReceived(target.get<double>());
    return s;
}

// Reads the texts strictly, unlike the live figures, which put a default in place of an unreadable
// one. The first problem ends the build: `params` stays empty and `refusal` says why. The order of
// the lines is kept.
RecipeSaveBuild recipeEditorSaveParams(const QString& recipeId, const QString& yieldText,
    const QString& priceText, const QString& targetText, const QList<RecipeEditorLine>& lines)
{
    RecipeSaveBuild out;
    const std::optional<RcpRecipeFigures> figures = rcpReadRecipeFigures(yieldText, priceText, targetText,
        { QStringLiteral("Yield qty"), QStringLiteral("Sell price"), QStringLiteral("Target %") }, &out.refusal);
    if (!figures)
        return out;
    Json ingredients = Json::array();
    for (const RecipeEditorLine& l : lines) {
        const std::optional<double> qty = rcpReadLineQty(l.qtyText, l.name, &out.refusal);
        if (!qty)
            return out;
        Json ing = Json::object();
        // A line is sent either by product or by name. A product line carries its id, with a null
        // name and a null wac_at_entry. A free-text line such as "Salt" carries a null id, its
        // name and the wac it holds, which is 0 for one just added in the picker.
        ing["product_id"] = l.productId ? Json(l.productId->toStdString()) : Json(nullptr);
        ing["ingredient_name"] = l.productId ? Json(nullptr) : Json(l.name.toStdString());
        ing["qty"] = *qty;
        ing["unit"] = l.unit.toStdString();
        ing["wac_at_entry"] = l.productId ? Json(nullptr) : Json(l.wac);
        ingredients.push_back(std::move(ing));
    }
    out.params = rcpRecipeSaveParams(recipeId.toStdString(), *figures, std::move(ingredients));
    return out;
}

// --- the builder

RecipeBuilderScreen::RecipeBuilderScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RecipeBuilderScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Recipe Costing")), {}, nullptr, this));
    QPointer<RecipeBuilderScreen> self(this);
    costRefreshAction(this, &RecipeBuilderScreen::_load);
    auto* searchRow = new QWidget(this);
    auto* sh = new QHBoxLayout(searchRow);
    sh->setContentsMargins(16, 8, 16, 8);
    sh->setSpacing(6);
    // The search starts on Enter or the button, not with each letter. The field must exist before
    // the _load at the end of the constructor, which reads its text.
    _search = rcpSearchField(
        app::tr(QStringLiteral("Search recipes (EN / AR)…")), QStringLiteral("builderSearch"), searchRow);
    connect(_search, &QLineEdit::returnPressed, this, [self] {
        if (self)
            self->_load();
    });
    sh->addWidget(_search, 1);
    auto* go = new QToolButton(searchRow);
    go->setObjectName(QStringLiteral("searchGo"));
    // The arrow is given the layout direction so that it points the right way in a right-to-left
    // interface.
    go->setIcon(platform::ui::glyphIcon(
        platform::ui::Glyph::Forward, colmera::scheme().ink, 18, layoutDirection() == Qt::RightToLeft));
    go->setFixedSize(38, 38);
    go->setAutoRaise(true);
    connect(go, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    sh->addWidget(go);
    _col->addWidget(searchRow);
    _load();
}

// Each call takes the next generation number, so when two searches overlap, the answer of the
// earlier one is dropped, whichever arrives first. A failure is stored in _error and shown in
// place of the list.
QCoro::Task<> RecipeBuilderScreen::_load()
{
    QPointer<RecipeBuilderScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    _error.reset();
    rebuildBody();
    try {
        Json params = Json::object();
        params["p_q"] = _search->text().trimmed().toStdString();
        // One page of at most 80 recipes is asked for, from the start. The count above the list
        // comes from the answer's own "total" and can therefore be larger than the number of
        // cards.
        params["p_limit"] = 80;
        params["p_offset"] = 0;
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("recipe_costing_list"), std::move(params));
        if (!answer.is_object())
            throw std::runtime_error("list failed");
        // A refusal by the server is thrown so that it takes the same path as a failed request:
        // the catch below stores its text for rebuildBody to show.
        if (!rowFlag(answer, "ok"))
            throw std::runtime_error(rbRefusal(answer, "list failed").toStdString());
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rowField(answer, "rows"));
        self->_total = wholeNumber(rbAmount(answer, "total")).value_or(0);
        settleLoad(self.data(), self->_loading, &RecipeBuilderScreen::rebuildBody);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_error = why;
        settleLoad(self.data(), self->_loading, &RecipeBuilderScreen::rebuildBody);
    }
}

// Draws one of three states: loading, error or the list. _error is looked at before _rows, because
// after a failed load _rows still holds the result of an earlier one.
void RecipeBuilderScreen::rebuildBody()
{
    if (swapToSpinner(_col, _body, _loading, this))
        return;
    if (_error) {
        _body = rcpCentred(app::tr(QStringLiteral("Couldn’t load recipes.")) + QLatin1Char('\n') + *_error, rcpcolor::errorRed, this);
        _body->setObjectName(QStringLiteral("builderError"));
        _col->addWidget(_body, 1);
        return;
    }
    _body = new QWidget(this);
    auto* bcol = new QVBoxLayout(_body);
    bcol->setContentsMargins(0, 0, 0, 0);
    bcol->setSpacing(0);
    auto* count = rcpText(fmtCount(_total, QStringLiteral("recipes")), 12, QFont::DemiBold,
        colmera::scheme().mutedText, _body);
    count->setObjectName(QStringLiteral("recipeCount"));
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(16, 0, 16, 6);
    countRow->addWidget(count);
    bcol->addLayout(countRow);
    QVBoxLayout* list = nullptr;
    bcol->addWidget(rcpScrollColumn(_body, QMargins(16, 0, 16, 12), 8, &list), 1);
    for (const Json& row : _rows)
        list->addWidget(_recipeCard(row));
    list->addStretch();
    _col->addWidget(_body, 1);
    // A floating button of a screen built on this one stays above the new body.
    for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        b->raise();
}

// The name, counts and prices stand on the left and the food cost percentage in a badge on the
// right. The cost and price chips are left out when the row has no number for them, while the
// badge then shows a dash in grey.
QWidget* RecipeBuilderScreen::_recipeCard(const Json& row)
{
    const std::optional<double> pct = rbMaybe(row, "cost_pct");
    const QColor colour = recipeTargetColor(pct, rbMaybe(row, "target_cost_pct"), rcpcolor::grey);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    const QString name = rowText(row, "name");
    auto* title
        = rcpText(name.isEmpty() ? QStringLiteral("—") : name, 14, QFont::Bold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("cardName"));
    col->addWidget(title);
    const QString ar = rowText(row, "name_ar");
    if (!ar.isEmpty()) {
        auto* arabic = rcpText(ar, 12, QFont::Normal, colmera::scheme().secondaryText, inner);
        arabic->setObjectName(QStringLiteral("cardNameAr"));
        col->addWidget(arabic);
    }
    auto* chipsHost = new QWidget(inner);
    auto* chips = new platform::ui::FlowLayout(chipsHost, 10);
    chips->setContentsMargins(0, 2, 0, 0);
    // A recipe without ingredients has its count in red, as its cost figures rest on nothing yet.
    const long long count = wholeNumber(rbAmount(row, "ing_count")).value_or(0);
    chips->addWidget(rbChip(fmtCount(count, QStringLiteral("ingredients")),
        count == 0 ? rcpInk(rcpcolor::countRed) : colmera::scheme().secondaryText, chipsHost));
    if (const auto cost = rbMaybe(row, "cost_per_unit"))
        chips->addWidget(rbChip(
            app::tr(QStringLiteral("cost")) + QLatin1Char(' ') + costsFixed(*cost, 2), colmera::scheme().secondaryText, chipsHost));
    if (const auto sell = rbMaybe(row, "effective_price"))
        chips->addWidget(rbChip(
            app::tr(QStringLiteral("sell")) + QLatin1Char(' ') + costsFixed(*sell, 2), colmera::scheme().secondaryText, chipsHost));
    col->addWidget(chipsHost);
    h->addLayout(col, 1);
    auto* badge = new QWidget(inner);
    badge->setObjectName(QStringLiteral("pctBadge"));
    badge->setProperty("badgeColor", colour);
    badge->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(badge, colmera::withOpacity(colour, 0.12), QColor(), 10);
    auto* bl = new QVBoxLayout(badge);
    bl->setContentsMargins(10, 6, 10, 6);
    auto* pctText = rcpText(pct ? costsFixed(*pct, 1) + QLatin1Char('%') : QStringLiteral("—"), 14,
        QFont::Bold, rcpInk(colour), badge);
    pctText->setObjectName(QStringLiteral("badgeText"));
    pctText->setWrap(false);
    bl->addWidget(pctText);
    h->addWidget(badge, 0, Qt::AlignVCenter);
    QPointer<RecipeBuilderScreen> self(this);
    // The tap needs the id alone, because the editor loads the recipe afresh instead of using the
    // figures of the card.
    const QString id = rowText(row, "id");
    return rcpTapCard(inner, QStringLiteral("recipeCard"), AppCard::Options().padding, [self, id] {
        if (self)
            self->openEditor(id);
    });
}

// The signal is connected before the editor is shown, so no save can be missed. The editor is made
// without a parent; if openScreen does not take it, it has to be deleted here.
void RecipeBuilderScreen::openEditor(const QString& recipeId)
{
    auto* editor = new RecipeEditorScreen(recipeId);
    QPointer<RecipeBuilderScreen> self(this);
    connect(editor, &RecipeEditorScreen::saved, this, [self] {
        if (self)
            self->_load();
    });
    if (!openScreen(this, editor))
        editor->deleteLater();
}

// --- the editor

RecipeEditorScreen::RecipeEditorScreen(QString recipeId, QWidget* parent)
    : QWidget(parent)
    , _recipeId(std::move(recipeId))
{
    setObjectName(QStringLiteral("RecipeEditorScreen"));
    _col = screenColumn(this);
    _bar = new AppTopBar(QStringLiteral("Recipe"), {}, nullptr, this);
    _col->addWidget(_bar);
    // The button is created before _load, since rebuildBody shows, hides and places it without a
    // check. It stays hidden until the form is there.
    _fab = rcpFab(this, app::tr(QStringLiteral("Save")));
    _fab->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Check, colmera::white, 18));
    _fab->hide();
    QPointer<RecipeEditorScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    _load();
}

// The Save button is not part of the column layout, so it has to be placed again whenever the size
// changes.
void RecipeEditorScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    rcpPlaceFab(this, _fab);
}

// The lines as they stand on screen: a copy of _lines with the text of the fields put over it.
// _lines itself is not changed, so a caller that is about to rebuild the rows must store the
// result first. Position i in _lines belongs to position i in the field lists.
QList<RecipeEditorLine> RecipeEditorScreen::lines() const
{
    QList<RecipeEditorLine> out = _lines;
    for (int i = 0; i < out.size() && i < _qtyFields.size(); ++i) {
        out[i].qtyText = _qtyFields.at(i)->text();
        // The field shows the unit's word; left as shown, the line keeps its unit code.
        const QString typed = _unitFields.at(i)->text();
        // With "kg" stored and shown as "كجم", comparing with the shown word keeps "kg" for the
        // conversion and the save. Without it an untouched field would replace the code by its
        // translation.
        if (typed != app::tr(out[i].unit))
            out[i].unit = typed;
    }
    return out;
}

// Empty figures while the form does not exist, that is during a load or after a failed one; _yield
// stands for the whole form here.
RecipeEditorFigures RecipeEditorScreen::figures() const
{
    if (!_yield)
        return {};
    return recipeEditorFigures(lines(), _yield->text(), _price->text(), _derived);
}

QLineEdit* RecipeEditorScreen::qtyField(int index) const
{
    return index >= 0 && index < _qtyFields.size() ? _qtyFields.at(index) : nullptr;
}

// Reads the recipe, its derived price and its lines with one call. The members are filled only
// after the answer has passed its checks, so a refused answer leaves no half-filled recipe behind.
QCoro::Task<> RecipeEditorScreen::_load()
{
    QPointer<RecipeEditorScreen> self(this);
    _loading = true;
    _error.reset();
    rebuildBody();
    try {
        Json params = Json::object();
        params["p_recipe_id"] = _recipeId.toStdString();
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("recipe_costing_detail"), std::move(params));
        if (!answer.is_object())
            throw std::runtime_error("detail failed");
        if (!rowFlag(answer, "ok"))
            throw std::runtime_error(rbRefusal(answer, "detail failed").toStdString());
        const Json& recipe = rowField(answer, "recipe");
        if (!recipe.is_object())
            throw std::runtime_error("detail failed");
        if (!self)
            co_return;
        self->_recipe = recipe;
        const Json& dp = rowField(answer, "derived_price");
        // A missing derived price stays missing and is not read as 0, so the price label leaves
        // out its POS part and the food cost stays open until a price is typed.
        self->_derived = dp.is_number() ? std::optional<double>(dp.get<double>()) : std::nullopt;
        self->_lines.clear();
        for (const Json& l : rowsOf(rowField(answer, "lines")))
            self->_lines << RecipeEditorLine::fromDetail(l);
        // Remembers whether the stored recipe had ingredients. _save asks before an empty list
        // replaces them, and later edits on screen do not change this.
        self->_hadLines = !self->_lines.isEmpty();
        settleLoad(self.data(), self->_loading, &RecipeEditorScreen::rebuildBody);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        self->_error = why;
        settleLoad(self.data(), self->_loading, &RecipeEditorScreen::rebuildBody);
    }
}

// Builds the whole form from _recipe, _derived and _lines, or the loading or error view. The input
// fields are filled from _recipe again, so a call discards a typed yield, price or target; changes
// to the lines alone go through rebuildLines.
void RecipeEditorScreen::rebuildBody()
{
    replaceBody(_col, _body);
    // The old fields go away with the old body. Clearing the pointers and lists at once keeps
    // _recalc, figures and _save from reaching them, as these test _yield first.
    _yield = _price = _target = nullptr;
    _qtyFields.clear();
    _unitFields.clear();
    _costTexts.clear();
    _linesCol = nullptr;
    _fab->setVisible(!_loading && !_error);
    rcpPlaceFab(this, _fab);
    if (_loading) {
        replaceBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    if (_error) {
        _body = rcpCentred(*_error, rcpcolor::brightRed, this);
        _body->setObjectName(QStringLiteral("editorError"));
        _col->addWidget(_body, 1);
        return;
    }
    // The bar now carries the recipe's name.
    const QString name = rowText(_recipe, "name");
    auto* bar = new AppTopBar(name.isEmpty() ? QStringLiteral("Recipe") : name, {}, nullptr, this);
    _col->replaceWidget(_bar, bar);
    _bar->deleteLater();
    _bar = bar;

    QVBoxLayout* col = nullptr;
    _body = rcpScrollColumn(this, QMargins(16, 8, 16, 12), 10, &col);
    const QColor ink = colmera::scheme().ink;
    const RecipeSheetStart start = recipeEditorStart(_recipe);

    auto* summaryInner = new QWidget;
    auto* sc = new QVBoxLayout(summaryInner);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(10);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    auto numField = [&](const QString& label, const QString& initial, const char* objectName,
                        const NumberRules& rules) {
        auto* c = new QVBoxLayout;
        c->setSpacing(4);
        QLineEdit* e = rcpLabelledField(label, QString(), QString::fromLatin1(objectName), summaryInner, c);
        // The text is set before textChanged is connected, so filling the form does not start
        // _recalc while other fields and the result texts are not there yet.
        NumberField::replaceIn(c, e, rules)->setText(initial);
        connect(e, &QLineEdit::textChanged, this, [this] { _recalc(); });
        fields->addLayout(c, 1);
        return e;
    };
    _yield = numField(app::tr(QStringLiteral("Yield qty")), start.yield, "yieldField", NumberRules::amount());
    QString sell = app::tr(QStringLiteral("Sell price"));
    // The derived price stands in the label because it is used when the field is blank: a derived
    // price of 120 gives "Sell price (POS 120.0)".
    if (_derived)
        sell += QStringLiteral(" (") + app::tr(QStringLiteral("POS")) + QLatin1Char(' ') + costsFixed(*_derived, 1)
            + QLatin1Char(')');
    // Price and target may be left blank: the price then falls back to the derived one and the
    // target colour to the default target.
    _price = numField(sell, start.price, "priceField", NumberRules::amount().optional());
    _target
        = numField(app::tr(QStringLiteral("Target %")), start.target, "targetField", NumberRules::amount().optional());
    sc->addLayout(fields);
    auto* metrics = new QHBoxLayout;
    auto metric = [&](const char* label, const char* objectName) {
        auto* m = new QVBoxLayout;
        m->setSpacing(2);
        auto* value = rcpText({}, 17, QFont::Bold, ink, summaryInner);
        value->setObjectName(QString::fromLatin1(objectName));
        m->addWidget(value);
        m->addWidget(rcpText(app::tr(QString::fromLatin1(label)), 11, QFont::Normal,
            colmera::scheme().mutedText, summaryInner));
        metrics->addLayout(m, 1);
        return value;
    };
    _totalText = metric("Total cost", "totalCost");
    _perUnitText = metric("Cost / unit", "costPerUnit");
    _pctText = metric("Food cost %", "foodCostPct");
    sc->addLayout(metrics);
    col->addWidget(new AppCard(summaryInner));

    auto* header = new QHBoxLayout;
    header->addWidget(
        rcpText(app::tr(QStringLiteral("Ingredients")), 14, QFont::Bold, ink), 1, Qt::AlignVCenter);
    auto* add = new QPushButton(app::tr(QStringLiteral("Add")));
    add->setObjectName(QStringLiteral("addIngredient"));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    paintTextButton(add, colmera::scheme().accent.name(), 600, QStringLiteral("padding:4px 8px;"));
    QPointer<RecipeEditorScreen> self(this);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addIngredient();
    });
    header->addWidget(add);
    col->addLayout(header);
    auto* linesHost = new QWidget;
    _linesCol = new QVBoxLayout(linesHost);
    _linesCol->setContentsMargins(0, 0, 0, 0);
    _linesCol->setSpacing(8);
    col->addWidget(linesHost);
    col->addStretch();
    _col->addWidget(_body, 1);
    // Comes last because it ends in _recalc, which needs the three fields and the three result
    // texts made above.
    rebuildLines();
}

// Makes the rows anew from _lines. What was typed lives in the fields that are cleared here, so
// callers first store lines() in _lines; otherwise the typed quantities and units would be lost.
void RecipeEditorScreen::rebuildLines()
{
    if (!_linesCol)
        return;
    rcpClear(_linesCol);
    _qtyFields.clear();
    _unitFields.clear();
    _costTexts.clear();
    const QColor ink = colmera::scheme().ink;
    if (_lines.isEmpty()) {
        auto* none = rcpText(app::tr(QStringLiteral("No ingredients yet. Tap “Add”.")), 13, QFont::Normal,
            colmera::scheme().mutedText);
        none->setObjectName(QStringLiteral("noIngredients"));
        none->setHAlign(Qt::AlignHCenter);
        _linesCol->addWidget(none);
    }
    for (int i = 0; i < _lines.size(); ++i) {
        const RecipeEditorLine& l = _lines.at(i);
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = rcpText(l.name, 13, QFont::DemiBold, ink, inner);
        name->setObjectName(QStringLiteral("lineName"));
        names->addWidget(name);
        // The price is shown per referenceUnit, not per the unit being typed, since wac stays tied
        // to the unit it came with. A free-text line shows no unit next to its wac.
        const QString under = l.productId
            ? app::tr(QStringLiteral("wac")) + QLatin1Char(' ') + costsFixed(l.wac, 2) + QStringLiteral(" / ")
                + app::tr(l.referenceUnit)
            : app::tr(QStringLiteral("free text")) + QStringLiteral(" · ") + app::tr(QStringLiteral("wac"))
                + QLatin1Char(' ') + costsFixed(l.wac, 2);
        auto* sub = rcpText(under, 11, QFont::Normal, colmera::scheme().mutedText, inner);
        sub->setObjectName(QStringLiteral("lineWac"));
        names->addWidget(sub);
        h->addLayout(names, 1);
        auto* qty = new QLineEdit(inner);
        qty->setObjectName(QStringLiteral("qtyField"));
        qty->setPlaceholderText(app::tr(QStringLiteral("qty")));
        qty->setAlignment(Qt::AlignCenter);
        qty->setFixedWidth(84);
        rcpStyleField(qty, false);
        auto* qtyBox = new NumberField(qty, NumberRules::amount().optional(), inner);
        // As in the form above, the text goes in before the connection, so _recalc runs once at
        // the end and not for each row.
        qtyBox->setText(l.qtyText);
        connect(qty, &QLineEdit::textChanged, this, [this] { _recalc(); });
        h->addWidget(qtyBox);
        // The quantity is narrow: its reason shows under the ingredient's name.
        names->addWidget(qtyBox->takeMessage());
        auto* unit = new QLineEdit(app::tr(l.unit), inner);
        unit->setObjectName(QStringLiteral("unitField"));
        unit->setPlaceholderText(app::tr(QStringLiteral("unit")));
        unit->setFixedWidth(64);
        rcpStyleField(unit, false);
        connect(unit, &QLineEdit::textChanged, this, [this] { _recalc(); });
        h->addWidget(unit);
        auto* cost = rcpText({}, 13, QFont::Bold, rcpInk(colmera::accent), inner);
        cost->setObjectName(QStringLiteral("lineCost"));
        cost->setWrap(false);
        cost->setMinimumWidth(64);
        h->addWidget(cost, 0, Qt::AlignVCenter);
        auto* remove = new QToolButton(inner);
        remove->setObjectName(QStringLiteral("removeLine"));
        remove->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 16));
        remove->setAutoRaise(true);
        QPointer<RecipeEditorScreen> self(this);
        // The captured index stays right because adding or removing a line rebuilds the rows, and
        // with them these handlers.
        connect(remove, &QToolButton::clicked, this, [self, i] {
            if (self)
                self->removeLine(i);
        });
        h->addWidget(remove);
        AppCard::Options o;
        o.padding = QMargins(12, 8, 8, 8);
        auto* card = new AppCard(inner, o);
        card->setObjectName(QStringLiteral("lineCard"));
        _linesCol->addWidget(card);
        // The three lists grow together, one entry per line, which is what lets lines() and
        // _recalc match fields, costs and lines by index.
        _qtyFields << qty;
        _unitFields << unit;
        _costTexts << cost;
    }
    _recalc();
}

// Runs after each edit and changes only texts and a colour. It must not rebuild the rows, or the
// field being typed in would lose its focus.
void RecipeEditorScreen::_recalc()
{
    if (!_yield || !_totalText)
        return;
    // Read once and used for both the row costs and the total, so the total is the sum of the same
    // lines whose costs are shown.
    const QList<RecipeEditorLine> now = lines();
    for (int i = 0; i < now.size() && i < _costTexts.size(); ++i)
        _costTexts.at(i)->setText(costsFixed(now.at(i).lineCost(), 2));
    const RecipeEditorFigures f = recipeEditorFigures(now, _yield->text(), _price->text(), _derived);
    _totalText->setText(costsFixed(f.total, 2));
    _perUnitText->setText(costsFixed(f.costPerUnit, 2));
    _pctText->setText(f.pct ? costsFixed(*f.pct, 1) + QLatin1Char('%') : QStringLiteral("—"));
    // A blank or unreadable target gives no value, and the colour then follows the default target.
    // Without a percentage the dash is drawn in plain ink.
    _pctText->setColor(
        rcpInk(recipeTargetColor(f.pct, parseTypedNumber(_target->text()), colmera::scheme().ink)));
}

// Stores the typed values first, because the rebuild creates the remaining rows from _lines;
// without this, removing one line would undo the edits in the others.
void RecipeEditorScreen::removeLine(int index)
{
    _lines = lines();
    if (index < 0 || index >= _lines.size())
        return;
    _lines.removeAt(index);
    rebuildLines();
}

// Takes the choice of the picker. A free-text choice brings a name alone, so its unit is blank and
// its wac 0. A product brings its id, unit and wac, and its unit becomes the reference unit. In
// both cases the quantity starts empty, so the line costs 0 until one is typed.
void RecipeEditorScreen::appendChoice(const Json& choice)
{
    _lines = lines();
    RecipeEditorLine l;
    if (rowFlag(choice, "_freetext")) {
        l.name = rowText(choice, "name");
    } else {
        l.name = rowText(choice, "name");
        const Json& id = rowField(choice, "id");
        // A product row with a null id has nothing to link to and is kept as a line by name, still
        // with its unit and wac.
        l.productId = id.is_null() ? std::nullopt : std::optional<QString>(toText(id));
        l.unit = rowText(choice, "unit");
        l.referenceUnit = l.unit;
        l.wac = rbAmount(choice, "wac");
    }
    _lines << l;
    rebuildLines();
}

// Opens the picker in a sheet that deletes itself on close. A choice closes the sheet and then
// adds the line. The screen and the sheet are both watched by a QPointer, since either may be gone
// when the signal arrives.
void RecipeEditorScreen::_addIngredient()
{
    auto* sheet = new platform::ui::BottomSheet(this, 0.8);
    sheet->setObjectName(QStringLiteral("recipeEditorPicker"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* picker = new RecipeEditorPicker;
    platform::ui::useSurfacePalette(picker);
    sheet->setContent(picker);
    QPointer<RecipeEditorScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(picker, &RecipeEditorPicker::chosen, this, [self, guard](const Json& choice) {
        if (guard)
            guard->accept();
        if (self)
            self->appendChoice(choice);
    });
    sheet->open();
    // The focus is set after the sheet has opened, so the user can type the search at once.
    picker->searchField()->setFocus();
}

// Keeps the flag, the button and its label in step. The label changes the width of the button, so
// it is placed again.
void RecipeEditorScreen::setSaving(bool saving)
{
    _saving = saving;
    _fab->setEnabled(!saving);
    _fab->setText(saving ? app::tr(QStringLiteral("Saving…")) : app::tr(QStringLiteral("Save")));
    rcpPlaceFab(this, _fab);
}

// Checks the input, asks if the list would be emptied, saves and closes the screen. It does
// nothing while another save runs or when there is no form to read. A refusal, a declined question
// and a failure leave the editor open with what was typed.
QCoro::Task<> RecipeEditorScreen::_save()
{
    QPointer<RecipeEditorScreen> self(this);
    if (_saving || _loading || _error || !_yield)
        co_return;
    try {
        const RecipeSaveBuild build
            = recipeEditorSaveParams(_recipeId, _yield->text(), _price->text(), _target->text(), lines());
        if (!build.params) {
            platform::ui::showSnackBar(self, build.refusal, colmera::danger);
            emit self->saveAnswered();
            co_return;
        }
        // Set before the question below, not just before the request, so that a second tap on Save
        // cannot open another question.
        setSaving(true);
        // Asks only when the save would remove ingredients the recipe was loaded with; a recipe
        // that was empty from the start is saved without a question.
        if (rowField(*build.params, "p_ingredients").empty() && _hadLines) {
            const bool sure = co_await rcpAsk(self, app::tr(QStringLiteral("Remove all ingredients?")),
                app::tr(
                    QStringLiteral("This recipe has ingredients. Saving an empty list removes them all.")),
                app::tr(QStringLiteral("Save empty")), app::tr(QStringLiteral("Cancel")), colmera::danger);
            if (!self)
                co_return;
            if (!sure) {
                self->setSaving(false);
                emit self->saveAnswered();
                co_return;
            }
        }
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("save_recipe_costing"), *build.params);
        if (!answer.is_object())
            throw std::runtime_error("save failed");
        if (!rowFlag(answer, "ok"))
            throw std::runtime_error(rbRefusal(answer, "save failed").toStdString());
        if (!self)
            co_return;
        self->setSaving(false);
        // The message is attached to the overlay host where there is one, because this screen is
        // about to be popped and the message should stay visible after it.
        QWidget* anchor = platform::ui::overlayHost(self);
        platform::ui::showSnackBar(anchor ? anchor : self.data(),
            app::tr(QStringLiteral("Saved")) + QLatin1Char(' ')
                + fmtCount(qint64(toNum(rowField(answer, "ingredients_saved"))), QStringLiteral("ingredients")),
            colmera::success);
        // Both signals go out before the pop, while the editor is still on screen; saved is what
        // makes the builder load its list again.
        emit self->saveAnswered();
        emit self->saved();
        platform::ui::Navigator::popFrom(self);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        self->setSaving(false);
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save recipe: "), why), colmera::danger);
        emit self->saveAnswered();
    }
}

// --- the editor's picker

RecipeEditorPicker::RecipeEditorPicker(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recipeEditorPickerContent"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(6);
    // A change of text starts a search, and nothing is searched before that, so the picker opens
    // with an empty list.
    _search = rcpSearchField(
        app::tr(QStringLiteral("Search products…")), QStringLiteral("productSearch"), this, true);
    col->addWidget(_search);
    _bar = rcpBusyLine(QStringLiteral("searchProgress"), this);
    col->addWidget(_bar);
    auto* host = new QWidget;
    _list = new QVBoxLayout(host);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(2);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(host);
    scroll->setMinimumHeight(260);
    col->addWidget(scroll, 1);
    QPointer<RecipeEditorPicker> self(this);
    connect(_search, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->_search_(t);
    });
}

// Runs for each change of the text, so several searches can be waiting at once. The generation
// number lets only the newest one fill the list, hide the progress line and emit searched. Until
// it answers, the earlier results stay in view.
QCoro::Task<> RecipeEditorPicker::_search_(QString text)
{
    QPointer<RecipeEditorPicker> self(this);
    const quint64 generation = ++_generation;
    _searching = true;
    _bar->setVisible(true);
    rebuildResults(); // the free-text entry follows the text at once
    Rows found;
    try {
        Json params = Json::object();
        params["p_q"] = text.trimmed().toStdString();
        params["p_limit"] = 40;
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("product_search"), std::move(params));
        found = rowsOf(answer);
    } catch (...) {
        found.clear(); // a failed search empties the results
    }
    if (!self || generation != self->_generation)
        co_return; // closed, or a later search has started
    self->_results = std::move(found);
    self->_searching = false;
    self->_bar->setVisible(false);
    self->rebuildResults();
    emit self->searched();
}

// Lists the found products and, when something is typed, an entry that uses the text as it is.
// That entry does not depend on the search, so an ingredient can be added even when nothing is
// found or the search fails.
void RecipeEditorPicker::rebuildResults()
{
    rcpClear(_list);
    QPointer<RecipeEditorPicker> self(this);
    for (const Json& p : _results) {
        auto* row = new QWidget;
        auto* c = new QVBoxLayout(row);
        c->setContentsMargins(4, 6, 4, 6);
        c->setSpacing(1);
        c->addWidget(rcpText(rowText(p, "name"), 13, QFont::DemiBold, colmera::ink, row));
        c->addWidget(rcpText(QStringLiteral("wac ") + costsFixed(rbAmount(p, "wac"), 2)
                + QStringLiteral(" / ") + rowText(p, "unit"),
            11, QFont::Normal, colmera::mutedText, row));
        // The row is copied into the handler, because _results may be replaced by a later search
        // while this entry is still on screen.
        auto* tap = new core::Tappable(row, [self, p] {
            if (self)
                emit self->chosen(p);
        });
        tap->setObjectName(QStringLiteral("productResult"));
        _list->addWidget(tap);
    }
    const QString typed = _search->text().trimmed();
    if (!typed.isEmpty()) {
        auto* row = new QWidget;
        auto* c = new QVBoxLayout(row);
        c->setContentsMargins(4, 6, 4, 6);
        c->setSpacing(1);
        c->addWidget(rcpText(QStringLiteral("Use “") + typed + QStringLiteral("” as free text"), 13,
            QFont::DemiBold, colmera::accent, row));
        c->addWidget(rcpText(app::tr(QStringLiteral("No WAC link — cost stays 0 until matched")), 11,
            QFont::Normal, colmera::mutedText, row));
        auto* tap = new core::Tappable(row, [self, typed] {
            if (!self)
                return;
            // Builds a choice in the form appendChoice expects: the "_freetext" flag tells it that
            // there is no product, unit or wac to read.
            Json choice = Json::object();
            choice["_freetext"] = true;
            choice["name"] = typed.toStdString();
            emit self->chosen(choice);
        });
        tap->setObjectName(QStringLiteral("freeTextChoice"));
        _list->addWidget(tap);
    }
    // Clearing the list at the top takes the stretch away too, so it is added again to keep the
    // entries at the top.
    _list->addStretch();
}

// The builder can be made without arguments. The editor needs a recipe id, so it is registered
// with a function that reads "recipeId" from the arguments; openEditor creates it directly
// instead.
QUILLORA_REGISTER_SCREEN(RecipeBuilderScreen)
QUILLORA_REGISTER_SCREEN_WITH_ARGS(RecipeEditorScreen,
    [](const ::app::Json& args) -> QWidget* { return new RecipeEditorScreen(rowText(args, "recipeId")); })

} // namespace app
