/*
 * Lists employees' leave balances as cards under three summary boxes, with a search by name. _load
 * puts the result of loadLeaveBalances into _rows; rebuild lays out the whole screen, and
 * rebuildList refills just the cards from shownRows. A search goes through setSearch straight to
 * rebuildList, leaving the rest of the screen alone. _listCol links the two: it is null while
 * there is no list to fill, and rebuildList then does nothing.
 */
#include "app/screens/hr/leave_balance_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// One colour serves both the figure and the 3 px top edge, which ties them together and sets the
// boxes apart.
QWidget* balanceStatBox(const QString& value, const QString& caption, const QColor& color, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("statBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    paintBox(box, colmera::scheme().surface, QColor(), 10, QStringLiteral("border-top:3px solid %1;").arg(cssColor(color)));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(8, 10, 8, 10);
    auto* v = peopleText(value, 20, QFont::Bold, color, box);
    v->setObjectName(QStringLiteral("statValue"));
    v->setHAlign(Qt::AlignHCenter);
    col->addWidget(v);
    auto* c = peopleText(caption, 11, QFont::DemiBold, colmera::scheme().mutedText, box);
    c->setHAlign(Qt::AlignHCenter);
    col->addWidget(c);
    return box;
}

} // namespace

// The limits are tested from the top down, so their order matters: 8 and more is success, 4 to 7
// warning, and 3 or less, negative balances included, danger.
QColor leaveBalanceColor(int balance)
{
    if (balance >= 8)
        return colmera::success;
    if (balance >= 4)
        return colmera::warning;
    return colmera::danger;
}

// The limit of 5 is inclusive and independent of the colour steps above: a balance of 4 or 5
// counts as low here while its card is drawn in the warning colour.
int leaveLowBalanceCount(const Rows& rows)
{
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const Json& r) { return rowNumber(r, "balance") <= 5; }));
}

LeaveBalanceScreen::LeaveBalanceScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = hrScreenColumn(this, QStringLiteral("LeaveBalanceScreen"), [this] { _load(); });
    rebuild();
    _load();
}

// Matches any part of the name regardless of case and keeps the order of _rows. The search text is
// used as typed, so surrounding spaces count.
Rows LeaveBalanceScreen::shownRows() const
{
    if (_search.isEmpty())
        return _rows;
    Rows out;
    for (const Json& r : _rows)
        if (rowText(r, "name").contains(_search, Qt::CaseInsensitive))
            out.push_back(r);
    return out;
}

// Refills the cards alone. A full rebuild on each change would also replace the search field while
// the user is typing in it.
void LeaveBalanceScreen::setSearch(const QString& s)
{
    _search = s;
    rebuildList();
}

// The loading flag and rebuild are handed over as member pointers, so this method touches neither
// itself; its last argument does no more than store the rows.
QCoro::Task<LoadOutcome> LeaveBalanceScreen::_load()
{
    return _loads.runSettled(this, &LeaveBalanceScreen::_loading, &LeaveBalanceScreen::rebuild,
        QStringLiteral("Could not load leave balances: "), loadLeaveBalances,
        [](LeaveBalanceScreen& s, Rows rows) { s._rows = std::move(rows); });
}

void LeaveBalanceScreen::rebuild()
{
    scheduleClear(_col);
    // The old list goes with the cleared column, so the pointer is reset at once; otherwise
    // rebuildList could write into a deleted layout.
    _listCol = nullptr;
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Leave Balances")),
        app::tr(QStringLiteral("Annual leave tracker")), nullptr, this));
    auto* stats = new QWidget(this);
    auto* sr = new QHBoxLayout(stats);
    sr->setContentsMargins(16, 10, 16, 4);
    sr->setSpacing(8);
    // The counts use _rows, not shownRows, so a search does not change them.
    sr->addWidget(balanceStatBox(QString::number(_rows.size()), app::tr(QStringLiteral("Employees")),
                      colmera::accentInk(), stats),
        1);
    sr->addWidget(balanceStatBox(QString::number(leaveLowBalanceCount(_rows)),
                      app::tr(QStringLiteral("Low Balance")), colmera::danger, stats),
        1);
    sr->addWidget(balanceStatBox(QStringLiteral("21/30"), app::tr(QStringLiteral("Days (1yr/10yr)")),
                      colmera::success, stats),
        1);
    _col->addWidget(stats);
    QPointer<LeaveBalanceScreen> self(this);
    // The current search text is passed in, so a reload keeps the filter. The call also sets
    // _listHost, the parent of the cards, and its result may be null, hence the test before
    // filling.
    _listCol = hrSearchList(_col, this, _search, app::tr(QStringLiteral("Search employee...")), 6, 8,
        _loading, hrSearchSetter(self), &_listHost);
    if (_listCol)
        rebuildList();
}

void LeaveBalanceScreen::rebuildList()
{
    if (!_listCol)
        return;
    scheduleClear(_listCol);
    const colmera::Scheme& s = colmera::scheme();
    for (const Json& r : shownRows()) {
        // A value that does not convert to a whole number is shown as 0; for the balance that also
        // means the danger colour.
        const int entitlement = wholeInt(rowNumber(r, "entitlement")).value_or(0);
        const int taken = wholeInt(rowNumber(r, "taken")).value_or(0);
        const int balance = wholeInt(rowNumber(r, "balance")).value_or(0);
        const QColor c = leaveBalanceColor(balance);
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(4, 4, 4, 4);
        col->setSpacing(6);
        auto* top = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->addWidget(peopleText(rowText(r, "name"), 14, QFont::Bold, s.ink, w));
        names->addWidget(peopleText(app::tr(rowText(r, "role")), 12, QFont::Normal, s.mutedText, w));
        top->addLayout(names, 1);
        QLabel* pill = schedulePill(fmtCount(balance, QStringLiteral("days left")), c, w);
        pill->setObjectName(QStringLiteral("balancePill"));
        top->addWidget(pill, 0, Qt::AlignTop);
        col->addLayout(top);
        auto* bar = new QProgressBar(w);
        bar->setObjectName(QStringLiteral("takenBar"));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setRange(0, 1000);
        // The cast avoids integer division, which would give 0 for any part-used entitlement: 7 of
        // 21 days is 0.333 and sets the bar to 333. More days taken than granted stops at a full
        // bar, and an entitlement of 0 gives an empty one instead of a division by zero.
        const double share = entitlement > 0 ? std::clamp(double(taken) / entitlement, 0.0, 1.0) : 0.0;
        bar->setValue(static_cast<int>(share * 1000));
        hrProgressLook(bar, s.raised, c, 3);
        col->addWidget(bar);
        auto* foot = new QHBoxLayout;
        foot->addWidget(peopleText(
            app::tr(QStringLiteral("Taken: ")) + fmtCount(taken, QStringLiteral("days")),
            11, QFont::Normal, s.mutedText, w));
        foot->addStretch();
        foot->addWidget(peopleText(app::tr(QStringLiteral("Entitlement: ")) + fmtCount(entitlement, QStringLiteral("days")),
            11, QFont::Normal, s.mutedText, w));
        col->addLayout(foot);
        QWidget* card = peopleCard(w, _listHost);
        card->setObjectName(QStringLiteral("balanceRow"));
        _listCol->addWidget(card);
    }
    // Added after the last card so that a short or filtered list stays at the top.
    _listCol->addStretch();
}

QUILLORA_REGISTER_SCREEN(LeaveBalanceScreen)

} // namespace app
