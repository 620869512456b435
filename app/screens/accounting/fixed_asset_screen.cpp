/*
 * Reads the fixed assets, their depreciation entries and the branches, and shows a register with
 * cost, accumulated depreciation and net book value per asset and in total. The calculations and
 * the check of a new asset are free functions that need no widget; the screen feeds them its
 * loaded rows. A load replaces the rows and the read status together, then the whole body is drawn
 * again from them. Only the asset read is essential: when depreciation fails, the figures that
 * depend on it are masked through the status. A new asset goes from the sheet through the draft
 * rules to an insert, and then a full reload.
 */
#include "app/screens/accounting/fixed_asset_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/screens/projects/projects_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/format_accounting.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

using platform::backend::SortOrder;

// Links the failed read to the figures it spoils: readAssets marks this key as failed, and the
// summary and the cards ask the status for the same key before showing a depreciation figure.
const QString kAssetDepreciationKey = QStringLiteral("depreciation");

// Sets only the table and the columns. The sort order is passed separately to readAllPages, so a
// new caller has to choose one there.
platform::backend::QueryBuilder assetFrom(const char* table, const char* columns)
{
    auto q = platform::backend::BackendClient::instance().from(QString::fromLatin1(table));
    q.select(QString::fromLatin1(columns));
    return q;
}

// The text arrives ready to show: _assetCard translates the category first but passes the branch
// name and the date as they are stored.
QWidget* assetChip(platform::ui::Glyph glyph, const QString& shown, QWidget* parent)
{
    const auto& s = colmera::scheme();
    QWidget* chip = revenueBox(parent, QStringLiteral("metaChip"), s.raised, Qt::transparent, 8);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(6, 2, 8, 2);
    h->setSpacing(4);
    h->addWidget(new platform::ui::GlyphWidget(glyph, s.mutedText, 12, chip));
    h->addWidget(revenueText(shown, 11, QFont::Normal, s.mutedText, chip));
    return chip;
}

// The assets (newest first), their depreciation entries (oldest first; a failed read is
// noted in the status) and the branches (none when their read fails), page by page.
struct AssetsRead {
    Rows assets, depreciation, branches;
    DataStatus status;
};

// The three reads run one after another. The first stands outside any try, so its exception leaves
// the coroutine and ends in the failure branch of _load; the other two are caught here, and the
// register still opens without them.
QCoro::Task<AssetsRead> readAssets()
{
    AssetsRead read;
    const QList<FinanceOrderTerm> newest { { QStringLiteral("created_at"), SortOrder::Descending } };
    read.assets
        = co_await readAllPages(assetFrom("fixed_assets",
                                    "id, name, category, branch_id, acquire_date, cost, salvage_value, "
                                    "useful_life_months, method, status, created_at"),
            newest);
    try {
        // Oldest first is a rule that fixedAssetAccumulated depends on: it takes the last book
        // value it meets as the current one.
        const QList<FinanceOrderTerm> oldest { { QStringLiteral("created_at"), SortOrder::Ascending } };
        read.depreciation = co_await readAllPages(
            assetFrom("depreciation_entries", "id, asset_id, period, amount, book_value, created_at"),
            oldest);
    } catch (...) {
        // Without the entries no accumulated figure is known: they show as "—", not as 0.
        read.status.fail(kAssetDepreciationKey, cashErrorText(std::current_exception()),
            app::tr(QStringLiteral("Depreciation")));
    }
    try {
        const QList<FinanceOrderTerm> byName { { QStringLiteral("name"), SortOrder::Descending } };
        read.branches = co_await readAllPages(assetFrom("branches", "id, name"), byName);
    } catch (...) {
        read.branches.clear(); // only the branch chips go missing
    }
    co_return read;
}

} // namespace

// --- rules

double fixedAssetAccumulated(const Rows& depreciation, const QString& assetId, double cost)
{
    // Two answers are built in one pass: the sum of the amounts, and the last recorded book value.
    // With a cost of 1000 and entries of 100 (book value 900) and 100 (book value 800), the book
    // value wins and gives 1000 - 800 = 200. Entries without any book value fall back to the sum,
    // and an asset with no entries gets 0.
    MoneySum sum;
    std::optional<double> bookValue;
    for (const Json& e : depreciation) {
        if (rowText(e, "asset_id") != assetId)
            continue;
        sum += rowNumber(e, "amount");
        // An entry with no book value leaves the earlier one standing; reading the null as a
        // number would lose the difference between "not recorded" and a real figure.
        if (!rowField(e, "book_value").is_null())
            bookValue = rowNumber(e, "book_value");
    }
    // A book value above the cost would make the accumulated depreciation negative, so it is
    // passed over: with a cost of 1000 and a book value of 1200 the sum of the amounts is
    // returned. A book value equal to the cost is accepted and gives 0.
    if (bookValue && moneyCompare(cost, *bookValue) >= 0)
        return moneyMinus(cost, *bookValue);
    return sum.value();
}

double fixedAssetNbv(double cost, double accumulated)
{
    // There is no floor at zero: a cost of 1000 with summed amounts of 1100 gives -100, which
    // fixedAssetNbvColour then shows in the danger colour.
    return moneyMinus(cost, accumulated);
}

QColor fixedAssetNbvColour(double nbv)
{
    // Zero counts as danger too, so an asset written down completely is not shown in the success
    // colour.
    return moneySign(nbv) > 0 ? colmera::success : colmera::danger;
}

FixedAssetBadge fixedAssetBadge(const QString& status)
{
    // An empty status gives a badge with no text, which _assetCard takes as the sign to draw no
    // pill. A status that is present but matches neither case below, whatever its spelling, is
    // shown as active. The comparison ignores case.
    if (status.isEmpty())
        return {};
    const QString s = status.toLower();
    if (s == QLatin1String("disposed"))
        return { QStringLiteral("Disposed"), colmera::danger };
    if (s == QLatin1String("fully_depreciated"))
        return { QStringLiteral("Fully Depreciated"), colmera::warning };
    return { QStringLiteral("Active"), colmera::success };
}

FixedAssetDraft fixedAssetDraft(const QString& name, const QString& category, const QString& typedCost,
    const QString& typedSalvage, const QString& typedLife, const QDate& acquireDate,
    const std::optional<QString>& branchId)
{
    // The checks run in the order name, cost, salvage, life and stop at the first that fails, so
    // there is one refusal at most. The row is set only at the very end; a draft without a row
    // therefore carries the reason in English, which the sheet translates when it shows it.
    FixedAssetDraft d;
    if (name.trimmed().isEmpty()) {
        d.refusal = QStringLiteral("Enter an asset name");
        return d;
    }
    // The cost has to be settled before the salvage value, because it is the upper limit for it.
    // Text that does not parse is refused in the same way as zero or a negative amount.
    const std::optional<double> cost = parseTypedNumber(typedCost);
    if (!cost || moneySign(*cost) <= 0) {
        d.refusal = QStringLiteral("Enter the acquisition cost");
        return d;
    }
    double salvage = 0;
    // A blank salvage value is allowed and stays 0; only typed text is parsed and can be refused.
    if (!typedSalvage.trimmed().isEmpty()) {
        const std::optional<double> typed = parseTypedNumber(typedSalvage);
        // Both ends are allowed: with a cost of 1200, salvage values of 0 and 1200 pass, while
        // 1300 is refused.
        if (!typed || moneySign(*typed) < 0 || moneyCompare(*typed, *cost) > 0) {
            d.refusal = QStringLiteral("Enter a salvage value from 0 up to the cost");
            return d;
        }
        salvage = moneyRound(*typed);
    }
    // Whole months, at least one: a straight line over 0 months has no slope.
    static const QRegularExpression wholeMonths(QStringLiteral("^[0-9]{1,4}$"));
    const QString life = typedLife.trimmed();
    // The pattern admits one to four digits, so toInt cannot overflow. Anything else becomes 0 and
    // is caught by the check below: "60" gives 60, while "12.5", "-5" and "12000" all give 0 and
    // are refused, as is a typed "0".
    const int months = wholeMonths.match(life).hasMatch() ? life.toInt() : 0;
    if (months < 1) {
        d.refusal = QStringLiteral("Enter the useful life in whole months, like 60");
        return d;
    }
    Json row = Json::object();
    row["name"] = name.trimmed().toStdString();
    const QString cat = category.trimmed();
    // A blank category is stored as null and not as an empty string. The branch further down is
    // handled differently: without one, its key is left out of the row altogether.
    row["category"] = cat.isEmpty() ? Json(nullptr) : Json(cat.toStdString());
    row["acquire_date"] = acquireDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    row["cost"] = moneyRound(*cost);
    row["salvage_value"] = salvage;
    row["useful_life_months"] = months;
    row["method"] = "straight_line";
    row["status"] = "active";
    if (branchId && !branchId->isEmpty())
        row["branch_id"] = branchId->toStdString();
    d.row = row;
    return d;
}

// --- the screen

FixedassetsScreen::FixedassetsScreen(QWidget* parent)
    : QWidget(parent)
{
    // The frame supplies the column that _rebuild places the body in, so it has to come before the
    // first _rebuild. The callback passed here starts a fresh load.
    _col = acctScreenFrame(this, QStringLiteral("FixedassetsScreen"), QStringLiteral("Fixed Assets"),
        QStringLiteral("Asset register & depreciation"), [this] { _load(); });
    _rebuild();
    _load();
}

double FixedassetsScreen::_accumulated(const QString& assetId, double cost) const
{
    return fixedAssetAccumulated(_depreciation, assetId, cost);
}

QString FixedassetsScreen::_branchName(const Json& branchId) const
{
    // An empty result stands for a null id, an id that matches no branch, and a branch list that
    // failed to load. _assetCard leaves out the chip in all three cases. Ids are compared as text.
    if (branchId.is_null())
        return {};
    const QString id = toText(branchId);
    for (const Json& b : _branches)
        if (rowText(b, "id") == id)
            return rowText(b, "name");
    return {};
}

double FixedassetsScreen::grossCost() const
{
    return moneySum(_assets, "cost");
}

double FixedassetsScreen::accumulatedTotal() const
{
    // Adds up per asset and not straight over the entries, because each asset may use its book
    // value instead of its amounts. Entries whose asset is not in the list therefore add nothing.
    // Each asset scans the entire entry list, so the work grows with assets times entries.
    MoneySum total;
    for (const Json& a : _assets)
        total += _accumulated(rowText(a, "id"), rowNumber(a, "cost"));
    return total.value();
}

QCoro::Task<LoadOutcome> FixedassetsScreen::_load()
{
    // The flag is set before the redraw, so the loading widget replaces the page before the read
    // begins. The earlier rows stay in memory meanwhile but are not drawn.
    _loading = true;
    _rebuild();
    // Both callbacks receive the screen as an argument and capture nothing. The new data is stored
    // before settleLoad is called, since that is given _rebuild, which draws from these members.
    return _loads.run(
        this, readAssets,
        [](FixedassetsScreen& s, AssetsRead read) {
            s._assets = std::move(read.assets);
            s._depreciation = std::move(read.depreciation);
            s._branches = std::move(read.branches);
            s._status = read.status;
            settleLoad(&s, s._loading, &FixedassetsScreen::_rebuild);
        },
        [](FixedassetsScreen& s, const std::exception_ptr& e) {
            // After a failed load nothing of an earlier one is kept: rows, entries, branches and
            // the partial failure status are dropped together, so the page cannot mix old figures
            // with the failure message.
            s._assets.clear();
            s._depreciation.clear();
            s._branches.clear();
            s._status.reset();
            settleLoad(&s, s._loading, &FixedassetsScreen::_rebuild,
                failureLine(QStringLiteral("Could not load fixed assets: "), cashErrorText(e)));
        });
}

QCoro::Task<bool> FixedassetsScreen::_saveAsset(Json row)
{
    // The screen can be destroyed while the insert is running, so after the wait it is reached
    // only through this pointer. The row is taken by value so that the coroutine owns it across
    // the wait.
    QPointer<FixedassetsScreen> self(this);
    try {
        co_await acctInsert(QStringLiteral("fixed_assets"), row);
    } catch (...) {
        acctSaveFailed(self, QStringLiteral("Could not save asset"));
        co_return false;
    }
    // The insert has already succeeded here, so the answer is true even when the screen is gone;
    // only the message and the reload are skipped.
    if (!self)
        co_return true;
    platform::ui::showSnack(self, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Asset created")));
    // The result is returned only after the reload has ended, so a caller that waits for it also
    // waits for the new list. The outcome of the reload does not change it: the asset is saved
    // either way.
    co_await self->_load();
    co_return true;
}

void FixedassetsScreen::_openNewAssetSheet()
{
    const AcctSheet form = acctSheet(this, QStringLiteral("newAssetSheet"), QStringLiteral("New Asset"));
    platform::ui::BottomSheet* sheet = form.sheet;
    QWidget* content = form.content;
    QVBoxLayout* col = form.col;
    auto labelled = [&](QBoxLayout* into, const char* label, QWidget* input) {
        into->addLayout(acctLabelled(QString::fromLatin1(label), input, content, 4), 1);
    };
    QLineEdit* name = acctLineEdit(QStringLiteral("assetName"), app::tr(QStringLiteral("Asset name")), content);
    labelled(col, "Name", name);
    QLineEdit* category = acctLineEdit(
        QStringLiteral("assetCategory"), app::tr(QStringLiteral("e.g. Kitchen Equipment")), content);
    labelled(col, "Category", category);
    auto* money = new QHBoxLayout;
    // Cost and salvage are typed amounts, the life whole months; a refused one says why
    // under its own field.
    auto* cost = new NumberField(acctLineEdit(QStringLiteral("assetCost"), QStringLiteral("0"), content),
        NumberRules::amount(), content);
    auto* salvage = new NumberField(acctLineEdit(QStringLiteral("assetSalvage"), QStringLiteral("0"), content),
        NumberRules::amount().optional(), content);
    labelled(money, "Cost", cost);
    labelled(money, "Salvage Value", salvage);
    col->addLayout(money);
    auto* lifeRow = new QHBoxLayout;
    auto* life = new NumberField(acctLineEdit(QStringLiteral("assetLife"), QStringLiteral("60"), content),
        NumberRules::whole(), content);
    // The field starts with a real value and not just a hint, so a user who leaves it alone
    // submits 60 months.
    life->setText(QStringLiteral("60"));
    labelled(lifeRow, "Useful Life (months)", life);
    const QDate today = platform::clock().nowLocal().date();
    QPushButton* acquire = acctDateButton(today, QStringLiteral("acquireDate"), content, QDate(2000, 1, 1));
    acquire->setFixedHeight(40);
    labelled(lifeRow, "Acquire Date", acquire);
    col->addLayout(lifeRow);
    QPushButton* create
        = acctSubmitButton(app::tr(QStringLiteral("Create Asset")), QStringLiteral("createAsset"), content);
    col->addWidget(create);

    QPointer<FixedassetsScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(create, &QPushButton::clicked, sheet,
        [self, guard, create, name, category, cost, salvage, life, acquire] {
            // The handler holds the screen and the sheet through guarded pointers and does nothing
            // once either is gone, or while the button is disabled.
            if (!self || !guard || !create->isEnabled())
                return;
            // The three number fields are all checked before the decision to stop, so each wrong
            // field shows its message at once. Returning after the first failure would make the
            // user find them one by one.
            const std::optional<double> typedCost
                = cost->checkedPositive(QStringLiteral("Enter the acquisition cost"));
            const bool salvageOk = salvage->check();
            const bool lifeOk
                = life->checkedPositive(QStringLiteral("Enter the useful life in whole months, like 60"))
                      .has_value();
            if (!typedCost || !salvageOk || !lifeOk)
                return;
            // This rule spans two fields, so it comes after each has passed by itself. A blank
            // salvage value has no value here and skips the comparison.
            if (salvage->value() && *salvage->value() > *typedCost) {
                salvage->setError(QStringLiteral("Enter a salvage value from 0 up to the cost"));
                return;
            }
            // The draft repeats the number rules on the raw text and builds the row. The name is
            // checked nowhere else in the sheet, so a blank one is refused here and told in a
            // snack. The date comes from the button's "date" property, and the branch is the one
            // selected at the moment of the click.
            const FixedAssetDraft draft
                = fixedAssetDraft(name->text(), category->text(), cost->text(), salvage->text(), life->text(),
                    acquire->property("date").toDate(), AppState::instance().selectedBranchId());
            if (!draft.row) {
                platform::ui::showSnack(guard, platform::ui::SnackTone::Neutral, app::tr(draft.refusal));
                return;
            }
            // The row is copied into the closure because the draft ends with this handler, while
            // the save may go on after it.
            acctSubmitSheet(guard, create, [self, row = *draft.row] { return self->_saveAsset(row); });
        });
    acctOpenSheet(form);
}

QWidget* FixedassetsScreen::_summaryHeader(QWidget* parent)
{
    const double gross = grossCost();
    const double accumulated = accumulatedTotal();
    // When the depreciation read failed, the entry list is empty, so the accumulated total would
    // come out as 0 and the net book value as the full gross cost. The figures that rest on it
    // therefore pass through the status. The gross cost needs only the assets and is always shown.
    const bool known = _status.ok(kAssetDepreciationKey);
    const AcctDarkCard summary = acctDarkCard(parent, QStringLiteral("assetsSummary"), 10);
    QWidget* card = summary.card;
    QVBoxLayout* v = summary.v;
    const QColor onDark = summary.ink;
    const QColor pale = colmera::darkSecondaryText;
    auto* head = new QHBoxLayout;
    head->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::City, onDark, 16, card));
    head->addWidget(
        revenueText(app::tr(QStringLiteral("Net Book Value")), 12, QFont::Normal, onDark, card), 1);
    v->addLayout(head);
    const double netBook = fixedAssetNbv(gross, accumulated);
    auto* nbv = revenueText(_status.text(kAssetDepreciationKey, fmtLedgerMoney(netBook)), 26,
        QFont::ExtraBold, onDark, card);
    nbv->setObjectName(QStringLiteral("netBookValue"));
    v->addWidget(nbv);
    auto* minis = new QHBoxLayout;
    minis->addWidget(projectMetric(QStringLiteral("Gross Cost"), fmtLedgerMoney(gross), pale, onDark,
                         QStringLiteral("grossCost"), card, 17),
        1);
    // The warning colour needs a total that is both known and above zero; otherwise the figure
    // keeps the ordinary ink of the card.
    minis->addWidget(projectMetric(QStringLiteral("Accum. Depreciation"),
                         _status.text(kAssetDepreciationKey, fmtLedgerMoney(accumulated)), pale,
                         known && moneySign(accumulated) > 0 ? colmera::darkColors.warning : onDark,
                         QStringLiteral("accumulated"), card, 17),
        1);
    v->addLayout(minis);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // Repeats the gross and net figures computed above next to the asset count, so the chips
    // cannot differ from the larger numbers.
    const std::array<std::pair<QString, QString>, 3> buckets { {
        { QStringLiteral("Assets"), fmtNum(double(_assets.size()), 0) },
        { QStringLiteral("Gross"), fmtLedgerMoney(gross) },
        { QStringLiteral("NBV"), _status.text(kAssetDepreciationKey, fmtLedgerMoney(netBook)) },
    } };
    for (const auto& [label, shown] : buckets) {
        QWidget* chip = revenueBox(
            card, QStringLiteral("bucketChip"), colmera::withOpacity(colmera::white, 0.1), Qt::transparent, 10);
        auto* cv = new QVBoxLayout(chip);
        cv->setContentsMargins(10, 6, 10, 6);
        cv->setSpacing(1);
        cv->addWidget(revenueText(app::tr(label), 10, QFont::Normal, pale, chip));
        cv->addWidget(revenueText(shown, 12, QFont::Bold, onDark, chip));
        chips->addWidget(chip, 1);
    }
    v->addLayout(chips);
    return card;
}

QWidget* FixedassetsScreen::_assetCard(const Json& asset, QWidget* parent)
{
    const auto& s = colmera::scheme();
    QWidget* card = revenueBox(parent, QStringLiteral("assetCard"), s.surface, s.line, 12);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    QString name = rowText(asset, "name").trimmed();
    if (name.isEmpty())
        name = app::tr(QStringLiteral("Unnamed asset"));
    head->addWidget(revenueText(name, 14, QFont::Bold, s.ink, card), 1);
    const FixedAssetBadge badge = fixedAssetBadge(rowText(asset, "status"));
    if (!badge.text.isEmpty()) {
        QWidget* pill = cashPill(app::tr(badge.text), badge.color, card);
        pill->setObjectName(QStringLiteral("statusBadge"));
        head->addWidget(pill, 0, Qt::AlignTop);
    }
    v->addLayout(head);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(6);
    const QString category = rowText(asset, "category").trimmed();
    if (!category.isEmpty())
        meta->addWidget(assetChip(platform::ui::Glyph::Shop, app::tr(category), card));
    const QString branch = _branchName(rowField(asset, "branch_id"));
    if (!branch.isEmpty())
        meta->addWidget(assetChip(platform::ui::Glyph::Pin, branch, card));
    const QString acquired = rowText(asset, "acquire_date");
    if (!acquired.isEmpty())
        meta->addWidget(assetChip(platform::ui::Glyph::Calendar, acquired, card));
    meta->addStretch();
    v->addLayout(meta);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    paintInk(rule, s.line);
    v->addWidget(rule);
    // Uses the same calculation per asset that accumulatedTotal adds up, so the cards and the
    // summary follow one rule. Change it in fixedAssetAccumulated and not here.
    const double cost = rowNumber(asset, "cost");
    const double accumulated = _accumulated(rowText(asset, "id"), cost);
    const double nbv = fixedAssetNbv(cost, accumulated);
    auto* cells = new QHBoxLayout;
    cells->addWidget(projectMetric(QStringLiteral("Cost"), fmtLedgerMoney(cost), s.mutedText, s.ink,
                         QStringLiteral("cost"), card, 13),
        1);
    cells->addWidget(projectMetric(QStringLiteral("Accum. Dep."),
                         _status.text(kAssetDepreciationKey, fmtLedgerMoney(accumulated)), s.mutedText,
                         s.mutedText, QStringLiteral("accumulatedDep"), card, 13),
        1);
    cells->addWidget(
        projectMetric(QStringLiteral("NBV"), _status.text(kAssetDepreciationKey, fmtLedgerMoney(nbv)),
            s.mutedText, fixedAssetNbvColour(nbv), QStringLiteral("nbv"), card, 13),
        1);
    v->addLayout(cells);
    return card;
}

void FixedassetsScreen::_rebuild()
{
    // The body is never updated in place: a new one is built from the current members and swapped
    // for the old one at the end. Anything that changes the rows, the status or the loading flag
    // has to call this to be seen.
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else {
        const auto& s = colmera::scheme();
        next = new QWidget(this);
        auto* outer = new QVBoxLayout(next);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        const AcctPage list = acctScrollPage(next);
        QWidget* page = list.page;
        QVBoxLayout* v = list.v;
        v->setSpacing(10);
        // The callbacks for the banner and the button check this pointer before they touch the
        // screen.
        QPointer<FixedassetsScreen> self(this);
        auto* banner = acctStatusBanner(_status, {}, [self] {
            if (self)
                self->_load();
        }, page);
        v->addWidget(banner);
        v->addWidget(_summaryHeader(page));
        auto* title = new QHBoxLayout;
        title->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::City, colmera::accent, 16, page));
        title->addWidget(revenueText(app::tr(QStringLiteral("Assets")), 15, QFont::Bold, s.ink, page), 1);
        v->addLayout(title);
        // The summary and the title stay when there are no assets; the empty message only takes
        // the place of the cards.
        if (_assets.empty())
            v->addWidget(acctEmptyState(QStringLiteral("No assets recorded yet"), page));
        // The callback reads _assets when it is called and not a copy taken now, so the index is
        // checked against the current size, and one past the end gives no card.
        pageListAsSeen(list.scroll, v, int(_assets.size()), [this](int at, QWidget* column) {
            return std::size_t(at) < _assets.size() ? _assetCard(_assets[std::size_t(at)], column) : nullptr;
        });
        acctFinishPage(list, outer, next, app::tr(QStringLiteral("New Asset")), QStringLiteral("newAssetButton"),
            [self] {
                if (self)
                    self->_openNewAssetSheet();
            });
    }
    costsReplace(_col, _body, next);
    // A stretch factor belongs to the layout's entry for one widget, so it has to be set again
    // after each swap for the new body to fill the height.
    _col->setStretchFactor(_body, 1);
}

QUILLORA_REGISTER_SCREEN(FixedassetsScreen)

} // namespace app
