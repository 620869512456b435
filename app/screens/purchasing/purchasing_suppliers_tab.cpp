/*
 * Shows supplier spend summaries as ranked cards and, on a tap, the products linked to one
 * supplier in a bottom sheet. The tab is built once, in its constructor, from the rows handed to
 * it and keeps no copy beyond what each card's tap handler captures. The sheet reads its own
 * products: _load() fills _entries and clears _loading, and rebuildList() redraws the list from
 * those two and the search text. A change to any of the three must therefore be followed by
 * rebuildList().
 */
#include "app/screens/purchasing/purchasing_suppliers_tab.h"

#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

namespace {

QWidget* suppliersRankBadge(int rank, QWidget* parent)
{
    // The helper hands back the badge's column through `l`, so it has to run before the number is
    // laid out.
    QVBoxLayout* l = nullptr;
    QWidget* badge
        = purchasingRoundBadge(QStringLiteral("rankBadge"), 36, colmera::scheme().accentTint, parent, &l);
    auto* t = purchasingText(QString::number(rank), 13, QFont::Bold, colmera::accent, badge);
    t->setObjectName(QStringLiteral("rank"));
    t->setHAlign(Qt::AlignHCenter);
    l->addWidget(t, 0, Qt::AlignVCenter);
    return badge;
}

// The products linked to the supplier `supplierId` (none without a supplier).
QCoro::Task<Rows> readSupplierProducts(std::optional<QString> supplierId)
{
    if (!supplierId)
        co_return Rows {};
    // `supplierId` is taken by value, so it lives in the coroutine frame and stays valid while the
    // pages are awaited.
    co_return co_await readAllPages(platform::backend::BackendClient::instance()
                                        .from(QStringLiteral("product_master"))
                                        .select(QStringLiteral("name_en, name_ar, unit"))
                                        .eq(QStringLiteral("supplier_id"), *supplierId),
        {}, true, 2000);
}

} // namespace

QString PurchasingSuppliersTab::subtitleOf(const Json& summary)
{
    // A summary without a category shows a dash, so the line keeps its two parts either way.
    const Json& category = rowField(summary, "category");
    // The category is stored as a code ("food_beverage"): the line shows its word.
    const QString c = category.is_null() ? QStringLiteral("—") : statusText(toText(category));
    return c + QStringLiteral("  •  ")
        + fmtCount(qint64(rowNumber(summary, "invoice_count")), QStringLiteral("invoices"), QStringLiteral("invoice"));
}

// The rank is simply the position in `summaries`: nothing is sorted here, so the caller must pass
// the rows with the highest spend first. An empty list gets a centred message and no scroll area.
PurchasingSuppliersTab::PurchasingSuppliersTab(Rows summaries, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("suppliersTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (summaries.empty()) {
        outer->addWidget(centredMessage(app::tr(QStringLiteral("No data")), this));
        return;
    }
    const bool arabic = app::isArabic();
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(8);
    int rank = 0;
    // The cards' tap handlers hold this guarded pointer, which turns null once the tab is
    // destroyed.
    QPointer<PurchasingSuppliersTab> self(this);
    for (const Json& s : summaries) {
        // Each handler needs its own copy of the row, because `summaries` is a constructor
        // parameter and is gone by the time a card is tapped.
        const Json summary = s;
        const PurchasingRowTexts texts { supplierDisplayName(s, arabic), QStringLiteral("supplierName"),
            subtitleOf(s), QStringLiteral("supplierSubtitle"), purchasingMoney(rowNumber(s, "total_spend")), QString() };
        col->addWidget(purchasingRowCard(suppliersRankBadge(++rank, nullptr), texts, QStringLiteral("supplierCard"),
            [self, summary, arabic] {
                if (self)
                    showSupplierProducts(self, summary, arabic);
            },
            page));
    }
    // Takes up the spare height, so that a short ranking stays at the top.
    col->addStretch();
    outer->addWidget(purchasingScroll(page, this));
}

// --- the supplier products sheet

SupplierProductsSheet::SupplierProductsSheet(Json summary, bool arabic, QWidget* parent)
    : QWidget(parent)
    , _summary(std::move(summary))
    , _arabic(arabic)
{
    setObjectName(QStringLiteral("supplierProductsSheet"));
    const colmera::Scheme& sc = colmera::scheme();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 12, 20, 20);
    col->setSpacing(8);
    auto* title = purchasingText(supplierDisplayName(_summary, _arabic), 18, QFont::Bold, sc.ink, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    col->addWidget(title);
    const Json& category = rowField(_summary, "category");
    auto* head = purchasingText((category.is_null() ? QStringLiteral("—") : statusText(toText(category)))
            + QStringLiteral(" · ")
            + fmtCount(qint64(rowNumber(_summary, "invoice_count")), QStringLiteral("invoices"), QStringLiteral("invoice"))
            + QStringLiteral(" · ") + withCurrency(purchasingAmount(rowNumber(_summary, "total_spend")), QLatin1Char(' ')),
        12, QFont::Normal, sc.mutedText, this);
    head->setObjectName(QStringLiteral("sheetHeadline"));
    col->addWidget(head);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("suppliesSearch"));
    _search->setPlaceholderText(app::tr(QStringLiteral("Search supplies…")));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(36);
    // Stays hidden until a load has brought entries, since there is nothing to search before that.
    _search->setVisible(false);
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    col->addWidget(_search);
    _listCol = new QVBoxLayout;
    _listCol->setSpacing(0);
    col->addLayout(_listCol, 1);
    // _loading is still true here, so this first build shows the spinner. It needs _listCol, and
    // the load that replaces the spinner starts after it.
    rebuildList();
    _load();
}

// Keeps the entries whose name contains the trimmed search text, ignoring case, in the order of
// _entries. Typing "  Tom " looks for "tom" and finds "Tomato paste"; a blank search returns every
// entry. Only the name in the sheet's language is searched, as that is the one the entries carry.
Rows SupplierProductsSheet::shownEntries() const
{
    const QString q = _search->text().trimmed().toLower();
    Rows out;
    for (const Json& e : _entries)
        if (q.isEmpty() || rowText(e, "name").toLower().contains(q))
            out.push_back(e);
    return out;
}

QCoro::Task<LoadOutcome> SupplierProductsSheet::_load()
{
    const Json& id = rowField(_summary, "supplier_id");
    // A summary may have no supplier id, for example when its spend was grouped by name. The read
    // then returns no rows without a request, and the sheet ends on its empty text.
    const std::optional<QString> supplierId
        = id.is_null() ? std::nullopt : std::optional<QString>(toText(id));
    // Both outcomes finish here. _loading must be cleared before rebuildList(), which would
    // otherwise draw the spinner again, and loaded() comes last so that its listeners find the
    // finished list.
    const auto show = [](SupplierProductsSheet& s) {
        s._loading = false;
        s._search->setVisible(!s._entries.empty());
        s.rebuildList();
        emit s.loaded();
    };
    return _loads.run(
        this, [supplierId] { return readSupplierProducts(supplierId); },
        [show](SupplierProductsSheet& s, Rows rows) {
            s._entries = supplierProductEntries(rows, s._arabic);
            show(s);
        },
        // No message: the sheet then says that no product is linked.
        [show](SupplierProductsSheet& s, const std::exception_ptr&) { show(s); });
}

// Replaces the whole list widget instead of updating rows. It runs at construction, on each change
// of the search text and after a load.
void SupplierProductsSheet::rebuildList()
{
    if (_list) {
        _listCol->removeWidget(_list);
        // The old list leaves the layout at once but is deleted by the event loop later, so the
        // new one can take its place right away.
        _list->deleteLater();
        _list = nullptr;
    }
    const colmera::Scheme& sc = colmera::scheme();
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(0);
    const Rows shown = _loading ? Rows {} : shownEntries();
    QString label = app::tr(QStringLiteral("Supplies"));
    // The number counts the rows shown, not all entries: with 14 products of which 3 match the
    // search, the label ends in "(3)". While loading, or with no products at all, there is no
    // number.
    if (!_loading && !_entries.empty())
        label += QStringLiteral(" (") + QString::number(shown.size()) + QLatin1Char(')');
    auto* count = purchasingText(label, 13, QFont::Bold, sc.ink, host);
    count->setObjectName(QStringLiteral("suppliesCount"));
    col->addWidget(count);
    col->addSpacing(6);
    // The order of these tests matters. Without entries the shown rows are empty too, so testing
    // `shown` first would answer "No match" for a supplier that has no products.
    if (_loading) {
        col->addWidget(new platform::ui::Spinner(colmera::accent, 28, 3, host), 0, Qt::AlignHCenter);
    } else if (_entries.empty()) {
        auto* none = purchasingText(app::tr(QStringLiteral("No products linked to this supplier yet.")), 13,
            QFont::Normal, sc.mutedText, host);
        none->setObjectName(QStringLiteral("emptyText"));
        col->addWidget(none);
    } else if (shown.empty()) {
        auto* none
            = purchasingText(app::tr(QStringLiteral("No match")), 13, QFont::Normal, sc.mutedText, host);
        none->setObjectName(QStringLiteral("emptyText"));
        col->addWidget(none);
    } else {
        for (const Json& e : shown) {
            auto* row = new QWidget(host);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 8, 0, 8);
            auto* name = purchasingText(rowText(e, "name"), 13, QFont::Normal, sc.ink, row);
            name->setObjectName(QStringLiteral("productName"));
            h->addWidget(name, 1);
            // A product without a unit gets its name alone, across the full row.
            if (!rowField(e, "unit").is_null())
                h->addWidget(purchasingText(rowText(e, "unit"), 12, QFont::Normal, sc.mutedText, row));
            col->addWidget(row);
            auto* divider = new QFrame(host);
            divider->setFrameShape(QFrame::HLine);
            paintInk(divider, sc.line);
            col->addWidget(divider);
        }
    }
    col->addStretch();
    _list = purchasingScroll(host, this);
    _listCol->addWidget(_list, 1);
}

// The sheet is opened over the whole window of `from`, which must not be null. It deletes itself
// on closing, so a caller that keeps the returned content should hold it in a QPointer.
SupplierProductsSheet* showSupplierProducts(QWidget* from, const Json& summary, bool arabic)
{
    auto* sheet = new platform::ui::BottomSheet(from->window(), 0.85);
    sheet->setObjectName(QStringLiteral("supplierProducts"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    sheet->setTopRadius(20);
    auto* content = new SupplierProductsSheet(summary, arabic);
    // A floor for the height, so the content does not shrink to the spinner or to a few matches
    // while the user types.
    content->setMinimumHeight(480);
    sheet->setContent(content);
    sheet->open();
    return content;
}

} // namespace app
