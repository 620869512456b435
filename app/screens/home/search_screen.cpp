/*
 * Searches employees, inventory and tasks by name or title while the user types, and lists the
 * hits. Each change of the text and each tap on a filter chip ends in _search, which takes its
 * queries from searchSteps, runs them one after another and turns their rows into results.
 * _rebuildContent then draws the area below the chips from the stored state alone: the loading
 * sign, the results or the opening prompt. A counter raised by each search marks the newest one,
 * and an older search that sees a higher number stops without touching the screen.
 */
#include "app/screens/home/search_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/theme/area_colors.h"

#include "app/app_state.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/tappable.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/i18n_name.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/query_builder.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
namespace search_screen_local {

// The limit applies to each query by itself, so a search over all three tables lists at most 15
// rows.
constexpr int kPerSource = 5;

// A magnifier drawn with the painter, for the empty screen.
class SearchMark : public QWidget {
public:
    SearchMark(int size, const QColor& color, QWidget* parent)
        : QWidget(parent)
        , _color(color)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shape is laid out on a grid of 24 units and scales with the widget: at 72 px one
        // unit is 3 px, so the ring has a radius of 19.5 px and a 6 px line.
        const qreal u = width() / 24.0;
        p.setPen(QPen(_color, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10 * u, 10 * u), 6.5 * u, 6.5 * u);
        p.drawLine(QPointF(15 * u, 15 * u), QPointF(21 * u, 21 * u));
    }

private:
    QColor _color;
};

// The pattern of a case-insensitive "contains": the text taken literally between two
// wildcards.
QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + platform::backend::likeLiteral(text) + QLatin1Char('%');
}

} // namespace search_screen_local
using namespace search_screen_local;
} // namespace

// Each word serves as the filter value, as the key for its translation and as part of the chip's
// object name. searchSteps compares against these exact English words, so a change here has to be
// made there too.
QStringList searchFilters()
{
    return { QStringLiteral("All"), QStringLiteral("Employees"), QStringLiteral("Inventory"),
        QStringLiteral("Sales"), QStringLiteral("Tasks") };
}

// Takes commas and parentheses out of the text for the inventory query only: "milk (1,5)" becomes
// "milk 15". The employee and task queries keep them.
QString searchInventoryText(const QString& lowered)
{
    QString out = lowered;
    out.remove(QLatin1Char(',')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return out;
}

// The first value is the kind of the result. searchTypeLook picks the icon and colour by it, and
// the row shows it on the badge, so the spelling must match in all of these places.
SearchResult searchEmployeeResult(const Json& row)
{
    return { QStringLiteral("Employee"), rowText(row, "name"), rowText(row, "role") };
}

SearchResult searchInventoryResult(const Json& row, bool isArabic)
{
    // A stock of null is shown as 0 in front of the unit, so an item counted in kg without a
    // figure reads "0 kg".
    const Json& stock = rowField(row, "current_stock");
    return { QStringLiteral("Inventory"), localizedName(row, isArabic),
        (stock.is_null() ? QStringLiteral("0") : toText(stock)) + QLatin1Char(' ') + rowText(row, "unit") };
}

SearchResult searchTaskResult(const Json& row)
{
    return { QStringLiteral("Task"), rowText(row, "title"), rowText(row, "status") };
}

// Tasks have no test of their own: the check mark and its colour are also what a kind not named
// here would get.
SearchTypeLook searchTypeLook(const QString& type)
{
    if (type == QLatin1String("Employee"))
        return { QStringLiteral("person"), colmera::markIndigo.current() };
    if (type == QLatin1String("Inventory"))
        return { QStringLiteral("box"), colmera::markForest.current() };
    return { QStringLiteral("check"), colmera::markTangerine.current() };
}

// Only prepares the queries; _search runs them. Each step pairs a query with the function that
// turns one of its rows into a result, and the order of the steps is the order of the groups in
// the list. The text is expected in lower case already, as _search passes it.
QList<SearchStep> searchSteps(const QString& filter, const QString& lowered, bool isArabic)
{
    using platform::backend::Condition;
    auto& db = platform::backend::BackendClient::instance();
    const bool all = filter == QLatin1String("All");
    QList<SearchStep> steps;
    if (all || filter == QLatin1String("Employees"))
        steps.append({ db.from(QStringLiteral("employees"))
                           .select(QStringLiteral("id, name, role"))
                           .ilike(QStringLiteral("name"), containsPattern(lowered))
                           .limit(kPerSource),
            searchEmployeeResult });
    if (all || filter == QLatin1String("Inventory")) {
        const QString pattern = containsPattern(searchInventoryText(lowered));
        // An item matches when either of its two names contains the text, whichever language is on
        // show. The converter keeps a copy of the language flag, so all rows of one search use the
        // language in force when it began.
        steps.append({ db.from(QStringLiteral("inventory"))
                           .select(QStringLiteral("id, name, name_en, current_stock, unit"))
                           .orWhere({ Condition::ilike(QStringLiteral("name"), pattern),
                               Condition::ilike(QStringLiteral("name_en"), pattern) })
                           .limit(kPerSource),
            [isArabic](const Json& row) { return searchInventoryResult(row, isArabic); } });
    }
    if (all || filter == QLatin1String("Tasks"))
        steps.append({ db.from(QStringLiteral("tasks"))
                           .select(QStringLiteral("id, title, status"))
                           .ilike(QStringLiteral("title"), containsPattern(lowered))
                           .limit(kPerSource),
            searchTaskResult });
    return steps;
}

SearchScreen::SearchScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colmera::scheme().page);
    setPalette(pal);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Dark bar: back arrow and the search field.
    auto* bar = new platform::ui::Surface(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    bar->setFill(colmera::ink);
    bar->setFixedHeight(60);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 6, 12, 6);
    barRow->setSpacing(4);
    auto* backHolder = new QWidget;
    backHolder->setFixedSize(48, 48);
    auto* backLayout = new QVBoxLayout(backHolder);
    backLayout->setContentsMargins(0, 0, 0, 0);
    backLayout->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Back, colmera::white, 22, backHolder), 0,
        Qt::AlignCenter);
    auto* back = new core::Tappable(
        backHolder, [this] { platform::ui::Navigator::popFrom(this); }, 24, true, bar);
    back->setObjectName(QStringLiteral("searchBack"));
    barRow->addWidget(back);
    _query = new QLineEdit(bar);
    _query->setObjectName(QStringLiteral("searchField"));
    _query->setFrame(false);
    _query->setMinimumHeight(44);
    _query->setTextMargins(4, 0, 4, 0);
    QPalette fieldPal = _query->palette();
    // The field's own background is transparent so that the dark bar shows through behind the
    // white text.
    fieldPal.setColor(QPalette::Base, Qt::transparent);
    fieldPal.setColor(QPalette::Text, colmera::white);
    fieldPal.setColor(QPalette::PlaceholderText, colmera::withOpacity(colmera::white, 0.55));
    _query->setPalette(fieldPal);
    _query->setFont(TextStyle::of(16, QFont::Normal, colmera::white).font(_query->font()));
    // The application's field style pads and inks every line edit; this one sits on
    // the dark bar, so it states its own padding and colour.
    paintField(_query,
        { .kinds = QStringLiteral("QLineEdit"), .ink = colmera::white, .padding = QStringLiteral("0 4px"),
            .extra = QStringLiteral("font-size:16px;") });
    barRow->addWidget(_query, 1);
    _alignQuery();
    col->addWidget(bar);

    // Filter chips, scrolling sideways on a white strip.
    _chipStrip = new platform::ui::Surface(this);
    _chipStrip->setObjectName(QStringLiteral("filterStrip"));
    _chipStrip->setFill(colmera::scheme().surface);
    _chipStripLayout = new QVBoxLayout(_chipStrip);
    _chipStripLayout->setContentsMargins(0, 10, 0, 10);
    col->addWidget(_chipStrip);
    _buildChips();

    _contentCol = new QVBoxLayout;
    _contentCol->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_contentCol, 1);

    // A search starts on each change of the text, without a delay. The returned task is dropped
    // here; the coroutine has already begun and carries on by itself, which is why _search guards
    // against a closed screen.
    connect(_query, &QLineEdit::textChanged, this, [this](const QString& t) { _search(t); });
    // A change of the shared state draws the stored results again and does not repeat the search.
    // The first call below needs the field and the content layout, so it comes after both are
    // built.
    connect(&AppState::instance(), &AppState::changed, this, &SearchScreen::_rebuildContent);
    _rebuildContent();
}

void SearchScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The field takes the focus on the first show only, so coming back to the screen does not pull
    // the focus into the field again.
    if (!_focused) {
        _focused = true;
        _query->setFocus(Qt::OtherFocusReason);
    }
}

void SearchScreen::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        _rebuildContent();
    if (e->type() == QEvent::LayoutDirectionChange)
        _alignQuery();
}

// The absolute flag keeps Qt from swapping left and right for right-to-left text. Without it,
// Arabic words in a right-to-left interface would have their right alignment turned into a left
// one.
void SearchScreen::_alignQuery()
{
    // Typed words start at the reading edge of the interface, whatever their script.
    _query->setAlignment(
        Qt::AlignVCenter | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

// The whole row is built again on each change of filter, since a chip learns whether it is
// selected only when it is created.
void SearchScreen::_buildChips()
{
    QList<QWidget*> chips;
    for (const QString& f : searchFilters()) {
        // The chip shows the filter's word; the filter value stays the English key.
        auto* chip = new core::QcChip(
            app::tr(f), f == _filter, [this, f] { setFilter(f); }, colmera::accent);
        chip->setObjectName(QStringLiteral("filter_") + f);
        chips << chip;
    }
    if (_chips) {
        _chipStripLayout->removeWidget(_chips);
        _chips->deleteLater(); // a chip of it may be running its tap
    }
    _chips = new core::QcChipRow(chips, _chipStrip);
    _chipStripLayout->addWidget(_chips);
}

// The filter is stored first because both calls below read it. The search then runs again with the
// text already in the field; if that is empty, it only clears the results.
void SearchScreen::setFilter(const QString& filter)
{
    _filter = filter;
    _buildChips();
    _search(_query->text());
}

// The text is taken by value because the coroutine outlives the caller's string once it waits for
// the first query. The filter and the language are read once, at the start, so every query of one
// search agrees on them.
QCoro::Task<> SearchScreen::_search(QString text)
{
    QPointer<SearchScreen> self(this);
    const quint64 generation = ++_generation;
    // Only the newest search may touch the screen: after every wait it checks that the
    // screen is still there and that no search started since.
    try {
        // The counter has already gone up at this point, so a search still waiting for rows drops
        // out when they arrive and cannot fill the emptied screen.
        if (text.isEmpty()) {
            _results.clear();
            _searching = false; // nothing runs for the shown text any more
            _rebuildContent();
            co_return;
        }
        _searching = true;
        _rebuildContent();
        const QList<SearchStep> steps = searchSteps(_filter, text.toLower(), AppState::instance().isArabic());
        QList<SearchResult> found;
        try {
            for (const SearchStep& step : steps) {
                const Json rows = co_await step.query.execute();
                // If "al" runs as search 7 and "ali" starts search 8, the rows for 7 find the
                // counter at 8 and are thrown away. The loading flag is left alone, as it now
                // belongs to search 8. The pointer is tested first, because the counter lives in
                // the screen.
                if (!self || self->_generation != generation)
                    co_return;
                for (const Json& r : rows)
                    found << step.toResult(r);
            }
        } catch (...) {
            // A failing query ends the loop, so later ones do not run. Rows found by earlier
            // queries are kept: after the message the code goes on below and shows them.
            const QString why = friendlyError(std::current_exception());
            if (!self || self->_generation != generation)
                co_return;
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Search failed: "), why), colmera::danger);
        }
        // No wait lies between the last check and this point, so the screen still belongs to this
        // search. The flag must be cleared before the rebuild, which would otherwise show the
        // loading sign again.
        self->_results = found;
        self->_searching = false;
        self->_rebuildContent();
        emit self->searched();
    } catch (...) {
        // Building the rows failed: leave the screen as it stands.
        if (self && self->_generation == generation) {
            // The signal goes out here as well, so whoever waits for the end of the search hears
            // of it. A search that has been overtaken ends without the signal.
            self->_searching = false;
            emit self->searched();
        }
    }
}

// Throws the old content away and builds the new one from the field's text, _searching and
// _results, so it can be called at any moment, also in the middle of a search. The placeholder is
// set here too, which renews its translation after a change of language.
void SearchScreen::_rebuildContent()
{
    _query->setPlaceholderText(app::tr(QStringLiteral("Search employees, inventory, tasks...")));
    if (_content) {
        _contentCol->removeWidget(_content);
        _content->deleteLater();
        _content = nullptr;
    }
    // This test comes first because the field also holds text during a search; in the other order
    // the old results would stay on show instead of the loading sign.
    if (_searching) {
        _content = new LoadingWidget({}, this);
    } else if (!_query->text().isEmpty()) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("searchResults"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("searchResultsPage"));
        // On a wide window the rows keep a readable width, centred.
        auto* centre = new QHBoxLayout(page);
        centre->setContentsMargins(16, 12, 16, 24);
        auto* column = new QWidget(page);
        column->setMaximumWidth(760);
        centre->addStretch(1);
        // The large stretch gives the column nearly all the width until it reaches its 760 px
        // limit; the rest then goes to both sides. With 1,000 px between the margins, about 120 px
        // stay free on each side.
        centre->addWidget(column, 1000);
        centre->addStretch(1);
        auto* list = new QVBoxLayout(column);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        if (_results.isEmpty()) {
            // One part of the free height goes above the text and two below, so the message sits a
            // little above the middle.
            list->addStretch(1);
            auto* none = styledText(app::tr(QStringLiteral("No results found")),
                TextStyle::of(15, QFont::DemiBold, colmera::scheme().mutedText), page);
            none->setObjectName(QStringLiteral("noResults"));
            none->setHAlign(Qt::AlignHCenter);
            list->addWidget(none);
            list->addStretch(2);
        } else {
            for (const SearchResult& r : _results)
                list->addWidget(_resultRow(r, page));
            list->addStretch(1);
        }
        scroll->setWidget(page);
        _content = scroll;
    } else {
        _content = _prompt(this);
    }
    _contentCol->addWidget(_content, 1);
}

QWidget* SearchScreen::_prompt(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("searchPrompt"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(16);
    col->addStretch(1);
    col->addWidget(
        new SearchMark(72, colmera::withOpacity(colmera::scheme().mutedText, 0.6), box), 0, Qt::AlignHCenter);
    auto* line = styledText(app::tr(QStringLiteral("Search across your restaurant")),
        TextStyle::of(16, QFont::Medium, colmera::scheme().mutedText), box);
    line->setObjectName(QStringLiteral("promptText"));
    line->setHAlign(Qt::AlignHCenter);
    line->setWrap(true);
    col->addWidget(line);
    col->addStretch(2);
    return box;
}

// The icon tile and the badge are filled with a 10 percent tint of the colour that their icon and
// text carry in full, so one colour per kind sets the look of the whole row.
QWidget* SearchScreen::_resultRow(const SearchResult& result, QWidget* parent)
{
    const SearchTypeLook look = searchTypeLook(result.type);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);

    auto* tile = new platform::ui::Surface(row);
    tile->setFixedSize(40, 40);
    tile->setRadius(10);
    tile->setFill(colmera::withOpacity(look.color, 0.10));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(tile);
    icon->setPixmap(shellIconPixmap(look.icon, look.color, 20));
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);
    h->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    auto* title = styledText(result.title, TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), row);
    title->setObjectName(QStringLiteral("resultTitle"));
    title->setMaxLines(1);
    texts->addWidget(title);
    auto* sub = styledText(result.sub, TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), row);
    sub->setObjectName(QStringLiteral("resultSub"));
    sub->setMaxLines(1);
    sub->setVisible(!result.sub.isEmpty()); // a lone title sits in the middle of the row
    texts->addWidget(sub);
    texts->addStretch(1);
    h->addLayout(texts, 1);

    // The kind, as the data names it, in both languages.
    auto* badge = new platform::ui::Surface(row);
    badge->setRadius(8);
    badge->setFill(colmera::withOpacity(look.color, 0.10));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 3, 8, 3);
    auto* badgeText = styledText(result.type, TextStyle::of(11, QFont::DemiBold, look.color), badge);
    badgeText->setWrap(false);
    badgeLayout->addWidget(badgeText);
    h->addWidget(badge, 0, Qt::AlignVCenter);

    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    auto* card = new AppCard(row, o, parent);
    // Rows of the same kind share one object name, so the name finds a group of rows and not a
    // single one.
    card->setObjectName(QStringLiteral("result_") + result.type);
    return card;
}

QUILLORA_REGISTER_SCREEN(SearchScreen)

} // namespace app
