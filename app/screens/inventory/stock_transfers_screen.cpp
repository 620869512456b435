/*
 * Lists the latest stock transfers as cards, opens one in a sheet to dispatch or receive it, and
 * creates new ones from a second sheet. Loading fills `_transfers` and `_branches`, and rebuild()
 * draws the page from them; a finished write closes its sheet and loads again instead of patching
 * the list. `_busy` is shared by _advance and _create, so one write runs at a time. The free
 * functions hold the rules (plan, titles, next step, product match) and touch no widget. Since the
 * work is done in coroutines, the screen may be gone after an await and is checked through a
 * QPointer.
 */
#include "app/screens/inventory/stock_transfers_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/unsettled_write.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace app {

QUILLORA_REGISTER_SCREEN(StockTransfersScreen)

namespace {

// Text on the light sheets: their colours stay light in both themes.
QLabel* transferSheetText(const QString& s, const QColor& color, int px, bool bold, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    stockPageSide(l, parent);
    l->setTextFormat(Qt::PlainText);
    paintInk(l, color, px, bold ? 700 : 400, QStringLiteral("background:transparent;"));
    return l;
}

// The status colour is used as it is on the light sheets and adapted by invInk on the page; the
// pill's tint takes the plain colour in both cases.
QLabel* transferChip(const QString& status, QWidget* parent, bool onLight)
{
    const QColor c = transferStatusColor(status);
    const QColor ink = onLight ? c : invInk(c);
    auto* l = new QLabel(statusText(status).toUpper(), parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("statusChip"));
    paintTintedPill(
        l, ink, c, 0.12, 8, QStringLiteral("3px 8px"), QStringLiteral("font-size:11px;font-weight:700;"));
    return l;
}

QString transferOneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

// The latest transfers and the branches they move between (closed ones too).
struct TransfersRead {
    Rows transfers, branches;
};

// Reads at most 100 transfers, then the branches. An exception in either read leaves the function
// without a result, so the screen never gets one list without the other.
QCoro::Task<TransfersRead> readTransfers()
{
    const Json rows
        = co_await platform::backend::BackendClient::instance()
              .from(QStringLiteral("stock_transfers"))
              .select(QStringLiteral("id, transfer_no, transfer_date, status, from_branch_id, to_branch_id"))
              .order(QStringLiteral("transfer_date"))
              .limit(100)
              .execute();
    Rows branches = co_await RefData::branches(false);
    co_return TransfersRead { rowsOf(rows), std::move(branches) };
}

} // namespace

QColor transferStatusColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return colmera::warning;
    if (status == QLatin1String("in_transit"))
        return colmera::info;
    if (status == QLatin1String("received"))
        return colmera::success;
    // A status not named above, closed or unknown, gets the muted colour rather than an error.
    return colmera::mutedText;
}

// A transfer without a number is named by the first eight characters of its id: "3f2a91c4-77de"
// becomes "#3f2a91c4".
QString transferTitle(const Json& transfer)
{
    if (!rowField(transfer, "transfer_no").is_null())
        return rowText(transfer, "transfer_no");
    return QLatin1Char('#') + rowText(transfer, "id").left(8);
}

// Returns the name of the server function that moves the transfer on, or an empty string where
// there is no further step; _advance refuses on the empty one. The statuses here must stay the
// same as in transferNextStepLabel, or the sheet would offer a button that does nothing.
QString transferNextStep(const QString& status)
{
    if (status == QLatin1String("pending"))
        return QStringLiteral("dispatch_transfer");
    if (status == QLatin1String("in_transit"))
        return QStringLiteral("receive_transfer");
    return {};
}

// The English button text, translated by _open; an empty one means the sheet gets no button.
QString transferNextStepLabel(const QString& status)
{
    if (status == QLatin1String("pending"))
        return QStringLiteral("Dispatch");
    if (status == QLatin1String("in_transit"))
        return QStringLiteral("Receive (accept all quantities)");
    return {};
}

QString transferSentText(const Json& line)
{
    // A missing unit and an empty one both read as kilograms, so 12 without a unit gives "12.0
    // kg".
    const QString unit = rowField(line, "unit").is_null() || rowText(line, "unit").isEmpty() ? QStringLiteral("kg")
                                                                                       : rowText(line, "unit");
    return transferOneDecimal(rowNumber(line, "qty_sent")) + QLatin1Char(' ') + app::tr(unit);
}

std::optional<QString> transferReceivedText(const Json& line)
{
    // Null means not received yet and gives no text; a received 0 is a real figure and shows as "
    // → 0.0".
    if (rowField(line, "qty_received").is_null())
        return std::nullopt;
    return QStringLiteral(" → ") + transferOneDecimal(rowNumber(line, "qty_received"));
}

QColor transferReceivedColor(const Json& line)
{
    // Compares the stored figures, not the rounded texts: 9.96 received of 10 sent reads "10.0"
    // and is still red.
    return rowNumber(line, "qty_received") >= rowNumber(line, "qty_sent") ? colmera::success : colmera::danger;
}

// Returns either the first refusal met, as untranslated English for the caller to translate, or
// the lines ready to be stored. Branches are checked before lines, and the lines from top to
// bottom, so the user sees one problem at a time.
std::variant<QString, QList<TransferPlanLine>> transferPlan(const std::optional<QString>& from,
    const std::optional<QString>& to, const QList<TransferLineDraft>& lines)
{
    if (!from || !to || from->isEmpty() || to->isEmpty() || *from == *to)
        return QStringLiteral("Select different branches");
    QList<TransferPlanLine> out;
    for (const TransferLineDraft& l : lines) {
        const QString name = l.name.trimmed();
        // A line counts as blank when all three texts are empty after trimming. It is dropped
        // without complaint, so a form of blank lines alone ends at "Add at least one item".
        if (name.isEmpty() && l.qty.trimmed().isEmpty() && l.cost.trimmed().isEmpty())
            continue; // a blank line
        if (name.isEmpty())
            return QStringLiteral("Enter the product name of every line");
        const std::optional<double> q = parseTypedNumber(l.qty);
        // Written as a negated comparison so that a value which is not a number is refused along
        // with 0 and negatives.
        if (!q || !(*q > 0))
            return QStringLiteral("Enter a quantity above 0 for ") + name;
        TransferPlanLine p;
        p.name = name;
        p.qty = *q;
        // An empty cost stays unset and is stored as null, while a typed 0 is accepted and stored
        // as 0.
        if (!l.cost.trimmed().isEmpty()) {
            const std::optional<double> c = parseTypedNumber(l.cost);
            if (!c || *c < 0)
                return QStringLiteral("Enter a valid cost for ") + name;
            p.cost = *c;
        }
        out << p;
    }
    if (out.isEmpty())
        return QStringLiteral("Add at least one item");
    return out;
}

// Builds the header without its id, as _create needs it both to recognise a repeated form and as
// the base of the row it inserts.
Json transferHeaderRow(const QString& number, const QDate& date, const QString& from, const QString& to)
{
    // A blank number becomes null, not an empty string: transferTitle falls back to the id on null
    // alone, so an empty string would leave the card without a title.
    const QString n = number.trimmed();
    return Json { { "transfer_no", n.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(n)) },
        { "transfer_date", platform::toUtf8(date.toString(Qt::ISODate)) },
        { "from_branch_id", platform::toUtf8(from) }, { "to_branch_id", platform::toUtf8(to) } };
}

// Expects the rows of a lookup that ignores case. A single match is taken even if its case
// differs: "tomato" takes a lone "Tomato". With more than one, the spelling must be exact, so
// "tomato" against "Tomato" and "TOMATO" gives none. No match also gives none, and the line is
// then stored by its name without a product.
std::optional<QString> transferProductId(const Rows& matches, const QString& name)
{
    if (matches.size() == 1)
        return rowText(matches.front(), "id");
    for (const Json& m : matches)
        if (rowText(m, "name") == name)
            return rowText(m, "id");
    return std::nullopt;
}

StockTransfersScreen::StockTransfersScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StockTransfersScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Draws once before the first read, so the top bar is there while it runs. The load's task is
    // not awaited.
    rebuild();
    _load();
}

void StockTransfersScreen::say(const QString& message, const QColor& color)
{
    platform::ui::showSnackBar(this, message, color);
    // Sends the same text out as a signal, so the message can be followed without looking at the
    // snack bar.
    emit notice(message);
}

// Hands ScreenLoad the loading flag, the redraw, the lead of the failure message, the reader and
// the function that stores its result. Both lists are replaced together, so the cards and the
// branch choices come from the same load.
QCoro::Task<LoadOutcome> StockTransfersScreen::_load()
{
    return _loads.runSettled(this, &StockTransfersScreen::_loading, &StockTransfersScreen::rebuild,
        QStringLiteral("Could not load stock transfers: "), readTransfers,
        [](StockTransfersScreen& s, TransfersRead read) {
            s._transfers = std::move(read.transfers);
            s._branches = std::move(read.branches);
        });
}

// Empties the column and builds it anew: the top bar first, then the loading widget, the empty
// text or the cards. The "Transfer" button is therefore there in all three states, and no pointer
// to a widget of the column may be kept across a call.
void StockTransfersScreen::rebuild()
{
    taskClearColumn(_col);
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<StockTransfersScreen> self(this);
    auto* add = new QPushButton(QStringLiteral("\u21C4  ") + app::tr(QStringLiteral("Transfer")), this);
    add->setObjectName(QStringLiteral("newTransferButton"));
    add->setMinimumHeight(36);
    add->setCursor(Qt::PointingHandCursor);
    paintSolidButton(add, colmera::accent.name(), 12, QStringLiteral("padding:0 16px;font-weight:700;"));
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_newTransfer();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Stock Transfers"), QStringLiteral("Inter-branch movements"), add, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_transfers.empty()) {
        _col->addWidget(taskCentredText(app::tr(QStringLiteral("No transfers yet")), this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 8, &c), 1);
    for (const Json& t : _transfers) {
        const QString status = rowText(t, "status");
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* edge = new QFrame(w);
        edge->setFixedSize(4, 40);
        paintRoundedFill(edge, transferStatusColor(status).name(), 2);
        h->addWidget(edge);
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        QLabel* title = stockLabel(transferTitle(t), sc.ink, 14, true, this, w);
        title->setObjectName(QStringLiteral("transferTitle"));
        v->addWidget(title);
        v->addWidget(stockLabel(rowText(t, "transfer_date"), sc.mutedText, 12, false, this, w));
        h->addLayout(v, 1);
        h->addWidget(transferChip(status, w, false), 0, Qt::AlignVCenter);
        AppCard::Options o;
        o.padding = QMargins(10, 10, 14, 10);
        // The tap handler keeps its own copy of the row, because a load replaces `_transfers` and
        // a reference into it would dangle.
        const Json row = t;
        o.onTap = [self, row] {
            if (self)
                self->_open(row);
        };
        auto* card = new AppCard(w, o);
        card->setObjectName(QStringLiteral("transferCard"));
        card->setProperty("transferId", rowText(t, "id"));
        c->addWidget(card);
    }
    c->addStretch(1);
}

// Reads the lines of one transfer and shows them in a sheet, with a button where a next step
// exists. The transfer is taken by value, so that it stays valid in the coroutine while the
// request runs.
QCoro::Task<> StockTransfersScreen::_open(Json transfer)
{
    QPointer<StockTransfersScreen> self(this);
    Rows lines;
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("stock_transfer_lines"))
                              .select(QStringLiteral("id, product_name, qty_sent, qty_received, unit"))
                              .eq(QStringLiteral("transfer_id"), rowText(transfer, "id"))
                              .limit(200)
                              .execute();
        lines = rowsOf(rows);
    } catch (...) {
        // The text is made from the exception before the screen is touched. After the message the
        // function goes on, so the sheet opens with the transfer's status and date but no lines.
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load transfer lines: "), why), colmera::danger);
    }
    if (!self)
        co_return;
    const QString status = rowText(transfer, "status");
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(self, QStringLiteral("transferSheet"),
        app::tr(QStringLiteral("Transfer")) + QLatin1Char(' ')
            + (rowField(transfer, "transfer_no").is_null() ? QString() : ltrIsolated(rowText(transfer, "transfer_no"))),
        &col);
    // The sheet's content widget owns what is added below, so these widgets go when the sheet
    // does.
    QWidget* content = col->parentWidget();
    col->addWidget(transferChip(status, content, true), 0, Qt::AlignLeading);
    col->addWidget(
        transferSheetText(rowText(transfer, "transfer_date"), colmera::mutedText, 12, false, content));
    for (const Json& l : lines) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("transferLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->addWidget(transferSheetText(rowText(l, "product_name"), colmera::ink, 14, false, row), 1);
        QLabel* sent = transferSheetText(transferSentText(l), colmera::ink, 14, true, row);
        sent->setObjectName(QStringLiteral("lineSent"));
        h->addWidget(sent);
        if (const std::optional<QString> r = transferReceivedText(l)) {
            QLabel* got = transferSheetText(*r, transferReceivedColor(l), 14, true, row);
            got->setObjectName(QStringLiteral("lineReceived"));
            h->addWidget(got);
        }
        col->addWidget(row);
    }
    const QString label = transferNextStepLabel(status);
    if (!label.isEmpty()) {
        auto* act = new QPushButton(app::tr(label), content);
        act->setObjectName(QStringLiteral("advanceButton"));
        act->setMinimumHeight(44);
        // The button wears the colour of the status it leads to: info for a pending transfer, as
        // in_transit has, and success for one in transit, as received has.
        const QColor tone = status == QLatin1String("pending") ? colmera::info : colmera::success;
        paintSolidButton(act, colmera::fillUnderWhite(tone).name(), 10, QStringLiteral("font-weight:700;"),
            colmera::mutedText.name());
        QPointer<QPushButton> button(act);
        connect(act, &QPushButton::clicked, content, [self, transfer, button] {
            // Also covers a creation still running, as both writes share the flag; the test comes
            // before the button is disabled, so a refused click leaves it usable.
            if (!self || self->_busy)
                return;
            if (button)
                button->setEnabled(false);
            // The coroutine lambda has no captures on purpose: the closure is a temporary that is
            // gone after the first suspension, while parameters are copied into the coroutine and
            // live as long as it does.
            [](QPointer<StockTransfersScreen> s, Json t, QPointer<QPushButton> b) -> QCoro::Task<> {
                const bool ok = co_await s->_advance(t);
                // After a success the button stays disabled, since its step is done and the sheet
                // closes; after a refusal or a failure it can be pressed again. It may have been
                // deleted meanwhile, hence the test.
                if (!ok && b)
                    b->setEnabled(true);
            }(self, transfer, button);
        });
        col->addWidget(act);
    }
    // Kept so that _advance can close the sheet once the step is through.
    self->_sheet = sheet;
    sheet->open();
}

// Runs the next step of the transfer on the server, then closes the sheet, loads again and
// reports. The result is true once the server has taken the step, even if the screen is gone by
// then, and false when there is no step, another write is running or the request failed.
QCoro::Task<bool> StockTransfersScreen::_advance(Json transfer)
{
    const QString status = rowText(transfer, "status");
    const QString fn = transferNextStep(status);
    if (fn.isEmpty() || _busy)
        co_return false;
    QPointer<StockTransfersScreen> self(this);
    // From here each way out with the screen still alive must clear the flag, or the screen would
    // refuse later writes.
    _busy = true;
    try {
        Json params = Json::object();
        params["p_transfer_id"] = rowField(transfer, "id");
        co_await platform::backend::BackendClient::instance().rpc(fn, params);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return false;
        self->_busy = false;
        self->say(failureLine(QStringLiteral("Error: "), why), colmera::danger);
        co_return false;
    }
    // The step is already done on the server, so a closed screen changes nothing about the answer.
    if (!self)
        co_return true;
    self->_busy = false;
    // The sheet still shows the old status and its button, so it closes before the new rows
    // arrive.
    if (self->_sheet)
        self->_sheet->close();
    // The message waits for the load, so it appears over the list that already shows the new
    // status; the screen is checked again because it may close during the load.
    co_await self->_load();
    if (!self)
        co_return true;
    self->say(app::tr(fn == QLatin1String("dispatch_transfer") ? QStringLiteral("Dispatched ✓")
                                                               : QStringLiteral("Received ✓")),
        platform::ui::snackColor(platform::ui::SnackTone::Neutral));
    co_return true;
}

// Checks the form, looks up the products, inserts the header and then the lines. The lookups and
// the plan come before the first write, so their failures leave nothing stored. The form is taken
// by value, as the sheet that filled it may be gone before the writes end.
QCoro::Task<bool> StockTransfersScreen::_create(Form form)
{
    if (_busy)
        co_return false;
    // The plan is checked before `_busy` is set, so a refusal can return without clearing it.
    const auto plan = transferPlan(form.from, form.to, form.lines);
    if (const QString* refusal = std::get_if<QString>(&plan)) {
        // The tone is chosen by comparing the untranslated sentence, so a change to its wording in
        // transferPlan must be made here too or the colour changes.
        say(app::tr(*refusal),
            *refusal == QLatin1String("Select different branches")
                ? platform::ui::snackColor(platform::ui::SnackTone::Neutral)
                : colmera::warning);
        co_return false;
    }
    const QList<TransferPlanLine> lines = std::get<QList<TransferPlanLine>>(plan);
    QPointer<StockTransfersScreen> self(this);
    _busy = true;
    auto& db = platform::backend::BackendClient::instance();
    QString failure;
    bool nothingWritten = false; // the failure left nothing stored
    // A transfer of the same form whose outcome is unknown left its header id: the repeat
    // takes it, so the header and its lines are recognised, not doubled.
    Json input = Json::array();
    // Built from the plan rather than the typed texts, so blank lines and spaces around a name do
    // not make the same transfer look like another one.
    for (const TransferPlanLine& l : lines)
        input.push_back(Json { { "name", platform::toUtf8(l.name) }, { "qty", l.qty },
            { "cost", l.cost ? Json(*l.cost) : Json(nullptr) } });
    // The header goes in without an id: a fresh id is made on each new attempt, and with it two
    // attempts at the same form would never be equal.
    const UnsettledWrite pending(QStringLiteral("stock transfer"),
        Json { transferHeaderRow(form.number, form.date, *form.from, *form.to), input });
    const std::optional<QStringList> kept = pending.kept();
    // A kept entry holds the single header id passed to pending.failed below; with nothing kept,
    // or a list of another size, the transfer gets a new id.
    const QString headerId = kept && kept->size() == 1 ? kept->front() : newRecordId();
    try {
        // The product lookups come first: a failed lookup leaves nothing written.
        Json rows = Json::array();
        // Holds one entry for each planned line in the same order, none included, because the
        // lines are joined to it by index further down.
        QList<std::optional<QString>> products;
        for (const TransferPlanLine& l : lines) {
            // Two rows are enough to tell a unique match from several, which is what
            // transferProductId decides on.
            const Json found = co_await db.from(QStringLiteral("global_products"))
                                   .select(QStringLiteral("id, name"))
                                   .ilike(QStringLiteral("name"), platform::backend::likeLiteral(l.name))
                                   .limit(2)
                                   .execute();
            // Closing the screen during the lookups abandons the transfer, which is possible here
            // because nothing has been written yet.
            if (!self)
                co_return false;
            products << transferProductId(rowsOf(found), l.name);
        }
        Json headerRow = transferHeaderRow(form.number, form.date, *form.from, *form.to);
        // The id is set by the client, so it is known even if the answer to the insert is lost,
        // and a repeat can send the same one.
        headerRow["id"] = platform::toUtf8(headerId);
        const Json header = co_await db.from(QStringLiteral("stock_transfers"))
                                .insert(std::move(headerRow))
                                .select(QStringLiteral("id"))
                                .single()
                                .execute();
        // From here the transfer is written to its end even when the screen was closed.
        const QString transferId = rowText(header, "id");
        // A line keeps the typed name whether or not a product was recognised, and a missing
        // product or cost goes in as null.
        for (int i = 0; i < lines.size(); ++i) {
            const TransferPlanLine& l = lines[i];
            rows.push_back(Json { { "transfer_id", platform::toUtf8(transferId) },
                { "product_id", products[i] ? Json(platform::toUtf8(*products[i])) : Json(nullptr) },
                { "product_name", platform::toUtf8(l.name) }, { "qty_sent", l.qty },
                { "unit_cost", l.cost ? Json(*l.cost) : Json(nullptr) } });
        }
        // Refused lines take the header out again; lines whose outcome is unknown take
        // nothing back.
        HeaderLines job;
        job.linesTable = QStringLiteral("stock_transfer_lines");
        job.lines = std::move(rows);
        job.headerTable = QStringLiteral("stock_transfers");
        job.headerId = transferId;
        job.linesNotKnown = app::tr(
            QStringLiteral("Not known: whether the transfer's items were saved. Its header was saved; open it and check."));
        job.headerNotKnown
            = app::tr(QStringLiteral("Not known: whether the transfer saved without its items was taken out again."));
        job.headerLeft = QStringLiteral(" — the transfer was saved without its items; open it and check");
        // The rows and the id were moved or copied into the job, so the call does not depend on
        // the screen, which may close while it runs.
        co_await insertLinesOrTakeBackHeader(std::move(job));
        // Reached when header and lines are both stored; an exception from either skips it and
        // goes to the handler, which reports the attempt as failed.
        pending.settled();
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        // Passes on the header id so that a repeat of the form can find it through kept().
        pending.failed(e, { headerId });
        failure = friendlyError(e);
        // A refusal of the header, or of the lines with the header taken out again:
        // nothing stands. Not so after a lost answer, or with the header left.
        bool left = false;
        // The exception is thrown again just to learn its type: RefusedPartLeft means the lines
        // were refused and the header stayed. Other types are swallowed here, as their text is
        // already in `failure`.
        try {
            std::rethrow_exception(e);
        } catch (const RefusedPartLeft&) {
            left = true;
        } catch (...) {
        }
        // Both conditions are needed: a refused header gives true, a header left behind gives
        // false, and so does a lost answer, where claiming that nothing was written could lead to
        // a second transfer.
        nothingWritten = !left && !failureFacts(e).outcomeUnknown;
    }
    if (!self)
        co_return false;
    self->_busy = false;
    // The sheet stays open after a failure with the form as typed, so the user can correct it or
    // send the same form again.
    if (!failure.isEmpty()) {
        self->say(failureLine(QStringLiteral("Error: "), failure)
                + (nothingWritten ? app::tr(QStringLiteral(" — nothing was written")) : QString()),
            colmera::danger);
        co_return false;
    }
    if (self->_sheet)
        self->_sheet->close();
    co_await self->_load();
    if (self)
        self->say(
            QStringLiteral("Transfer created ✓"), platform::ui::snackColor(platform::ui::SnackTone::Neutral));
    co_return true;
}

// Builds the sheet with number, branches and line cards, and returns it already open. Number and
// branches are written to the shared form as they change, while the lines stay in their cards and
// are read when "Create transfer" is pressed.
platform::ui::BottomSheet* StockTransfersScreen::_newTransfer()
{
    QVBoxLayout* col = nullptr;
    auto* sheet
        = taskSheet(this, QStringLiteral("newTransferSheet"), app::tr(QStringLiteral("New transfer")), &col);
    QWidget* content = col->parentWidget();
    // Shared because the handlers use the form long after this function has returned; it is freed
    // with the last of them.
    auto form = std::make_shared<Form>();
    // The date is taken when the sheet opens, and the sheet has no field to change it.
    form->date = platform::clock().nowLocal().date();
    auto* number = taskHintField(
        app::tr(QStringLiteral("Transfer # (optional)")), QStringLiteral("transferNumber"), 40, content);
    connect(number, &QLineEdit::textChanged, content, [form](const QString& t) { form->number = t; });
    col->addWidget(number);
    // Capturing by reference is fine for this helper, which is called just below while the locals
    // exist; the handler it connects outlives them and captures by value.
    auto branchBox = [&](const QString& hint, const QString& name, bool source) {
        auto* box = new QComboBox(content);
        box->setObjectName(name);
        box->setMinimumHeight(40);
        // The hint is an entry with an empty id. Going back to it clears the branch in the form,
        // and transferPlan then refuses the form.
        box->addItem(app::tr(hint), QString());
        for (const Json& b : _branches)
            box->addItem(rowText(b, "name"), rowText(b, "id"));
        // Connected after the box is filled, so the selection of the hint while filling does not
        // reach the form. The same branch can be picked in both boxes; that is refused on
        // creation.
        connect(box, &QComboBox::currentIndexChanged, content, [form, box, source](int) {
            const QString id = box->currentData().toString();
            (source ? form->from : form->to) = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        });
        col->addWidget(box);
    };
    branchBox(QStringLiteral("From branch"), QStringLiteral("fromBranch"), true);
    branchBox(QStringLiteral("To branch"), QStringLiteral("toBranch"), false);
    auto* head = new QHBoxLayout;
    head->addWidget(transferSheetText(app::tr(QStringLiteral("Items")), colmera::ink, 15, true, content), 1);
    auto* addLine = new QPushButton(QStringLiteral("+ ") + app::tr(QStringLiteral("Add")), content);
    addLine->setObjectName(QStringLiteral("addLine"));
    addLine->setFlat(true);
    paintTextButton(addLine, colmera::accent.name());
    head->addWidget(addLine);
    col->addLayout(head);
    auto* linesBox = new QWidget(content);
    auto* linesCol = new QVBoxLayout(linesBox);
    linesCol->setContentsMargins(0, 0, 0, 0);
    linesCol->setSpacing(8);
    col->addWidget(linesBox);
    // Each line card keeps its own draft; the list is rebuilt from the cards.
    auto cards = std::make_shared<QList<QPointer<QWidget>>>();
    // Shows the remove buttons while more than one card is left, so the last line cannot be
    // removed: with two cards, removing one hides the button of the other.
    auto refreshCloseButtons = [cards] {
        int alive = 0;
        for (const auto& c : *cards)
            alive += c ? 1 : 0;
        for (const auto& c : *cards)
            if (c)
                if (auto* x = c->findChild<QToolButton*>(QStringLiteral("removeLine")))
                    x->setVisible(alive > 1);
    };
    // Adds one empty line card and enters it in `cards`. The object names given here are the ones
    // the create handler searches for, so both must change together.
    std::function<void()> appendLine = [linesBox, linesCol, cards, refreshCloseButtons] {
        auto* card = new QFrame(linesBox);
        card->setObjectName(QStringLiteral("lineCard"));
        paintBox(card, colmera::scheme().field, colmera::scheme().line, 10);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(10, 8, 10, 8);
        auto* top = new QHBoxLayout;
        top->addWidget(
            taskHintField(app::tr(QStringLiteral("Product name")), QStringLiteral("lineName"), 36, card), 1);
        auto* x = new QToolButton(card);
        x->setObjectName(QStringLiteral("removeLine"));
        x->setText(QStringLiteral("\u2715"));
        x->setAutoRaise(true);
        top->addWidget(x);
        v->addLayout(top);
        // Quantity and cost are typed amounts; a refused one says why under the line.
        auto* bottom = new QHBoxLayout;
        // The quantity field is created before the cost field, and the create handler relies on
        // that order when it takes them as fields[0] and fields[1]. Both are optional here, since
        // a line may stay blank; the handler asks for the quantity on lines that are not.
        auto* qty = new NumberField(taskHintField(app::tr(QStringLiteral("Qty")), QStringLiteral("lineQty"), 36, card),
            NumberRules::amount().optional(), card);
        auto* cost = new NumberField(
            taskHintField(app::tr(QStringLiteral("Cost/unit (optional)")), QStringLiteral("lineCost"), 36, card),
            NumberRules::amount().optional(), card);
        bottom->addWidget(qty, 1, Qt::AlignTop);
        bottom->addWidget(cost, 1, Qt::AlignTop);
        v->addLayout(bottom);
        v->addWidget(qty->takeMessage());
        v->addWidget(cost->takeMessage());
        linesCol->addWidget(card);
        cards->append(card);
        QPointer<QFrame> guard(card);
        QObject::connect(x, &QToolButton::clicked, card, [guard, cards, refreshCloseButtons] {
            if (!guard)
                return;
            // The card leaves the list at once, because deleteLater keeps it alive until the event
            // loop runs and it would still be counted and read as a line. Immediate deletion is no
            // choice either, as the click comes from a button inside the card.
            cards->removeAll(QPointer<QWidget>(guard.data()));
            guard->deleteLater();
            QPointer<QWidget> none;
            // Drops entries whose card has been deleted in the meantime, which the QPointer turns
            // to null.
            cards->removeAll(none);
            refreshCloseButtons();
        });
        refreshCloseButtons();
    };
    // The sheet starts with one line, whose remove button is hidden.
    appendLine();
    connect(addLine, &QPushButton::clicked, content, [appendLine] { appendLine(); });
    auto* create = new QPushButton(app::tr(QStringLiteral("Create transfer")), content);
    create->setObjectName(QStringLiteral("createTransfer"));
    create->setMinimumHeight(48);
    paintSolidButton(
        create, colmera::accent.name(), 12, QStringLiteral("font-weight:700;"), colmera::mutedText.name());
    col->addWidget(create);
    QPointer<StockTransfersScreen> self(this);
    QPointer<QPushButton> createGuard(create);
    // Works in two passes over the cards: the first checks the typed numbers and marks the bad
    // ones, the second collects the texts. Nothing is sent while a number is refused.
    connect(create, &QPushButton::clicked, content, [self, form, cards, createGuard] {
        if (!self || self->_busy)
            return;
        // A line's quantity or cost that does not read is refused under that line; a
        // line left blank is skipped, as the plan skips it.
        bool typedOk = true;
        for (const auto& c : *cards) {
            if (!c)
                continue;
            const auto fields = c->findChildren<NumberField*>();
            // The same idea of blank as in transferPlan: name, quantity and cost all empty. A line
            // with numbers but no name passes on and is refused by the plan.
            const bool blank
                = c->findChild<QLineEdit*>(QStringLiteral("lineName"))->text().trimmed().isEmpty()
                && std::all_of(fields.begin(), fields.end(), [](NumberField* n) { return n->isBlank(); });
            if (blank || fields.size() != 2)
                continue;
            // Both checks run before their results are joined, so a line with a bad quantity and a
            // bad cost shows both messages, and the loop goes on to mark the other lines too.
            const bool qtyOk
                = fields[0]->checkedPositive(QStringLiteral("Enter a quantity above 0")).has_value();
            const bool costOk = fields[1]->check();
            typedOk = typedOk && qtyOk && costOk;
        }
        if (!typedOk)
            return;
        // A copy is filled, so the shared form stays as it is for another attempt.
        Form f = *form;
        f.lines.clear();
        for (const auto& c : *cards) {
            if (!c)
                continue;
            TransferLineDraft d;
            d.name = c->findChild<QLineEdit*>(QStringLiteral("lineName"))->text();
            // Takes the raw text from the line edit inside the number field; transferPlan parses
            // it again and has the final say.
            d.qty = c->findChild<QLineEdit*>(QStringLiteral("lineQty"))->text();
            d.cost = c->findChild<QLineEdit*>(QStringLiteral("lineCost"))->text();
            f.lines << d;
        }
        if (createGuard)
            createGuard->setEnabled(false);
        // Parameters instead of captures again, so that the values survive the first suspension of
        // the coroutine.
        [](QPointer<StockTransfersScreen> s, Form form, QPointer<QPushButton> b) -> QCoro::Task<> {
            co_await s->_create(std::move(form));
            // Enabled again whatever the result: after a failure the user may retry, and after a
            // success the sheet is closing and the button may already be gone.
            if (b)
                b->setEnabled(true);
        }(self, f, createGuard);
    });
    // Remembered so that _create can close the sheet after a successful write.
    _sheet = sheet;
    sheet->open();
    return sheet;
}

} // namespace app
