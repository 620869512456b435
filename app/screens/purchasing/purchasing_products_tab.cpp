/*
 * Lists the product catalogue page by page, with search, filter chips and sorting, and lets a
 * product's photo and details be changed. The constructor starts _init, which reads the supplier
 * and brand names and then the first page. Changes of _filters go through _set or _onSearch and
 * end in _load(true), which raises _generation so that answers to earlier reads are dropped.
 * Scrolling leads through _loadNextPage to _load(false), which adds cards below those shown. A
 * saved edit or a new photo reads nothing again: it alters the row in _rows and calls refreshCard.
 */
#include "app/screens/purchasing/purchasing_products_tab.h"

#include "app/core/widgets/submit_guard.h"
#include "app/app_state.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/tappable.h"
#include "app/l10n/translations.h"
#include "app/screens/purchasing/catalogue_product.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/list_place.h"
#include "app/widgets/remote_photo_view.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/query_builder.h"
#include "platform/backend/storage_bucket.h"
#include "platform/clock/clock.h"
#include "platform/documents/export_files.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The upload and the public address must name the same bucket, or the stored address would not
// lead to the uploaded photo.
const QString kProductsBucket = QStringLiteral("product-images");

// A product photo cropped to fill a rounded square, fetched once from its public address;
// the placeholder stays when it cannot be fetched.
class ProductsPhoto : public QWidget {
public:
    ProductsPhoto(const QString& url, int size, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(size, size);
        // An empty address starts no read, and the placeholder is painted.
        if (!url.isEmpty())
            fetch(QUrl(url));
    }
    bool hasImage() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 10, 10);
        // Set before anything is drawn, so that the background and the photo are both cut to the
        // rounded corners.
        p.setClipPath(clip);
        p.fillRect(rect(), colmera::scheme().raised);
        if (!_image.isNull()) {
            // The photo is scaled until it covers the square, and what sticks out is cut off
            // evenly. A 200×100 photo in a 62 pixel square becomes 124×62 and is drawn from x =
            // (62 − 124) / 2 = −31, y = 0.
            const QImage scaled
                = _image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            return;
        }
        // The mark is a third of the side and ends at the middle, with the text starting 2 pixels
        // below. For 62 pixels the mark is 20 wide, reaches from 11 to 31, and the text starts at
        // 33.
        const int g = std::min(width(), height()) / 3;
        platform::ui::paintGlyph(p, QRectF((width() - g) / 2.0, height() / 2.0 - g, g, g),
            platform::ui::Glyph::Camera, colmera::scheme().mutedText);
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(colmera::scheme().mutedText);
        p.drawText(QRectF(0, height() / 2.0 + 2, width(), 16), Qt::AlignHCenter,
            app::tr(QStringLiteral("Add Photo")));
    }

private:
    QCoro::Task<> fetch(QUrl link)
    {
        // The widget may be deleted while the photo is on its way, for instance when its card is
        // replaced. The pointer is therefore tested after the await, before any member is touched.
        QPointer<ProductsPhoto> self(this);
        try {
            const QImage image = co_await fetchRemoteImage(link);
            if (self && !image.isNull()) {
                self->_image = image;
                self->update();
            }
        } catch (...) {
        }
    }
    QImage _image;
};

QWidget* productsBadge(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("badge"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(box, colmera::withOpacity(colour, 0.13), {}, 6);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(6, 2, 6, 2);
    auto* t = purchasingText(label, 10, QFont::Bold, colour, box);
    t->setObjectName(QStringLiteral("badgeText"));
    l->addWidget(t);
    return box;
}

platform::ui::ChoiceChip* productsChip(const QString& label, bool selected, QWidget* parent)
{
    auto* chip = new platform::ui::ChoiceChip(label, parent);
    // The name carries the label as passed in, which rebuildChips has already translated, so it
    // changes with the language.
    chip->setObjectName(QStringLiteral("chip:") + label);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
    return chip;
}

// A sheet with a title and a column for its rows.
platform::ui::BottomSheet* productsSheet(
    QWidget* anchor, const QString& title, qreal fraction, QVBoxLayout** column)
{
    auto* sheet = new platform::ui::BottomSheet(anchor->window(), fraction);
    // The sheet deletes itself on closing, so the callers keep a QPointer to it in their tap
    // handlers.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 14, 20, 20);
    col->setSpacing(6);
    col->addWidget(purchasingText(title, 17, QFont::Bold, colmera::scheme().ink, body));
    sheet->setContent(body);
    *column = col;
    // The sheet is not opened here. The caller first fills the column, with content() as the
    // parent of its rows, and then calls open().
    return sheet;
}

QWidget* productsPickRow(const QString& label, bool checked, std::function<void()> onTap, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(4, 10, 4, 10);
    h->addWidget(purchasingText(label, 14, QFont::Normal, colmera::scheme().ink, inner), 1);
    // The tick marks the current choice; a row without it is just as tappable.
    if (checked)
        h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Check, colmera::accent, 18, inner));
    auto* tap = new core::Tappable(inner, std::move(onTap), 8, false, parent);
    tap->setObjectName(QStringLiteral("pick:") + label);
    return tap;
}

// The searchable name picker shared by the catalogue and its edit sheet.
void productsNamePicker(QWidget* anchor, const QString& title, const NameMap& names,
    const std::optional<QString>& current, const QString& clearLabel,
    std::function<void(std::optional<QString>)> onPick)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = productsSheet(anchor, title, 0.8, &col);
    sheet->setObjectName(QStringLiteral("namePicker"));
    QWidget* body = sheet->content();
    auto* clear = new QPushButton(clearLabel, body);
    clear->setObjectName(QStringLiteral("pickerClear"));
    clear->setFlat(true);
    col->addWidget(clear, 0, Qt::AlignLeading);
    auto* search = new QLineEdit(body);
    search->setObjectName(QStringLiteral("pickerSearch"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search…")));
    search->setMinimumHeight(36);
    col->addWidget(search);
    auto* listHost = new QWidget(body);
    auto* list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    col->addWidget(purchasingScroll(listHost, body), 1);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // One holder is shared by the clear button and by the rows, which are made anew with each
    // search text, so they all call the same function without copying it.
    auto done = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(onPick));
    // Captures by value, so the names and the current choice are copied. The function runs again
    // at each change of the text, long after the caller's references may have ended.
    auto fill = [=](const QString& q) {
        // takeAt also returns the stretch left by the previous fill, which has no widget, so the
        // column is truly empty before it is filled again.
        while (QLayoutItem* item = list->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        for (const auto& [id, name] : cataloguePickerEntries(names, q)) {
            const QString chosen = id;
            list->addWidget(productsPickRow(
                name, current && *current == id,
                [guard, done, chosen] {
                    if (guard)
                        guard->finishWith(QVariant());
                    (*done)(chosen);
                },
                listHost));
        }
        list->addStretch();
    };
    // The first fill has an empty query and lists every name that is not blank. Typing then
    // filters the names already in memory, without a read.
    fill(QString());
    QObject::connect(search, &QLineEdit::textChanged, body, fill);
    // The button reports no id at all. The catalogue labels it "All" and drops the filter, the
    // edit sheet labels it "None" and empties the field.
    QObject::connect(clear, &QPushButton::clicked, body, [guard, done] {
        if (guard)
            guard->finishWith(QVariant());
        (*done)(std::nullopt);
    });
    sheet->open();
}

} // namespace

// The conditions are alternatives, which _load joins with "or": a product matches when one of the
// four columns does. Blank text gives an empty list, and _load then adds no condition.
QList<platform::backend::Condition> catalogueSearchGroup(const QString& search)
{
    using platform::backend::Condition;
    const QString q = search.trimmed();
    if (q.isEmpty())
        return {};
    // The stars are wildcards on both sides, so the text may stand anywhere in the column: "  milk
    // " becomes "*milk*". The typed text goes through likeLiteral before they are added.
    const QString pattern = QLatin1Char('*') + platform::backend::likeLiteral(q) + QLatin1Char('*');
    return { Condition::ilike(QStringLiteral("name_en"), pattern),
        Condition::ilike(QStringLiteral("name_ar"), pattern),
        Condition::ilike(QStringLiteral("code"), pattern),
        Condition::ilike(QStringLiteral("barcode"), pattern) };
}

// Filters and sorts without regard to case and leaves out blank names. From { a2: "Rice", a1:
// "rice", a3: "  " } the query "RI" gives a1, then a2.
QList<QPair<QString, QString>> cataloguePickerEntries(const NameMap& names, const QString& query)
{
    QList<QPair<QString, QString>> out;
    const QString q = query.trimmed().toLower();
    for (auto it = names.begin(); it != names.end(); ++it)
        if (!it.value().trimmed().isEmpty() && (q.isEmpty() || it.value().toLower().contains(q)))
            out.push_back({ it.key(), it.value() });
    // Names equal but for case are ordered by id. std::sort promises no order for equal entries,
    // so without this the rows could change places.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const QString la = a.second.toLower(), lb = b.second.toLower();
        return la != lb ? la < lb : a.first < b.first;
    });
    return out;
}

// The time stamp gives each upload its own path, so a replaced photo also gets a new address and a
// cached copy of the old one is not shown for it. For "p1", 1700000000000 and "jpg" the result is
// "products/p1-1700000000000.jpg".
QString catalogueObjectName(const QString& productId, qint64 stampMs, const QString& extension)
{
    const QString base = platform::documents::safeFileName(productId, 64);
    return QStringLiteral("products/") + base + QLatin1Char('-') + QString::number(stampMs) + QLatin1Char('.')
        + extension;
}

// One object shared by all tabs and returned by reference, so a changed value takes effect at the
// next keystroke, when _onSearch reads it.
PurchasingProductsTab::Timings& PurchasingProductsTab::timings()
{
    static Timings t;
    return t;
}

PurchasingProductsTab::PurchasingProductsTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(8);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("productSearch"));
    _search->setPlaceholderText(app::tr(QStringLiteral("Search name, code or barcode…")));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(38);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(_search);
    outer->addLayout(searchRow);
    // Runs once per start. _onSearch starts it afresh at each change, so the read waits for a
    // pause in the typing.
    _searchTimer = new QTimer(this);
    _searchTimer->setSingleShot(true);
    connect(_searchTimer, &QTimer::timeout, this, [this] { _load(true); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) { _onSearch(t); });

    _chipStrip = purchasingChipStrip(52, this);
    _chipStrip->setObjectName(QStringLiteral("chipsScroll"));
    outer->addWidget(_chipStrip);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _listHost = new QWidget;
    _col = new QVBoxLayout(_listHost);
    _col->setContentsMargins(16, 4, 16, 24);
    _col->setSpacing(8);
    _scroll->setWidget(_listHost);
    outer->addWidget(_scroll, 1);
    // The next page is read once the view nears the end of the cards made of every row
    // read so far; also when the last of them, made, leave the view at the end.
    auto nearEnd = [this] {
        // Two tests must hold: the view is within 600 pixels of the end, and the rows read so far
        // have all become cards. With a maximum of 3000 the first holds from 2401 on. When
        // everything fits, the maximum is 0 and 0 > −600 holds, so pages are read until the view
        // is filled or none are left.
        const QScrollBar* bar = _scroll->verticalScrollBar();
        if (bar->value() > bar->maximum() - 600 && rowsMadeAsSeen(_scroll) >= int(_rows.size()))
            _loadNextPage();
    };
    // Both signals can fire many times in a row; _loadNextPage ignores the calls made while a read
    // runs. The range signal is queued, so its handler runs after the layout change that caused
    // it.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, nearEnd);
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, nearEnd, Qt::QueuedConnection);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(true); }));
    // The chips and the list are drawn once before anything is read. _init draws the chips again
    // when it has the names, and _load redraws the list.
    rebuildChips();
    rebuildList();
    _init();
}

PurchasingProductsTab::~PurchasingProductsTab()
{
    // A pending search must not run once the tab is gone.
    _searchTimer->stop();
}

QCoro::Task<> PurchasingProductsTab::_init()
{
    QPointer<PurchasingProductsTab> self(this);
    try {
        auto& db = platform::backend::BackendClient::instance();
        // The names are read in pages, up to the counts the tab reads.
        const Rows suppliers = co_await readAllPages(
            db.from(QStringLiteral("suppliers")).select(QStringLiteral("id, name_en, name_ar")), {}, true,
            5000);
        // After each await the tab may be gone, so the pointer is tested before a member is used.
        if (!self)
            co_return;
        for (const Json& s : suppliers) {
            // The Arabic name stands in only when the English one is null; an English name that is
            // merely empty is kept.
            QString name = rowText(s, "name_en");
            if (rowField(s, "name_en").is_null())
                name = rowText(s, "name_ar");
            self->_supplierNames.insert(rowText(s, "id"), name);
        }
        // Read after the suppliers, so if this read fails the supplier names already stored remain
        // in use.
        const Rows brands = co_await readAllPages(
            db.from(QStringLiteral("brands")).select(QStringLiteral("id, name")), {}, true, 2000);
        if (!self)
            co_return;
        for (const Json& b : brands)
            self->_brandNames.insert(rowText(b, "id"), rowText(b, "name"));
    } catch (...) {
        // Silent: products then show "No supplier" and the chips their plain labels.
    }
    if (!self)
        co_return;
    // The first page is asked for only after the names, and also when reading them failed. Cards
    // made from it can then find their supplier and brand at once.
    self->rebuildChips();
    co_await self->_load(true);
}

// Reads one page of the catalogue for the current filters. With `reset` it starts again at page 0
// and replaces the rows; otherwise it reads the page _page stands on, which _loadNextPage has
// already moved forward, and adds its rows to those held.
QCoro::Task<> PurchasingProductsTab::_load(bool reset)
{
    QPointer<PurchasingProductsTab> self(this);
    // A reset takes a new number, a next page keeps the current one. If a page asked under number
    // 4 is still on its way when a new search makes it 5, its answer finds 4 != 5 and is dropped,
    // so old rows never join the new list.
    const quint64 generation = reset ? ++_generation : _generation;
    if (reset) {
        _page = 0;
        _hasMore = true;
        _loading = true;
        // With _loading set this clears the cards and shows the spinner in their place.
        rebuildList();
    } else {
        _loadingMore = true; // the cards shown stay, the spinner under them turns
    }
    try {
        using platform::backend::IsValue;
        using platform::backend::Nulls;
        using platform::backend::SortOrder;
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("product_master"))
                     .select(QStringLiteral("id, name_en, name_ar, unit, code, department, brand_id, "
                                            "supplier_id, image_url, is_active, created_at"));
        q.eq(QStringLiteral("tenant_id"), AppState::tenantId());
        // The search is one group of alternatives; the filters added after it narrow the result
        // further.
        const QList<platform::backend::Condition> group = catalogueSearchGroup(_filters.search);
        if (!group.isEmpty())
            q.orWhere(group);
        if (!_filters.department.isEmpty())
            q.eq(QStringLiteral("department"), _filters.department);
        if (_filters.supplierId)
            q.eq(QStringLiteral("supplier_id"), *_filters.supplierId);
        if (_filters.brandId)
            q.eq(QStringLiteral("brand_id"), *_filters.brandId);
        // The value "all" matches neither branch, so it adds no condition. The status test below
        // works in the same way.
        if (_filters.photo == QLatin1String("has"))
            q.whereNot(platform::backend::Condition::is(QStringLiteral("image_url"), IsValue::Null));
        else if (_filters.photo == QLatin1String("no"))
            q.orWhere({ platform::backend::Condition::is(QStringLiteral("image_url"), IsValue::Null),
                platform::backend::Condition::eq(QStringLiteral("image_url"), QString()) });
        if (_filters.status == QLatin1String("active"))
            q.eq(QStringLiteral("is_active"), true);
        else if (_filters.status == QLatin1String("inactive"))
            q.eq(QStringLiteral("is_active"), false);
        // The keys are those offered by _openSort. "name" has no branch of its own and falls to
        // the last one, as would a key not listed here. Supplier and brand go by the id column, so
        // they keep the products of one supplier or brand together rather than sort by its name.
        const QString& s = _filters.sort;
        if (s == QLatin1String("recent"))
            q.order(QStringLiteral("created_at"), SortOrder::Descending, Nulls::Last);
        else if (s == QLatin1String("category"))
            q.order(QStringLiteral("department"), SortOrder::Descending, Nulls::Last);
        else if (s == QLatin1String("supplier"))
            q.order(QStringLiteral("supplier_id"), SortOrder::Descending, Nulls::Last);
        else if (s == QLatin1String("brand"))
            q.order(QStringLiteral("brand_id"), SortOrder::Descending, Nulls::Last);
        else // "Name (A–Z)" reads from A
            q.order(QStringLiteral("name_en"), SortOrder::Ascending, Nulls::Last);
        // Both ends of the range are included, hence the − 1. If kPageSize were 50, page 0 would
        // ask for rows 0 to 49 and page 2 for rows 100 to 149.
        const int from = _page * kPageSize;
        q.range(from, from + kPageSize - 1);
        const Json answer = co_await q.execute();
        // The pointer is tested first because the comparison reads a member of the tab. A dropped
        // read leaves the flags alone, as they now belong to the newer one.
        if (!self || generation != self->_generation)
            co_return;
        const Rows page = rowsOf(answer);
        if (reset)
            self->_rows = page;
        else
            self->_rows.insert(self->_rows.end(), page.begin(), page.end());
        // A full page is taken as a sign that more may follow. When the total is an exact multiple
        // of the page size, one more read returns no rows and ends the paging.
        self->_hasMore = page.size() == std::size_t(kPageSize);
    } catch (...) {
        if (!self || generation != self->_generation)
            co_return;
        // Silent: the rows shown stay; a failed next page is asked again on the next scroll.
        if (!reset && self->_page > 0)
            --self->_page;
    }
    // Cleared before the list is drawn, since rebuildList shows just a spinner while _loading is
    // set.
    self->_loading = false;
    // A reset clears this flag too. A page read it overtook returns early without clearing it, and
    // _loadNextPage would otherwise stay blocked.
    self->_loadingMore = false;
    if (reset)
        self->rebuildList();
    else
        self->appendPage();
    // Sent after a failed read as well, but not for one that was dropped.
    emit self->loaded();
}

void PurchasingProductsTab::_loadNextPage()
{
    if (!_hasMore || _loading || _loadingMore)
        return;
    // Moved forward before the call because _load works out its range from _page. If the read
    // fails, _load moves it back, so the same page is asked for next time.
    ++_page;
    _load(false);
}

void PurchasingProductsTab::_onSearch(const QString& text)
{
    // Stored at once, before the wait, so a filter tapped in the meantime already reads with the
    // new text.
    _filters.search = text;
    // Stopped also for the cleared text, or a search still waiting would start a second read after
    // the immediate one.
    _searchTimer->stop();
    if (text.isEmpty()) { // the clear button: at once
        _load(true);
        return;
    }
    _searchTimer->start(timings().searchDelayMs);
}

void PurchasingProductsTab::_set(const std::function<void(CatalogueFilters&)>& change)
{
    // The change comes first, because both the chips and the read take their state from _filters.
    change(_filters);
    rebuildChips();
    _load(true);
}

void PurchasingProductsTab::rebuildChips()
{
    QHBoxLayout* row = purchasingChipRow(_chipStrip, QMargins(16, 0, 16, 0));
    QWidget* host = _chipStrip->widget();
    QPointer<PurchasingProductsTab> self(this);
    // Captures by reference, as it is used only while this method runs. The tap handlers it
    // connects outlive the method and therefore hold copies.
    auto add = [&](const QString& label, bool selected, std::function<void()> onTap) {
        auto* chip = productsChip(label, selected, host);
        // Qt switches a checkable button before it sends clicked, so a chip that merely opens a
        // sheet, such as "Sort", would stay lit. The chip is set back before onTap runs, because
        // onTap may rebuild the row the chip sits in.
        connect(chip, &QAbstractButton::clicked, this, [chip, selected, onTap] {
            chip->setChecked(selected); // the state comes back from the filters
            onTap();
        });
        row->addWidget(chip);
    };
    add(app::tr(QStringLiteral("Sort")), false, [self] {
        if (self)
            self->_openSort();
    });
    // Lit when no department is chosen, and clears the department alone; the other filters stay.
    add(app::tr(QStringLiteral("All")), _filters.department.isEmpty(), [self] {
        if (self)
            self->_set([](CatalogueFilters& f) { f.department.clear(); });
    });
    for (const CatalogueDepartment& d : catalogueDepartments()) {
        const QString key = d.key;
        add(app::tr(d.label), _filters.department == key, [self, key] {
            if (self)
                self->_set([key](CatalogueFilters& f) { f.department = key; });
        });
    }
    // A chosen supplier whose name is not known leaves the plain label, but the chip is still lit
    // because the filter holds an id. The brand chip follows the same rule.
    const QString supplierName = _filters.supplierId ? _supplierNames.value(*_filters.supplierId) : QString();
    add(supplierName.isEmpty() ? app::tr(QStringLiteral("Supplier")) : supplierName,
        bool(_filters.supplierId), [self] {
            if (!self)
                return;
            self->_pickFrom(app::tr(QStringLiteral("Supplier")), self->_supplierNames,
                self->_filters.supplierId, app::tr(QStringLiteral("All")), [self](std::optional<QString> id) {
                    if (self)
                        self->_set([id](CatalogueFilters& f) { f.supplierId = id; });
                });
        });
    const QString brandName = _filters.brandId ? _brandNames.value(*_filters.brandId) : QString();
    add(brandName.isEmpty() ? app::tr(QStringLiteral("Brand")) : brandName, bool(_filters.brandId), [self] {
        if (!self)
            return;
        self->_pickFrom(app::tr(QStringLiteral("Brand")), self->_brandNames, self->_filters.brandId,
            app::tr(QStringLiteral("All")), [self](std::optional<QString> id) {
                if (self)
                    self->_set([id](CatalogueFilters& f) { f.brandId = id; });
            });
    });
    // Tapping a lit chip sets its field back to "all", tapping an unlit one sets its own value.
    // Chips over the same field exclude each other: with photo at "has", a tap on "No photo" sets
    // "no" and the first goes out. `on` is fixed when the chip is made, which holds because _set
    // rebuilds the chips after each change.
    auto toggle = [&](const QString& label, QString CatalogueFilters::*member, const QString& value) {
        const bool on = _filters.*member == value;
        add(app::tr(label), on, [self, member, value, on] {
            if (self)
                self->_set([member, value, on](
                               CatalogueFilters& f) { f.*member = on ? QStringLiteral("all") : value; });
        });
    };
    toggle(QStringLiteral("Has photo"), &CatalogueFilters::photo, QStringLiteral("has"));
    toggle(QStringLiteral("No photo"), &CatalogueFilters::photo, QStringLiteral("no"));
    toggle(QStringLiteral("Active"), &CatalogueFilters::status, QStringLiteral("active"));
    toggle(QStringLiteral("Inactive"), &CatalogueFilters::status, QStringLiteral("inactive"));
    if (_filters.any())
        add(app::tr(QStringLiteral("Clear")), false, [self] {
            // Resets the five filters behind the chips. The search text and the sort order are
            // left as they are.
            if (self)
                self->_set([](CatalogueFilters& f) {
                    f.department.clear();
                    f.supplierId.reset();
                    f.brandId.reset();
                    f.photo = QStringLiteral("all");
                    f.status = QStringLiteral("all");
                });
        });
    row->addStretch();
}

void PurchasingProductsTab::rebuildList()
{
    // Both belong to the content about to be removed. Null also tells appendPage that there is no
    // column it could add to.
    _growList = nullptr;
    _moreSpinner = nullptr;
    while (QLayoutItem* item = _col->takeAt(0)) {
        // deleteLater keeps a removed widget alive until control is back in the event loop, so one
        // whose handler is still running is not destroyed under it.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (_loading) {
        _col->addStretch();
        _col->addWidget(new platform::ui::Spinner(colmera::accent, 32, 3, _listHost), 0, Qt::AlignHCenter);
        _col->addStretch();
        return;
    }
    if (_rows.empty()) {
        _col->addWidget(centredMessage(app::tr(QStringLiteral("No products found")), _listHost), 1);
        return;
    }
    // The cards are made as they are seen; a page read later adds its cards after them.
    const bool arabic = AppState::instance().isArabic();
    QPointer<PurchasingProductsTab> self(this);
    // Card i is made from _rows when it is asked for, so it shows edits made since the read. The
    // bounds test covers a request that arrives when the rows have been replaced by fewer.
    _growList = feedGrowingColumn(_scroll, _col, 0, int(_rows.size()), [self, arabic](int i) -> QWidget* {
        if (!self || std::size_t(i) >= self->_rows.size())
            return nullptr;
        return self->_card(self->_rows[std::size_t(i)], arabic);
    });
    // The spinner stands below the cards as long as another page may follow. appendPage removes it
    // after the last page.
    if (_hasMore) {
        _moreSpinner = new platform::ui::Spinner(colmera::accent, 20, 2, _listHost);
        _moreSpinner->setObjectName(QStringLiteral("moreSpinner"));
        _col->addWidget(_moreSpinner, 0, Qt::AlignHCenter);
    }
    _col->addStretch();
}

void PurchasingProductsTab::appendPage()
{
    // Without a growing column, as after an empty result, there is nothing to extend and the list
    // is drawn whole.
    if (!_growList || !_moreSpinner) {
        rebuildList();
        return;
    }
    // Takes the new total, not the number added: 50 rows joined by 30 more call it with 80.
    _growList(int(_rows.size()));
    if (!_hasMore) {
        _col->removeWidget(_moreSpinner);
        _moreSpinner->deleteLater();
        _moreSpinner = nullptr;
    }
}

// Replaces the card of one product where it stands, so the scroll position and the other cards
// stay. The row in _rows, or _uploadingId, must be changed before the call, because the new card
// is drawn from them.
void PurchasingProductsTab::refreshCard(const QString& id)
{
    const Json* row = nullptr;
    for (const Json& r : _rows)
        if (rowText(r, "id") == id)
            row = &r;
    // Cards are recognised by the "productId" property that _card sets. A product whose card has
    // not been made yet is not found, and needs nothing: its card will be made from the changed
    // row.
    for (int i = 0; row && i < _col->count(); ++i) {
        QWidget* old = _col->itemAt(i)->widget();
        if (!old || old->property("productId").toString() != id)
            continue;
        QWidget* card = _card(*row, AppState::instance().isArabic());
        // The new card goes in at the old one's index, which pushes the old one down by one place
        // until it is removed.
        _col->insertWidget(i, card);
        card->show();
        _col->removeWidget(old);
        // Deletion waits for the event loop; hidden, the old card is not seen beside the new one
        // until then.
        old->hide();
        old->deleteLater();
        return;
    }
}

QWidget* PurchasingProductsTab::_thumb(const Json& row)
{
    const QString id = rowText(row, "id");
    // While its photo is uploading, the product shows a spinner in a box of the same 62 pixels, so
    // the card keeps its shape. This box has no tap handler, so no second photo can be started
    // from it.
    if (_uploadingId && *_uploadingId == id) {
        auto* box = new QWidget;
        box->setFixedSize(62, 62);
        auto* l = new QVBoxLayout(box);
        l->addWidget(new platform::ui::Spinner(colmera::accent, 20, 2, box), 0, Qt::AlignCenter);
        return box;
    }
    auto* photo = new ProductsPhoto(rowText(row, "image_url"), 62, nullptr);
    QPointer<PurchasingProductsTab> self(this);
    // Copied because _rows may be replaced before the tap comes.
    const Json copy = row;
    auto* tap = new core::Tappable(
        photo,
        [self, copy] {
            if (self)
                self->_addPhoto(copy);
        },
        10);
    tap->setObjectName(QStringLiteral("thumb"));
    return tap;
}

QWidget* PurchasingProductsTab::_card(const Json& row, bool arabic)
{
    const colmera::Scheme& sc = colmera::scheme();
    const CatalogueProduct p = CatalogueProduct::fromRow(row);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // The thumbnail takes its own taps (the photo flow); the rest of the card opens the edit sheet.
    h->addWidget(_thumb(row), 0, Qt::AlignTop);
    auto* rest = new QWidget;
    auto* rh = new QHBoxLayout(rest);
    rh->setContentsMargins(0, 0, 0, 0);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(4);
    auto* name = purchasingText(p.displayName(arabic), 14, QFont::Bold, sc.ink, rest);
    name->setObjectName(QStringLiteral("productName"));
    name->setMaxLines(2);
    mid->addWidget(name);
    // A product without a supplier id and one whose id has no known name both give an empty text.
    // Both then show the "No supplier" line and the badge further down.
    const QString supplier = p.supplierId ? _supplierNames.value(*p.supplierId) : QString();
    auto* supplierRow = new QHBoxLayout;
    auto* supplierText
        = purchasingText(supplier.isEmpty() ? app::tr(QStringLiteral("No supplier")) : supplier, 12,
            QFont::Normal, supplier.isEmpty() ? colmera::warning : sc.secondaryText, rest);
    supplierText->setObjectName(QStringLiteral("supplierLine"));
    supplierRow->addWidget(supplierText);
    if (p.unit && !p.unit->isEmpty())
        supplierRow->addWidget(
            purchasingText(QStringLiteral("· ") + app::tr(*p.unit), 12, QFont::Normal, sc.mutedText, rest));
    supplierRow->addStretch();
    mid->addLayout(supplierRow);
    const QString brand = p.brandId ? _brandNames.value(*p.brandId) : QString();
    if (!brand.isEmpty())
        mid->addWidget(purchasingText(brand, 11, QFont::Normal, sc.mutedText, rest));
    auto* badges = new platform::ui::FlowLayout;
    if (p.department && !p.department->isEmpty())
        badges->addWidget(productsBadge(app::tr(catalogueDepartmentLabel(*p.department)),
            catalogueDepartmentColour(*p.department), rest));
    // Only a stored "false" earns the badge; a product whose state is not set shows none.
    if (p.isActive && !*p.isActive)
        badges->addWidget(productsBadge(app::tr(QStringLiteral("Inactive")), colmera::danger, rest));
    if (!p.hasPhoto())
        badges->addWidget(productsBadge(app::tr(QStringLiteral("No photo")), colmera::mutedText, rest));
    if (supplier.isEmpty())
        badges->addWidget(productsBadge(app::tr(QStringLiteral("No supplier")), colmera::warning, rest));
    mid->addLayout(badges);
    rh->addLayout(mid, 1);
    rh->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, sc.mutedText, 18, rest));
    QPointer<PurchasingProductsTab> self(this);
    // The handler keeps the id and looks the row up when tapped, so the edit sheet opens with what
    // was last saved or uploaded. If the row has left _rows by then, the tap does nothing.
    const QString id = p.id;
    auto* open = new core::Tappable(
        rest,
        [self, id] {
            if (!self)
                return;
            for (const Json& r : self->_rows)
                if (rowText(r, "id") == id) {
                    self->_openEdit(r);
                    return;
                }
        },
        8);
    open->setObjectName(QStringLiteral("openProduct"));
    h->addWidget(open, 1);
    AppCard::Options o;
    o.padding = QMargins(10, 10, 10, 10);
    auto* card = new AppCard(inner, o, _listHost);
    card->setObjectName(QStringLiteral("productCard"));
    // The mark by which refreshCard finds this card again.
    card->setProperty("productId", id);
    return card;
}

void PurchasingProductsTab::_pickFrom(const QString& title, const NameMap& names,
    const std::optional<QString>& current, const QString& clearLabel,
    std::function<void(std::optional<QString>)> onPick)
{
    productsNamePicker(this, title, names, current, clearLabel, std::move(onPick));
}

void PurchasingProductsTab::_openSort()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = productsSheet(this, app::tr(QStringLiteral("Sort by")), 0.7, &col);
    sheet->setObjectName(QStringLiteral("sortSheet"));
    // The keys are what _load compares with, so a new order needs both an entry here and a branch
    // there. The labels are translated when the rows are made.
    const QList<QPair<QString, QString>> options { { QStringLiteral("name"), QStringLiteral("Name (A–Z)") },
        { QStringLiteral("recent"), QStringLiteral("Recently added") },
        { QStringLiteral("category"), QStringLiteral("Category") },
        { QStringLiteral("supplier"), QStringLiteral("Supplier") },
        { QStringLiteral("brand"), QStringLiteral("Brand") } };
    QPointer<PurchasingProductsTab> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    for (const auto& [key, label] : options) {
        const QString k = key;
        col->addWidget(productsPickRow(
            app::tr(label), _filters.sort == key,
            [self, guard, k] {
                // The sheet is closed before _set rebuilds the chips and starts the read.
                if (guard)
                    guard->finishWith(QVariant());
                if (self)
                    self->_set([k](CatalogueFilters& f) { f.sort = k; });
            },
            sheet->content()));
    }
    sheet->open();
}

QCoro::Task<> PurchasingProductsTab::_addPhoto(Json row)
{
    // The photo is later stored on the product by its id, so a row without one does not even open
    // the choice.
    const QString id = rowText(row, "id");
    if (id.isEmpty())
        co_return;
    QPointer<PurchasingProductsTab> self(this);
    // The call returns while the choice is still open; picking and uploading go on in the
    // callback.
    core::showQcSourceSheet(this, app::tr(QStringLiteral("Take a photo")),
        app::tr(QStringLiteral("Choose from gallery")), app::tr(QStringLiteral("Add Photo")),
        [self, id](std::optional<platform::pickers::ImageSource> source) {
            // No source means that nothing was chosen, and the flow ends without a message.
            if (!self || !source)
                return;
            const std::optional<platform::pickers::PickedFile> picked
                = platform::pickers::pickers().pickImage(self, *source, 1000, 80);
            // The tab is tested again, as it may have gone while the picker was open.
            if (self && picked)
                self->_uploadPhoto(id, picked->bytes);
        });
}

// Stores a photo and writes its address to the product. The parameters are taken by value because
// they are used after the awaits. _uploadingId marks the product meanwhile and decides what _thumb
// draws.
QCoro::Task<> PurchasingProductsTab::_uploadPhoto(QString productId, QByteArray bytes)
{
    QPointer<PurchasingProductsTab> self(this);
    if (_uploadingId)
        co_return; // one photo at a time
    // The type is read from the bytes themselves and gives both the extension and the content
    // type. Bytes of an unknown type end here, before anything is uploaded, and photoDone is still
    // sent.
    const std::optional<SniffedType> type = sniffImageType(bytes);
    if (!type) {
        platform::ui::showSnackBar(this,
            app::tr(QStringLiteral("Could not add photo")) + QStringLiteral(": ")
                + app::tr(QStringLiteral("The file is not a photo. Pick a JPEG or PNG image.")),
            colmera::danger);
        emit photoDone();
        co_return;
    }
    // Set before the card is refreshed, so that the new card shows the spinner.
    _uploadingId = productId;
    refreshCard(productId);
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString path
            = catalogueObjectName(productId, platform::clock().nowUtc().toMSecsSinceEpoch(), type->extension);
        platform::backend::UploadOptions up;
        up.contentType = type->contentType;
        up.cacheControl = QStringLiteral("3600");
        // The upload comes before the update of the product. If it fails, the product still holds
        // its previous address instead of one with no photo behind it.
        co_await db.storage(kProductsBucket).upload(path, bytes, up);
        const QString url = db.storage(kProductsBucket).getPublicUrl(path);
        Json values = Json::object();
        values["image_url"] = url.toStdString();
        co_await db.from(QStringLiteral("product_master"))
            .update(values)
            .eq(QStringLiteral("id"), productId)
            .execute();
        // By now the address is stored on the server; when the tab is gone, only the changes to
        // the screen are left out.
        if (!self)
            co_return;
        // The row in memory gets the same address, so the new card shows the photo without another
        // read of the catalogue.
        for (Json& r : self->_rows)
            if (rowText(r, "id") == productId)
                r["image_url"] = url.toStdString();
        // Cleared before the refresh, or _thumb would draw the spinner again and the next upload
        // would be refused.
        self->_uploadingId.reset();
        self->refreshCard(productId);
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Photo added")), colmera::success);
    } catch (...) {
        // The text is taken here because current_exception() gives the error only while it is
        // being handled.
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_uploadingId.reset();
        self->refreshCard(productId);
        platform::ui::showSnackBar(self,
            failureLine(QStringLiteral("Could not add photo"), why), colmera::danger);
    }
    // Reached after a success and after a failed upload alike.
    emit self->photoDone();
}

void PurchasingProductsTab::_openEdit(const Json& row)
{
    auto* sheet = new platform::ui::BottomSheet(window(), 0.9);
    sheet->setObjectName(QStringLiteral("productEdit"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    sheet->setCloseButtonAllowed(false);
    QPointer<PurchasingProductsTab> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    const QString id = rowText(row, "id");
    // `row` may refer to an element of _rows, which a later read can replace, so the photo handler
    // gets its own copy.
    const Json copy = row;
    // The first handler closes the sheet and then starts the photo flow. The second receives the
    // saved columns, writes them into the row with the same id and redraws its card. No page is
    // read again, so the product keeps its place even when its new name would sort elsewhere.
    auto* content = new ProductEditSheet(
        row, _supplierNames, _brandNames,
        [self, guard, copy] {
            if (guard)
                guard->finishWith(QVariant());
            if (self)
                self->_addPhoto(copy);
        },
        [self, id](const Json& columns) {
            if (!self)
                return;
            // Looked up by id, since a read finished while the sheet was open may have moved or
            // dropped the row.
            for (Json& r : self->_rows)
                if (rowText(r, "id") == id)
                    catalogueApplyColumns(r, columns);
            self->refreshCard(id);
        });
    connect(content, &ProductEditSheet::closeRequested, sheet, [guard] {
        if (guard)
            guard->finishWith(QVariant());
    });
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
}

// --- the product edit sheet

namespace {

QPushButton* productsPickerField(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setMinimumHeight(38);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// `field` must come from productsPickerField: the static_cast does not check that it is a button.
// An empty text shows the hint instead and has the button painted as unfilled.
void productsShowPicked(QWidget* field, const QString& current, const QString& hint)
{
    auto* b = static_cast<QPushButton*>(field);
    b->setText((current.isEmpty() ? hint : current) + QStringLiteral("  ▾"));
    purchasingPaintFieldButton(b, current.isEmpty());
}

} // namespace

ProductEditSheet::ProductEditSheet(Json row, NameMap suppliers, NameMap brands, std::function<void()> onPhoto,
    std::function<void(const Json&)> onSaved, QWidget* parent)
    : QWidget(parent)
    , _row(std::move(row))
    , _suppliers(std::move(suppliers))
    , _brands(std::move(brands))
    , _onPhoto(std::move(onPhoto))
    , _onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("productEditSheet"));
    const colmera::Scheme& sc = colmera::scheme();
    const CatalogueProduct p = CatalogueProduct::fromRow(_row);
    // The pickers and the switch work on these copies. Names and unit stay in their text fields
    // until _save reads them, so closing the sheet without saving changes nothing.
    _supplierId = p.supplierId;
    _brandId = p.brandId;
    _department = p.department;
    _active = p.active();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 14, 20, 20);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(
        purchasingText(app::tr(QStringLiteral("Edit product")), 18, QFont::Bold, sc.ink, this), 1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    close->setFixedSize(32, 32);
    connect(close, &QPushButton::clicked, this, [this] { emit closeRequested(); });
    head->addWidget(close);
    col->addLayout(head);

    auto* photo = new ProductsPhoto(p.imageUrl, 96, nullptr);
    QPointer<ProductEditSheet> self(this);
    // The sheet does not pick a photo itself. It calls the handler it was given, which may close
    // it.
    auto* photoTap = new core::Tappable(
        photo,
        [self] {
            if (self && self->_onPhoto)
                self->_onPhoto();
        },
        10, false, this);
    photoTap->setObjectName(QStringLiteral("photoSquare"));
    col->addWidget(photoTap, 0, Qt::AlignHCenter);
    auto* hint = purchasingText(
        app::tr(p.hasPhoto() ? QStringLiteral("Tap photo to replace") : QStringLiteral("Tap to add a photo")),
        11, QFont::Normal, sc.mutedText, this);
    hint->setHAlign(Qt::AlignHCenter);
    col->addWidget(hint);
    if (!p.code.isEmpty()) {
        auto* sku
            = purchasingText(QStringLiteral("SKU: ") + p.code, 12, QFont::DemiBold, sc.secondaryText, this);
        sku->setObjectName(QStringLiteral("sku"));
        col->addWidget(sku);
    }
    // A missing name or unit opens as an empty field.
    _en = purchasingField(app::tr(QStringLiteral("English name")), p.nameEn.value_or(QString()), this, col);
    _ar = purchasingField(app::tr(QStringLiteral("Arabic name")), p.nameAr.value_or(QString()), this, col);
    // The Arabic name is typed from the right whatever the language of the interface.
    _ar->setLayoutDirection(Qt::RightToLeft);
    auto* pair = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    _unit = purchasingField(app::tr(QStringLiteral("Unit")), p.unit.value_or(QString()), this, left);
    pair->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(
        purchasingText(app::tr(QStringLiteral("Category")), 12, QFont::DemiBold, sc.mutedText, this));
    _categoryField = productsPickerField(this, QStringLiteral("categoryPicker"));
    right->addWidget(_categoryField);
    pair->addLayout(right, 1);
    col->addLayout(pair);
    col->addWidget(
        purchasingText(app::tr(QStringLiteral("Supplier")), 12, QFont::DemiBold, sc.mutedText, this));
    _supplierField = productsPickerField(this, QStringLiteral("supplierPicker"));
    col->addWidget(_supplierField);
    col->addWidget(purchasingText(app::tr(QStringLiteral("Brand")), 12, QFont::DemiBold, sc.mutedText, this));
    _brandField = productsPickerField(this, QStringLiteral("brandPicker"));
    col->addWidget(_brandField);

    _activeSwitch = new platform::ui::SwitchTile(app::tr(QStringLiteral("Active")),
        app::tr(QStringLiteral("Inactive products stay hidden from ordering")), this);
    _activeSwitch->setObjectName(QStringLiteral("activeSwitch"));
    _activeSwitch->setChecked(_active);
    // _active follows the switch, so setActive, which only moves the switch, changes it as well.
    connect(_activeSwitch, &QAbstractButton::toggled, this, [this](bool on) { _active = on; });
    col->addWidget(_activeSwitch);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);
    _saveButton = new QPushButton(app::tr(QStringLiteral("Save")), this);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setMinimumHeight(44);
    paintSolidButton(_saveButton, colmera::fillUnderWhite(colmera::accent).name(), 10,
        QStringLiteral("font-weight:700;"), colmera::mutedText.name());
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    col->addWidget(_saveButton);

    connect(static_cast<QPushButton*>(_categoryField), &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        QVBoxLayout* c = nullptr;
        auto* sheet = productsSheet(self, app::tr(QStringLiteral("Category")), 0.7, &c);
        sheet->setObjectName(QStringLiteral("categorySheet"));
        QPointer<platform::ui::BottomSheet> guard(sheet);
        for (const CatalogueDepartment& d : catalogueDepartments()) {
            const QString key = d.key;
            c->addWidget(productsPickRow(
                app::tr(d.label), self->_department == key,
                [self, guard, key] {
                    if (guard)
                        guard->finishWith(QVariant());
                    // The other two values are passed on as they stand at the moment of the tap,
                    // so a choice made since the sheet was built is not lost.
                    if (self)
                        self->choose(self->_supplierId, self->_brandId, key);
                },
                sheet->content()));
        }
        // Stands after the departments and is never ticked; it leaves the product without one.
        c->addWidget(productsPickRow(
            app::tr(QStringLiteral("None")), false,
            [self, guard] {
                if (guard)
                    guard->finishWith(QVariant());
                if (self)
                    self->choose(self->_supplierId, self->_brandId, std::nullopt);
            },
            sheet->content()));
        sheet->open();
    });
    connect(static_cast<QPushButton*>(_supplierField), &QPushButton::clicked, this, [self] {
        if (self)
            productsNamePicker(self, app::tr(QStringLiteral("Supplier")), self->_suppliers, self->_supplierId,
                app::tr(QStringLiteral("None")), [self](std::optional<QString> id) {
                    if (self)
                        self->choose(id, self->_brandId, self->_department);
                });
    });
    connect(static_cast<QPushButton*>(_brandField), &QPushButton::clicked, this, [self] {
        if (self)
            productsNamePicker(self, app::tr(QStringLiteral("Brand")), self->_brands, self->_brandId,
                app::tr(QStringLiteral("None")), [self](std::optional<QString> id) {
                    if (self)
                        self->choose(self->_supplierId, id, self->_department);
                });
    });
    // Comes last because the three picker buttons have no text until this call.
    refreshPickers();
}

// Goes through the switch so that what is shown and what _save writes cannot differ. Setting the
// state it already has sends no signal.
void ProductEditSheet::setActive(bool on)
{
    _activeSwitch->setChecked(on);
}

// Takes all three values at once, so a caller that changes one passes the other two unchanged. No
// value means none chosen. Nothing is written to the server before _save.
void ProductEditSheet::choose(const std::optional<QString>& supplierId, const std::optional<QString>& brandId,
    const std::optional<QString>& department)
{
    _supplierId = supplierId;
    _brandId = brandId;
    _department = department;
    refreshPickers();
}

// An id without a known name shows the hint, yet the id itself is kept and saved again unless
// another is chosen.
void ProductEditSheet::refreshPickers()
{
    productsShowPicked(_categoryField,
        _department ? app::tr(catalogueDepartmentLabel(*_department)) : QString(),
        app::tr(QStringLiteral("Choose")));
    productsShowPicked(_supplierField, _supplierId ? _suppliers.value(*_supplierId) : QString(),
        app::tr(QStringLiteral("Choose supplier")));
    productsShowPicked(_brandField, _brandId ? _brands.value(*_brandId) : QString(),
        app::tr(QStringLiteral("Choose brand")));
}

QCoro::Task<> ProductEditSheet::_save()
{
    if (_saving)
        co_return; // the button is off while a save runs
    QPointer<ProductEditSheet> self(this);
    _saving = true;
    // Lives in the coroutine's frame, so it lasts across the await until the method ends on
    // whichever path.
    const SubmitGuard busy(_saveButton);
    // The fields are read before the await, so typing during the save does not change what is
    // written or what onSaved receives.
    const Json columns = catalogueEditColumns(
        _en->text(), _ar->text(), _unit->text(), _supplierId, _brandId, _department, _active);
    const QString id = rowText(_row, "id");
    // Copied because the sheet, and its member with it, may be gone when the write has ended.
    const std::function<void(const Json&)> onSaved = _onSaved;
    QString failure;
    try {
        // Thrown inside the try, so a product without an id ends in the same message as a failed
        // write.
        if (id.isEmpty())
            throw std::runtime_error("the product has no id");
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("product_master"))
            .update(columns)
            .eq(QStringLiteral("id"), id)
            .execute();
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (failure.isEmpty() && onSaved)
        onSaved(columns); // also when the sheet went meanwhile
    if (!self)
        co_return;
    self->_saving = false;
    // The sheet stays open with what was typed, and as _saving is already cleared the save can be
    // tried again.
    if (!failure.isEmpty()) {
        platform::ui::showSnackBar(self,
            app::tr(QStringLiteral("Could not save")) + QStringLiteral(": ") + failure, colmera::danger);
        co_return;
    }
    // Taken before closeRequested, whose handler finishes the sheet. The message then shows on the
    // window rather than on a sheet that is going away.
    QWidget* host = self->window();
    emit self->saved();
    emit self->closeRequested();
    platform::ui::showSnackBar(host, app::tr(QStringLiteral("Saved")), colmera::success);
}

} // namespace app
