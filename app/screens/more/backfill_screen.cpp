/*
 * Imports a chosen span of past sales by asking the backend for one calendar day at a time, and
 * shows the run as it goes. The date boxes and presets go through setRange(), which stores the
 * span and redraws; the start button runs _startBackfill(), a coroutine that sends the days in
 * turn and adds each outcome to _totals and _log. _running is the shared lock: while it is set,
 * the range can't change and a second run can't start. Members are changed first and rebuild()
 * called after, since it draws the page anew from them.
 */
#include "app/screens/more/backfill_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/screens/more/more_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/text_block.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcorotimer.h>

namespace app {

namespace {

QDate backfillToday()
{
    return platform::clock().nowLocal().date();
}

// One figure of the progress card.
QWidget* backfillStat(const QString& value, const QString& label, const QString& name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* v = intakeText(value, 18, QFont::Black, colmera::white, w);
    v->setObjectName(name);
    v->setHAlign(Qt::AlignHCenter);
    col->addWidget(v);
    auto* l = intakeText(label, 11, QFont::DemiBold, colmera::withOpacity(colmera::white, 0.7), w);
    l->setHAlign(Qt::AlignHCenter);
    col->addWidget(l);
    return w;
}

} // namespace

QDate backfillFirstDay()
{
    return QDate(2023, 1, 1);
}

QList<QDate> backfillDays(const QDate& from, const QDate& to)
{
    QList<QDate> out;
    // This check also keeps the loop finite: addDays() on an invalid date gives an invalid date
    // again, and that compares below a valid `to`, so an invalid start would never reach the end.
    if (!from.isValid() || !to.isValid())
        return out;
    // For 2024-02-28 to 2024-03-01 this gives 28 February, 29 February and 1 March. With `from`
    // after `to` the condition fails at once and the list stays empty.
    for (QDate d = from; d <= to; d = d.addDays(1))
        out << d;
    return out;
}

std::pair<QDate, QDate> backfillLast30(const QDate& today)
{
    // Both ends count, so this covers 31 dates: for 2024-03-31 it runs from 2024-03-01 to
    // 2024-03-31.
    return { today.addDays(-30), today };
}

std::pair<QDate, QDate> backfillLastYear(const QDate& today)
{
    const int year = today.year() - 1;
    return { QDate(year, 1, 1), QDate(year, 12, 31) };
}

std::pair<QDate, QDate> backfillAllTime(const QDate& today)
{
    return { backfillFirstDay(), today };
}

QString backfillFmt(double amount)
{
    const QString label = appLocale() == QLatin1String("ar") ? QStringLiteral("ج.م") : QStringLiteral("EGP");
    // Arabic reads a scaled amount in words ("4.5 ألف ج.م"), never a Latin letter.
    const auto scaled = [&](const QString& number, QChar unit) {
        return appIsArabic() ? withCurrencyScaled(number, unit) : label + QLatin1Char(' ') + number + unit;
    };
    // The larger unit is tested first, as a million also passes the second test. The amount is
    // divided and then rounded to one decimal: 1234567 becomes 1.2 with M, 4500 becomes 4.5 with
    // K.
    if (amount >= 1000000)
        return scaled(QString::number(roundHalfAway(amount / 1000000, 1), 'f', 1), QLatin1Char('M'));
    if (amount >= 1000)
        return scaled(QString::number(roundHalfAway(amount / 1000, 1), 'f', 1), QLatin1Char('K'));
    return label + QLatin1Char(' ') + QString::number(roundHalfAway(amount), 'f', 0);
}

// The log lines read as written in English; in Arabic they are Arabic sentences with the
// day kept left to right, counts through the plural rule and amounts as money.
QString backfillStartLine(qint64 days)
{
    if (!appIsArabic())
        return QStringLiteral("Starting backfill for %1 days...").arg(days);
    return app::tr(QStringLiteral("Starting backfill for %1...")).arg(fmtDayCount(days));
}

QString backfillDayLine(const QString& day, qint64 synced, double total)
{
    if (!appIsArabic())
        return QStringLiteral("✓ %1 — %2 branches — EGP %3")
            .arg(day)
            .arg(synced)
            .arg(QString::number(roundHalfAway(total), 'f', 0));
    return QStringLiteral("✓ %1 — %2 — %3")
        .arg(ltrIsolated(day), fmtCount(synced, QStringLiteral("branches")), fmtEgp(total));
}

QString backfillSkipLine(const QString& day, const QString& error)
{
    // The warning mark at the front is what backfillLineColor() looks for. An error of exactly 40
    // characters is kept whole; a longer one loses its tail without dots.
    return QStringLiteral("⚠ ") + ltrIsolated(day) + QStringLiteral(" — ")
        + (error.size() > 40 ? error.left(40) : error);
}

QStringList backfillSummaryLines(const BackfillTotals& t)
{
    // The caller puts each line on top of the log, so on screen the order is reversed: the revenue
    // is uppermost and the empty first line becomes the gap above the day lines.
    if (!appIsArabic())
        return { QString(), QStringLiteral("✅ Backfill complete!"),
            QStringLiteral("   Days processed : %1").arg(t.totalDays),
            QStringLiteral("   Records synced : %1").arg(t.branchesSynced),
            QStringLiteral("   Days skipped   : %1").arg(t.daysSkipped),
            QStringLiteral("   Total revenue  : EGP ") + QString::number(roundHalfAway(t.revenue), 'f', 0) };
    return { QString(), app::tr(QStringLiteral("✅ Backfill complete!")),
        app::tr(QStringLiteral("Days processed: %1")).arg(t.totalDays),
        app::tr(QStringLiteral("Records synced: %1")).arg(t.branchesSynced),
        app::tr(QStringLiteral("Days skipped: %1")).arg(t.daysSkipped),
        app::tr(QStringLiteral("Total revenue: %1")).arg(fmtEgp(t.revenue)) };
}

QColor backfillLineColor(const QString& line)
{
    // Matching is by prefix, and the three marks are different characters, so the order of the
    // tests does not matter. The start line, the empty line and the English summary figures match
    // none and come out muted.
    if (line.startsWith(QStringLiteral("✅")))
        return colmera::success;
    if (line.startsWith(QStringLiteral("⚠")))
        return colmera::warning;
    if (line.startsWith(QStringLiteral("✓")))
        return colmera::scheme().ink;
    return colmera::scheme().mutedText;
}

BackfillScreen::Timings& BackfillScreen::timings()
{
    // One object serves the whole program and is returned by reference, so a changed pause holds
    // for every screen. _startBackfill() reads it anew before each wait, so a change also reaches
    // a run already going.
    static Timings t;
    return t;
}

BackfillScreen::BackfillScreen(QWidget* parent)
    : QWidget(parent)
    , _from(backfillFirstDay())
    , _to(backfillToday())
{
    setObjectName(QStringLiteral("BackfillScreen"));
    _col = app::screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Historical Backfill"),
        QStringLiteral("Import all APEX sales to Quillora"), nullptr, this));
    rebuild();
}

qint64 BackfillScreen::dayCount() const
{
    // Adding 1 counts both ends: the 1st to the 10th gives 10. With `from` after `to` the result
    // is 0 or negative (the 10th to the 8th is -2 + 1 = -1), so callers test for less than 1 and
    // not for 0.
    return _from.isValid() && _to.isValid() ? _from.daysTo(_to) + 1 : 0;
}

void BackfillScreen::setRange(const QDate& from, const QDate& to)
{
    if (_running)
        return;
    // The range is stored even if `from` is after `to`; rebuild() then shows the hint and turns
    // the start button off. Totals and log of an earlier run stay until the next start.
    _from = from;
    _to = to;
    rebuild();
}

void BackfillScreen::_addLog(const QString& line)
{
    // Newest first, which lets rebuild() take the latest lines from the front. Nothing is redrawn
    // here, so the caller follows up with rebuild().
    _log.prepend(line);
}

QCoro::Task<> BackfillScreen::_startBackfill()
{
    if (_running || dayCount() < 1)
        co_return;
    // The screen may be destroyed while the coroutine waits. The guarded pointer turns null then,
    // and after each co_await it is checked before a member is used.
    QPointer<BackfillScreen> self(this);
    _running = true;
    _totals = BackfillTotals {};
    _log.clear();
    const QList<QDate> days = backfillDays(_from, _to);
    _totals.totalDays = days.size();
    _addLog(backfillStartLine(_totals.totalDays));
    rebuild();
    for (const QDate& day : days) {
        const QString dayText = day.toString(Qt::ISODate);
        std::optional<SyncAnswer> answer;
        QString failure;
        try {
            Json body = Json::object();
            body["date"] = dayText.toStdString();
            const Json reply = co_await platform::backend::BackendClient::instance().invoke(
                QStringLiteral("apex-sales-sync"), body);
            answer = readSyncAnswer(reply);
        } catch (...) {
            failure = friendlyError(std::current_exception());
        }
        if (!self)
            co_return;
        // The backend can also answer that the sync failed; its reason then takes the same path as
        // an exception, which costs only its own day and does not end the run.
        if (answer && answer->kind == SyncAnswer::Kind::failed)
            failure = answer->why;
        // A missing answer is tested as well as the text, so a failed call counts as skipped even
        // if its message is empty.
        if (!failure.isEmpty() || !answer) {
            self->_addLog(backfillSkipLine(dayText, failure));
            ++self->_totals.daysSkipped;
        } else if (answer->kind == SyncAnswer::Kind::success) {
            const double total = answer->grandTotal.value_or(0);
            self->_totals.branchesSynced += answer->synced;
            self->_totals.revenue += total;
            self->_addLog(backfillDayLine(dayText, answer->synced, total));
        }
        // Skipped days count as done too, so the bar reaches its end: 10 days with 3 skipped
        // finish at 10 / 10.
        ++self->_totals.daysDone;
        self->rebuild();
        // No pause follows the last day: 3 days have 2 pauses.
        if (self->_totals.daysDone < self->_totals.totalDays) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(timings().pauseMs));
            if (!self)
                co_return;
        }
    }
    for (const QString& line : backfillSummaryLines(self->_totals))
        self->_addLog(line);
    // Cleared before the redraw, so the page comes back with its presets and an active start
    // button. finished() goes out last, when listeners find the final totals and an unlocked
    // screen.
    self->_running = false;
    self->rebuild();
    emit self->finished();
}

void BackfillScreen::pickDate(bool from)
{
    if (_running)
        return;
    const QDate today = backfillToday();
    // The earliest date on offer is 2020-01-01, so a start before backfillFirstDay() can be picked
    // by hand. Without a picked date the range stays as it is.
    const std::optional<QDate> picked = platform::ui::pickDate(this, from ? _from : _to, QDate(2020, 1, 1),
        today, app::tr(from ? QStringLiteral("From") : QStringLiteral("To")), app::tr(QStringLiteral("OK")),
        app::tr(QStringLiteral("Cancel")));
    if (picked)
        setRange(from ? *picked : _from, from ? _to : *picked);
}

void BackfillScreen::rebuild()
{
    if (_body) {
        // rebuild() can be reached from a click on a button inside _body. deleteLater() keeps that
        // button alive until its signal has been handled; a plain delete would destroy it in the
        // middle of the click.
        _col->removeWidget(_body);
        _body->deleteLater();
    }
    QPointer<BackfillScreen> self(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("backfillPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(12);

    // The range card.
    auto* rangeInner = new QWidget;
    auto* rc = new QVBoxLayout(rangeInner);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->setSpacing(10);
    rc->addWidget(intakeText(
        app::tr(QStringLiteral("Date Range")), 15, QFont::Bold, colmera::scheme().ink, rangeInner));
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(10);
    for (const bool isFrom : { true, false }) {
        auto* box = new QWidget;
        auto* bc = new QVBoxLayout(box);
        bc->setContentsMargins(12, 10, 12, 10);
        bc->setSpacing(2);
        bc->addWidget(intakeText(app::tr(isFrom ? QStringLiteral("From") : QStringLiteral("To")), 11,
            QFont::DemiBold, colmera::scheme().mutedText, box));
        auto* value = intakeText(
            (isFrom ? _from : _to).toString(Qt::ISODate), 15, QFont::Bold, colmera::scheme().ink, box);
        value->setObjectName(isFrom ? QStringLiteral("fromDate") : QStringLiteral("toDate"));
        bc->addWidget(value);
        auto* framed = intakeTintBox(box, colmera::scheme().raised, colmera::scheme().line, nullptr);
        // An empty function takes the place of the handler during a run. Its type is written out
        // so that both arms of the choice become a std::function.
        auto* tap = new core::Tappable(framed, _running ? std::function<void()> {} : [self, isFrom] {
            if (self)
                self->pickDate(isFrom);
        }, 12);
        tap->setObjectName(isFrom ? QStringLiteral("fromBox") : QStringLiteral("toBox"));
        boxes->addWidget(tap, 1);
    }
    rc->addLayout(boxes);
    auto* count = intakeText(fmtDayCount(dayCount()) + QLatin1Char(' ') + app::tr(QStringLiteral("selected")), 12,
        QFont::DemiBold, colmera::scheme().secondaryText, rangeInner);
    count->setObjectName(QStringLiteral("dayCount"));
    rc->addWidget(count);
    if (dayCount() < 1) {
        auto* hint = intakeText(app::tr(QStringLiteral("“From” is after “To” — pick an earlier start day.")),
            12, QFont::DemiBold, colmera::danger, rangeInner);
        hint->setObjectName(QStringLiteral("rangeHint"));
        hint->setWrap(true);
        rc->addWidget(hint);
    }
    col->addWidget(new AppCard(rangeInner, page));

    if (!_running) {
        auto* presets = new QHBoxLayout;
        presets->setSpacing(8);
        const QDate today = backfillToday();
        const std::pair<QDate, QDate> lastYear = backfillLastYear(today);
        const QList<std::pair<QString, std::pair<QDate, QDate>>> list {
            { app::tr(QStringLiteral("Last 30 days")), backfillLast30(today) },
            { QString::number(lastYear.first.year()), lastYear },
            { app::tr(QStringLiteral("All time")), backfillAllTime(today) },
        };
        int i = 0;
        for (const auto& [label, range] : list) {
            auto* b = intakeOutlined(label, colmera::scheme().green, page);
            b->setObjectName(QStringLiteral("preset%1").arg(i++));
            // The list is gone when rebuild() returns, so the handler takes its own copy of the
            // range.
            const std::pair<QDate, QDate> r = range;
            connect(b, &QPushButton::clicked, this, [self, r] {
                if (self)
                    self->setRange(r.first, r.second);
            });
            presets->addWidget(b, 1);
        }
        col->addLayout(presets);
    }

    // The card stays after the run to show the result. A new screen has no finished days, so it is
    // hidden until the first start.
    if (_running || _totals.daysDone > 0) {
        auto* pInner = new QWidget;
        auto* pc = new QVBoxLayout(pInner);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->setSpacing(10);
        auto* head = new QHBoxLayout;
        auto* title = intakeText(app::tr(_running ? QStringLiteral("Syncing...") : QStringLiteral("Complete!")), 16,
            QFont::Bold, colmera::white, pInner);
        title->setObjectName(QStringLiteral("progressTitle"));
        head->addWidget(title, 1);
        auto* done = intakeText(app::tr(QStringLiteral("%1 / %2 days")).arg(_totals.daysDone).arg(_totals.totalDays),
            12, QFont::DemiBold, colmera::withOpacity(colmera::white, 0.8), pInner);
        done->setObjectName(QStringLiteral("daysDone"));
        head->addWidget(done);
        pc->addLayout(head);
        auto* bar = new QProgressBar(pInner);
        bar->setObjectName(QStringLiteral("backfillProgress"));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        // The maximum is at least 1 because QProgressBar treats a range of 0 to 0 as a busy
        // indicator without progress.
        bar->setRange(0, int(std::max<qint64>(1, _totals.totalDays)));
        bar->setValue(_totals.totalDays > 0 ? int(_totals.daysDone) : 0);
        moreTrackLook(bar, colmera::withOpacity(colmera::white, 0.2),
            (_running ? colmera::white : colmera::greenOnDark), 4);
        pc->addWidget(bar);
        auto* stats = new QHBoxLayout;
        stats->addWidget(backfillStat(QString::number(_totals.branchesSynced),
                             app::tr(QStringLiteral("Records")), QStringLiteral("statRecords"), pInner),
            1);
        stats->addWidget(backfillStat(backfillFmt(_totals.revenue), app::tr(QStringLiteral("Revenue")),
                             QStringLiteral("statRevenue"), pInner),
            1);
        stats->addWidget(backfillStat(QString::number(_totals.daysSkipped),
                             app::tr(QStringLiteral("Skipped")), QStringLiteral("statSkipped"), pInner),
            1);
        pc->addLayout(stats);
        AppCard::Options o;
        o.color = colmera::deepGreen;
        o.borderColor = colmera::deepGreen;
        o.padding = QMargins(18, 16, 18, 16);
        col->addWidget(new AppCard(pInner, o, page));
    }

    // Made anew on each redraw, so a pointer got from startButton() earlier must not be used after
    // one.
    _startButton = _running
        ? intakeButton(app::tr(QStringLiteral("Syncing — please wait...")), colmera::mutedText, page)
        : intakeButton(app::tr(QStringLiteral("Start Backfill")), colmera::deepGreen, page);
    _startButton->setObjectName(QStringLiteral("startButton"));
    _startButton->setEnabled(!_running && dayCount() >= 1);
    connect(_startButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_startBackfill();
    });
    col->addWidget(_startButton);

    if (!_log.isEmpty()) {
        auto* lInner = new QWidget;
        auto* lc = new QVBoxLayout(lInner);
        lc->setContentsMargins(0, 0, 0, 0);
        lc->setSpacing(3);
        lc->addWidget(
            intakeText(app::tr(QStringLiteral("Sync Log")), 14, QFont::Bold, colmera::scheme().ink, lInner));
        const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Index 0 is the newest line, so the latest 50 are drawn while _log keeps the rest. A
        // 100-day run that logs each day has 1 + 100 + 6 = 107 lines and shows 50.
        for (qsizetype i = 0; i < std::min<qsizetype>(50, _log.size()); ++i) {
            const QString& line = _log.at(i);
            auto* t = new platform::ui::TextBlock(line, lInner);
            t->setObjectName(QStringLiteral("logLine"));
            QFont f = mono;
            f.setPointSizeF(9);
            t->setTextFont(f);
            t->setColor(backfillLineColor(line));
            // English lines keep their column layout left to right; Arabic ones read right to left.
            t->setLayoutDirection(appIsArabic() ? Qt::RightToLeft : Qt::LeftToRight);
            lc->addWidget(t);
        }
        col->addWidget(new AppCard(lInner, page));
    }
    col->addStretch();
    _body = intakeScroll(page, this);
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(BackfillScreen)

} // namespace app
