/*
 * Lists the sold menu items with their categories and lets staff set a category for one item or
 * for all items of the same name. `_load` keeps the backend's answer whole in `_items`; `rebuild`
 * draws the header, percentage and cards from it, and search and filter narrow only the cards. A
 * tap on a card opens the edit sheet, whose save goes through `_saveCategory` and then patches
 * `_items` without a new read, while an AI run relies on a fresh `_load`. The screen may be gone
 * when a backend call resumes, so a `QPointer` holds it across the wait.
 */
#include "app/screens/cost_control/menu_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace app {

QUILLORA_REGISTER_SCREEN(MenuScreen)

namespace {

// Units are rounded to a whole number before formatting, halves away from zero, so 12.5 units read
// "13 sold".
QString menuUnitsSold(const Json& item)
{
    return QString::number(roundHalfAway(rowNumber(item, "units")), 'f', 0) + QLatin1Char(' ')
        + app::tr(QStringLiteral("sold"));
}

// Local wall-clock time with milliseconds but no zone offset, so the stored text alone doesn't
// tell which zone it was written in.
QString menuLocalStamp()
{
    return platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

// These names are both interface words and stored values. If a spelling changes here, rows already
// stored under the old one are treated as staff-typed categories and are no longer translated.
QStringList menuFixedCategories()
{
    return { QStringLiteral("Shisha"), QStringLiteral("Soft Drinks"), QStringLiteral("Hot Drinks"),
        QStringLiteral("Coffee"), QStringLiteral("Tea"), QStringLiteral("Juices"), QStringLiteral("Food"),
        QStringLiteral("Snacks"), QStringLiteral("Desserts"), QStringLiteral("Other") };
}

// The count, the filter and the pill all test for a category through this trim, so one made only
// of spaces counts as none in all three.
QString menuCatOf(const Json& item)
{
    return rowText(item, "category").trimmed();
}

// The match is exact and case-sensitive: a stored "Coffee" is translated, a staff-typed "coffee"
// is not.
QString menuCategoryWord(const QString& stored, bool arabic)
{
    return arabic && menuFixedCategories().contains(stored) ? trL(stored, true) : stored;
}

QString menuCategoryStored(const QString& shown)
{
    // Both spellings are tried whatever the interface language, so "Tea" typed in English and the
    // Arabic chip store the same value. Case must match: "tea" falls through and becomes a
    // category of its own.
    for (const QString& fixed : menuFixedCategories())
        if (shown == fixed || shown == trL(fixed, true))
            return fixed;
    return shown;
}

int menuCategorisedCount(const Rows& items)
{
    return int(
        std::count_if(items.begin(), items.end(), [](const Json& i) { return !menuCatOf(i).isEmpty(); }));
}

QStringList menuKnownCats(const Rows& items)
{
    QStringList out = menuFixedCategories();
    for (const Json& i : items) {
        const QString c = menuCatOf(i);
        if (!c.isEmpty() && !out.contains(c))
            out << c;
    }
    // `compare` goes by character code and not by language rules, so capitals come before small
    // letters ("Tea" ahead of "juices") and Arabic names follow the Latin ones.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return out;
}

Rows menuVisibleItems(const Rows& items, const QString& search, bool uncategorisedOnly)
{
    const QString needle = search.toLower();
    Rows out;
    for (const Json& i : items) {
        if (!rowText(i, "item_name").toLower().contains(needle))
            continue;
        if (uncategorisedOnly && !menuCatOf(i).isEmpty())
            continue;
        out.push_back(i);
    }
    return out;
}

Rows menuSiblings(const Rows& items, const QString& name)
{
    Rows out;
    for (const Json& i : items)
        if (rowText(i, "item_name") == name)
            out.push_back(i);
    return out;
}

Json menuCategoryRows(const QStringList& codes, const QString& category, const QString& updatedAt)
{
    // Starting from an explicit array keeps the result a list even when `codes` is empty; a
    // default `Json` would be null.
    Json rows = Json::array();
    for (const QString& code : codes)
        rows.push_back(Json { { "item_code", code.toStdString() }, { "category", category.toStdString() },
            { "updated_at", updatedAt.toStdString() } });
    return rows;
}

int menuCodesCategorised(const Json& answer)
{
    if (!answer.is_object())
        return 0;
    return wholeInt(roundHalfAway(rowNumber(answer, "codes_categorised"))).value_or(0);
}

MenuScreen::MenuScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MenuScreen"));
    const colmera::Scheme& sc = colmera::scheme();
    _col = screenColumn(this);
    // Header and body are slots that `rebuild` empties and refills. The controls between them are
    // built once and stay, so the search field keeps its focus and cursor while each keystroke
    // redraws the list.
    _topSlot = new QVBoxLayout;
    _topSlot->setContentsMargins(0, 0, 0, 0);
    _col->addLayout(_topSlot);
    QPointer<MenuScreen> self(this);

    auto* controls = new QWidget(this);
    auto* cv = new QVBoxLayout(controls);
    cv->setContentsMargins(16, 8, 16, 8);
    cv->setSpacing(8);
    _searchField = taskHintField(
        app::tr(QStringLiteral("Search item...")), QStringLiteral("searchField"), 40, controls);
    connect(_searchField, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->setSearch(t);
    });
    cv->addWidget(_searchField);
    auto* chipRow = new QHBoxLayout;
    _onlyChip = new QToolButton(controls);
    _onlyChip->setObjectName(QStringLiteral("uncategorisedOnly"));
    _onlyChip->setText(app::tr(QStringLiteral("Uncategorised only")));
    _onlyChip->setCheckable(true);
    _onlyChip->setCursor(Qt::PointingHandCursor);
    const QColor onFill = colmera::fillUnderWhite(colmera::accent);
    paintCheckableChip(_onlyChip, sc.dark ? sc.raised : colmera::paper, sc.secondaryText, sc.line, 14,
        QStringLiteral("padding:4px 12px;"), onFill, colmera::white, onFill, QStringLiteral("font-weight:700;"));
    connect(_onlyChip, &QToolButton::toggled, this, [self](bool on) {
        if (self)
            self->setUncategorisedOnly(on);
    });
    chipRow->addWidget(_onlyChip);
    chipRow->addStretch(1);
    _share = invLabel(QString(), colmera::accent, 14, true, controls);
    _share->setObjectName(QStringLiteral("categorisedShare"));
    chipRow->addWidget(_share);
    cv->addLayout(chipRow);
    _aiButton = new QPushButton(controls);
    _aiButton->setObjectName(QStringLiteral("autoCategorise"));
    _aiButton->setMinimumHeight(40);
    _aiButton->setCursor(Qt::PointingHandCursor);
    paintOutline(_aiButton, invInk(colmera::accent), 10, QStringLiteral("font-weight:600;"), 1, sc.mutedText);
    connect(_aiButton, &QPushButton::clicked, this, [self] {
        if (self && !self->_categorising)
            self->_autoCategorise();
    });
    cv->addWidget(_aiButton);
    _col->addWidget(controls);

    _bodySlot = new QVBoxLayout;
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    _col->addLayout(_bodySlot, 1);
    costRefreshAction(this, &MenuScreen::_load);
    rebuild();
    _load();
}

// Serves typed text and calls from code. In a call from code `setText` emits `textChanged`, which
// re-enters this method once, with field and text now equal. For typed text `setText` is skipped,
// which leaves the cursor where the user is typing; `setText` would move it to the end.
void MenuScreen::setSearch(const QString& text)
{
    _search = text;
    if (_searchField->text() != text)
        _searchField->setText(text);
    rebuild();
}

void MenuScreen::setUncategorisedOnly(bool on)
{
    _uncategorisedOnly = on;
    if (_onlyChip->isChecked() != on)
        _onlyChip->setChecked(on);
    rebuild();
}

// Replaces `_items` only once a valid array has arrived. A failed read, or an answer of another
// shape, shows a message and leaves the earlier rows in place.
QCoro::Task<> MenuScreen::_load()
{
    QPointer<MenuScreen> self(this);
    const quint64 generation = costBeginLoad(this, _generation, _loading, &MenuScreen::rebuild);
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("menu_categorization_items"));
        // During the wait the screen may have closed, or a newer load may have moved `_generation`
        // on. An outdated answer leaves without touching `_loading`, which by then belongs to the
        // newer load.
        if (!self || generation != self->_generation)
            co_return;
        if (!answer.is_array())
            throw CostReadError("the item list is not a list");
        self->_items = rowsOf(answer);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load items: "), why), colmera::danger);
    }
    settleLoad(self.data(), self->_loading, &MenuScreen::rebuild);
}

QCoro::Task<> MenuScreen::_autoCategorise()
{
    QPointer<MenuScreen> self(this);
    _categorising = true;
    rebuild();
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("menu-auto-categorise"), Json());
        if (!self)
            co_return;
        const int n = menuCodesCategorised(answer);
        platform::ui::showSnackBar(self,
            app::tr(QStringLiteral("AI categorised")) + QLatin1Char(' ') + fmtCount(n, QStringLiteral("items")),
            colmera::success);
        // The answer above gives only the count; the categories themselves arrive with this read.
        // `_load` reports its own read failures, so a failed reload isn't announced as a failed AI
        // run. `_categorising` stays set until it is over.
        co_await self->_load();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Auto-categorise failed: "), why), colmera::danger);
    }
    if (!self)
        co_return;
    self->_categorising = false;
    self->rebuild();
}

void MenuScreen::_rebuildHeader()
{
    // `takeAt` gives up the layout item but doesn't delete it or its widget, so both are released
    // here. `deleteLater` matters because this can run inside a click on the refresh button in
    // that same bar, and deleting the sender at once would pull it away under its own signal.
    while (QLayoutItem* it = _topSlot->takeAt(0)) {
        if (QWidget* w = it->widget())
            w->deleteLater();
        delete it;
    }
    const int done = menuCategorisedCount(_items);
    const int total = int(_items.size());
    const QString subtitle = _loading ? QStringLiteral("Loading...")
                                      : QString::number(done) + QStringLiteral(" / ") + QString::number(total)
            + QLatin1Char(' ') + app::tr(QStringLiteral("categorised"));
    QPointer<MenuScreen> self(this);
    auto* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    auto* bar = new AppTopBar(QStringLiteral("Menu Categories"), subtitle, refresh, this);
    bar->setObjectName(QStringLiteral("menuTopBar"));
    bar->setProperty("subtitle", subtitle);
    _topSlot->addWidget(bar);
    _share->setVisible(total > 0);
    // The share is taken from the full list, so searching doesn't change it. 3 categorised of 8
    // gives 37.5, shown as 38%; with no items the division is skipped and the label hidden.
    _share->setText(total > 0
            ? QString::number(roundHalfAway(double(done) / total * 100.0), 'f', 0) + QLatin1Char('%')
            : QString());
    _aiButton->setEnabled(!_categorising);
    _aiButton->setText(_categorising
            ? app::tr(QStringLiteral("Categorising…"))
            : QStringLiteral("\u2728 ") + app::tr(QStringLiteral("Auto-categorise with AI")));
}

void MenuScreen::rebuild()
{
    _rebuildHeader();
    taskClearColumn(_bodySlot);
    if (_loading) {
        _bodySlot->addWidget(new LoadingWidget(QStringLiteral("Loading items..."), this), 1);
        return;
    }
    const Rows visible = menuVisibleItems(_items, _search, _uncategorisedOnly);
    // The same text serves an empty list and a search or filter that matches nothing.
    if (visible.empty()) {
        auto* empty = taskCentredText(app::tr(QStringLiteral("No items")), this);
        empty->setObjectName(QStringLiteral("noItems"));
        _bodySlot->addWidget(empty, 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    _bodySlot->addWidget(taskScrollColumn(this, 24, 8, &c), 1);
    for (const Json& item : visible)
        c->addWidget(_itemCard(item));
    c->addStretch(1);
}

QWidget* MenuScreen::_itemCard(const Json& item)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    QLabel* name = costText(rowText(item, "item_name"), sc.ink, 14, true, this, inner);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(name);
    v->addWidget(costText(menuUnitsSold(item), sc.mutedText, 11, false, this, inner));
    h->addLayout(v, 1);
    const QString cat = menuCatOf(item);
    const bool has = !cat.isEmpty();
    // A category is shown as typed, in either language.
    QLabel* pill = invLabel(has ? cat : app::tr(QStringLiteral("Set category")),
        has ? colmera::accent : colmera::mutedText, 12, has, inner);
    pill->setObjectName(QStringLiteral("categoryPill"));
    pill->setContentsMargins(10, 3, 10, 3);
    addGroundStyle(pill, colmera::withOpacity(has ? colmera::accent : sc.mutedText, 0.12), 10);
    h->addWidget(pill);
    QPointer<MenuScreen> self(this);
    // The tap handler needs its own copy: `item` refers to a row of a list local to `rebuild`,
    // which is gone by the time the user taps.
    const Json copy = item;
    auto* card = new AppCard(inner);
    auto* tap = new core::Tappable(
        card,
        [self, copy] {
            if (self)
                self->_editCategory(copy);
        },
        AppCard::kRadius);
    tap->setObjectName(QStringLiteral("itemCard"));
    tap->setProperty("code", rowText(item, "item_code"));
    return tap;
}

platform::ui::BottomSheet* MenuScreen::_editCategory(const Json& item)
{
    const colmera::Scheme& light = colmera::lightScheme();
    const QString itemName = rowText(item, "item_name");
    const Rows siblings = menuSiblings(_items, itemName);
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("categorySheet"), itemName, &col);
    QWidget* content = col->parentWidget();
    col->addWidget(invLabel(menuUnitsSold(item), light.mutedText, 12, false, content));
    auto* field = taskField(col, app::tr(QStringLiteral("Category")), QStringLiteral("categoryField"),
        menuCategoryWord(menuCatOf(item), appIsArabic()), layoutDirection() == Qt::RightToLeft);
    auto* chipsBox = new QWidget(content);
    auto* flow = new platform::ui::FlowLayout(chipsBox, 6);
    QList<QToolButton*> chips;
    for (const QString& name : _knownCats()) {
        auto* chip = new QToolButton(chipsBox);
        chip->setObjectName(QStringLiteral("categoryChip"));
        const QString word = menuCategoryWord(name, appIsArabic());
        chip->setText(word);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        const QColor onFill = colmera::fillUnderWhite(colmera::accent);
        paintCheckableChip(chip, colmera::paper, colmera::lightColors.secondaryText, colmera::line, 13,
            QStringLiteral("padding:3px 10px;"), onFill, colmera::white, onFill, QStringLiteral("font-weight:700;"));
        // `clicked` fires for the user's press but not for `setChecked`, so marking the chips
        // below doesn't write back into the field.
        connect(chip, &QToolButton::clicked, field, [field, word] { field->setText(word); });
        flow->addWidget(chip);
        chips << chip;
    }
    const auto mark = [chips](const QString& t) {
        for (QToolButton* c : chips)
            c->setChecked(c->text() == t);
    };
    mark(field->text());
    connect(field, &QLineEdit::textChanged, chipsBox, mark);
    col->addWidget(chipsBox);
    QCheckBox* all = nullptr;
    // Siblings include items hidden by the search. Three items named "Latte" give the label `Apply
    // to all "Latte" (3)`, ticked at first; unticked, the save covers only the tapped item.
    if (siblings.size() >= 2) {
        all = new QCheckBox(app::tr(QStringLiteral("Apply to all")) + QStringLiteral(" \"") + itemName
                + QStringLiteral("\" (") + QString::number(siblings.size()) + QLatin1Char(')'),
            content);
        all->setObjectName(QStringLiteral("applyAll"));
        all->setChecked(true);
        col->addWidget(all);
    }
    auto* save = new QPushButton(app::tr(QStringLiteral("Save Category")), content);
    save->setObjectName(QStringLiteral("saveCategory"));
    save->setMinimumHeight(44);
    paintSubmitButton(save);
    col->addSpacing(6);
    col->addWidget(save);
    QStringList siblingCodes;
    for (const Json& s : siblings)
        siblingCodes << rowText(s, "item_code");
    const QString ownCode = rowText(item, "item_code");
    QPointer<MenuScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<QCheckBox> allGuard(all);
    QPointer<QPushButton> saveGuard(save);
    connect(save, &QPushButton::clicked, content,
        [self, guard, field, allGuard, saveGuard, siblingCodes, ownCode] {
            if (!self || !guard)
                return;
            const QString category = menuCategoryStored(field->text().trimmed());
            if (category.isEmpty())
                return;
            const QStringList codes
                = allGuard && allGuard->isChecked() ? siblingCodes : QStringList { ownCode };
            // This lambda captures nothing and takes its values as parameters, because a coroutine
            // copies parameters into its frame. Captures would live in the temporary lambda
            // object, which is destroyed when this statement ends, before the save resumes.
            [](QPointer<MenuScreen> s, QStringList c, QString cat, QPointer<platform::ui::BottomSheet> g,
                QPointer<QPushButton> b) -> QCoro::Task<> {
                if (!s)
                    co_return;
                if (b)
                    b->setEnabled(false);
                const bool ok = co_await s->_saveCategory(c, cat, g);
                // After a success the button stays disabled while the sheet closes; after a
                // refusal or a failure the user can press it again.
                if (!ok && b)
                    b->setEnabled(true);
            }(self, codes, category, guard, saveGuard);
        });
    sheet->open();
    field->setFocus();
    return sheet;
}

// Codes and category are taken by value because they are needed after a wait. A blank category, an
// empty code list or a save already running returns false at once, without a message.
QCoro::Task<bool> MenuScreen::_saveCategory(
    QStringList codes, QString category, platform::ui::BottomSheet* sheet)
{
    QPointer<MenuScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    const QString trimmed = category.trimmed();
    if (trimmed.isEmpty() || codes.isEmpty() || _saving)
        co_return false;
    _saving = true;
    try {
        const Json rows = menuCategoryRows(codes, trimmed, menuLocalStamp());
        // The upsert is keyed by `item_code`: a code that already has a row is updated, a new one
        // is inserted, so repeating a save adds no second row.
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("menu_item_categories"))
            .upsert(rows, QStringLiteral("item_code"))
            .execute();
        // The write has gone through even though the screen has closed meanwhile, so the result is
        // still true.
        if (!self)
            co_return true;
        self->_saving = false;
        // The rows are matched by code and not by position, since a load may have replaced
        // `_items` while the write was running.
        const QSet<QString> written(codes.begin(), codes.end());
        for (Json& item : self->_items)
            if (written.contains(rowText(item, "item_code")))
                item["category"] = trimmed.toStdString();
        self->rebuild();
        if (guard)
            guard->close();
        emit self->saved();
        co_return true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        self->_saving = false;
        QWidget* anchor = guard ? static_cast<QWidget*>(guard.data()) : static_cast<QWidget*>(self.data());
        platform::ui::showSnackBar(anchor, failureLine(QStringLiteral("Could not save: "), why), colmera::danger);
        co_return false;
    }
}

} // namespace app
