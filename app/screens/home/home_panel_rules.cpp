/*
 * Turns a HomeView into the texts, colours and bar geometry that the home panels draw, reading the
 * view without changing it. The view's status says whether a group of data loaded; where it did
 * not, a dash or the status's own text takes the place of a count that would read as a real zero.
 * Some functions translate their texts and others return English for the caller to handle, so a
 * text moved between them can end up translated twice or not at all.
 */
#include "app/screens/home/home_panel_rules.h"
#include "app/theme/area_colors.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace app {

bool homeHealthLive(const HomeView& view)
{
    // The test that the optional rows exist must come before the one that looks inside them.
    return !view.loading && view.status.ok(QStringLiteral("alerts"))
        && view.status.ok(QStringLiteral("reviews")) && view.figures.healthRows
        && !view.figures.healthRows->empty();
}

// Counts of 2, 0, 0 and 1 give two parts, for the first and last bands. A live summary with no
// counts gives an empty text, not the dash.
QString homeHealthSummaryText(const HealthSummary& summary, bool live)
{
    if (!live)
        return QStringLiteral("—");
    QStringList parts;
    // The band name is put in lower case before translation, so the translation keys are the
    // lower-case words.
    for (int band = 0; band < 4; ++band)
        if (summary.counts[size_t(band)] > 0)
            parts << QString::number(summary.counts[size_t(band)]) + QLatin1Char(' ')
                    + tr(healthBandName(band).toLower());
    return parts.join(QStringLiteral(" · "));
}

QList<BandSegment> healthBarSegments(const std::array<int, 4>& counts, qreal width)
{
    constexpr qreal gap = 2;
    int total = 0;
    int shown = 0;
    for (int c : counts) {
        total += std::max(0, c);
        shown += c > 0 ? 1 : 0;
    }
    QList<BandSegment> out;
    // Leaves before the division by the total below. BandBar draws a plain track for an empty
    // list.
    if (total == 0)
        return out;
    // A bar narrower than its gaps gives segments of length zero, not negative ones.
    const qreal room = std::max<qreal>(0, width - gap * (shown - 1));
    qreal x = 0;
    for (int band = 0; band < 4; ++band) {
        const int c = counts[size_t(band)];
        if (c <= 0)
            continue;
        const qreal len = room * c / total;
        out << BandSegment { band, x, len };
        x += len + gap;
    }
    return out;
}

// The on-shift figure is used when no branch is selected and its count is known; otherwise the
// panel falls back to the clock-ins. The mode is settled before loading is looked at, so the label
// and caption already match it while the figure is still a dash.
StaffLines homeStaffLines(const HomeView& view)
{
    const HomeFigures& f = view.figures;
    StaffLines s;
    s.onShiftMode = !view.branchSelected && f.onShiftNowCount.has_value();
    if (view.loading)
        s.figure = QStringLiteral("—");
    else if (s.onShiftMode)
        s.figure = fmtNum(*f.onShiftNowCount);
    else
        s.figure = view.status.text(QStringLiteral("attendance"), fmtNum(f.clockedIn));
    if (s.onShiftMode) {
        s.label = tr(QStringLiteral("on shift now"));
        // A missing 24-hour count reads as 0 here, while a missing on-shift count changes the
        // whole mode.
        s.caption = fmtNum(f.worked24hCount.value_or(0)) + QLatin1Char(' ')
            + tr(QStringLiteral("worked in the last 24 h"));
    } else {
        s.label = tr(QStringLiteral("clocked in today"));
        s.caption = tr(QStringLiteral("since the business day opened"));
    }
    return s;
}

QString homeTodayHeader(const QString& roleKey)
{
    return roleKey == QLatin1String("hr") ? QStringLiteral("People today") : QStringLiteral("Today");
}

QList<HomeTodayRow> homeTodayRows(const HomeView& view, const QDateTime& now)
{
    const HomeFigures& f = view.figures;
    const DataStatus& st = view.status;
    // Picks the colour by whether there is anything to count. For low reviews the zero colour is
    // the success one, as none is good news; the other counts go grey.
    const auto counted = [](int n, const QColor& zero, const QColor& some) { return n >= 1 ? some : zero; };
    QList<HomeTodayRow> rows;
    if (view.roleKey == QLatin1String("hr")) {
        rows << HomeTodayRow { QStringLiteral("calendar"), QStringLiteral("Pending leave"),
            st.text(QStringLiteral("approvals"), fmtNum(f.pendingLeave)),
            counted(f.pendingLeave, colmera::scheme().secondaryText, colmera::warning),
            HomeTodayAction::leave };
        rows << HomeTodayRow { QStringLiteral("warning"), QStringLiteral("Unread alerts"),
            st.text(QStringLiteral("alerts"), fmtNum(f.unreadAlerts)),
            counted(f.unreadAlerts, colmera::scheme().secondaryText, colmera::danger),
            HomeTodayAction::alerts };
    } else {
        rows << HomeTodayRow { QStringLiteral("checklist"), QStringLiteral("Pending approvals"),
            st.text(QStringLiteral("approvals"), fmtNum(f.approvalTotal)),
            counted(f.approvalTotal, colmera::scheme().secondaryText, colmera::warning),
            HomeTodayAction::approvals };
        // The dash keeps a count that is still loading from being read as zero.
        const QString low = view.loading ? QStringLiteral("—")
                                         : st.text(QStringLiteral("reviews"), fmtNum(f.lowReviews48h));
        rows << HomeTodayRow { QStringLiteral("sparkle"), QStringLiteral("Reviews under 5★ · 48 h"), low,
            counted(f.lowReviews48h, colmera::success, colmera::danger), HomeTodayAction::lowReviews };
    }
    QString title;
    QString age;
    if (view.latestEvent) {
        title = rowText(*view.latestEvent, "title");
        age = homeRelTime(rowText(*view.latestEvent, "happened_at"), now);
    }
    // The label falls back when there is no event and also when the event has an empty title; in
    // the second case its age is still shown.
    rows << HomeTodayRow { QStringLiteral("activity"),
        title.isEmpty() ? QStringLiteral("Recent activity") : title, age, colmera::scheme().secondaryText,
        HomeTodayAction::activity };
    return rows;
}

QList<HomeApprovalRow> homeApprovalRows(const HomeView& view)
{
    // One group covers all three counts, so a failure turns them all into dashes together.
    const bool failed = !view.status.ok(QStringLiteral("approvals"));
    const auto row = [failed](const char* icon, const QColor& color, const char* label, int count,
                         const char* screen) {
        return HomeApprovalRow { QString::fromLatin1(icon), color, QString::fromLatin1(label),
            failed ? QStringLiteral("—") : QString::number(count), count < 1, QString::fromLatin1(screen) };
    };
    const HomeFigures& f = view.figures;
    // The last argument is the class name that showApprovals passes to openScreenNamed, so
    // renaming a screen means changing it here too.
    return { row("calendar", colmera::success, "Leave requests", f.pendingLeave, "LeaveScreen"),
        row("cart", colmera::info, "Purchase orders", f.pendingPo, "PoScreen"),
        row("wrench", colmera::warning, "Maintenance", f.pendingMaint, "MaintenanceHubScreen") };
}

QString homeApprovalsTitle(const HomeView& view)
{
    return QStringLiteral("Pending approvals · ")
        + (view.status.ok(QStringLiteral("approvals")) ? QString::number(view.figures.approvalTotal)
                                                       : QStringLiteral("—"));
}

// A rating of 4.7 fills 4 stars, as the cast drops the fraction; -1 gives 0 and 9 gives 5.
int reviewFilledStars(const Json& review)
{
    // Held before the cast, so that no rating can overflow it.
    return int(std::clamp(rowNumber(review, "rating"), 0.0, 5.0));
}

ReviewSourceChip reviewSourceChip(const Json& review)
{
    // The match is exact, including case; any other source text gets the second chip.
    if (rowText(review, "source") == QLatin1String("tripadvisor"))
        return { QStringLiteral("TripAdvisor"), colmera::tripAdvisorGreen.current() };
    return { QStringLiteral("Google"), colmera::scheme().mutedText };
}

// An author made of spaces counts as missing. The branch name is trimmed just for the test and is
// appended as stored.
QString reviewAuthorLine(const Json& review)
{
    QString author = rowText(review, "author").trimmed();
    if (author.isEmpty())
        author = QStringLiteral("Anonymous");
    const QString branch = rowText(rowField(review, "branches"), "name");
    if (!branch.trimmed().isEmpty())
        author += QStringLiteral(" · ") + branch;
    return author;
}

} // namespace app
