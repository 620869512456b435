/*
 * Loads all rows of med_insurance_deductions and shows one month of them as three figures, a card
 * per policy and a bar trend, with a picker and the bars both choosing the month. _load() fills
 * _rows, _months and _selected, selectMonth() changes _selected alone, and both end in rebuild(),
 * which throws the widgets away and makes them again from those fields. _generation numbers the
 * loads so that only the newest may write its result. Amounts are summed in piastres and divided
 * by 100 only when they are formatted.
 */
#include "app/screens/medical/med_insurance_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/medical/medical_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(MedInsuranceScreen)

namespace {

platform::ui::TextBlock* medInsuranceHeading(const QString& s, QWidget* parent)
{
    return styledText(s, TextStyle::of(13, QFont::Bold, colmera::scheme().secondaryText), parent);
}

// The range of 1000 gives the bar steps of a tenth of a percent: a fraction of 0.256 becomes 256.
// The clamp matters because QProgressBar ignores a value outside its range, so 1.2 must turn into
// a full bar first.
QWidget* medInsuranceBar(double fraction, int height, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("shareBar"));
    bar->setRange(0, 1000);
    bar->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    paintProgressBar(bar, colmera::scheme().line, medicalBlue(), height / 2);
    return bar;
}

QCoro::Task<Json> medInsurancePage(int first, int last)
{
    return platform::backend::BackendClient::instance()
        .from(QStringLiteral("med_insurance_deductions"))
        .select(QStringLiteral("ded_yr, ded_mnth, pol_name, per_amt, ihalvern_id"))
        .order(QStringLiteral("ded_yr"))
        .order(QStringLiteral("ded_mnth"))
        .range(first, last)
        .execute();
}

QCoro::Task<Rows> medInsuranceReadAll()
{
    // Held as a named local, so that it stays alive in this coroutine's frame for as long as
    // fetchAllRows is awaited.
    const PageRoutine page = &medInsurancePage;
    Rows rows = co_await fetchAllRows(page);
    co_return rows;
}

// Every figure is read the archive's way up front: a value of another kind than a
// number fails the load rather than showing as 0.
void medInsuranceCheck(const Rows& rows)
{
    // pol_name is the one selected column left out, being text. The numbers read are dropped here:
    // the call is made for the exception it raises, which ends up in the catch of _load().
    static const char* const columns[] = { "ded_yr", "ded_mnth", "per_amt", "ihalvern_id" };
    for (const Json& r : rows)
        for (const char* c : columns)
            medicalArchiveNumber(r, c);
}

} // namespace

// Both layouts must exist before rebuild() runs, since it empties and refills _barHolder and _col.
// The task returned by _load() is dropped on purpose: a QCoro task starts at once and goes on
// without its handle.
MedInsuranceScreen::MedInsuranceScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MedInsuranceScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _barHolder = new QVBoxLayout;
    _barHolder->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(_barHolder);
    auto* body = new QWidget(this);
    _col = new QVBoxLayout(body);
    _col->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body, 1);
    QPointer<MedInsuranceScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

// Counts everything loaded, not the selected month. While a reload runs it still gives the earlier
// counts, because _load() replaces the rows only once the new ones are in.
QString MedInsuranceScreen::subtitle() const
{
    return fmtCount(_rows.size(), QStringLiteral("deductions")) + QStringLiteral(" · ")
        + fmtCount(_months.size(), QStringLiteral("months"));
}

// Nothing is fetched: the figures are worked out again from _rows. The rebuild deletes the picker
// and the bars, so a handler of one of those must queue this call rather than make it directly.
void MedInsuranceScreen::selectMonth(const QString& key)
{
    _selected = key;
    rebuild();
}

// Takes pounds, not piastres, so callers divide by 100 first.
QString MedInsuranceScreen::_fmt(double egp) const
{
    return medicalDeductionMoney(egp, app::isArabic());
}

Rows MedInsuranceScreen::_forMonth() const
{
    return _selected.isEmpty() ? Rows {} : medicalForMonth(_rows, _selected);
}

// A reload keeps the old rows until the new ones have arrived and passed the check. A failed load
// therefore leaves rows, months and selection as they were, and the page comes back with them
// under the snack bar.
QCoro::Task<> MedInsuranceScreen::_load()
{
    QPointer<MedInsuranceScreen> self(this);
    // With two loads under way, the first holds 1 and the second 2. When the first answers it
    // finds _generation at 2 and leaves without touching the screen or emitting loaded().
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        Rows rows = co_await medInsuranceReadAll();
        // The screen may have been destroyed during the await, so self is tested before any member
        // is read through it.
        if (!self || generation != self->_generation)
            co_return;
        // The check and the month list come before the first assignment, since either could throw
        // and the three fields must change together.
        medInsuranceCheck(rows);
        QStringList months = medicalMonthList(rows);
        self->_rows = std::move(rows);
        self->_months = std::move(months);
        // A successful load goes back to the first month of the list, whatever was picked before.
        // With no months value(0) gives an empty string, which rebuild() takes as no selection.
        self->_selected = self->_months.value(0);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        // Tested again because an exception from the await skips the test in the try block. A
        // failure of an outdated load is not shown.
        if (!self || generation != self->_generation)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load insurance data: "), why), medicalFailureColour());
    }
    // Reached after success and after a reported failure alike, so loaded() means that the load
    // has ended, not that it brought rows.
    self->_loading = false;
    self->rebuild();
    emit self->loaded();
}

void MedInsuranceScreen::rebuild()
{
    // takeAt() hands the layout item over, so it is deleted here. The widget goes through
    // deleteLater() because the refresh button in this bar may be the one whose click is still
    // running: it calls _load(), which calls rebuild() straight away.
    while (QLayoutItem* item = _barHolder->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    QPointer<MedInsuranceScreen> self(this);
    auto* refresh
        = peopleToolButton(platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), this, [self] {
              if (self)
                  self->_load();
          });
    auto* bar = new AppTopBar(QStringLiteral("Medical Insurance"), subtitle(), refresh, this);
    bar->setObjectName(QStringLiteral("medInsuranceBar"));
    _barHolder->addWidget(bar);

    taskClearColumn(_col);
    // The bar is already in place at this point, so refresh stays usable during a load. The month
    // figures are left out until the load ends.
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading insurance data..."), this), 1);
        return;
    }
    const auto& s = colmera::scheme();
    auto* pickerRow = new QWidget(this);
    auto* pr = new QHBoxLayout(pickerRow);
    pr->setContentsMargins(16, 10, 16, 4);
    pr->addWidget(styledText(QStringLiteral("📅"), TextStyle::of(16, QFont::Normal, s.ink), pickerRow));
    auto* picker = new QComboBox(pickerRow);
    picker->setObjectName(QStringLiteral("monthPicker"));
    for (const QString& k : _months)
        picker->addItem(medicalMonthLabel(k), k);
    // indexOf() gives -1 when nothing is selected, which is raised to 0. This and the filling come
    // before the connect below, as both can change the current index and would otherwise look like
    // a choice by the user.
    picker->setCurrentIndex(std::max(0, int(_months.indexOf(_selected))));
    // The month change is queued because it deletes this picker while its signal is still being
    // delivered. The key is copied out first, so the later call does not need the picker. Choosing
    // the month already shown does nothing.
    connect(picker, &QComboBox::currentIndexChanged, this, [self, picker] {
        const QString key = picker->currentData().toString();
        if (self && key != self->_selected)
            QMetaObject::invokeMethod(
                self,
                [self, key] {
                    if (self)
                        self->selectMonth(key);
                },
                Qt::QueuedConnection);
    });
    pr->addWidget(picker, 1);
    _col->addWidget(pickerRow);

    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 10, &c);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a month, the summary and the policies are skipped and only the trend section follows
    // the picker.
    if (!_selected.isEmpty()) {
        const MedicalMonthFigures f = medicalMonthFigures(_forMonth());
        c->addWidget(medInsuranceHeading(app::tr(QStringLiteral("Summary")) + QStringLiteral(" · ") + medicalMonthLabel(_selected), this));
        auto* kpis = new QHBoxLayout;
        kpis->setSpacing(10);
        // 123450 piastres are passed on as 1234.5 pounds.
        kpis->addWidget(
            _kpiCard(_fmt(double(f.totalPiastres) / 100.0), QStringLiteral("Total Deducted"), medicalBlue()));
        kpis->addWidget(
            _kpiCard(QString::number(f.employees), QStringLiteral("Employees"), colmera::success));
        kpis->addWidget(_kpiCard(
            _fmt(double(f.perEmployeePiastres) / 100.0), QStringLiteral("Per Employee"), colmera::accentInk()));
        c->addLayout(kpis);
        c->addWidget(medInsuranceHeading(app::tr(QStringLiteral("By Policy")), this));
        if (f.policies.empty())
            c->addWidget(styledText(app::tr(QStringLiteral("No data for this month")),
                TextStyle::of(13, QFont::Normal, s.mutedText), this));
        for (const MedicalPolicyShare& p : f.policies)
            c->addWidget(_policyCard(p, f.totalPiastres));
    }
    c->addWidget(medInsuranceHeading(app::tr(QStringLiteral("Monthly Trend")), this));
    c->addWidget(_trendChart());
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

// The label arrives untranslated: it is translated for display, while the object name uses it as
// given and so stays the same in both languages.
QWidget* MedInsuranceScreen::_kpiCard(const QString& value, const QString& label, const QColor& colour)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* v = styledText(value, TextStyle::of(18, QFont::Bold, colour), inner);
    v->setObjectName(QStringLiteral("kpiValue"));
    col->addWidget(v);
    col->addWidget(styledText(app::tr(label), TextStyle::of(11, QFont::Normal, colmera::scheme().mutedText), inner));
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("kpi:") + label);
    return card;
}

QWidget* MedInsuranceScreen::_policyCard(const MedicalPolicyShare& p, qint64 total)
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* name = styledText(p.name, TextStyle::of(14, QFont::DemiBold, s.ink), inner);
    name->setObjectName(QStringLiteral("policyName"));
    top->addWidget(name, 1);
    auto* staff = styledText(fmtCount(p.employees, QStringLiteral("employees")),
        TextStyle::of(12, QFont::Normal, s.mutedText), inner);
    staff->setObjectName(QStringLiteral("policyStaff"));
    top->addWidget(staff);
    col->addLayout(top);
    // The share is on a scale of 100. At 37.46 the bar gets 0.3746, which it cuts to 374 of 1000,
    // while the text is rounded to 37.5%.
    const double share = medicalShare(p.piastres, total);
    col->addWidget(medInsuranceBar(share / 100.0, 4, inner));
    auto* bottom = new QHBoxLayout;
    auto* amount = styledText(
        _fmt(double(p.piastres) / 100.0), TextStyle::of(12, QFont::DemiBold, medicalBlue()), inner);
    amount->setObjectName(QStringLiteral("policyAmount"));
    bottom->addWidget(amount, 1);
    auto* pct = styledText(QString::number(roundHalfAway(share, 1), 'f', 1) + QLatin1Char('%'),
        TextStyle::of(12, QFont::Normal, s.mutedText), inner);
    pct->setObjectName(QStringLiteral("policyShare"));
    bottom->addWidget(pct);
    col->addLayout(bottom);
    AppCard::Options o;
    o.padding = QMargins(14, 10, 14, 10);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("policyCard"));
    return card;
}

// Draws from all loaded rows, so the bars stay the same when another month is picked and only the
// highlight moves. Bars and letters sit in two rows with equal spacing and stretch, which keeps
// each letter under its bar.
QWidget* MedInsuranceScreen::_trendChart()
{
    const auto& s = colmera::scheme();
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("trendChart"));
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    const std::vector<MedicalTrendBar> bars = medicalTrend(_rows, _months);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* letters = new QHBoxLayout;
    letters->setSpacing(6);
    QPointer<MedInsuranceScreen> self(this);
    for (const MedicalTrendBar& b : bars) {
        const bool selected = b.key == _selected;
        auto* slot = new QWidget(inner);
        // Each slot has the same height and a stretch above the bar, so bars grow from a common
        // base line. The slot is what gets wrapped as the tap target, so a very short bar can
        // still be hit.
        slot->setFixedHeight(80);
        auto* sl = new QVBoxLayout(slot);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addStretch(1);
        auto* bar = new QWidget(slot);
        bar->setObjectName(QStringLiteral("bar:") + b.key);
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setProperty("barHeight", b.height);
        bar->setFixedHeight(b.height);
        paintRoundedFill(bar,
            cssColor(selected ? colmera::fillUnderWhite(colmera::info)
                              : colmera::withOpacity(colmera::fillUnderWhite(colmera::info), 0.3)),
            3);
        // Copied because b refers into bars, which is gone by the time of a tap.
        const QString key = b.key;
        sl->addWidget(bar);
        // Queued for the same reason as in the picker: selectMonth() deletes the chart that is
        // handling the tap.
        auto* tap = new core::Tappable(
            slot,
            [self, key] {
                if (self)
                    QMetaObject::invokeMethod(
                        self,
                        [self, key] {
                            if (self)
                                self->selectMonth(key);
                        },
                        Qt::QueuedConnection);
            },
            3, false, inner);
        tap->setCursor(Qt::PointingHandCursor);
        row->addWidget(tap, 1);
        auto* letter = styledText(medicalMonthLetter(b.key),
            TextStyle::of(11, selected ? QFont::Bold : QFont::Normal, selected ? medicalBlue() : s.mutedText),
            inner);
        letter->setHAlign(Qt::AlignHCenter);
        letters->addWidget(letter, 1);
    }
    col->addLayout(row);
    col->addLayout(letters);
    // A single bar leaves nothing to choose and no span to name, so the caption needs at least
    // two.
    if (bars.size() > 1) {
        auto* caption
            = styledText(app::tr(QStringLiteral("Tap bar to select month")) + QStringLiteral(" · ") + medicalMonthLabel(bars.front().key)
                    + QStringLiteral(" – ") + medicalMonthLabel(bars.back().key),
                TextStyle::of(11, QFont::Normal, s.mutedText), inner);
        caption->setObjectName(QStringLiteral("trendCaption"));
        col->addWidget(caption);
    }
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    auto* card = new AppCard(inner, o);
    card->setMinimumHeight(80);
    return card;
}

} // namespace app
