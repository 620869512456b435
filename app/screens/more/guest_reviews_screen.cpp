/*
 * Reads branch rating snapshots, guest reviews and TripAdvisor figures from the backend and draws
 * them as one scrolling page with a branch filter. The free functions hold the rules for picking,
 * rounding and naming, and the screen's methods turn their results into widgets. Data enters
 * through _load(), which fills _branchRatings, _reviews and _tripAdvisor together once its three
 * reads are done, then has the bar and the page drawn from them. A filter tap changes _filter and
 * calls rebuild() without a new read. The body is built anew on each change rather than updated in
 * place, and a generation counter stops an older load from overwriting a newer one.
 */
#include "app/screens/more/guest_reviews_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const QColor kReviewsStarAmber(0xF5, 0x9E, 0x0B);

// Five stars drawn full, half or empty.
class ReviewsStarRow : public QWidget {
public:
    // Each state is 0 for empty, 1 for half and 2 for full, as reviewsStars() produces them. The
    // fixed width leaves room for five entries, so a longer list would be cut off.
    ReviewsStarRow(QList<int> states, int size, QWidget* parent)
        : QWidget(parent)
        , _states(std::move(states))
        , _size(size)
    {
        // Five stars with four one-pixel gaps: at size 14 the width is 74, and the last star
        // starts at 4 * 15 = 60 and ends exactly at 74.
        setFixedSize(size * 5 + 4, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < _states.size(); ++i) {
            // Right to left, the first star takes the rightmost slot, so the row fills from the
            // side where reading starts. QPainter does not mirror coordinates by itself.
            const int slot = rtl ? int(_states.size()) - 1 - i : i;
            const QRectF box(slot * (_size + 1), 0, _size, _size);
            QPolygonF star;
            // Ten corners, 36 degrees apart, alternate between the outer and inner radius. The
            // start angle of -90 degrees points up because y grows downwards. At size 14 the radii
            // are 7 and 3.08.
            for (int k = 0; k < 10; ++k) {
                const double r = (k % 2 == 0 ? 0.5 : 0.22) * _size;
                const double a = -M_PI / 2 + k * M_PI / 5;
                star << QPointF(box.center().x() + r * std::cos(a), box.center().y() + r * std::sin(a));
            }
            p.setPen(QPen(kReviewsStarAmber, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(star);
            // The outline above is drawn for every state, so an empty star still shows its shape
            // and needs no fill.
            if (_states[i] == 0)
                continue;
            // The clip set below must not outlive this star, or the outlines of the following ones
            // would be cut away. The restore() at the end of the loop body undoes it.
            p.save();
            QRectF clip = box;
            // A half star is the whole polygon filled through a clip half as wide. The left half
            // is kept, or the right half when the row runs right to left.
            if (_states[i] == 1) {
                clip.setWidth(box.width() / 2);
                if (rtl)
                    clip.moveLeft(box.center().x());
            }
            p.setClipRect(clip);
            p.setBrush(kReviewsStarAmber);
            p.drawPolygon(star);
            p.restore();
        }
    }

private:
    QList<int> _states;
    int _size;
};

// A lifted colour where the page is dark.
QColor reviewsInk(const QColor& c)
{
    return guestOnPage(c);
}

} // namespace

// --- rules

double reviewsRating(const Json& row, const char* column)
{
    // Going through text lets the column hold either a number or a numeric string. A value that
    // does not parse becomes 0, which draws five empty stars and sorts below the rated branches.
    const std::optional<double> v = parseNum(rowText(row, column));
    return v ? *v : 0.0;
}

// Expects the snapshots newest first, as _load() orders them: the first row met for a branch is
// taken as its latest and later ones are dropped. In any other order an old rating would win.
Rows reviewsLatestPerBranch(const Rows& snapshots)
{
    Rows kept;
    QSet<QString> seen;
    for (const Json& r : snapshots) {
        const QString id = rowText(r, "branch_id");
        if (seen.contains(id))
            continue;
        seen.insert(id);
        kept.push_back(r);
    }
    // Best rating first. The sort is stable, so branches with equal ratings stay in the order
    // their snapshots came in.
    std::stable_sort(kept.begin(), kept.end(),
        [](const Json& a, const Json& b) { return reviewsRating(a, "rating") > reviewsRating(b, "rating"); });
    return kept;
}

double reviewsOverall(const Rows& branchRows)
{
    if (branchRows.empty())
        return 0;
    double sum = 0;
    for (const Json& r : branchRows)
        sum += reviewsRating(r, "rating");
    return sum / double(branchRows.size());
}

qint64 reviewsTotalCount(const Rows& branchRows)
{
    qint64 n = 0;
    // A count that cannot be read as a whole number adds 0, so one bad row does not spoil the
    // total.
    for (const Json& r : branchRows)
        n += wholeNumber(rowNumber(r, "review_count")).value_or(0);
    return n;
}

QString reviewsSubtitle(const Rows& branchRows)
{
    if (branchRows.empty())
        return app::tr(QStringLiteral("Google ratings"));
    // The average is rounded before it is formatted, so 4.25 shows as 4.3. The English locale
    // groups the total with commas, 12345 as 12,345, whatever language the app is in.
    return QString::number(roundHalfAway(reviewsOverall(branchRows), 1), 'f', 1) + QLatin1Char(' ')
        + app::tr(QStringLiteral("avg")) + QStringLiteral(" · ")
        + QLocale(QLocale::English).toString(reviewsTotalCount(branchRows)) + QLatin1Char(' ')
        + app::tr(QStringLiteral("total"));
}

// Picks the first three reviews under 5 in list order, which are the newest three because _load()
// sorts by review time. A review with no rating counts as 5 and is left out instead of being shown
// as a bad one.
Rows reviewsLatestLow(const Rows& reviews)
{
    Rows low;
    for (const Json& r : reviews) {
        const double rating = rowField(r, "rating").is_null() ? 5.0 : rowNumber(r, "rating");
        if (rating < 5)
            low.push_back(r);
        if (low.size() == 3)
            break;
    }
    return low;
}

// The name sits in the nested object that the "branches(name)" part of the select brings along,
// not in a column of the row itself.
QString reviewsBranchName(const Json& row)
{
    return rowText(rowField(row, "branches"), "name");
}

// Compares the full branch name exactly, so the filter has to hold the stored name and not the
// shortened chip label. No filter returns the whole list.
Rows reviewsFiltered(const Rows& reviews, const std::optional<QString>& branch)
{
    if (!branch)
        return reviews;
    Rows out;
    for (const Json& r : reviews)
        if (reviewsBranchName(r) == *branch)
            out.push_back(r);
    return out;
}

QList<int> reviewsStars(double value)
{
    QList<int> s;
    const double whole = std::floor(value);
    // Stars below the whole part are full, and any fraction left over, however small or large,
    // gives one half star. 3.2 becomes 2, 2, 2, 1, 0 and so does 3.9, while 4.0 becomes 2, 2, 2,
    // 2, 0. Values of 5 or more fill the row and 0 leaves it empty.
    for (int i = 0; i < 5; ++i)
        s << (i < whole ? 2 : (value > i ? 1 : 0));
    return s;
}

// Takes the first letter of at most two words, so "blue river hotel" gives "BR". Skipping empty
// parts keeps double spaces from using up a word, and a blank author gives "?".
QString reviewsInitials(const QString& author)
{
    const QStringList words = author.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (int i = 0; i < words.size() && i < 2; ++i)
        out += words[i].left(1).toUpper();
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QColor reviewsAvatarColor(double rating)
{
    if (rating <= 2)
        return colmera::danger;
    if (rating < 4)
        return colmera::warning;
    return colmera::success;
}

// Returns an empty string for a blank or unreadable time, which is the sign reviewsTimeText() uses
// to fall back to the stored relative text.
QString reviewsFmtTime(const QString& isoText)
{
    if (isoText.isEmpty())
        return {};
    const QDateTime at = parseIsoDateTime(isoText);
    if (!at.isValid())
        return {};
    const QDateTime cairo = at.toUTC().addSecs(3 * 3600);
    return fmtDate(cairo, QStringLiteral("d MMM, h:mm a"));
}

QString reviewsTimeText(const Json& row)
{
    const QString t = reviewsFmtTime(rowText(row, "review_time"));
    return t.isEmpty() ? rowText(row, "relative_time") : t;
}

QString reviewsAgeText(const Json& row)
{
    const QDateTime at = parseIsoDateTime(rowText(row, "review_time"));
    // secsTo() runs from the review to now, so a past review gives a positive age. Now comes from
    // the platform clock in UTC rather than from the system directly.
    return at.isValid() ? fmtTimeAgo(at.secsTo(platform::clock().nowUtc())) : rowText(row, "relative_time");
}

// Drops the leading words a branch shares with another so that chips stay short. Among "Cafe Old
// Town", "Cafe Old Port" and "Cafe New", the first shares two words with the second and one with
// the third; the larger count wins and its chip reads "Town".
QString reviewsChipLabel(const QString& branchName, const QStringList& branchNames)
{
    const QStringList words = branchName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The longest run of leading words another branch's name starts with too.
    qsizetype shared = 0;
    for (const QString& other : branchNames) {
        if (other == branchName)
            continue;
        const QStringList theirs = other.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        qsizetype n = 0;
        // Stopping one word before the end keeps at least one word on the chip: "Cafe" beside
        // "Cafe North" stays "Cafe" instead of turning blank.
        while (n < words.size() - 1 && n < theirs.size() && words[n] == theirs[n])
            ++n;
        shared = std::max(shared, n);
    }
    return words.mid(shared).join(QLatin1Char(' '));
}

// Returns an empty URL for anything but a strictly valid https address with a host. Callers test
// isEmpty() both to decide whether to offer a tap and, in _openUrl(), once more before launching.
QUrl reviewsOpenableUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}

// --- the screen

GuestReviewsScreen::GuestReviewsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GuestReviewsScreen"));
    _col = app::screenColumn(this);
    rebuildBar();
    QPointer<GuestReviewsScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

// Makes a whole new bar because the subtitle is worked out from _branchRatings. It has to run
// again after those rows change, as _load() does on success.
void GuestReviewsScreen::rebuildBar()
{
    QPointer<GuestReviewsScreen> self(this);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    auto* bar = new AppTopBar(
        app::tr(QStringLiteral("Guest Reviews")), app::tr(reviewsSubtitle(_branchRatings)), refresh, this);
    bar->setObjectName(QStringLiteral("reviewsBar"));
    guestSwapBody(_col, _bar, bar, 0, 0);
}

// Tapping the branch already chosen clears the filter, and tapping another replaces it. Branch
// cards and chips both come here, so the two stay in step after the rebuild.
void GuestReviewsScreen::toggleBranch(const QString& name)
{
    if (_filter && *_filter == name)
        _filter.reset();
    else
        _filter = name;
    rebuild();
}

void GuestReviewsScreen::clearFilter()
{
    _filter.reset();
    rebuild();
}

QCoro::Task<> GuestReviewsScreen::_load()
{
    // The screen can be destroyed while a read is awaited. The QPointer then turns null, so after
    // each co_await it is tested before any member is touched, and members are reached through it.
    QPointer<GuestReviewsScreen> self(this);
    // Each load takes its own number. If a refresh starts another load meanwhile, the numbers
    // differ and the older load drops its result.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    auto& db = platform::backend::BackendClient::instance();
    using platform::backend::SortOrder;
    try {
        const Json snapshots
            = co_await db.from(QStringLiteral("branch_ratings"))
                  .select(QStringLiteral("branch_id, rating, review_count, snapshot_date, branches(name)"))
                  .order(QStringLiteral("snapshot_date"), SortOrder::Descending)
                  .limit(200)
                  .execute();
        if (!self)
            co_return;
        const Json reviews
            = co_await db.from(QStringLiteral("guest_reviews"))
                  .select(QStringLiteral("author, rating, text, review_time, relative_time, source, "
                                         "source_url, branch_id, branches(name)"))
                  .order(QStringLiteral("review_time"), SortOrder::Descending)
                  .limit(500)
                  .execute();
        if (!self)
            co_return;
        const Json branches
            = co_await db.from(QStringLiteral("branches"))
                  .select(QStringLiteral("id, tripadvisor_rating, tripadvisor_review_count, tripadvisor_url"))
                  .limit(50)
                  .execute();
        // Nothing is stored until all three reads have succeeded, so the page does not mix new
        // ratings with old reviews. An outdated load leaves here without emitting loaded() and
        // leaves _loading to the newer one.
        if (!self || generation != self->_generation)
            co_return;
        self->_branchRatings = reviewsLatestPerBranch(rowsOf(snapshots));
        self->_reviews = rowsOf(reviews);
        // Cleared first so a branch that has lost its TripAdvisor data does not keep an old line.
        // A branch is kept if it has a rating or a page address, and is keyed by id to match the
        // branch_id of the rating rows.
        self->_tripAdvisor.clear();
        for (const Json& b : rowsOf(branches))
            if (!rowField(b, "tripadvisor_rating").is_null() || !rowField(b, "tripadvisor_url").is_null())
                self->_tripAdvisor.insert(rowText(b, "id"), b);
        self->_loading = false;
        // The bar comes from a separate method, so rebuild() alone would leave the old average and
        // total in the subtitle.
        self->rebuildBar();
        self->rebuild();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // A failure of an outdated load is dropped silently, since the newer load still owns the
        // loading state and will report its own outcome.
        if (!self || generation != self->_generation)
            co_return;
        // The rows of the last good load are still in place, so after a failed refresh the page
        // shows them again beneath the error message.
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load reviews: "), why), colmera::danger);
    }
    // Reached after success and after a reported failure alike, so loaded() means the load has
    // ended, not that it worked.
    if (self)
        emit self->loaded();
}

void GuestReviewsScreen::_openUrl(const QString& address)
{
    const QUrl url = reviewsOpenableUrl(address);
    if (!url.isEmpty())
        platform::launcher::launchExternal(url);
}

void GuestReviewsScreen::rebuild()
{
    // While loading, the indicator takes the place of the entire body, including the filter row,
    // so no card or chip can be tapped until the load ends.
    if (_loading) {
        guestSwapBody(_col, _body, new LoadingWidget(QStringLiteral("Loading reviews..."), this));
        return;
    }
    QVBoxLayout* col = nullptr;
    QWidget* page = guestScrollPage(this, col, QStringLiteral("reviewsList"));
    // Taken from all reviews, not the filtered ones, so this section stays the same when a branch
    // is chosen. It is left out when there is no such review.
    const Rows low = reviewsLatestLow(_reviews);
    if (!low.empty()) {
        col->addWidget(_sectionLabel(QStringLiteral("Latest under 5★")));
        for (const Json& r : low)
            col->addWidget(_reviewCard(r));
    }
    col->addWidget(_sectionLabel(QStringLiteral("Branch Ratings")));
    for (const Json& b : _branchRatings)
        col->addWidget(_branchCard(b));
    col->addWidget(_sectionLabel(QStringLiteral("Recent Reviews")));
    col->addWidget(_filterRow());
    const Rows shown = reviewsFiltered(_reviews, _filter);
    if (shown.empty()) {
        auto* none = guestText(
            app::tr(QStringLiteral("No reviews")), 13, QFont::Normal, colmera::scheme().mutedText, page);
        none->setObjectName(QStringLiteral("noReviews"));
        none->setHAlign(Qt::AlignHCenter);
        col->addWidget(none);
    }
    guestFeedRows(col, page, shown, [this](const Json& r) { return _reviewCard(r); });
    col->addStretch();
    guestSwapBody(_col, _body, page);
}

// Expects the untranslated English label: the object name and the icon are both derived from it,
// and translation happens only for the visible text. "Latest" gives the warning icon, "Branch" the
// shop and anything else the info icon.
QWidget* GuestReviewsScreen::_sectionLabel(const QString& label)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("section_") + label);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    h->setSpacing(6);
    const platform::ui::Glyph g = label.startsWith(QLatin1String("Latest")) ? platform::ui::Glyph::Warning
        : label.startsWith(QLatin1String("Branch"))                         ? platform::ui::Glyph::Shop
                                                                            : platform::ui::Glyph::Info;
    h->addWidget(new platform::ui::GlyphWidget(g, colmera::scheme().accent, 16, row));
    h->addWidget(guestText(app::tr(label), 13, QFont::Bold, colmera::scheme().ink, row), 1);
    return row;
}

QWidget* GuestReviewsScreen::_starRow(double value, int size, QWidget* parent)
{
    return new ReviewsStarRow(reviewsStars(value), size, parent);
}

QWidget* GuestReviewsScreen::_branchCard(const Json& row)
{
    // A row without a joined branch name shows its branch id instead, so the card still has a
    // title.
    QString name = reviewsBranchName(row);
    if (name.isEmpty())
        name = rowText(row, "branch_id");
    const QString branchName = reviewsBranchName(row);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* title = guestText(name, 14, QFont::DemiBold, colmera::scheme().ink, inner);
    title->setMaxLines(1);
    line->addWidget(title, 1);
    line->addWidget(
        guestText(app::tr(QStringLiteral("Google")), 11, QFont::Normal, colmera::scheme().mutedText, inner));
    const double rating = reviewsRating(row, "rating");
    line->addWidget(_starRow(rating, 14, inner));
    line->addWidget(guestText(
        QString::number(roundHalfAway(rating, 1), 'f', 1), 13, QFont::Bold, colmera::scheme().ink, inner));
    line->addWidget(
        guestText(QStringLiteral("(") + wholeText(rowNumber(row, "review_count")) + QLatin1Char(')'),
            11, QFont::Normal, colmera::scheme().mutedText, inner));
    col->addLayout(line);
    const QString id = rowText(row, "branch_id");
    QPointer<GuestReviewsScreen> self(this);
    if (_tripAdvisor.contains(id)) {
        const Json ta = _tripAdvisor.value(id);
        col->addWidget(guestDivider(inner));
        auto* taRow = new QWidget(inner);
        taRow->setObjectName(QStringLiteral("tripAdvisorLine"));
        auto* th = new QHBoxLayout(taRow);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(8);
        th->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 14, taRow));
        th->addWidget(guestText(
            app::tr(QStringLiteral("TripAdvisor")), 11, QFont::Normal, colmera::scheme().mutedText, taRow));
        th->addStretch();
        const QString url = rowText(ta, "tripadvisor_url");
        // A branch can be listed with a page address but no rating. It then shows "View" in place
        // of stars, because a missing rating would otherwise be drawn as 0.0.
        if (rowField(ta, "tripadvisor_rating").is_null()) {
            th->addWidget(
                guestText(app::tr(QStringLiteral("View")), 12, QFont::Bold, colmera::success, taRow));
        } else {
            const double tr = reviewsRating(ta, "tripadvisor_rating");
            th->addWidget(_starRow(tr, 14, taRow));
            th->addWidget(guestText(QString::number(roundHalfAway(tr, 1), 'f', 1), 13, QFont::Bold,
                colmera::scheme().ink, taRow));
            th->addWidget(guestText(QStringLiteral("(")
                    + wholeText(rowNumber(ta, "tripadvisor_review_count")) + QLatin1Char(')'),
                11, QFont::Normal, colmera::scheme().mutedText, taRow));
        }
        if (!url.isEmpty()) {
            if (!reviewsOpenableUrl(url).isEmpty()) {
                auto* open = new QToolButton(taRow);
                open->setObjectName(QStringLiteral("openTripAdvisor"));
                open->setAutoRaise(true);
                open->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Forward, colmera::success, 14));
                connect(open, &QToolButton::clicked, this, [self, url] {
                    if (self)
                        self->_openUrl(url);
                });
                th->addWidget(open);
            } else {
                // A page that is not https is shown, not opened.
                auto* addr = guestText(url, 10, QFont::Normal, colmera::scheme().mutedText, taRow);
                addr->setMaxLines(1);
                th->addWidget(addr);
            }
        }
        col->addWidget(taRow);
    }
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    // The chosen branch is tinted here, while its chip in _filterRow() is toggled from the same
    // _filter. A card titled with a branch id is not marked as chosen.
    const bool selected = _filter && !branchName.isEmpty() && *_filter == name;
    if (selected) {
        o.color = colmera::withOpacity(colmera::accent, 0.10);
        o.borderColor = colmera::withOpacity(colmera::accent, 0.45);
    }
    o.onTap = [self, name] {
        if (self)
            self->toggleBranch(name);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("branchCard"));
    return card;
}

QWidget* GuestReviewsScreen::_reviewCard(const Json& row)
{
    // Just a null author becomes "Anonymous". The avatar below uses the stored value instead of
    // this word, so its initials are not taken from the translated placeholder.
    const QString author
        = rowField(row, "author").is_null() ? app::tr(QStringLiteral("Anonymous")) : rowText(row, "author");
    const double rating = rowNumber(row, "rating");
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    const QColor ac = reviewsInk(reviewsAvatarColor(rating));
    auto* avatar = new QLabel(inner);
    avatar->setObjectName(QStringLiteral("reviewAvatar"));
    // Author names come from outside, and QLabel would otherwise guess the format and could render
    // markup in them.
    avatar->setTextFormat(Qt::PlainText);
    avatar->setText(reviewsInitials(rowText(row, "author")));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(38, 38);
    paintPill(avatar, ac.name(), cssColor(colmera::withOpacity(ac, 0.12)), 19, QStringLiteral("0"),
        QStringLiteral("font-weight:700;"));
    h->addWidget(avatar, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* name = guestText(author, 13, QFont::Bold, colmera::scheme().ink, inner);
    name->setMaxLines(1);
    top->addWidget(name, 1);
    // The match is exact and in lower case; every other source, including a missing one, is
    // labelled Google.
    const bool ta = rowText(row, "source") == QLatin1String("tripadvisor");
    top->addWidget(guestPill(app::tr(ta ? QStringLiteral("TripAdvisor") : QStringLiteral("Google")),
        ta ? colmera::success : colmera::mutedText, inner));
    top->addWidget(_starRow(rating, 12, inner));
    col->addLayout(top);
    // In Arabic the time leads (it reads first from the right).
    auto* meta = guestText(appIsArabic() ? reviewsTimeText(row) + QStringLiteral(" · ") + reviewsBranchName(row)
                                         : reviewsBranchName(row) + QStringLiteral(" · ") + reviewsTimeText(row),
        11,
        QFont::Normal, colmera::scheme().mutedText, inner);
    meta->setObjectName(QStringLiteral("reviewMeta"));
    col->addWidget(meta);
    const QString body = rowText(row, "text");
    if (!body.isEmpty()) {
        auto* t = guestText(body, 13, QFont::Normal, colmera::scheme().ink, inner);
        t->setWrap(true);
        col->addWidget(t);
    }
    const QString url = rowText(row, "source_url");
    // An openable address makes the whole card tappable and is not printed. One that cannot be
    // opened is printed as text on a card with no tap action, and an empty one gives neither.
    const bool openable = !reviewsOpenableUrl(url).isEmpty();
    if (!url.isEmpty() && !openable) {
        auto* addr = guestText(url, 10, QFont::Normal, colmera::scheme().mutedText, inner);
        addr->setMaxLines(1);
        col->addWidget(addr);
    }
    h->addLayout(col, 1);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    if (openable) {
        QPointer<GuestReviewsScreen> self(this);
        o.onTap = [self, url] {
            if (self)
                self->_openUrl(url);
        };
    }
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("reviewCard"));
    return card;
}

QWidget* GuestReviewsScreen::_filterRow()
{
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("filterRow"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(46);
    paintKindFill(area, QStringLiteral("QScrollArea"), {}, 0);
    auto* strip = new QWidget;
    strip->setAttribute(Qt::WA_TranslucentBackground);
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(6);
    QPointer<GuestReviewsScreen> self(this);
    // Captures by reference, which holds because it is called just within this function. The tap
    // handlers it receives outlive the call, so they carry their own copies of the name and a
    // guarded pointer.
    auto chip = [&](const QString& label, bool selected, std::function<void()> onTap) {
        auto* b = new QPushButton(label, strip);
        // Named before "All" is translated, so the object name stays the same in every language.
        b->setObjectName(QStringLiteral("chip_") + label);
        if (label == QLatin1String("All"))
            b->setText(app::tr(label));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(32);
        guestSetToggle(b, selected, true);
        connect(b, &QPushButton::clicked, this, std::move(onTap));
        h->addWidget(b);
    };
    chip(QStringLiteral("All"), !_filter, [self] {
        if (self)
            self->clearFilter();
    });
    // All names are gathered before the first chip is made, since reviewsChipLabel() has to
    // compare each name with the others.
    QStringList names;
    for (const Json& b : _branchRatings)
        names << reviewsBranchName(b);
    for (const QString& name : std::as_const(names)) {
        if (name.isEmpty())
            continue;
        // The short label is for show; the handler and the selected test use the full name, which
        // is what reviewsFiltered() compares.
        chip(reviewsChipLabel(name, names), _filter && *_filter == name, [self, name] {
            if (self)
                self->toggleBranch(name);
        });
    }
    h->addStretch();
    area->setWidget(strip);
    return area;
}

QUILLORA_REGISTER_SCREEN(GuestReviewsScreen)

} // namespace app
