/*
 * Builds a landing page of guest figures, attention cards, recent reviews and module links from
 * six backend reads. A load runs from _startLoad into readGuestCentre, where the rule functions
 * turn rows into a GuestCcFigures; the success callback stores it with the newest reviews, and
 * rebuild draws a new page from those members. While _loading is set, rebuild shows a loading
 * widget instead. A failed load keeps the earlier figures, and _loadedOnce together with _failure
 * tells the attention section whether they mean anything.
 */
#include "app/screens/crm/guest_command_center_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/more/guest_reviews_screen.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/attention_cards.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/section_title.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

// --- rules

QString guestCcReviewStart(const QDateTime& nowUtc)
{
    // 2592000 seconds is 30 × 24 × 3600, a fixed span rather than a calendar month. The conversion
    // to UTC makes the text end in "Z", so the bound carries its zone.
    return nowUtc.toUTC().addSecs(-2592000).toString(Qt::ISODateWithMs);
}

QString guestCcTodayStart(const QDateTime& nowLocal)
{
    // Takes the local date but builds the midnight in UTC, where midnight exists on every date; in
    // a local zone a clock change can skip it. The format prints no zone, so the text still reads
    // as plain wall-clock time.
    return QDateTime(nowLocal.date(), QTime(0, 0), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString guestCcTomorrow(const QDateTime& nowLocal)
{
    // A bare date works as an exclusive upper bound in the text comparison of
    // guestCcBookingFigures, because it is a prefix of the times on that day.
    return nowLocal.date().addDays(1).toString(Qt::ISODate);
}

double guestCcRating(const Json& row)
{
    // A missing rating becomes 0, which guestCcReviewFigures treats as "not rated". Other kinds,
    // such as the text "5", throw instead of being converted; inside readGuestCentre that ends the
    // read before it returns figures.
    const Json& v = rowField(row, "rating");
    if (v.is_null())
        return 0;
    if (!v.is_number())
        throw std::runtime_error("A review rating is not a number");
    return v.get<double>();
}

// Unrated reviews count in the total but not in the average or the low count. Ratings 5, 3 and
// missing give 3 reviews, an average of (5 + 3) / 2 = 4 and 1 low review.
void guestCcReviewFigures(const Rows& reviews, GuestCcFigures& f)
{
    double sum = 0;
    qint64 rated = 0;
    qint64 low = 0;
    for (const Json& r : reviews) {
        const double v = guestCcRating(r);
        if (v > 0) {
            sum += v;
            ++rated;
            // The limit is inclusive and works on the unrounded rating: 3 is low, 3.5 is not.
            if (v <= 3)
                ++low;
        }
    }
    f.reviews30d = qint64(reviews.size());
    // Without a rated review the average stays 0, which avoids a division by zero and makes
    // guestCcAvgText show a dash.
    f.avgRating = rated > 0 ? sum / double(rated) : 0;
    f.lowReviews = low;
}

// Counts bookings that are still on; today's are a part of the upcoming ones, not a separate
// group. The lower bound is not checked here, so the caller must pass rows from today's start
// onwards, as the query in readGuestCentre does.
void guestCcBookingFigures(const Rows& bookings, const QString& tomorrow, GuestCcFigures& f)
{
    f.upcoming = 0;
    f.today = 0;
    for (const Json& r : bookings) {
        // Lower-casing first makes "Cancelled" and "CANCELLED" drop out as well.
        const QString s = rowText(r, "status").toLower();
        if (s == QLatin1String("cancelled") || s == QLatin1String("no_show"))
            continue;
        ++f.upcoming;
        // Compared as text, which follows time order while both sides start with a yyyy-MM-dd
        // date. A booking at 19:00 tonight starts with today's date and sorts before the bound;
        // one at 00:00 tomorrow starts with the whole bound and is longer, so it sorts after it.
        if (rowText(r, "reserved_for") < tomorrow)
            ++f.today;
    }
}

// An average of 4.256 reads "4.26★" and one of 4 reads "4.00★"; 0 means there was nothing to
// average.
QString guestCcAvgText(double avg)
{
    return avg > 0 ? QString::number(roundHalfAway(avg, 2), 'f', 2) + QStringLiteral("★")
                   : QStringLiteral("—");
}

// Both limits are inclusive and apply to the average as passed in, before the rounding done for
// display: 4.5 is green, 4.3 amber and 4.1 red.
QColor guestCcAvgColor(double avg)
{
    if (avg >= 4.5)
        return colmera::success;
    if (avg >= 4.2)
        return colmera::warning;
    return colmera::danger;
}

int guestCcPillValue(double rating)
{
    return int(roundHalfAway(rating));
}

// Expects the whole number from guestCcPillValue, so a rating of 3.5 has become 4 and is green,
// while 2.5 has become 3 and is amber.
QColor guestCcPillColor(int value)
{
    if (value >= 4)
        return colmera::success;
    if (value == 3)
        return colmera::warning;
    return colmera::danger;
}

// Adds at most one card per severity, the most urgent first, and an empty list when nothing is
// pending. Title and detail leave here ready to show, but the action label does not:
// _needsAttention translates it.
QList<GuestCcAttention> guestCcAttentionCards(const GuestCcFigures& f)
{
    QList<GuestCcAttention> out;
    if (f.lowReviews > 0)
        out << GuestCcAttention { QStringLiteral("HIGH"),
            QString::number(f.lowReviews) + QLatin1Char(' ') + app::tr(QStringLiteral("low review(s) in the last 30 days")),
            app::tr(QStringLiteral("Reputation risk — respond & recover the guest")), QStringLiteral("Reviews"),
            QStringLiteral("GuestReviewsScreen") };
    if (f.upcoming > 0)
        out << GuestCcAttention { QStringLiteral("MEDIUM"),
            fmtCount(f.upcoming, QStringLiteral("upcoming reservation(s)")),
            QString::number(f.today) + QLatin1Char(' ') + app::tr(QStringLiteral("today")), QStringLiteral("View"),
            QStringLiteral("ReservationsScreen") };
    if (f.campaigns > 0)
        out << GuestCcAttention { QStringLiteral("LOW"),
            fmtCount(f.campaigns, QStringLiteral("campaign(s) scheduled/draft")),
            app::tr(QStringLiteral("Review before they send")), QStringLiteral("Campaigns"),
            QStringLiteral("MarketingScreen") };
    return out;
}

QColor guestCcSeverityColor(const QString& severity)
{
    if (severity == QLatin1String("HIGH"))
        return colmera::danger;
    if (severity == QLatin1String("MEDIUM"))
        return colmera::warning;
    // LOW lands here, and so would an unknown severity.
    return colmera::info;
}

// --- the screen

namespace {

// What the centre shows of one load: its figures (starting from the ones shown) and the
// newest reviews.
struct GuestCcRead {
    // Each of these fields is overwritten by a read that succeeds, so the starting values do not
    // mix with new ones.
    GuestCcFigures figures;
    Rows recent;
};

// The six reads go out together; the first failure fails the load.
QCoro::Task<GuestCcRead> readGuestCentre(
    GuestCcRead read, QString reviewStart, QString todayStart, QString tomorrow)
{
    // The six requests are created before the first co_await, so none waits for the answer of
    // another. The arguments are taken by value because the coroutine keeps using them after its
    // caller has returned.
    auto& db = platform::backend::BackendClient::instance();
    auto guests = db.from(QStringLiteral("crm_guests")).count();
    // A guest counts as a repeat guest from the third visit on.
    auto repeat = db.from(QStringLiteral("crm_guests")).gte(QStringLiteral("visits"), 3).count();
    // The newest rows come first, which the cut to six below relies on. The limit also caps the
    // figures: with more than 800 reviews in the period, count and average cover the newest 800.
    auto reviews = db.from(QStringLiteral("guest_reviews"))
                       .select(QStringLiteral("author,rating,text,relative_time,review_time"))
                       .gte(QStringLiteral("review_time"), reviewStart)
                       .order(QStringLiteral("review_time"), platform::backend::SortOrder::Descending)
                       .limit(800)
                       .execute();
    auto bookings = db.from(QStringLiteral("reservations"))
                        .select(QStringLiteral("reserved_for,status"))
                        .gte(QStringLiteral("reserved_for"), todayStart)
                        .limit(500)
                        .execute();
    auto loyalty = db.from(QStringLiteral("loyalty_accounts")).count();
    auto campaigns
        = db.from(QStringLiteral("marketing_campaigns"))
              .in(QStringLiteral("status"), QStringList { QStringLiteral("scheduled"), QStringLiteral("draft") })
              .count();
    GuestCcFigures& f = read.figures;
    f.guests = co_await std::move(guests);
    f.repeatGuests = co_await std::move(repeat);
    const Json rv = co_await std::move(reviews);
    const Json bk = co_await std::move(bookings);
    f.loyaltyMembers = co_await std::move(loyalty);
    f.campaigns = co_await std::move(campaigns);
    const Rows reviewRows = rowsOf(rv);
    guestCcReviewFigures(reviewRows, f);
    // The min keeps the end iterator inside the rows: 4 reviews give 4, and 50 give the first 6.
    read.recent = Rows(reviewRows.begin(), reviewRows.begin() + std::min<std::size_t>(6, reviewRows.size()));
    guestCcBookingFigures(rowsOf(bk), tomorrow, f);
    co_return read;
}

} // namespace

// _loading starts out true, so this first rebuild puts up the loading widget below the bar before
// the load begins. The bar goes into the column first, and rebuild later exchanges just the body
// under it. The refresh button and the refresh action both start the same load as the constructor.
GuestCommandCenterScreen::GuestCommandCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GuestCommandCenterScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    auto* refresh = ccRefreshButton(this, [this] { _load(); });
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Guests")),
        app::tr(QStringLiteral("Guest Experience Command Center")), refresh, this));
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

QCoro::Task<> GuestCommandCenterScreen::_load()
{
    co_await _startLoad();
}

// Not a coroutine: the callbacks are made and handed over here, outside any coroutine
// frame (g++ 12 mishandles the destruction of such temporaries inside one).
QCoro::Task<LoadOutcome> GuestCommandCenterScreen::_startLoad()
{
    // Set before rebuild, which picks the loading widget by this flag.
    _loading = true;
    rebuild();
    // Read once for both booking bounds, so a load started right at midnight cannot pair the start
    // of one day with the tomorrow of another.
    const QDateTime nowLocal = platform::clock().nowLocal();
    GuestCcRead from { _figures, {} };
    const QString reviewStart = guestCcReviewStart(platform::clock().nowUtc());
    const QString todayStart = guestCcTodayStart(nowLocal);
    const QString tomorrow = guestCcTomorrow(nowLocal);
    // The lambda captures its values by copy, and the callbacks get the screen as a parameter
    // instead of capturing it. Both store their results before calling settleLoad, because the
    // rebuild passed to it draws from these members. On failure the figures and recent reviews
    // stay as they were, and just the reason is recorded.
    return _loads.run(
        this, [from, reviewStart, todayStart, tomorrow] { return readGuestCentre(from, reviewStart, todayStart, tomorrow); },
        [](GuestCommandCenterScreen& s, GuestCcRead read) {
            s._figures = read.figures;
            s._recent = std::move(read.recent);
            s._loadedOnce = true;
            // Without this, the reason of an earlier failure would outlive a load that worked.
            s._failure.clear();
            settleLoad(&s, s._loading, &GuestCommandCenterScreen::rebuild);
        },
        [](GuestCommandCenterScreen& s, const QString& why) {
            s._failure = why;
            settleLoad(&s, s._loading, &GuestCommandCenterScreen::rebuild,
                failureLine(QStringLiteral("Could not load guests: "), why));
        });
}

void GuestCommandCenterScreen::_go(const QString& className)
{
    openScreenNamed(this, className);
}

// Makes a whole new page on each call instead of updating widgets in place, so changed members
// show up only after another rebuild.
void GuestCommandCenterScreen::rebuild()
{
    if (_loading) {
        guestSwapBody(_col, _body, new LoadingWidget(QStringLiteral("Loading guests…"), this));
        return;
    }
    QVBoxLayout* col = nullptr;
    QWidget* page = guestScrollPage(this, col, QStringLiteral("guestCcScroll"));
    col->setSpacing(20);
    col->addWidget(_guestHealth());
    col->addWidget(_needsAttention());
    // Null means there are no reviews, and the section is then left out with its heading.
    if (QWidget* recent = _recentReviewsSection())
        col->addWidget(recent);
    col->addWidget(_modulesByPriority());
    // Takes up the spare height, so the sections stay at the top of a tall window.
    col->addStretch();
    guestSwapBody(_col, _body, page);
}

QWidget* GuestCommandCenterScreen::_guestHealth()
{
    // Marks a zero that needs no attention: no low reviews is grey, while one or more turns the
    // tile red.
    const QColor grey = colmera::mutedText;
    const GuestCcFigures& f = _figures;
    QList<CcTile> tiles {
        { fmtNum(double(f.guests)), QStringLiteral("Guests"), platform::ui::Glyph::City, colmera::info,
            QStringLiteral("CrmScreen") },
        { fmtNum(double(f.repeatGuests)), QStringLiteral("Repeat Guests"), platform::ui::Glyph::Refresh,
            colmera::success, QStringLiteral("CrmScreen") },
        { guestCcAvgText(f.avgRating), QStringLiteral("Avg Rating · 30d"), platform::ui::Glyph::CheckCircle,
            guestCcAvgColor(f.avgRating), QStringLiteral("GuestReviewsScreen") },
        { QString::number(f.lowReviews), QStringLiteral("Low Reviews"), platform::ui::Glyph::Warning,
            f.lowReviews == 0 ? grey : colmera::danger, QStringLiteral("GuestReviewsScreen") },
        { QString::number(f.reviews30d), QStringLiteral("Reviews · 30d"), platform::ui::Glyph::Info,
            colmera::scheme().ink, QStringLiteral("GuestReviewsScreen") },
        { QString::number(f.today), QStringLiteral("Reservations Today"), platform::ui::Glyph::Calendar,
            f.today == 0 ? grey : colmera::accentInk(), QStringLiteral("ReservationsScreen") },
        { fmtNum(double(f.loyaltyMembers)), QStringLiteral("Loyalty Members"), platform::ui::Glyph::Check,
            f.loyaltyMembers == 0 ? grey : colmera::success, QStringLiteral("LoyaltyScreen") },
        { QString::number(f.campaigns), QStringLiteral("Campaigns"), platform::ui::Glyph::Megaphone,
            f.campaigns == 0 ? grey : colmera::accentInk(), QStringLiteral("MarketingScreen") },
    };
    // Done once for the finished list, so the tile entries above can name plain palette colours
    // and still be readable on a dark page.
    for (CcTile& t : tiles)
        t.color = guestOnPage(t.color);
    return ccTileSection(QStringLiteral("guestHealth"), QStringLiteral("Guest Health"), tiles, ccGoTo(this));
}

QWidget* GuestCommandCenterScreen::_needsAttention()
{
    // Stays empty if no load has succeeded, because the figures are then still zero; the early
    // return below therefore drops no cards. After a later failure the cards from the last good
    // figures are shown.
    QList<QWidget*> cards;
    for (const GuestCcAttention& a : guestCcAttentionCards(_figures)) {
        CcAttention look;
        look.severity = a.severity;
        look.tone = guestOnPage(guestCcSeverityColor(a.severity));
        look.title = a.title;
        look.detail = a.detail;
        look.detailLines = 1;
        look.detailName = QStringLiteral("attentionDetail");
        look.action = app::tr(a.action);
        look.onTap = ccOpener(this, a.screen);
        AppCard* card = ccAttentionCard(look);
        // Severities do not repeat within the list, so names such as "attention_HIGH" are unique
        // here.
        card->setObjectName(QStringLiteral("attention_") + a.severity);
        cards << card;
    }
    // Nothing read is nothing known: a first load that failed says so instead of "all clear".
    if (!_loadedOnce && !_failure.isEmpty()) {
        QVBoxLayout* col = nullptr;
        QWidget* box = ccSection(QStringLiteral("needsAttention"), QStringLiteral("Needs Attention"), nullptr, &col);
        auto* why = guestText(failureLine(QStringLiteral("Could not load guests: "), _failure), 13, QFont::DemiBold,
            guestOnPage(colmera::danger), box);
        why->setObjectName(QStringLiteral("attentionUnknown"));
        why->setWrap(true);
        col->addWidget(why);
        return box;
    }
    return ccAttentionSection(cards, app::tr(QStringLiteral("All clear — guests are happy and nothing is pending.")),
        guestOnPage(colmera::success));
}

QWidget* GuestCommandCenterScreen::_recentReviewsSection()
{
    if (_recent.empty())
        return nullptr;
    QList<QWidget*> rows;
    for (const Json& row : _recent)
        rows << _reviewRow(row);
    return ccLinkedRowsSection(QStringLiteral("recentReviews"), QStringLiteral("Recent Reviews"),
        QStringLiteral("View all"), QStringLiteral("viewAll"), rows, this,
        ccOpener(this, QStringLiteral("GuestReviewsScreen")));
}

QWidget* GuestCommandCenterScreen::_reviewRow(const Json& row)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("reviewRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    const int v = guestCcPillValue(rowNumber(row, "rating"));
    auto* pill = guestPill(QStringLiteral("★ ") + QString::number(v), guestCcPillColor(v), w);
    pill->setObjectName(QStringLiteral("ratingPill"));
    // Top alignment keeps the pill beside the author's name when the text below runs to two lines.
    h->addWidget(pill, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* top = new QHBoxLayout;
    // Just a null author becomes "Guest"; an empty name is shown as it is.
    const QString author = rowField(row, "author").is_null() ? QStringLiteral("Guest") : rowText(row, "author");
    auto* a = guestText(author, 13, QFont::Bold, colmera::scheme().ink, w);
    a->setMaxLines(1);
    // The stretch gives the name the spare width and pushes the review's age to the far edge.
    top->addWidget(a, 1);
    top->addWidget(guestText(reviewsAgeText(row), 11, QFont::Normal, colmera::scheme().mutedText, w));
    texts->addLayout(top);
    // Trimmed first, so a review of blanks alone gets no empty line under its author.
    const QString body = rowText(row, "text").trimmed();
    if (!body.isEmpty()) {
        auto* t = guestText(body, 12, QFont::Normal, colmera::scheme().secondaryText, w);
        t->setWrap(true);
        t->setMaxLines(2);
        texts->addWidget(t);
    }
    h->addLayout(texts, 1);
    return w;
}

QWidget* GuestCommandCenterScreen::_modulesByPriority()
{
    // The tap handler may outlive the screen, so it holds a guarded pointer and does nothing once
    // the screen is gone.
    QPointer<GuestCommandCenterScreen> self(this);
    const Workspace ws = workspaceById(QStringLiteral("sales"), workspaceFeatureCheck());
    QWidget* box
        = workspaceModulesList(visibleSections(ws, currentModuleAccess()), [self](const ModuleEntry& e) {
              if (self)
                  self->_go(e.screen);
          });
    box->setObjectName(QStringLiteral("guestModules"));
    return box;
}

QUILLORA_REGISTER_SCREEN(GuestCommandCenterScreen)

} // namespace app
