/*
 * Draws a searchable catalogue of reports and keeps its starred and recently opened ones in step
 * with the stored preferences. The top bar and search field are built once, while the list below
 * them is thrown away and built again by rebuild() after a change of the search text or a load of
 * the preferences. Opening or starring a report writes the preference first and then loads both
 * lists again, so the page shows what was stored, not what was tapped. These steps are coroutines
 * that can outlast the widget, so they hold it through a QPointer and test that after waiting.
 */
#include "app/reports/sales_reports_center_screen.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/reports/report_prefs.h"
#include "app/reports/report_registry.h"
#include "app/reports/report_screen.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QPainter>

#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

const QColor kStarGold { 0xB9, 0x8A, 0x2F };

// The star, drawn as a five-pointed polygon: the glyph set has none.
class CatalogueStar : public QToolButton {
public:
    // The state is fixed for the life of the button: a toggle shows when rebuild() replaces the
    // tile with a new star.
    CatalogueStar(bool on, QWidget* parent)
        : QToolButton(parent)
        , _on(on)
    {
        setFixedSize(40, 40);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The base class paints first, so the button's own raised or hover background lies under
        // the star and does not cover it.
        QToolButton::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        const qreal outer = 9, inner = 3.9;
        QPolygonF star;
        // Ten corners 36 degrees apart take the outer and inner radius in turn. The start at -90
        // degrees points up, as y grows downwards: corner 0 lies 9 above the centre, corner 1 lies
        // 3.9 away at -54 degrees.
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 == 0 ? outer : inner;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        }
        const QColor grey = colmera::scheme().mutedText;
        p.setPen(QPen(_on ? kStarGold : grey, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(_on ? QBrush(kStarGold) : Qt::NoBrush);
        p.drawPolygon(star);
    }

private:
    bool _on;
};

} // namespace

// The pieces hold no blank, so the blanks joining the four texts keep a piece from matching across
// the end of one text and the start of the next. The pieces may occur in any order and in
// different texts.
bool reportMatches(const ReportSpec& spec, const QString& query, bool arabic)
{
    if (query.isEmpty())
        return true;
    const QString searched = (spec.title + QLatin1Char(' ') + spec.description + QLatin1Char(' ')
        + trL(spec.title, arabic) + QLatin1Char(' ') + trL(spec.description, arabic))
                                 .toLower();
    // Split at every single blank: two blanks in a row give an empty piece, which every
    // report holds.
    const QStringList pieces = query.split(QLatin1Char(' '));
    return std::all_of(pieces.begin(), pieces.end(), [&](const QString& p) { return searched.contains(p); });
}

SalesReportsCenterScreen::SalesReportsCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("salesReportsCenter"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#salesReportsCenter { background: %1; }")
                      .arg(colmera::scheme().page.name(QColor::HexArgb)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppTopBar(QStringLiteral("Sales Reports"), subtitle(), nullptr, this));

    auto* scroll = platform::ui::clearScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    _content = new QVBoxLayout(inner);
    _content->setContentsMargins(16, 8, 16, 24);
    _content->setSpacing(10);

    const auto& s = colmera::scheme();
    _search = new QLineEdit(inner);
    _search->setObjectName(QStringLiteral("reportCatalogueSearch"));
    _search->setPlaceholderText(app::tr(QStringLiteral("Search reports")));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(44);
    _search->setStyleSheet(
        QStringLiteral(
            "QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:12px;padding:0 12px;}")
            .arg(s.field.name(QColor::HexArgb), s.ink.name(QColor::HexArgb), s.line.name(QColor::HexArgb)));
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    _content->addWidget(_search);
    // The field at index 0 and this stretch at the end are the fixed parts of the layout;
    // rebuild() puts the body at index 1 between them.
    _content->addStretch(1);

    scroll->setWidget(reportCentred(inner));
    col->addWidget(scroll, 1);
    // Needs _search and _content in place, as it reads the one and fills the other. The catalogue
    // stands at once, without favourites and recents until the load started next has finished.
    rebuild();
    _loadPrefs();
}

SalesReportsCenterScreen::~SalesReportsCenterScreen() = default;

QString SalesReportsCenterScreen::subtitle() const
{
    return fmtCount(kReports().size(), QStringLiteral("reports"));
}

QCoro::Task<> SalesReportsCenterScreen::_loadPrefs()
{
    QPointer<SalesReportsCenterScreen> self(this);
    try {
        // Both lists are read before either is stored, so a failure of the second read leaves the
        // old pair untouched.
        const QStringList favourites = co_await ReportPrefs::favourites();
        const QStringList recents = co_await ReportPrefs::recents();
        if (!self)
            co_return;
        self->_favourites = favourites;
        self->_recents = recents;
        self->rebuild();
        emit self->prefsLoaded();
    } catch (...) {
        // The signal is sent after a failed load too, so whoever waits for it is not left hanging;
        // the lists then keep their former values.
        if (self)
            emit self->prefsLoaded();
    }
}

void SalesReportsCenterScreen::open(const QString& id)
{
    const ReportSpec* spec = reportById(id);
    if (!spec)
        return;
    // The screen opens before the visit is recorded, so a slow or failing preference store does
    // not hold up the tap. An id missing from the registry has returned above and is not recorded.
    openReport(this, *spec);
    QPointer<SalesReportsCenterScreen> self(this);
    // The widget and id are passed as parameters because a coroutine copies those into its frame.
    // Captures would live in this temporary lambda, which is gone after the first suspension.
    [](QPointer<SalesReportsCenterScreen> self, QString id) -> QCoro::Task<> {
        try {
            co_await ReportPrefs::touch(id);
        } catch (...) {
        }
        if (self)
            co_await self->_loadPrefs();
    }(self, id);
}

void SalesReportsCenterScreen::toggleFavourite(const QString& id)
{
    QPointer<SalesReportsCenterScreen> self(this);
    [](QPointer<SalesReportsCenterScreen> self, QString id) -> QCoro::Task<> {
        try {
            co_await ReportPrefs::toggleFavourite(id);
        } catch (...) {
        }
        // Runs after a failed write as well, which brings the page back to the stored state.
        if (self)
            co_await self->_loadPrefs();
    }(self, id);
}

// The tap area wraps the badge and the texts, and the star sits beside it as a sibling, so
// starring a report does not open it as well.
QWidget* SalesReportsCenterScreen::tile(const ReportSpec& spec, QWidget* parent)
{
    const auto& s = colmera::scheme();
    const bool favourite = _favourites.contains(spec.id);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);

    auto* main = new QWidget;
    auto* mh = new QHBoxLayout(main);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(12);
    auto* badge = new QWidget(main);
    badge->setObjectName(QStringLiteral("reportIconBox"));
    badge->setFixedSize(38, 38);
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("#reportIconBox { background: %1; border-radius: 10px; }")
                             .arg(colmera::withOpacity(s.green, 0.12).name(QColor::HexArgb)));
    auto* bl = new QHBoxLayout(badge);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new platform::ui::GlyphWidget(spec.icon, s.green, 20, badge), 0, Qt::AlignCenter);
    mh->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QWidget(main);
    auto* tc = new QVBoxLayout(texts);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(2);
    auto* title = styledText(app::tr(spec.title), core::QlText::body(s.ink, QFont::Bold), texts);
    title->setMaxLines(1);
    tc->addWidget(title);
    auto* description = styledText(app::tr(spec.description), core::QlText::caption(s.secondaryText), texts);
    description->setMaxLines(2);
    tc->addWidget(description);
    mh->addWidget(texts, 1);
    QPointer<SalesReportsCenterScreen> self(this);
    // The handlers run long after this call, so they keep a copy of the id and not the reference
    // to the spec.
    const QString id = spec.id;
    auto* tap = new core::Tappable(
        main,
        [self, id] {
            if (self)
                self->open(id);
        },
        10);
    tap->setObjectName(QStringLiteral("openReport_") + id);
    h->addWidget(tap, 1);

    auto* star = new CatalogueStar(favourite, row);
    star->setObjectName(QStringLiteral("star_") + id);
    star->setToolTip(
        app::tr(favourite ? QStringLiteral("Remove from favourites") : QStringLiteral("Add to favourites")));
    connect(star, &QToolButton::clicked, this, [self, id] {
        if (self)
            self->toggleFavourite(id);
    });
    h->addWidget(star, 0, Qt::AlignVCenter);
    auto* panel = new core::QlPanel(row, QMargins(12, 10, 6, 10), {}, parent);
    panel->setObjectName(QStringLiteral("reportTile_") + id);
    return panel;
}

void SalesReportsCenterScreen::rebuild()
{
    // The old body leaves the layout now but is deleted from the event loop, so a handler of one
    // of its tiles that is still on the stack does not lose its widget.
    if (_body) {
        _content->removeWidget(_body);
        _body->deleteLater();
    }
    _shown.clear();
    const auto& s = colmera::scheme();
    _body = new QWidget;
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Trimmed and lower-cased here because reportMatches compares the query as it stands.
    const QString query = _search->text().trimmed().toLower();
    const bool arabic = layoutDirection() == Qt::RightToLeft;

    const auto section = [&](const QString& heading, const std::vector<const ReportSpec*>& specs) {
        QStringList ids;
        col->addSpacing(8);
        col->addWidget(new core::QlSectionHeader(app::tr(heading), {}, {}, nullptr, _body));
        for (const auto* spec : specs) {
            col->addWidget(tile(*spec, _body));
            ids << spec->id;
        }
        // The untranslated heading is recorded, so sections() reads the same in both languages
        // while the label shows the translation.
        _shown << qMakePair(heading, ids);
    };

    // A search goes through the categories alone; otherwise a starred match would be listed twice.
    if (query.isEmpty()) {
        std::vector<const ReportSpec*> favourites;
        // The order of the stored list is kept, and ids the registry does not know are passed
        // over.
        for (const QString& id : _favourites)
            if (const auto* spec = reportById(id))
                favourites.push_back(spec);
        if (!favourites.empty())
            section(QStringLiteral("Favourites"), favourites);
        std::vector<const ReportSpec*> recents;
        // The limit counts the reports kept, not the ids read: with A to F stored and B starred,
        // the section shows A, C, D and E.
        for (const QString& id : _recents)
            if (const auto* spec = reportById(id); spec && !_favourites.contains(id) && recents.size() < 4)
                recents.push_back(spec);
        if (!recents.empty())
            section(QStringLiteral("Recent"), recents);
    }

    for (const auto& category : kReportCategories()) {
        const std::vector<ReportSpec> all = reportsIn(category.key);
        std::vector<const ReportSpec*> matching;
        // Starred and recent reports are listed again under their category. The pointers come from
        // the registry lookup, since `all` is a copy that ends with this pass.
        for (const auto& spec : all)
            if (reportMatches(spec, query, arabic))
                matching.push_back(reportById(spec.id));
        if (matching.empty())
            continue;
        col->addSpacing(12);
        auto* head = new QWidget(_body);
        auto* hh = new QHBoxLayout(head);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->setSpacing(8);
        hh->addWidget(new platform::ui::GlyphWidget(category.icon, s.green, 18, head));
        hh->addWidget(new core::QlSectionHeader(app::tr(category.title), {}, {}, nullptr, head), 1);
        col->addWidget(head);
        auto* sub = styledText(app::tr(category.subtitle), core::QlText::caption(s.mutedText), _body);
        sub->setWrap(true);
        col->addWidget(sub);
        QStringList ids;
        for (const auto* spec : matching) {
            col->addWidget(tile(*spec, _body));
            ids << spec->id;
        }
        _shown << qMakePair(category.title, ids);
    }
    _content->insertWidget(1, _body);
}

QUILLORA_REGISTER_SCREEN(SalesReportsCenterScreen)

} // namespace app
