/*
 * Holds the machinery of a month report: filter panel, placeholders, hero card, share bar and the
 * base screen that loads the data. CostsMonthScreen::start() draws the filters and a loading body,
 * then _bootstrap reads the choices, picks the newest month and calls _load, which reads that
 * month through the subclass's _readMonth and redraws. Later picks go through setMonth or setScope
 * and end in _load again. The scope travels as one tagged string, written by costsFilterPanel and
 * taken apart by costsApplyScope and costsScopeLabel, so the prefixes must agree in these three
 * places.
 */
#include "app/screens/finance/costs_kit.h"

#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/screens/finance/invoice_look.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format_costs.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/query_builder.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

// Cuts the tag off by its length, 6 characters for "brand:" and 7 for "branch:", so "branch:North"
// gives "North". The name is returned as stored; the fallback text is translated and also covers a
// scope with neither tag.
QString costsScopeLabel(const QString& scope)
{
    if (scope.startsWith(QLatin1String("brand:")))
        return scope.mid(6);
    if (scope.startsWith(QLatin1String("branch:")))
        return scope.mid(7);
    return app::tr(QStringLiteral("All branches"));
}

// Gathers distinct non-empty values in sets, then sorts, because a QSet has no order of its own.
// Months are compared as text, which is date order for zero-padded "yyyy-MM": "2025-03" comes
// before "2024-12" here. _bootstrap takes the first month as the newest, so it depends on this
// order.
CostsChoices costsChoicesOf(const Rows& rows, const std::function<QString(const Json&)>& monthOf)
{
    QSet<QString> months, brands, branches;
    for (const Json& r : rows) {
        const QString m = monthOf(r);
        if (!m.isEmpty())
            months.insert(m);
        const QString b = rowText(r, "brand");
        if (!b.isEmpty())
            brands.insert(b);
        const QString l = rowText(r, "branch_label");
        if (!l.isEmpty())
            branches.insert(l);
    }
    CostsChoices c { months.values(), brands.values(), branches.values() };
    std::sort(c.months.begin(), c.months.end(), std::greater<QString>());
    std::sort(c.brands.begin(), c.brands.end());
    std::sort(c.branches.begin(), c.branches.end());
    return c;
}

// Scope and month are marked once, at build time. The panel does not follow later changes, so the
// caller has to build another after a pick.
QWidget* costsFilterPanel(const CostsChoices& choices, const QString& scope, const QString& month,
    const std::function<void(QString)>& onScope, const std::function<void(QString)>& onMonth,
    QComboBox** picker, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* c = new QVBoxLayout(panel);
    c->setContentsMargins(16, 12, 16, 8);
    c->setSpacing(8);
    auto* box = new QComboBox(panel);
    box->setObjectName(QStringLiteral("scopePicker"));
    box->addItem(app::tr(QStringLiteral("All branches")), QStringLiteral("all"));
    for (const QString& b : choices.brands)
        box->addItem(
            app::tr(QStringLiteral("Brand")) + QStringLiteral(": ") + b, QStringLiteral("brand:") + b);
    for (const QString& l : choices.branches)
        box->addItem(l, QStringLiteral("branch:") + l);
    // findData gives -1 for a scope that is not among the entries, and max turns that into row 0,
    // "All branches".
    box->setCurrentIndex(std::max(0, box->findData(scope)));
    // activated comes from a user's pick and not from setCurrentIndex, so selecting the entry in
    // code does not start a read.
    QObject::connect(box, &QComboBox::activated, panel, [box, onScope](int index) {
        const QString value = box->itemData(index).toString();
        if (!value.isEmpty())
            onScope(value);
    });
    c->addWidget(box);
    if (picker)
        *picker = box;
    auto* chipsHost = new QWidget;
    auto* chips = new QHBoxLayout(chipsHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (const QString& m : choices.months) {
        auto* chip = new platform::ui::ChoiceChip(costsMonthChip(m), chipsHost);
        chip->setObjectName(QStringLiteral("monthChip"));
        chip->setCheckable(true);
        chip->setChecked(m == month);
        chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
        // The month is captured by value because the loop variable refers into choices, which may
        // be gone by the time of the click. A click also toggles the checkable chip, so clicking
        // the shown month would uncheck it; setMonth restores the mark by having the panel
        // rebuilt.
        QObject::connect(chip, &QAbstractButton::clicked, panel, [onMonth, m] { onMonth(m); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(44);
    scroll->setWidget(chipsHost);
    c->addWidget(scroll);
    return panel;
}

// The tag picks the column, so a brand and a branch of the same name stay apart.
void costsApplyScope(platform::backend::QueryBuilder& query, const QString& scope)
{
    if (scope.startsWith(QLatin1String("brand:")))
        query.eq(QStringLiteral("brand"), scope.mid(6));
    else if (scope.startsWith(QLatin1String("branch:")))
        query.eq(QStringLiteral("branch_label"), scope.mid(7));
}

void costsReplace(QVBoxLayout* col, QWidget*& slot, QWidget* next)
{
    if (slot) {
        col->replaceWidget(slot, next);
        // The call can come from a signal of a chip or drop-down inside this very widget, so it
        // must not be deleted on the spot. It is hidden at once because it remains a child of the
        // screen until the event loop deletes it.
        slot->hide();
        slot->deleteLater();
    } else {
        col->addWidget(next);
    }
    slot = next;
}

QWidget* costsEmptyText(const QString& english, QWidget* parent)
{
    QLabel* none = invoiceLabel(app::tr(english), 14, false, colmera::scheme().mutedText, parent);
    none->setObjectName(QStringLiteral("empty"));
    none->setAlignment(Qt::AlignCenter);
    return none;
}

// Loading wins over empty: during a reload the loading state shows even while rows of the previous
// read are still held.
bool costsShowPending(QVBoxLayout* col, QWidget*& body, bool loading, bool empty, const QString& english,
    QWidget* owner)
{
    if (loading)
        invoiceSwapBody(col, body, new LoadingWidget({}, owner));
    else if (empty)
        invoiceSwapBody(col, body, costsEmptyText(english, owner));
    return loading || empty;
}

// The caption is translated here, while value and line are printed as given. Inks and ground come
// from the fixed dark colours and not from scheme(), so they have to be changed together.
QWidget* costsHero(const QString& caption, const QString& value, int px, const QString& line, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(invoiceLabel(app::tr(caption), 12, true, colmera::darkMutedText, inner));
    QLabel* hero = invoiceLabel(value, px, true, colmera::darkText, inner);
    hero->setObjectName(QStringLiteral("hero"));
    c->addWidget(hero);
    QLabel* small = invoiceLabel(line, 11, false, colmera::darkText, inner);
    small->setObjectName(QStringLiteral("heroLine"));
    c->addWidget(small);
    AppCard::Options o;
    o.color = colmera::darkSurface;
    o.borderColor = colmera::darkSurface;
    o.padding = QMargins(18, 16, 18, 16);
    return new AppCard(inner, o, parent);
}

// Clamped so that the fill cannot run past the track: 1.2 becomes 1.0 and a negative share becomes
// 0.
CostsBar::CostsBar(double fraction, const QColor& color, int height, QWidget* parent)
    : QWidget(parent)
    , _fraction(std::clamp(fraction, 0.0, 1.0))
    , _colors { color }
{
    setFixedHeight(height);
}

// Weights and colours pair by index. An empty weight list makes paintEvent take the
// single-fraction path, where _fraction is still 0 and the bare track shows.
CostsBar::CostsBar(QList<int> weights, QList<QColor> colors, int height, QWidget* parent)
    : QWidget(parent)
    , _weights(std::move(weights))
    , _colors(std::move(colors))
{
    setFixedHeight(height);
}

void CostsBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::scheme().raised);
    const qreal r = height() / 2.0;
    p.drawRoundedRect(rect(), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto fill = [&](qreal start, qreal w, const QColor& color) {
        if (w <= 0)
            return;
        // In a right-to-left layout start counts from the right edge: with a width of 200, start 0
        // and w 70 put the segment at x = 130.
        QRectF part(rtl ? width() - start - w : start, 0, w, height());
        p.setBrush(color);
        p.drawRoundedRect(part, r, r);
    };
    if (_weights.isEmpty()) {
        fill(0, width() * _fraction, _colors.value(0));
        return;
    }
    qint64 sum = 0;
    for (int w : _weights)
        sum += std::max(0, w);
    // Without a positive sum there is nothing to share out, and the division below would be by
    // zero.
    if (sum <= 0)
        return;
    qreal at = 0;
    for (int k = 0; k < _weights.size(); ++k) {
        // Weights 1 and 3 over a width of 200 give 50 at 0 and 150 at 50. A negative weight counts
        // as 0, as it did in the sum, so the parts still add up to the full width.
        const qreal w = width() * std::max(0, _weights.at(k)) / static_cast<qreal>(sum);
        fill(at, w, _colors.value(k));
        at += w;
    }
}

CostsMonthScreen::CostsMonthScreen(MonthSource source, const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , _source(std::move(source))
{
    setObjectName(objectName);
    _col = screenColumn(this);
    // Refresh repeats the month read; the lists of months, brands and branches stay as _bootstrap
    // found them.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
}

// Filters go first, since costsReplace appends to the column when a slot is empty and the body
// belongs below them. _loading starts true, so this _rebuild shows the loading state. The task of
// _bootstrap is not awaited and runs on by itself.
void CostsMonthScreen::start()
{
    _rebuildFilters();
    _rebuild();
    _bootstrap();
}

// Not a coroutine itself, so the loading state is drawn before it returns. Month and scope are
// copied into the reading, and a pick made meanwhile does not alter a query under way.
QCoro::Task<LoadOutcome> CostsMonthScreen::_load()
{
    _loading = true;
    _rebuild();
    // A month that cannot be read shows no rows at once (a reading still out for another
    // month is not shown). _readMonth touches nothing of the screen after its first wait.
    const bool readable = _monthReadable();
    return _loads.run(
        this,
        [this, readable, month = _month, scope = _scope]() -> QCoro::Task<Rows> {
            if (!readable)
                co_return Rows {};
            co_return co_await _readMonth(month, scope);
        },
        [](CostsMonthScreen& s, Rows rows) {
            // Stored before settleLoad, because the _rebuild passed to it draws from _rows.
            s._rows = std::move(rows);
            settleLoad(&s, s._loading, &CostsMonthScreen::_rebuild);
        },
        [](CostsMonthScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &CostsMonthScreen::_rebuild,
                failureLine(s._source.loadFailureWords, failureOwnText(e)));
        });
}

// The filters are rebuilt ahead of the read, so the chosen chip and the top bar change at once.
// Picking the shown month again reads it anew.
void CostsMonthScreen::setMonth(const QString& month)
{
    _month = month;
    _rebuildFilters();
    _load();
}

void CostsMonthScreen::setScope(const QString& scope)
{
    _scope = scope;
    _rebuildFilters();
    _load();
}

QCoro::Task<> CostsMonthScreen::_bootstrap()
{
    QPointer<CostsMonthScreen> self(this);
    // Copied into the coroutine because the source is still needed after the wait, when the screen
    // and its _source may be gone.
    const MonthSource source = _source;
    try {
        auto query = platform::backend::BackendClient::instance().from(source.table);
        query.select(source.select);
        const QList<FinanceOrderTerm> byColumn { { source.orderColumn, platform::backend::SortOrder::Descending } };
        const Rows rows = co_await readAllPages(std::move(query), byColumn);
        if (!self)
            co_return;
        const CostsChoices c = costsChoicesOf(rows, source.monthOf);
        self->_months = c.months;
        self->_brands = c.brands;
        self->_branches = c.branches;
        self->_month = c.months.isEmpty() ? QString() : c.months.first();
        self->_rebuildFilters();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, failureLine(source.failureWords, why), colmera::danger);
    }
    if (!self)
        co_return;
    // Reached after a failed reading of the choices too: with no month set, the load makes no
    // query and settles with no rows. It stands outside the handler because C++ does not allow
    // co_await in a catch block.
    co_await self->_load();
}

} // namespace app
