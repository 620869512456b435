/*
 * Reads the catalogue once per load and does the searching and narrowing in memory. _items holds
 * the last answer, _shown the part that passes the chosen category and the search text. rebuild
 * remakes the page, rebuildChips only the category chips and rebuildList only the tiles, so typing
 * and picking leave the search field untouched. The search field has to exist before the first
 * rebuild, and _loading has to be false before rebuild draws more than the spinner.
 */
#include "app/screens/finance/item_master_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

platform::ui::TextBlock* itemText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QWidget* itemTag(const QString& s, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("itemTag"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setMinimumWidth(18);
    paintBox(box, colmera::scheme().raised, QColor(), 5);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(6, 2, 6, 2);
    auto* t = itemText(s, 10, QFont::DemiBold, colmera::scheme().mutedText, box);
    t->setObjectName(QStringLiteral("itemTagText"));
    l->addWidget(t);
    return box;
}

QWidget* itemChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setObjectName(QStringLiteral("itemChipBox"));
    paintBox(box, selected ? colmera::fillUnderWhite(colmera::accent) : sc.surface,
        selected ? colmera::fillUnderWhite(colmera::accent) : sc.line, 16);
    box->setFixedHeight(32);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(14, 0, 14, 0);
    h->addWidget(itemText(app::tr(label), 12, QFont::DemiBold, selected ? colmera::white : sc.ink, box), 0,
        Qt::AlignVCenter);
    auto* tap = new core::Tappable(box, std::move(onTap), 16, false, parent);
    // The name keeps the untranslated label, so a chip is found under the same name in either
    // language; only the visible text is translated.
    tap->setObjectName(QStringLiteral("chip:") + label);
    tap->setFixedHeight(32);
    tap->setProperty("selected", selected);
    return tap;
}

QWidget* itemTile(const Json& item, QWidget* parent)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("itemTile"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(card, sc.surface, sc.line, 12);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    auto* badge = new QWidget(card);
    badge->setObjectName(QStringLiteral("codeBadge"));
    badge->setFixedSize(38, 38);
    badge->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(badge, sc.accentTint, QColor(), 8);
    auto* bl = new QVBoxLayout(badge);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* code = itemText(itemCodeBadge(item), 13, QFont::Bold, invInk(colmera::accent), badge);
    code->setObjectName(QStringLiteral("codeBadgeText"));
    code->setHAlign(Qt::AlignHCenter);
    bl->addWidget(code, 0, Qt::AlignVCenter);
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* name = itemText(rowText(item, "name_en"), 14, QFont::Bold, sc.ink, card);
    name->setObjectName(QStringLiteral("itemName"));
    first->addWidget(name, 1);
    // Without a price no label is added and the name has the whole line, so a missing price is not
    // shown as zero.
    if (const auto price = itemPriceText(item)) {
        auto* p = itemText(*price, 13, QFont::Bold, invInk(colmera::accent), card);
        p->setObjectName(QStringLiteral("itemPrice"));
        first->addWidget(p);
    }
    col->addLayout(first);
    const QString ar = rowText(item, "name_ar");
    if (!ar.isEmpty()) {
        auto* a = itemText(ar, 12, QFont::Normal, sc.mutedText, card);
        a->setObjectName(QStringLiteral("itemArabic"));
        // Set on this label alone, so the Arabic name runs from the right even on a left-to-right
        // page.
        a->setLayoutDirection(Qt::RightToLeft);
        col->addWidget(a);
    }
    auto* tags = new QHBoxLayout;
    tags->setSpacing(6);
    tags->addWidget(itemTag(rowText(item, "item_code"), card));
    tags->addWidget(itemTag(rowText(item, "category"), card)); // the category as stored
    if (!rowText(item, "unit").isEmpty())
        tags->addWidget(itemTag(app::tr(rowText(item, "unit")), card));
    tags->addStretch();
    col->addLayout(tags);
    h->addLayout(col, 1);
    return card;
}

// The kitchen's items by category and name.
QCoro::Task<Json> readItemMaster()
{
    // The two order calls apply in turn: names are sorted within their category.
    // itemMasterFiltered keeps this order, so the list needs no sorting of its own.
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("ck_items"))
        .select(QStringLiteral("item_code,category,name_en,name_ar,unit,price_per_unit,price_per_kg"))
        .order(QStringLiteral("category"))
        .order(QStringLiteral("name_en"))
        .limit(1000)
        .execute();
}

} // namespace

std::optional<QString> itemPriceText(const Json& item)
{
    // English keeps the price line's own form, "45.50 EGP / kg"; Arabic the currency form.
    const auto line = [](double price, const QString& unit) {
        if (!appIsArabic())
            return purchasingAmount2(price) + QStringLiteral(" EGP / ") + unit;
        return withCurrency(purchasingAmount2(price)) + QStringLiteral(" / ") + app::tr(unit);
    };
    // A price must be present and above zero to count. An item with price_per_unit 0 and
    // price_per_kg 45.5 falls through to the second test and is priced by the kilogram; when both
    // fail the caller gets no text at all.
    const double perUnit = rowNumber(item, "price_per_unit");
    if (!rowField(item, "price_per_unit").is_null() && perUnit > 0)
        return line(perUnit, rowText(item, "unit"));
    const double perKg = rowNumber(item, "price_per_kg");
    if (!rowField(item, "price_per_kg").is_null() && perKg > 0)
        return line(perKg, QStringLiteral("kg"));
    return std::nullopt;
}

QString itemCodeBadge(const Json& item)
{
    // The code's letters mean nothing to an Arabic reader: the initial of the Arabic name.
    const QString arabic = rowText(item, "name_ar").trimmed();
    // Trimming first makes a name of blanks count as missing, so such an item falls back to its
    // code, as CK for CK-104.
    if (appIsArabic() && !arabic.isEmpty())
        return arabic.left(1);
    return rowText(item, "item_code").left(2);
}

QStringList itemCategories(const Rows& items)
{
    QSet<QString> seen;
    QStringList out;
    for (const Json& i : items) {
        // Only a null category is skipped. The set answers whether a text was already taken and
        // the list holds the result, so Meat, Dairy, Meat gives Dairy, Meat.
        const Json& c = rowField(i, "category");
        if (c.is_null())
            continue;
        const QString s = toText(c);
        if (!seen.contains(s)) {
            seen.insert(s);
            out << s;
        }
    }
    // QString compares by character code and not by the rules of a language, so capitals come
    // before small letters: Dairy, Meat, dry.
    std::sort(out.begin(), out.end());
    return out;
}

Rows itemMasterFiltered(const Rows& items, const std::optional<QString>& category, const QString& search)
{
    const QString q = search.toLower().trimmed();
    Rows out;
    for (const Json& i : items) {
        // The null test comes first so that an item without a category never matches a chosen one,
        // even if that one is an empty text.
        if (category && (rowField(i, "category").is_null() || rowText(i, "category") != *category))
            continue;
        // An item is dropped only when all three fields miss. A search for CHK is compared as chk
        // with the lower-cased code of CHK-01, which matches; the Arabic name is compared as it
        // is, Arabic letters having no case.
        if (!q.isEmpty() && !rowText(i, "item_code").toLower().contains(q)
            && !rowText(i, "name_en").toLower().contains(q) && !rowText(i, "name_ar").contains(q))
            continue;
        out.push_back(i);
    }
    return out;
}

ItemMasterScreen::ItemMasterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ItemMasterScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    _col = screenColumn(this);
    // The search field lives as long as the screen, so its text survives reloads.
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("itemSearch"));
    _search->setPlaceholderText(app::tr(QStringLiteral("Search by code, name, or Arabic…")));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(40);
    _search->addAction(QIcon(shellIconPixmap(QStringLiteral("search"), colmera::scheme().mutedText, 16)),
        QLineEdit::LeadingPosition);
    paintField(_search,
        { .ground = colmera::scheme().surface, .border = colmera::scheme().line, .radius = 10,
            .padding = QStringLiteral("0 8px"), .focus = colmera::accent, .focusWidth = 0 });
    _search->hide();
    connect(_search, &QLineEdit::textChanged, this, [this] { _applyFilter(); });
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

ItemMasterScreen::~ItemMasterScreen() = default;

QCoro::Task<LoadOutcome> ItemMasterScreen::_load()
{
    _loading = true;
    rebuild();
    // A failed read shows an empty list under its snack bar.
    const auto show = [](ItemMasterScreen& s, Rows rows, const QString& failure) {
        // The new rows replace the old in one go, with an empty set on failure, which also brings
        // the chips down to All. The chosen category and the search text are kept and applied to
        // the new rows. The loading flag drops before rebuild, which would otherwise stop at the
        // spinner, and loaded is sent last, when the widgets are in place.
        s._items = rows;
        s._categories = itemCategories(rows);
        if (!failure.isEmpty())
            platform::ui::showSnackBar(
                &s, failureLine(QStringLiteral("Could not load item master: "), failure), colmera::danger);
        s._loading = false;
        s._shown = itemMasterFiltered(s._items, s._category, s._search->text());
        s.rebuild();
        emit s.loaded();
    };
    return _loads.run(
        this, readItemMaster, [show](ItemMasterScreen& s, Json answer) { show(s, rowsOf(answer), {}); },
        [show](ItemMasterScreen& s, const QString& why) { show(s, {}, why); });
}

void ItemMasterScreen::_applyFilter()
{
    // While a load runs only _shown is brought up to date, as there is no list on the page to
    // redraw.
    _shown = itemMasterFiltered(_items, _category, _search->text());
    if (!_loading)
        rebuildList();
}

void ItemMasterScreen::_pickCat(const std::optional<QString>& category)
{
    _category = category;
    rebuildChips();
    _applyFilter();
}

// The search field sits inside _filters after a full rebuild, and _filters is deleted below.
// Taking the field back under the screen first is what keeps it, its text and its connection
// alive; without that step it would be destroyed with its parent.
void ItemMasterScreen::rebuild()
{
    // Everything but the search field is built afresh.
    if (_search->parentWidget() != this)
        _search->setParent(this);
    // _body hangs in the nested _bodyCol, whose layout item has no widget of its own, so the loop
    // below would not reach it.
    if (_body)
        _body->deleteLater();
    // Deleting a layout item does not delete its widget, so the two are let go separately, the
    // widget through deleteLater once control is back in the event loop.
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (item->widget() && item->widget() != _search)
            item->widget()->deleteLater();
        delete item;
    }
    // Cleared because rebuildChips and rebuildList test these pointers and return at once while
    // the page has no chips and no list.
    _body = nullptr;
    _bodyCol = nullptr;
    _chipStrip = nullptr;
    _filters = nullptr;
    const colmera::Scheme& sc = colmera::scheme();
    paintBox(this, sc.page, QColor(), 0);
    // The bar counts all items read; the line above the tiles counts only those that pass the
    // filter.
    _col->addWidget(new AppTopBar(QStringLiteral("Item Master"),
        app::tr(QStringLiteral("CK purchasing catalog")) + QStringLiteral(" · ")
            + fmtCount(_items.size(), QStringLiteral("items")),
        nullptr, this));
    if (_loading) {
        _search->hide();
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    _filters = new QWidget(this);
    auto* fcol = new QVBoxLayout(_filters);
    fcol->setContentsMargins(16, 10, 16, 0);
    fcol->setSpacing(8);
    // Adding the field to this layout moves it under _filters. Changing a widget's parent hides
    // it, so it has to be shown again.
    fcol->addWidget(_search);
    _search->show();
    _chipStrip = purchasingChipStrip(50, _filters);
    fcol->addWidget(_chipStrip);
    _col->addWidget(_filters);
    rebuildChips();
    _bodyCol = new QVBoxLayout;
    _col->addLayout(_bodyCol, 1);
    rebuildList();
}

void ItemMasterScreen::rebuildChips()
{
    if (!_chipStrip)
        return;
    QHBoxLayout* row = purchasingChipRow(_chipStrip, QMargins());
    QWidget* host = _chipStrip->widget();
    QPointer<ItemMasterScreen> self(this);
    row->addWidget(itemChip(
        QStringLiteral("All"), !_category,
        [self] {
            if (self)
                self->_pickCat(std::nullopt);
        },
        host));
    for (const QString& c : _categories) {
        // A copy, because _categories is replaced by the next load while the chip may still be
        // there.
        const QString cat = c;
        row->addWidget(itemChip(
            c, _category == c,
            [self, cat] {
                if (self)
                    self->_pickCat(cat);
            },
            host));
    }
    row->addStretch();
}

void ItemMasterScreen::rebuildList()
{
    if (!_bodyCol)
        return;
    // Only the body is replaced. The search field is left alone, so the cursor and focus stay
    // where they are while the user types.
    if (_body) {
        _bodyCol->removeWidget(_body);
        _body->deleteLater();
        _body = nullptr;
    }
    const colmera::Scheme& sc = colmera::scheme();
    _body = new QWidget(this);
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    auto* count
        = itemText(fmtCount(_shown.size(), QStringLiteral("items")), 11,
            QFont::Normal, sc.mutedText, _body);
    count->setObjectName(QStringLiteral("shownCount"));
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(16, 2, 16, 6);
    countRow->addWidget(count);
    col->addLayout(countRow);
    if (_shown.empty()) {
        col->addStretch();
        auto* none
            = itemText(app::tr(QStringLiteral("No items found")), 14, QFont::DemiBold, sc.mutedText, _body);
        none->setObjectName(QStringLiteral("emptyText"));
        none->setHAlign(Qt::AlignHCenter);
        col->addWidget(none);
        col->addStretch();
    } else {
        // A catalogue reads up to a thousand items: their tiles are made as they are seen.
        col->addWidget(cardColumnScroll(_shown, itemTile, _body, QMargins(16, 0, 16, 40), 8), 1);
    }
    _bodyCol->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(ItemMasterScreen)

} // namespace app
