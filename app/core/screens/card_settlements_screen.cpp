/*
 * Loads up to 200 card settlements with their branch names and shows them as summary figures, a
 * list of slips and a detail sheet for the slip tapped. _load is the one place that fetches: it
 * sets the loading flag, the rows or the error, and rebuild then draws the body from those fields.
 * The free functions at the top turn a row into its state, totals and text lines, so the list, the
 * badge and the sheet agree with each other. Callbacks and coroutines hold the screen through a
 * QPointer, because it can be closed while they wait.
 */
#include "app/core/screens/card_settlements_screen.h"
#include "app/core/screens/screen_parts.h"

#include "app/core/l10n/translations.h"
#include "app/core/utils/receipt_photos.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/topbar.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace core {

namespace {

using app::Json;

platform::ui::TextBlock* setlText(const QString& s, const app::TextStyle& style, QWidget* parent)
{
    return app::styledText(s, style, parent);
}

} // namespace

// --- rules

double settlementAmount(const Json& row, std::string_view column)
{
    return app::rowNumber(row, column);
}

// The order of the tests decides: a row marked reconciled is good whatever its figures are, and
// revenue is looked at after that. The amount in the label is the stored variance, not worked out
// here. With reconciled false, pos_revenue 12000 and variance 840 the row is "over" by 840; with
// pos_revenue 0 or missing it is still awaiting.
SettlementState settlementStateOf(const Json& row)
{
    if (app::rowFlag(row, "reconciled"))
        return { SettlementState::Kind::reconciled, core::tr(QStringLiteral("Reconciled")),
            QlSeverity::good };
    if (settlementAmount(row, "pos_revenue") > 0)
        return { SettlementState::Kind::over,
            core::tr(QStringLiteral("Over by")) + QLatin1Char(' ') + qcEgp(settlementAmount(row, "variance")),
            QlSeverity::attention };
    return { SettlementState::Kind::awaiting, core::tr(QStringLiteral("Awaiting POS")), QlSeverity::info };
}

// The settled sum takes in rows of every state, while reconciled rows add to neither counter.
// Three slips of 1000 (reconciled), 2000 (over) and 500 (awaiting) give settled 3500, over 1 and
// awaiting 1.
SettlementSummary settlementSummaryOf(const app::Rows& rows)
{
    SettlementSummary s;
    for (const Json& r : rows) {
        s.settled += settlementAmount(r, "grand_total");
        const SettlementState st = settlementStateOf(r);
        if (st.kind == SettlementState::Kind::over)
            ++s.over;
        else if (st.kind == SettlementState::Kind::awaiting)
            ++s.awaiting;
    }
    return s;
}

QString settlementFirstLine(const Json& row)
{
    QString line = app::rowText(row, "settled_on");
    const QString terminal = app::rowText(row, "terminal_id");
    // The "T" is fixed text in both languages; the detail line uses the translated word instead.
    if (!terminal.isEmpty())
        line += QStringLiteral(" · T") + terminal;
    return line;
}

QString settlementDetailLine(const Json& row)
{
    // The day goes in unchecked and so keeps its place at the front; the separator appears once a
    // terminal or a batch follows it.
    QStringList parts { app::rowText(row, "settled_on") };
    const QString terminal = app::rowText(row, "terminal_id");
    if (!terminal.isEmpty())
        parts << core::tr(QStringLiteral("Terminal")) + QLatin1Char(' ') + terminal;
    const QString batch = app::rowText(row, "batch_number");
    if (!batch.isEmpty())
        parts << core::tr(QStringLiteral("Batch")) + QLatin1Char(' ') + batch;
    return parts.join(QStringLiteral(" · "));
}

// --- the screen

CardSettlementsScreen::CardSettlementsScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = app::pageScreenColumn(this, QStringLiteral("CardSettlementsScreen"));
    _col->addWidget(new AppTopBar(core::tr(QStringLiteral("Card Settlements")),
        core::tr(QStringLiteral("Scanned close-batch history")), nullptr, this));
    QPointer<CardSettlementsScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // _loading starts out true, so this first draw shows the loading view before any request is
    // made.
    rebuild();
    _load();
}

QCoro::Task<> CardSettlementsScreen::_load()
{
    QPointer<CardSettlementsScreen> self(this);
    // Each call takes the next number, and an answer counts while its number is still the latest.
    // If a refresh starts during the first load, the first holds 1 and the second 2; when the
    // first answer arrives it finds 2 and is dropped, so a slow old answer can't replace newer
    // rows.
    const quint64 generation = ++_generation;
    _loading = true;
    // Without this reset a successful retry would still end on the error view, because rebuild
    // tests _error before it looks at the rows.
    _error.reset();
    rebuild();
    try {
        auto q = platform::backend::BackendClient::instance().from(QStringLiteral("card_settlements"));
        // branches(name) brings the branch along as a nested object, which _row and _showDetail
        // read from the "branches" field. A column added to either of them has to be added to this
        // list too. The limit also bounds the summary, whose figures cover the loaded rows and not
        // the whole table.
        q.select(QStringLiteral(
                     "id, settled_on, terminal_id, batch_number, visa, mastercard, meeza, amex, other_card, "
                     "card_total, cash_total, grand_total, pos_revenue, variance, reconciled, txn_count, "
                     "receipt_url, branches(name)"))
            .order(QStringLiteral("settled_on"))
            .limit(200);
        const Json rows = co_await q.execute();
        // The screen may have been destroyed during the wait, so from here on members are reached
        // through self and after this test.
        if (!self || generation != self->_generation)
            co_return;
        // Replaced on success alone: after a failed refresh rows() still returns the former list
        // while the error view is on screen.
        self->_rows = app::rowsOf(rows);
        app::settleLoad(self.data(), self->_loading, &CardSettlementsScreen::rebuild);
    } catch (...) {
        const QString why = app::failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // Stored before settleLoad, which is handed rebuild, so that the redraw finds the error
        // and shows the retry view.
        self->_error = why;
        app::settleLoad(self.data(), self->_loading, &CardSettlementsScreen::rebuild);
    }
}

// Draws the body afresh from the fields, testing loading first, then the error, then the rows.
// Widgets of the former body must not be kept across a call, which is why handlers capture the
// screen and not its children.
void CardSettlementsScreen::rebuild()
{
    QVBoxLayout* col = app::replaceBody(_col, _body, this, app::bodyPlacedByCaller, {}, -1);
    // Stretch 1 gives the body the height left under the top bar.
    _col->addWidget(_body, 1);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
        return;
    }
    if (_error) {
        col->addWidget(_errorState(_body), 1);
        return;
    }
    QScrollArea* scroll = nullptr;
    QVBoxLayout* v = nullptr;
    QWidget* inner = app::scrollColumn(_body, 14, scroll, v);
    // Computed from the rows on each draw, so there is no stored total to keep in step. With no
    // rows the summary still stands, showing zeros above the empty notice.
    const SettlementSummary sum = settlementSummaryOf(_rows);
    auto* summary = new QcSummary(
        { { core::tr(QStringLiteral("Settled")), qcEgp(sum.settled), std::nullopt },
            { core::tr(QStringLiteral("Over POS")), QString::number(sum.over),
                sum.over >= 1 ? std::optional<QColor>(ql::warning) : std::nullopt },
            { core::tr(QStringLiteral("Awaiting POS")), QString::number(sum.awaiting), std::nullopt } },
        inner);
    summary->setObjectName(QStringLiteral("settlementSummary"));
    v->addWidget(summary);
    if (_rows.empty()) {
        auto* empty
            = new QcEmpty(platform::ui::Glyph::Info, core::tr(QStringLiteral("No settlements scanned yet")),
                core::tr(QStringLiteral("Scan a close-batch slip from Settlement Slip.")), inner);
        empty->setObjectName(QStringLiteral("noSettlements"));
        v->addWidget(empty, 1);
    } else {
        QList<QWidget*> rows;
        for (const Json& r : _rows)
            rows << _row(r, inner);
        auto* panel = new QcListPanel(
            core::tr(QStringLiteral("Slips")), rows, int(_rows.size()), std::nullopt, inner);
        panel->setObjectName(QStringLiteral("slipsPanel"));
        v->addWidget(panel);
        v->addStretch();
    }
    // The column takes the content width (760) rather than its contents' narrow hint.
    inner->setMinimumWidth(760);
    scroll->setWidget(new QcContent(inner));
    col->addWidget(scroll, 1);
}

// Shows the stored failure text with a retry button. Retry goes through _load, which clears the
// error and redraws, so this box is replaced while its own request runs.
QWidget* CardSettlementsScreen::_errorState(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("settlementsError"));
    auto* v = new QVBoxLayout(box);
    v->addWidget(new QcEmpty(platform::ui::Glyph::Error,
                     core::tr(QStringLiteral("Could not load settlements")), _error.value_or(QString()), box),
        1);
    QPointer<CardSettlementsScreen> self(this);
    auto* retry = new QcSecondaryButton(
        core::tr(QStringLiteral("Retry")),
        [self] {
            if (self)
                self->_load();
        },
        platform::ui::Glyph::Refresh, app::colmera::scheme().green, false, box);
    retry->setObjectName(QStringLiteral("retryButton"));
    v->addWidget(retry, 0, Qt::AlignHCenter);
    v->addStretch();
    return box;
}

QWidget* CardSettlementsScreen::_row(const Json& row, QWidget* parent)
{
    const SettlementState st = settlementStateOf(row);
    const Json& branch = app::rowField(row, "branches");
    // A settlement without a joined branch has no object here; the name stays empty and the row's
    // title becomes a dash.
    const QString name = branch.is_object() ? app::rowText(branch, "name") : QString();
    QcRow::Options o;
    o.lines << settlementFirstLine(row)
            << core::tr(QStringLiteral("Card")) + QLatin1Char(' ')
            + qcEgp(settlementAmount(row, "card_total")) + QStringLiteral(" · ")
            + core::tr(QStringLiteral("Cash")) + QLatin1Char(' ')
            + qcEgp(settlementAmount(row, "cash_total"));
    o.value = qcEgp(settlementAmount(row, "grand_total"));
    o.badge = new QlBadge(st.label, st.severity);
    QPointer<CardSettlementsScreen> self(this);
    // The handler needs a copy of its own: row refers into _rows, which a later load replaces, and
    // a tap can come long after this method has returned.
    const Json copy = row;
    o.onTap = [self, copy] {
        if (self)
            self->_showDetail(copy);
    };
    auto* w = new QcRow(name.isEmpty() ? QStringLiteral("—") : name, st.severity, o, parent);
    w->setObjectName(QStringLiteral("slip_") + app::rowText(row, "id"));
    return w;
}

// One line of the sheet, label on the left and amount on the right. A given colour tints both
// texts; without one they use the scheme's ink.
QWidget* CardSettlementsScreen::_detailRow(
    const QString& label, double amount, QWidget* parent, bool bold, std::optional<QColor> color)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    const QColor ink = color.value_or(app::colmera::scheme().ink);
    const int weight = bold ? QFont::Bold : QFont::Normal;
    h->addWidget(setlText(label, QlText::body(ink, weight), w), 1);
    auto* value = setlText(qcEgp(amount), QlText::body(ink, weight, true), w);
    // The name is built from the label as shown, so for translated labels it changes with the
    // language.
    value->setObjectName(QStringLiteral("amount_") + label);
    h->addWidget(value);
    return w;
}

// Builds the sheet from the row handed in, without another request. The figures are those of the
// last load, and the stored totals are shown as they are rather than added up again here.
platform::ui::BottomSheet* CardSettlementsScreen::_showDetail(const Json& row)
{
    auto* sheet = new platform::ui::BottomSheet(window(), 1.0);
    sheet->setObjectName(QStringLiteral("settlementDetail"));
    // The sheet deletes itself when closed, so the returned pointer is good until then and callers
    // must not delete it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(app::colmera::scheme().surface);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 18, 20, 20);
    v->setSpacing(6);
    const SettlementState st = settlementStateOf(row);
    const Json& branch = app::rowField(row, "branches");
    auto* head = new QHBoxLayout;
    head->addWidget(
        setlText(branch.is_object() ? app::rowText(branch, "name") : QString(), QlText::title(), content), 1);
    head->addWidget(new QlBadge(st.label, st.severity, content));
    v->addLayout(head);
    v->addWidget(setlText(settlementDetailLine(row), QlText::small(), content));
    v->addSpacing(8);
    // The column name is the label in lower case, so a label here must stay the same word as its
    // column. These names are shown untranslated.
    for (const char* network : { "Visa", "Mastercard", "Meeza", "Amex" })
        v->addWidget(_detailRow(QString::fromLatin1(network),
            settlementAmount(row, QString::fromLatin1(network).toLower().toStdString()), content));
    v->addWidget(
        _detailRow(core::tr(QStringLiteral("Other card")), settlementAmount(row, "other_card"), content));
    v->addWidget(new QlDivider(0, content));
    v->addWidget(_detailRow(
        core::tr(QStringLiteral("Card subtotal")), settlementAmount(row, "card_total"), content, true));
    v->addWidget(_detailRow(core::tr(QStringLiteral("Cash")), settlementAmount(row, "cash_total"), content));
    v->addWidget(_detailRow(
        core::tr(QStringLiteral("Grand total")), settlementAmount(row, "grand_total"), content, true));
    v->addWidget(new QlDivider(0, content));
    v->addWidget(_detailRow(
        core::tr(QStringLiteral("POS sales that day")), settlementAmount(row, "pos_revenue"), content));
    // Takes the colour of the row's state, so the difference matches the badge at the top of the
    // sheet.
    v->addWidget(_detailRow(core::tr(QStringLiteral("Difference")), settlementAmount(row, "variance"),
        content, true, qlSeverityColor(st.severity)));
    // The test is for null and not for zero: a count of 0 still gets its line, while an unknown
    // count gets none.
    const Json& txns = app::rowField(row, "txn_count");
    if (!txns.is_null()) {
        auto* t = setlText(app::toText(txns) + QLatin1Char(' ') + core::tr(QStringLiteral("transactions")),
            QlText::caption(), content);
        t->setObjectName(QStringLiteral("txnLine"));
        v->addWidget(t);
    }
    const QString receipt = app::rowText(row, "receipt_url");
    if (!receipt.isEmpty()) {
        // The handler captures the path by value, since the row reference is not kept beyond this
        // call.
        QPointer<CardSettlementsScreen> self(this);
        auto* view = new QcSecondaryButton(
            core::tr(QStringLiteral("View receipt")),
            [self, receipt] {
                if (self)
                    self->_openReceipt(receipt);
            },
            platform::ui::Glyph::Gallery, app::colmera::scheme().green, false, content);
        view->setObjectName(QStringLiteral("viewReceipt"));
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        v->addSpacing(8);
        v->addWidget(view);
    }
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
    return sheet;
}

// The path is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller has returned and the link is still being fetched.
QCoro::Task<> CardSettlementsScreen::_openReceipt(QString path)
{
    QPointer<CardSettlementsScreen> self(this);
    try {
        const QString link = co_await platform::backend::BackendClient::instance()
                                 .storage(QStringLiteral("settlement-receipts"))
                                 .createSignedUrl(path, 60);
        if (!self)
            co_return;
        // Only an https link leaves the application; the link itself is never written down.
        const bool opened = isSecurePhotoLink(link) && platform::launcher::launchExternal(QUrl(link));
        // A refused link and a failed launch end in the same message. The && above keeps a refused
        // link from reaching the launcher at all.
        if (!opened)
            platform::ui::showSnackBar(self, core::tr(QStringLiteral("Could not open receipt")), ql::danger);
        emit self->receiptOpened(opened);
    } catch (...) {
        const QString why = app::failureOwnText(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, app::failureLine(core::tr(QStringLiteral("Error")), why), ql::danger);
        // A failure is also reported through the signal, so a listener learns the outcome either
        // way as long as the screen still exists.
        emit self->receiptOpened(false);
    }
}

QUILLORA_REGISTER_SCREEN(CardSettlementsScreen)

} // namespace core
