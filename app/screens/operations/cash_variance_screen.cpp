/*
 * Records a day's expected and counted cash for a branch and lists the recent differences with
 * their total. _load() fetches the branches and up to thirty records, then rebuild() draws the
 * loading face, the failure or the full page from the members. _save() checks the two amounts,
 * stores actual minus expected, posts an alert for a large shortage and loads again. The amount
 * and notes fields live as long as the screen and are moved into each newly built form, so typed
 * text survives a redraw. The form and the list share one chosen branch, _branch.
 */
#include "app/screens/operations/cash_variance_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

// --- rules

bool cashVarianceIsShortage(double variance)
{
    // The bound itself is no shortage: -500 gives false and -500.01 gives true. A surplus never
    // counts, however large.
    return moneyCompare(variance, -500) < 0;
}

// The difference is actual minus expected and keeps its sign: expected 900 and counted 300 pass
// -600 to the text, followed by both amounts.
QString cashVarianceAlertMessage(
    const QString& date, const QString& branchName, double expected, double actual)
{
    return QStringLiteral("Cash shortage ") + date + QStringLiteral(" — ") + branchName
        + QStringLiteral(": EGP ") + revenueWhole(moneyMinus(actual, expected)) + QStringLiteral(" (expected ")
        + revenueWhole(expected) + QStringLiteral(", counted ") + revenueWhole(actual) + QLatin1Char(')');
}

// Surpluses and shortages offset each other: variances of 100 and -40 total 60.
double cashVarianceTotal(const Rows& records)
{
    return moneySum(records, "variance");
}

// The plus is added by hand for zero and above; a negative figure brings its own minus from the
// number's text.
QString cashVarianceFigure(double variance)
{
    return (moneySign(variance) >= 0 ? QStringLiteral("+") : QString()) + withCurrency(revenueWhole(variance), QLatin1Char(' '));
}

// Gives a stored amount without rounding it to whole pounds, unlike the variance figures. Null
// reads as "0", an integer keeps its digits, 250.0 takes the whole-number form and 250.45 stays
// "250.45". A value that isn't a number goes through toText().
QString cashVarianceStored(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return QStringLiteral("0");
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number()) {
        const double d = v.get<double>();
        // Doubles below 1e15 hold whole numbers exactly, so they can be written in full. Fifteen
        // significant digits hide binary noise in the rest, such as a tail of zeros ending in a
        // stray 6.
        return d == std::floor(d) && std::abs(d) < 1e15 ? wholeText(d)
                                                        : QString::number(d, 'g', 15);
    }
    return toText(v);
}

// --- the screen

CashVarianceScreen::CashVarianceScreen(QWidget* parent)
    : QWidget(parent)
    , _date(platform::clock().nowLocal().date())
{
    setObjectName(QStringLiteral("CashVarianceScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setAutoRaise(true);
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 20));
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Cash Variance")),
        app::tr(QStringLiteral("Daily cash reconciliation")), refresh, this));
    QPointer<CashVarianceScreen> self(this);
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    // The two counts are typed amounts; a refused one says why under its field.
    _expected = new NumberField(NumberRules::amount(), this);
    _expected->edit()->setObjectName(QStringLiteral("expectedField"));
    _actual = new NumberField(NumberRules::amount(), this);
    _actual->edit()->setObjectName(QStringLiteral("actualField"));
    // Until rebuild() puts them into the form, the fields are bare children of the screen and
    // would show in its corner, so they stay hidden.
    for (NumberField* f : { _expected, _actual }) {
        f->edit()->setMinimumHeight(40);
        f->hide();
    }
    _notes = new QPlainTextEdit(this);
    _notes->setObjectName(QStringLiteral("notesField"));
    _notes->setFixedHeight(60);
    _notes->hide();
    rebuild();
    _load();
}

QLineEdit* CashVarianceScreen::expectedField() const
{
    return _expected->edit();
}

QLineEdit* CashVarianceScreen::actualField() const
{
    return _actual->edit();
}

// Looks only in the branches of the last successful load.
QString CashVarianceScreen::_branchName(const QString& id) const
{
    return revenueBranchName(_branches, id);
}

// Waits twice, first for the branches and then for the records, and stores both together at the
// end. A run overtaken by a newer one fails the generation test and changes nothing, so branches
// and records on show come from the same run.
QCoro::Task<> CashVarianceScreen::_load()
{
    QPointer<CashVarianceScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    // The app-wide selection is only a starting value: once _branch is set, here or by a box,
    // later loads keep it.
    if (!_branch)
        _branch = AppState::instance().selectedBranchId();
    try {
        const Rows branches = co_await RefData::branches();
        // Only the screen's life is tested here. An overtaken run still sends its query, and its
        // answer is dropped by the generation test after the second wait.
        if (!self)
            co_return;
        auto q = platform::backend::BackendClient::instance().from(QStringLiteral("cash_variance"));
        q.select(QStringLiteral("id, date, expected, actual, variance, notes, branch_id, branches(name)"));
        // The branch is read after the wait, so the filter follows the current choice rather than
        // the one at the start of the call.
        if (self->_branch)
            q.eq(QStringLiteral("branch_id"), *self->_branch);
        q.order(QStringLiteral("date")).limit(30);
        const Json rows = co_await q.execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_branches = branches;
        self->_records = rowsOf(rows);
        // With nothing chosen, the first branch becomes the form's choice, so a count can be saved
        // without opening the box. An empty branch list leaves it unset, and _save() then asks for
        // a branch.
        if (!self->_branch && !branches.empty())
            self->_branch = rowText(branches.front(), "id");
        self->_loading = false;
        // An earlier failure must be cleared before the redraw, because rebuild() shows it in
        // preference to the records.
        self->_failure.clear();
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_loading = false;
        // A failed read is no "No records yet": the failure takes the records' place.
        self->_failure = failureLine(QStringLiteral("Could not load cash variance: "), why);
        self->rebuild();
        emit self->loaded();
    }
}

// Runs in a fixed order: check the input, copy it, insert the record, post the alert if needed,
// then clear the form and reload. An insert that fails ends the run with the fields left as typed;
// an alert that fails does not, since the record is already stored.
QCoro::Task<> CashVarianceScreen::_save()
{
    if (_saving)
        co_return;
    QPointer<CashVarianceScreen> self(this);
    if (!_branch) {
        platform::ui::showSnackBar(this, app::tr(QStringLiteral("Select a branch first.")), colmera::warning);
        co_return;
    }
    // An empty field stops the save without a message; the checks below are for text that was
    // typed.
    if (_expected->text().isEmpty() || _actual->text().isEmpty())
        co_return;
    // A count that does not read in full ("1,200", a lone blank) is refused under its
    // field, not stored as 0.
    const bool expectedOk = _expected->check();
    // Both checks run before either result is tested, so two bad amounts each show their reason at
    // once. Joining the calls with && would skip the second.
    const bool actualOk = _actual->check();
    if (!expectedOk || !actualOk)
        co_return;
    const std::optional<double> expected = _expected->value();
    const std::optional<double> actual = _actual->value();
    if (!expected || !actual)
        co_return;
    // Branch, date and notes are copied before the first wait. The form can still change while the
    // insert runs, and the alert has to describe the record that was stored.
    const QString branchId = *_branch;
    const QString day = _date.toString(Qt::ISODate);
    // Stored and judged to the piastre: 250.45 - 750.45 is -500, not -500.00000000000006.
    const double variance = moneyMinus(*actual, *expected);
    const QString notes = _notes->toPlainText();
    const QString branchName = _branchName(branchId);
    _saving = true;
    // Redraws with _saving set, which disables the submit button and shows the ellipsis on it.
    rebuild();
    auto& db = platform::backend::BackendClient::instance();
    Json row = Json::object();
    row["branch_id"] = platform::toUtf8(branchId);
    row["date"] = platform::toUtf8(day);
    row["expected"] = moneyRound(*expected);
    row["actual"] = moneyRound(*actual);
    row["variance"] = variance;
    // Notes left empty are stored as null rather than as an empty text.
    row["notes"] = notes.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(notes));
    try {
        co_await db.from(QStringLiteral("cash_variance")).insert(row).execute();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self)
            co_return;
        // The flag is cleared and the form redrawn, otherwise the submit button would stay
        // disabled after a failure.
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
        self->_saving = false;
        self->rebuild();
        co_return;
    }
    // Expected 1000 and counted 400 give -600 and post an alert; counted 800 gives -200 and posts
    // none. The record comes first, so no alert is sent for a count that failed to store.
    if (cashVarianceIsShortage(variance)) {
        Json alert = Json::object();
        alert["type"] = "finance";
        alert["branch_id"] = platform::toUtf8(branchId);
        alert["message"] = platform::toUtf8(cashVarianceAlertMessage(day, branchName, *expected, *actual));
        alert["is_read"] = false;
        try {
            // This insert uses no member, so the alert is still posted when the screen was closed
            // after the record went in.
            co_await db.from(QStringLiteral("alerts")).insert(alert).execute();
        } catch (...) {
            const QString why = friendlyError(std::current_exception());
            // The message says that the variance is saved, so the user doesn't enter the same
            // count again; the run then carries on as a success.
            if (self)
                platform::ui::showSnackBar(self,
                    failureLine(QStringLiteral("Variance saved, but the shortage alert could not be posted: "), why),
                    colmera::warning);
        }
    }
    if (!self)
        co_return;
    // The fields are emptied only after the record is stored. They outlive the redraw, so the old
    // amounts would otherwise reappear in the next form.
    self->_expected->setText({});
    self->_actual->setText({});
    self->_notes->clear();
    platform::ui::showSnackBar(self,
        app::tr(QStringLiteral("Variance logged: ")) + withCurrency(revenueWhole(variance), QLatin1Char(' ')),
        moneySign(variance) >= 0 ? colmera::success : colmera::danger);
    // Cleared before _load(), so the form drawn at the end of the load has its submit button
    // enabled again.
    self->_saving = false;
    emit self->saved();
    self->_load();
}

// The date belongs to the next record and does not filter the list, so a redraw is enough and
// nothing is fetched.
void CashVarianceScreen::_setDate(QDate day)
{
    _date = day;
    rebuild();
}

// The list's box passes true, as its records depend on the branch. The form's box passes false:
// the records stay as loaded until the next load, which filters by the new choice.
void CashVarianceScreen::_chooseBranch(const QString& id, bool reload)
{
    _branch = id;
    if (reload)
        _load();
    else
        rebuild();
}

void CashVarianceScreen::_pickDate()
{
    // Today is read at each opening, so a screen left open past midnight offers the new day; later
    // days are out of range.
    const QDate today = platform::clock().nowLocal().date();
    const auto picked = platform::ui::pickDate(this, _date, QDate(2024, 1, 1), today,
        app::tr(QStringLiteral("Date")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    // A cancelled picker gives no value and the date stays as it was.
    if (picked)
        _setDate(*picked);
}

// Makes either of the two branch boxes: compact is the narrow one beside the list's heading, and
// reload says whether a choice fetches the records again.
QComboBox* CashVarianceScreen::_branchBox(QWidget* parent, bool compact, bool reload)
{
    auto* box = new QComboBox(parent);
    for (const Json& b : _branches)
        box->addItem(rowText(b, "name"), rowText(b, "id"));
    if (_branch) {
        // A branch that is not in the list gives index -1, which leaves the box with no selection
        // instead of showing a wrong name.
        const int i = box->findData(*_branch);
        box->setCurrentIndex(i);
    }
    if (compact) {
        box->setFixedWidth(140);
        QFont f = box->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        box->setFont(f);
    } else {
        box->setMinimumHeight(40);
    }
    QPointer<CashVarianceScreen> self(this);
    // activated comes from the user's choice and not from setCurrentIndex(), so filling the box
    // during a redraw can't start another one.
    connect(box, &QComboBox::activated, this, [self, box, reload](int) {
        if (!self)
            return;
        const QString id = box->currentData().toString();
        // The choice redraws the page and so discards this very box. Queuing the call lets the box
        // finish its signal first, and the id is copied out beforehand because the box may be gone
        // by then.
        QMetaObject::invokeMethod(
            self,
            [self, id, reload] {
                if (self)
                    self->_chooseBranch(id, reload);
            },
            Qt::QueuedConnection);
    });
    return box;
}

// Replaces the whole body, so the boxes, labels and buttons are new after each call; only the
// three input fields carry over.
void CashVarianceScreen::rebuild()
{
    // The fields are taken back by the screen before the old body is replaced. Left inside the old
    // form, they would be deleted with it, along with the typed text.
    for (QWidget* f :
        { static_cast<QWidget*>(_expected), static_cast<QWidget*>(_actual), static_cast<QWidget*>(_notes) }) {
        f->setParent(this);
        f->hide();
    }
    QVBoxLayout* col = replaceBody(_col, _body, this, bodyPlacedByCaller, {}, -1);
    _col->addWidget(_body, 1);
    if (_loading) {
        col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading variance records...")), _body), 1);
        return;
    }
    // The page is skipped on a failure, although records from an earlier load may still be held;
    // the face offers another load.
    if (!_failure.isEmpty()) {
        col->addWidget(loadFailureFace(_failure, [this] { _load(); }, _body), 1);
        return;
    }
    const auto& s = colmera::scheme();
    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 12, 16, 20);
    v->setSpacing(12);

    const double total = _totalVariance();
    // A total of zero counts as even and gets the success colour and the check mark.
    const bool even = moneySign(total) >= 0;
    const QColor tone = even ? colmera::success : colmera::danger;
    auto* summary = revenueBox(page, QStringLiteral("varianceSummary"), colmera::withOpacity(tone, 0.08),
        colmera::withOpacity(tone, 0.3));
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(16, 14, 16, 14);
    sh->addWidget(new platform::ui::GlyphWidget(
        even ? platform::ui::Glyph::CheckCircle : platform::ui::Glyph::Warning, tone, 28, summary));
    auto* sv = new QVBoxLayout;
    sv->addWidget(
        revenueText(app::tr(QStringLiteral("Total Variance (30 days)")), 12, QFont::DemiBold, tone, summary));
    auto* totalText = revenueText(cashWholeMoney(total), 22, QFont::Bold, tone, summary);
    totalText->setObjectName(QStringLiteral("totalVariance"));
    sv->addWidget(totalText);
    sh->addLayout(sv, 1);
    v->addWidget(summary);

    _form = revenueBox(page, QStringLiteral("cashCountForm"), s.surface, s.line);
    auto* fv = new QVBoxLayout(_form);
    fv->setContentsMargins(16, 14, 16, 16);
    fv->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(revenueText(app::tr(QStringLiteral("Log Cash Count")), 16, QFont::Bold, s.ink, _form), 1);
    auto* dateChip = new QPushButton(_date.toString(Qt::ISODate), _form);
    dateChip->setObjectName(QStringLiteral("dateChip"));
    dateChip->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Calendar, colmera::accent, 16));
    paintChip(dateChip, s.accentTint, s.green, {}, 8, QStringLiteral("padding:6px 10px;font-weight:600;"));
    QPointer<CashVarianceScreen> self(this);
    connect(dateChip, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickDate();
    });
    head->addWidget(dateChip);
    fv->addLayout(head);
    fv->addWidget(revenueText(app::tr(QStringLiteral("Branch")), 12, QFont::DemiBold, s.secondaryText, _form));
    auto* formBranch = _branchBox(_form, false, false);
    formBranch->setObjectName(QStringLiteral("formBranch"));
    fv->addWidget(formBranch);
    auto* pair = new QHBoxLayout;
    const QString currency = QStringLiteral(" (") + egp() + QLatin1Char(')');
    for (auto [label, f] : { std::pair { app::tr(QStringLiteral("Expected")) + currency, _expected },
             std::pair { app::tr(QStringLiteral("Actual")) + currency, _actual } }) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(revenueText(label, 12, QFont::DemiBold, s.secondaryText, _form));
        // Qt hides a widget when its parent changes, so show() has to follow each move into the
        // form; the notes field below needs the same.
        f->setParent(_form);
        f->show();
        cell->addWidget(f);
        pair->addLayout(cell, 1);
    }
    fv->addLayout(pair);
    fv->addWidget(
        revenueText(app::tr(QStringLiteral("Notes (optional)")), 12, QFont::DemiBold, s.secondaryText, _form));
    _notes->setParent(_form);
    _notes->show();
    fv->addWidget(_notes);
    auto* submit = new QPushButton(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Submit")), _form);
    submit->setObjectName(QStringLiteral("submitButton"));
    submit->setMinimumHeight(46);
    // The disabled button shows that a save is running, and the test at the start of _save() stops
    // a second one however it is called.
    submit->setEnabled(!_saving);
    paintSolidButton(submit, colmera::accent.name(), 10, QStringLiteral("font-weight:600;"),
        cssColor(colmera::withOpacity(colmera::accent, 0.6)));
    connect(submit, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    fv->addWidget(submit);
    v->addWidget(_form);

    auto* recentHead = new QHBoxLayout;
    recentHead->addWidget(
        revenueText(app::tr(QStringLiteral("Recent Records")), 16, QFont::Bold, s.ink, page), 1);
    // With fewer than two branches there is nothing to switch between, so the list gets no box;
    // the form keeps its own.
    if (_branches.size() >= 2) {
        auto* listBranch = _branchBox(page, true, true);
        listBranch->setObjectName(QStringLiteral("listBranch"));
        recentHead->addWidget(listBranch);
    }
    v->addLayout(recentHead);
    if (_records.empty()) {
        auto* none = revenueBox(page, QStringLiteral("noRecords"), s.surface, s.line);
        auto* nv = new QVBoxLayout(none);
        nv->setContentsMargins(16, 20, 16, 20);
        auto* t
            = revenueText(app::tr(QStringLiteral("No records yet")), 13, QFont::Normal, s.mutedText, none);
        t->setHAlign(Qt::AlignHCenter);
        nv->addWidget(t);
        v->addWidget(none);
    }
    for (const Json& r : _records)
        v->addWidget(_record(r, page));
    v->addStretch();
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
}

// Draws one record. The sign of its variance sets border, icon and figure together, with zero
// treated as a surplus.
QWidget* CashVarianceScreen::_record(const Json& row, QWidget* parent)
{
    const auto& s = colmera::scheme();
    const double variance = rowNumber(row, "variance");
    const bool over = moneySign(variance) >= 0;
    const QColor tone = over ? colmera::success : colmera::danger;
    auto* card = revenueBox(
        parent, QStringLiteral("record_") + rowText(row, "id"), s.surface, colmera::withOpacity(tone, 0.45));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    auto* iconBox = revenueBox(card, QStringLiteral("icon_") + rowText(row, "id"),
        colmera::withOpacity(tone, 0.12), colmera::withOpacity(tone, 0.12));
    iconBox->setFixedSize(38, 38);
    auto* ib = new QHBoxLayout(iconBox);
    ib->setContentsMargins(0, 0, 0, 0);
    ib->addWidget(
        new platform::ui::GlyphWidget(
            over ? platform::ui::Glyph::ArrowUp : platform::ui::Glyph::ArrowDown, tone, 20, iconBox),
        0, Qt::AlignCenter);
    h->addWidget(iconBox, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    // The name comes from the branch row joined by the query. If the record has none, the card
    // says "Unknown" instead of leaving a blank heading.
    const Json& branch = rowField(row, "branches");
    const QString name = branch.is_object() ? rowText(branch, "name") : QString();
    v->addWidget(
        revenueText(name.isEmpty() ? app::tr(QStringLiteral("Unknown")) : name, 14, QFont::Bold, s.ink, card));
    v->addWidget(revenueText(rowText(row, "date"), 11, QFont::Normal, s.mutedText, card));
    // These two amounts are shown as stored, fractions included, while the variance at the card's
    // end is in whole pounds.
    v->addWidget(revenueText(app::tr(QStringLiteral("Expected: ")) + withCurrency(cashVarianceStored(row, "expected"))
            + QStringLiteral("  ") + app::tr(QStringLiteral("Actual: "))
            + withCurrency(cashVarianceStored(row, "actual")),
        12, QFont::Normal, s.secondaryText, card));
    const QString notes = rowText(row, "notes");
    if (!notes.isEmpty()) {
        auto* n = styledText(notes, TextStyle::of(11, QFont::Normal, s.mutedText), card);
        QFont f = n->textFont();
        f.setItalic(true);
        n->setTextFont(f);
        // Long notes are held to one line, so they can't stretch the card.
        n->setMaxLines(1);
        v->addWidget(n);
    }
    h->addLayout(v, 1);
    auto* fig = revenueText(cashVarianceFigure(variance), 14, QFont::Bold, tone, card);
    fig->setObjectName(QStringLiteral("varianceFigure"));
    h->addWidget(fig, 0, Qt::AlignVCenter);
    return card;
}

QUILLORA_REGISTER_SCREEN(CashVarianceScreen)

} // namespace app
