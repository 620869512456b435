/*
 * Shows a register of items for one branch label at a time, with pills for the branch and the
 * category. On opening, a first read of all labels and snapshot dates picks the starting branch
 * and the latest date, and only then are that branch's rows loaded. A change of branch reads
 * again, whereas a change of category only filters the rows in memory. The top (title and branch
 * pills) and the body are rebuilt separately, both from the members, so these must be up to date
 * before either rebuild is called.
 */
#include "app/screens/finance/smallwares_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QDateTime>
#include <string_view>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace app {

namespace {

// A scrolling row of pills; the chosen one filled with the accent colour.
QWidget* smallwaresPills(const QStringList& labels, const QStringList& values, const QString& chosen,
    const std::function<void(QString)>& onPick, QWidget* parent)
{
    // Created without a parent because the scroll area takes ownership in setWidget below.
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // labels and values run in parallel, so values needs at least as many entries as labels. Only
    // the label is translated; comparing and picking use the raw value.
    for (int k = 0; k < labels.size(); ++k) {
        auto* chip = new platform::ui::ChoiceChip(app::tr(labels.at(k)), host);
        chip->setCheckable(true);
        chip->setChecked(values.at(k) == chosen);
        chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
        const QString value = values.at(k);
        // The callback and the value are captured by copy, since the click comes long after this
        // function has returned. Using host as the context ends the connection when the row is
        // destroyed.
        QObject::connect(chip, &QAbstractButton::clicked, host, [onPick, value] { onPick(value); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(44);
    scroll->setWidget(host);
    return scroll;
}

QWidget* smallwaresTile(const Json& line, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* badge = invoiceLabel(rowText(line, "seq_num"), 11, true, Qt::white, inner);
    badge->setContentsMargins(8, 3, 8, 3);
    setInkAndGroundStyle(badge, colmera::white, colmera::fillUnderWhite(colmera::accent), 8);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(4);
    auto* title = invoiceLabel(rowText(line, "item_name_ar"), 14, true, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("itemName"));
    title->setLayoutDirection(Qt::RightToLeft);
    // In a right-to-left widget Qt mirrors AlignRight to the left edge; AlignAbsolute stops that,
    // so the name stays on the right.
    title->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    title->setWordWrap(true);
    mid->addWidget(title);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(6);
    for (const char* column : { "category", "unit" }) {
        QString t = rowText(line, column);
        if (t.isEmpty())
            continue;
        // The category in the register's own Arabic where it has one; units through the tables.
        const QString arabic = column == std::string_view("category") ? rowText(line, "category_ar") : QString();
        // A category without Arabic text falls back to the translation of its plain text. Units
        // take that path too, as arabic stays empty for them.
        t = appIsArabic() && !arabic.isEmpty() ? arabic : app::tr(t);
        auto* tag = invoiceLabel(t, 11, false, colmera::scheme().mutedText, inner);
        tag->setContentsMargins(6, 1, 6, 1);
        setInkAndGroundStyle(tag, colmera::scheme().mutedText, colmera::scheme().raised, 6);
        tags->addWidget(tag);
    }
    tags->addStretch(1);
    mid->addLayout(tags);
    row->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    // The raw field is handed over rather than a number, so that smallwaresQty can tell a null
    // quantity from a zero.
    auto* qty = invoiceLabel(smallwaresQty(rowField(line, "qty")), 15, true, colmera::scheme().ink, inner);
    qty->setObjectName(QStringLiteral("qty"));
    end->addWidget(qty, 0, Qt::AlignHCenter);
    end->addWidget(
        invoiceLabel(app::tr(QStringLiteral("qty")), 10, false, colmera::scheme().mutedText, inner), 0,
        Qt::AlignHCenter);
    row->addLayout(end);
    auto* card = new AppCard(inner, parent);
    card->setObjectName(QStringLiteral("smallwaresTile"));
    return card;
}

// The smallwares register of `branch` (of the snapshot `snapshot` when one is picked),
// page by page in a total order.
QCoro::Task<Rows> readSmallwares(QString branch, QString snapshot)
{
    // Branch and snapshot are captured by copy because the routine runs once per page, with
    // suspensions in between.
    const PageRoutine page = [branch, snapshot](int first, int last) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("smallwares_register"))
                     .select(QStringLiteral(
                         "seq_num,item_code,item_name_ar,description,unit,qty,category,category_ar"))
                     .eq(QStringLiteral("branch_label"), branch)
                     .whereNot(platform::backend::Condition::is(
                         QStringLiteral("item_name_ar"), platform::backend::IsValue::Null));
        // With no snapshot known the date filter is left out, and rows of every date come back.
        if (!snapshot.isEmpty())
            q.eq(QStringLiteral("snapshot_date"), snapshot);
        // seq_num alone may repeat; the id breaks ties, so that rows don't shift between pages and
        // get read twice or skipped.
        return q.order(QStringLiteral("seq_num"), platform::backend::SortOrder::Descending)
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
    co_return co_await fetchAllRows(page);
}

} // namespace

QString smallwaresQty(const Json& qty)
{
    if (qty.is_null())
        return QStringLiteral("—");
    // The text comes with two decimals and loses its trailing zeros: "12.00" becomes "12", "12.50"
    // becomes "12.5" and "12.05" stays. The first test has to take ".00" whole, as the second
    // removes a single zero.
    QString s = costsMoney2(toNum(qty));
    if (s.endsWith(QLatin1String(".00")))
        s.chop(3);
    else if (s.contains(QLatin1Char('.')) && s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s;
}

QString smallwaresDate(const QString& date)
{
    if (date.isEmpty())
        return {};
    // The first ten characters cover both a plain date and a date-time: "2025-03-05T10:00" is read
    // as 2025-03-05.
    QDate d = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDateTime::fromString(date, Qt::ISODate).date();
    // Text that neither form can read is shown as it came, not hidden.
    if (!d.isValid())
        return date;
    return QString::number(d.day()) + QLatin1Char(' ')
        + costsMonthLong(d.toString(QStringLiteral("yyyy-MM")));
}

QStringList smallwaresDistinct(const Rows& rows, std::string_view column)
{
    QSet<QString> seen;
    for (const Json& r : rows) {
        const QString t = rowText(r, column);
        if (!t.isEmpty())
            seen.insert(t);
    }
    // A QSet has no fixed order, so the sort is what keeps the pills in the same places and makes
    // the first branch a repeatable default.
    QStringList out = seen.values();
    std::sort(out.begin(), out.end());
    return out;
}

QString smallwaresLatestSnapshot(const Rows& rows)
{
    QString latest;
    // Compares text, which matches date order as long as the dates are written yyyy-MM-dd. An
    // empty text is less than any other, so rows without a date never win.
    for (const Json& r : rows)
        latest = std::max(latest, rowText(r, "snapshot_date"));
    return latest;
}

Rows smallwaresFiltered(const Rows& rows, const QString& category)
{
    if (category.isEmpty())
        return rows;
    // The match is exact and case-sensitive, on the stored category and not its translation.
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "category") == category)
            out.push_back(r);
    return out;
}

SmallwaresScreen::SmallwaresScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SmallwaresScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // The top goes in before the body, and both are built from empty members so that the screen
    // has content while _bootstrap reads.
    _rebuildTop();
    _rebuild();
    _bootstrap();
}

QString SmallwaresScreen::subtitle() const
{
    // Without a branch there is no date or count worth showing, so a fixed line stands in.
    if (_branch.isEmpty())
        return app::tr(QStringLiteral("Smallwares register"));
    return _branch + QStringLiteral(" · ") + smallwaresDate(_snapshotDate) + QStringLiteral(" · ")
        + fmtCount(_total, QStringLiteral("items"));
}

void SmallwaresScreen::setBranch(const QString& branch)
{
    _branch = branch;
    // The categories belong to the previous branch's rows, so the choice goes back to all before
    // the new rows arrive.
    _category.clear();
    _rebuildTop();
    _load();
}

void SmallwaresScreen::setCategory(const QString& category)
{
    _category = category;
    // No read is needed: _rows holds every category of the branch.
    _applyFilter();
}

QCoro::Task<> SmallwaresScreen::_bootstrap()
{
    // The screen may be destroyed while a read is suspended, so self is checked after each
    // co_await before a member is touched.
    QPointer<SmallwaresScreen> self(this);
    // Said once the body below is built: a snack shown before the rebuild lies under it.
    QString failed;
    try {
        // Every row in full pages, so no branch label or later snapshot is missed.
        const PageRoutine page = [](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("smallwares_register"))
                .select(QStringLiteral("branch_label, snapshot_date"))
                .order(QStringLiteral("branch_label"), platform::backend::SortOrder::Descending)
                .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
                .range(first, last)
                .execute();
        };
        Rows rows = co_await fetchAllRows(page);
        if (!self)
            co_return;
        self->_branches = smallwaresDistinct(rows, "branch_label");
        // One date is taken over all branches and kept; later loads, the refresh action included,
        // reuse it without looking for a newer snapshot.
        self->_snapshotDate = smallwaresLatestSnapshot(rows);
        self->_branch = self->_branches.isEmpty() ? QString() : self->_branches.first();
        self->_rebuildTop();
    } catch (...) {
        // The text is built here because current_exception() is only set inside the handler. The
        // load has to wait until after it, since co_await isn't allowed in a catch block.
        failed = failureLine(QStringLiteral("Could not load smallwares branches: "), failureOwnText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Runs after a failure too: on the first run _branch is then still empty, so _load reads
    // nothing and ends the loading state.
    co_await self->_load();
    if (self && !failed.isEmpty())
        platform::ui::showSnackBar(self, failed, colmera::danger);
}

QCoro::Task<LoadOutcome> SmallwaresScreen::_load()
{
    _loading = true;
    _rebuild();
    // No branch: nothing is read and the list is empty at once (a load still out for
    // another branch is not shown).
    std::optional<QString> branch;
    // The branch is copied into the optional, so the read keeps its own value even if _branch
    // changes meanwhile.
    if (!_branch.isEmpty())
        branch = _branch;
    // Shown either way, the rows of a failed read cleared and the failure said last.
    const auto show = [](SmallwaresScreen& s, const QString& failed) {
        s._categories = smallwaresDistinct(s._rows, "category");
        // A reload can bring rows that lack the chosen category. Without this reset the list would
        // be empty and no pill would be marked.
        if (!s._category.isEmpty() && !s._categories.contains(s._category))
            s._category.clear();
        // Set before _rebuildTop, whose subtitle shows this count.
        s._total = static_cast<int>(s._rows.size());
        // Must be cleared before _applyFilter, which ends in _rebuild and would otherwise put the
        // loading widget back.
        s._loading = false;
        s._rebuildTop();
        s._applyFilter();
        if (!failed.isEmpty())
            platform::ui::showSnackBar(&s, failed, colmera::danger);
        emit s.loaded();
    };
    return _loads.run(
        this,
        [branch, snapshot = _snapshotDate]() -> QCoro::Task<std::optional<Rows>> {
            if (!branch)
                co_return std::nullopt;
            co_return co_await readSmallwares(*branch, snapshot);
        },
        [show](SmallwaresScreen& s, std::optional<Rows> rows) {
            // nullopt means no branch was set, which differs from a branch whose read returned no
            // rows.
            if (!rows) {
                s._rows.clear();
                s._filtered.clear();
                s._loading = false;
                s._rebuild();
                emit s.loaded();
                return;
            }
            s._rows = std::move(*rows);
            show(s, {});
        },
        [show](SmallwaresScreen& s, const std::exception_ptr& e) {
            // Clearing first makes show() work on an empty set, so a failed read leaves no rows of
            // an earlier branch on screen.
            s._rows.clear();
            show(s, failureLine(QStringLiteral("Could not load smallwares: "), failureOwnText(e)));
        });
}

void SmallwaresScreen::_applyFilter()
{
    // _filtered is a copy derived from _rows and has to be renewed whenever the rows or the
    // category change.
    _filtered = smallwaresFiltered(_rows, _category);
    _rebuild();
}

void SmallwaresScreen::_rebuildTop()
{
    costsReplace(_col, _top, new AppTopBar(QStringLiteral("Smallwares Register"), subtitle(), nullptr, this));
    auto* tabs = new QWidget(this);
    auto* c = new QVBoxLayout(tabs);
    c->setContentsMargins(16, 10, 16, 4);
    // Branch labels serve as both the shown text and the picked value, hence the same list twice.
    c->addWidget(smallwaresPills(
        _branches, _branches, _branch, [this](const QString& b) { setBranch(b); }, tabs));
    costsReplace(_col, _tabs, tabs);
}

void SmallwaresScreen::_rebuild()
{
    if (_loading) {
        invoiceSwapBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 8, &col);
    QWidget* page = col->parentWidget();
    if (!_categories.isEmpty()) {
        // The empty value paired with "All" is what smallwaresFiltered takes as no filter. Both
        // lists get the same prefix to stay aligned.
        QStringList labels { QStringLiteral("All") };
        QStringList values { QString() };
        labels += _categories;
        values += _categories;
        col->addWidget(smallwaresPills(
            labels, values, _category, [this](const QString& v) { setCategory(v); }, page));
    }
    // Counts the filtered rows, while the subtitle counts all rows loaded for the branch.
    auto* count = invoiceLabel(fmtCount(_filtered.size(), QStringLiteral("items")), 11, false,
        colmera::scheme().mutedText, page);
    count->setObjectName(QStringLiteral("count"));
    col->addWidget(count);
    if (_filtered.empty()) {
        col->addWidget(costsEmptyText(QStringLiteral("No items found"), page));
    } else {
        for (const Json& line : _filtered)
            col->addWidget(smallwaresTile(line, page));
    }
    col->addStretch();
    // The new page is swapped in only once it is filled, so the old body stays in place until
    // then.
    invoiceSwapBody(_col, _body, scroll);
}

QUILLORA_REGISTER_SCREEN(SmallwaresScreen)

} // namespace app
