/*
 * Turns purchase orders, held as JSON rows, into what the screen shows, sends and submits. The
 * status functions trim and lowercase the word or ask poStage for its stage, and that stage
 * decides the icon, the next action and the chip. The text order and the PDF both read their lines
 * through posLines and their supplier through posSupplierName, so the two agree. The remaining
 * functions prepare the figures for placing, receiving, matching an invoice and generating orders.
 * No state is kept between calls; results depend on the arguments and the helpers called.
 */
#include "app/screens/purchasing/purchase_orders_rules.h"

#include "app/services/purchase_order_writer.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/documents/pdf_writer.h"
#include "platform/launcher/launcher.h"

#include <QSet>
#include <cmath>

namespace app {

namespace {

// Stored words are compared without regard to case or outer spaces: " Placed " becomes "placed".
QString posLower(const QString& status)
{
    return status.trimmed().toLower();
}

// Reads from the supplier object embedded in the order. An order without one gives an empty
// string, which lets posSupplierName move on to its next choice.
QString posEmbeddedName(const Json& order, const char* key)
{
    const Json& s = rowField(order, "suppliers");
    return s.is_object() ? rowText(s, key) : QString();
}

} // namespace

// Compares the word itself and not its stage, so "approved" and "delivered" keep their own labels
// although posAction treats them like a draft and a placed order.
QString posLabel(const QString& status, bool arabic)
{
    const QString s = posLower(status);
    if (s == QLatin1String("placed"))
        return arabic ? QStringLiteral("تم الطلب") : QStringLiteral("Placed");
    if (s == QLatin1String("received"))
        return arabic ? QStringLiteral("تم الاستلام") : QStringLiteral("Received");
    if (s == QLatin1String("invoiced"))
        return arabic ? QStringLiteral("مُفوتر") : QStringLiteral("Invoiced");
    if (s == QLatin1String("closed"))
        return arabic ? QStringLiteral("مغلق") : QStringLiteral("Closed");
    if (s == QLatin1String("approved"))
        return arabic ? QStringLiteral("معتمد") : QStringLiteral("Approved");
    if (s == QLatin1String("delivered"))
        return arabic ? QStringLiteral("تم التوريد") : QStringLiteral("Delivered");
    return arabic ? QStringLiteral("مسودة") : QStringLiteral("Draft");
}

QColor posColor(const QString& status)
{
    const QString s = posLower(status);
    if (s == QLatin1String("placed") || s == QLatin1String("approved"))
        return colmera::info;
    if (s == QLatin1String("received") || s == QLatin1String("delivered"))
        return colmera::success;
    if (s == QLatin1String("invoiced") || s == QLatin1String("closed"))
        return colmera::mutedText;
    return colmera::warning;
}

QString posIcon(const QString& status)
{
    switch (poStage(status)) {
    case PoStage::Placed:
        // "delivered" shares the Placed stage, so the word has to be looked at again to tell the
        // truck from the cart.
        return posLower(status) == QLatin1String("delivered") ? QStringLiteral("truck")
                                                              : QStringLiteral("cart");
    case PoStage::Received:
        return QStringLiteral("task_check");
    case PoStage::Invoiced:
    case PoStage::Closed:
        return QStringLiteral("receipt");
    default:
        return QStringLiteral("edit");
    }
}

PosAction posAction(const QString& status)
{
    switch (poStage(status)) {
    case PoStage::Draft:
        return PosAction::Place;
    case PoStage::Placed:
        return PosAction::Receive;
    case PoStage::Received:
        return PosAction::Match;
    // Invoiced and closed orders, and words of no known stage, end here without a button.
    default:
        return PosAction::None;
    }
}

QString posActionLabel(PosAction action, bool arabic)
{
    switch (action) {
    case PosAction::Place:
        return arabic ? QStringLiteral("تأكيد الطلب") : QStringLiteral("Place Order");
    case PosAction::Receive:
        return arabic ? QStringLiteral("استلام") : QStringLiteral("Receive");
    case PosAction::Match:
        return arabic ? QStringLiteral("مطابقة فاتورة") : QStringLiteral("Match invoice");
    case PosAction::None:
        break;
    }
    // Reached for None: the empty label goes with a card that has no primary action.
    return {};
}

QStringList posChips()
{
    return { QStringLiteral("all"), QStringLiteral("draft"), QStringLiteral("placed"),
        QStringLiteral("received"), QStringLiteral("invoiced") };
}

bool posChipShows(const QString& chip, const QString& status)
{
    if (chip == QLatin1String("all"))
        return true;
    const PoStage stage = poStage(status);
    // Orders of these two stages are found under "all" and no other chip, even if the chip word
    // passed in is "closed".
    if (stage == PoStage::Other || stage == PoStage::Closed)
        return false;
    // The chip must be one of the stage's words and also map back to that stage. For an "approved"
    // order the stage is Draft, so "draft" passes and "placed" does not.
    return poStageStatuses(stage).contains(chip) && poStage(chip) == stage;
}

QString posSupplierName(const Json& order, bool arabic)
{
    const QString en = posEmbeddedName(order, "name_en");
    const QString ar = posEmbeddedName(order, "name_ar");
    const QString first = arabic ? ar : en;
    const QString second = arabic ? en : ar;
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty())
        return second;
    const QString stored = rowText(order, "supplier");
    return stored.isEmpty() ? QStringLiteral("Unassigned") : stored;
}

// Wholeness is tested before rounding, so 3 gives "3" but 2.999 gives "3.00". The 1e15 bound keeps
// whole numbers within the range a double holds exactly; larger ones take the two-decimal path.
QString posFmt(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return wholeText(value);
    return QString::number(roundHalfAway(value, 2), 'f', 2);
}

QString posMoney(double value)
{
    // Tested on the unrounded value: 2480 is shown without decimals, 2480.5 and 2479.999 with two.
    const bool whole = std::isfinite(value) && value == std::floor(value);
    return withCurrency(fmtNum(value, whole ? 0 : 2), QLatin1Char(' '));
}

Rows posLines(const Json& order)
{
    return rowsOf(rowField(order, "po_items"));
}

// The supplier name is asked for without the Arabic flag, so it is English first whatever the
// interface language. A line reads like "• Rice  —  3 kg @ 12.50".
QString posPoText(const Json& order)
{
    QString out = QStringLiteral("Purchase Order — ") + posSupplierName(order) + QLatin1Char('\n');
    const QString number = rowText(order, "po_number");
    if (!number.isEmpty())
        out += QStringLiteral("PO #") + number + QLatin1Char('\n');
    QString date = rowText(order, "order_date");
    // Without an order date the first ten characters of created_at serve, which is the day part of
    // an ISO timestamp.
    if (date.isEmpty())
        date = rowText(order, "created_at").left(10);
    out += QStringLiteral("Date: ") + date + QLatin1Char('\n');
    out += QLatin1Char('\n');
    for (const Json& l : posLines(order)) {
        out += QStringLiteral("• ") + rowText(l, "item_name") + QStringLiteral("  —  ")
            + posFmt(rowNumber(l, "quantity")) + QLatin1Char(' ') + rowText(l, "unit");
        // A null price leaves the "@" part out, while a price of 0 is still written as "@ 0".
        if (!rowField(l, "unit_price").is_null())
            out += QStringLiteral(" @ ") + posFmt(rowNumber(l, "unit_price"));
        out += QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
    // The stored amount is printed, not a sum of the lines above, so the two can differ when a
    // line has no price.
    out += QStringLiteral("Total: ") + posFmt(rowNumber(order, "amount")) + QLatin1Char('\n');
    return out;
}

QString posPhoneDigits(const Json& order)
{
    const Json& s = rowField(order, "suppliers");
    QString phone = s.is_object() ? rowText(s, "phone") : QString();
    // The contact is tried only when the phone is empty; a phone text without digits does not fall
    // through to it.
    if (phone.isEmpty() && s.is_object())
        phone = rowText(s, "contact");
    QString digits;
    // Only ASCII digits pass: "+20 100-555" becomes "20100555", and Arabic-Indic digits are
    // dropped along with signs and spaces.
    for (const QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

QUrl posWhatsappUrl(const Json& order)
{
    return platform::launcher::whatsappChatUrl(posPhoneDigits(order), posPoText(order));
}

QString posPdfName(const Json& order)
{
    return QStringLiteral("PO_") + posSupplierName(order) + QStringLiteral(".pdf");
}

QByteArray posOrderPdf(const Json& order)
{
    using namespace platform::documents;
    ensureDocumentFonts();
    PdfWriter::Options o;
    o.documentTitle = QStringLiteral("Purchase Order");
    o.families = QStringList { QStringLiteral("Cairo"), QStringLiteral("Noto Sans Arabic") };
    PdfWriter w(o);
    PdfStyle title;
    title.pointSize = 20;
    title.bold = true;
    w.addText(QStringLiteral("Purchase Order"), title);
    w.addSpace(4);
    w.addText(posSupplierName(order) + QStringLiteral("   ·   ") + rowText(order, "order_date"));
    w.addSpace(12);
    PdfTable t;
    t.headers = QStringList { QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Unit"),
        QStringLiteral("Price"), QStringLiteral("Total") };
    // Relative weights adding up to 7.2, one for each header in the same order; a new column needs
    // an entry in both lists and in every row.
    t.columnWeights = { 3, 1, 1, 1, 1.2 };
    for (const Json& l : posLines(order)) {
        const bool priced = !rowField(l, "unit_price").is_null();
        const double q = rowNumber(l, "quantity");
        const double p = rowNumber(l, "unit_price");
        // 3 at 12.5 gives a line total of "37.50". An unpriced line shows "-" and a total of 0,
        // which keeps the row at five cells.
        t.rows << QStringList { rowText(l, "item_name"), posFmt(q), rowText(l, "unit"),
            priced ? posFmt(p) : QStringLiteral("-"), posFmt(priced ? q * p : 0) };
    }
    w.addTable(t);
    w.addSpace(12);
    PdfStyle total;
    total.bold = true;
    total.pointSize = 12;
    // The money format of every document: currency, grouped thousands, two decimals;
    // the order is printed in English whatever the language.
    w.addText(
        QStringLiteral("Total: ") + withCurrencyIn(false, fmtNum(rowNumber(order, "amount"), 2), QLatin1Char(' ')),
        total);
    return w.finish();
}

// Takes the first three priced rows of each product in the order given and does no sorting, so the
// caller must pass the newest first. Prices 5, 6, 7, 8 for one product leave 5, 6, 7.
QMap<QString, QList<double>> posLastPrices(const Rows& rows)
{
    QMap<QString, QList<double>> out;
    for (const Json& r : rows) {
        const QString id = rowText(r, "product_master_id");
        if (id.isEmpty() || rowField(r, "unit_price").is_null())
            continue;
        // operator[] creates the entry, so it comes after the skip above: a product without a
        // price has no key at all instead of an empty list.
        QList<double>& list = out[id];
        if (list.size() < 3)
            list << rowNumber(r, "unit_price");
    }
    return out;
}

double posPlacedAmount(
    const Rows& lines, const QMap<QString, double>& qty, const QMap<QString, double>& price)
{
    double sum = 0;
    for (const Json& l : lines) {
        const QString id = rowText(l, "id");
        // Lines drive the sum, so map entries for an id not among them are ignored. 2 at 10 plus 3
        // at 5 gives 35; a line lacking either figure adds 0.
        sum += qty.value(id, 0) * price.value(id, 0);
    }
    return sum;
}

// Keeps "left blank" apart from "unreadable": blank or spaces give 0, while text that cannot be
// read gives no value, and callers must check for that before using the figure.
std::optional<double> posTypedOrZero(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    return numberValue(text, NumberRules::amount());
}

Json posReceiveLines(
    const Rows& lines, const QMap<QString, double>& received, const QMap<QString, QDate>& expiry)
{
    Json out = Json::array();
    for (const Json& l : lines) {
        const QString id = rowText(l, "id");
        // A line absent from the map yields a null date, which is invalid and is therefore sent as
        // an empty string.
        const QDate d = expiry.value(id);
        // An entry in `received` counts even when it is 0; without one the full ordered quantity
        // is assumed. For 10 ordered, no entry sends 10 and an entry of 0 sends 0. The id goes out
        // as the raw JSON field, keeping its type, while the maps are keyed by its text.
        out.push_back(Json { { "item_id", rowField(l, "id") },
            { "qty_received", received.contains(id) ? received.value(id) : rowNumber(l, "quantity") },
            { "expiry_date",
                d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() : std::string() } });
    }
    return out;
}

// Both figures are rounded before subtracting, and the 1e-9 absorbs binary error that could push
// an exact half just over the limit. Against 1000, a total of 1000.504 rounds to 1000.50 and
// matches; 1000.51 does not.
bool posInvoiceMatches(double total, double amount)
{
    // Judged on the figures as written to the cent, so 1000.5 against 1000 matches.
    return std::abs(roundHalfAway(total, 2) - roundHalfAway(amount, 2)) <= 0.5 + 1e-9;
}

QString posChequePurpose(const Json& order)
{
    const QString number = rowText(order, "po_number");
    return QStringLiteral("PO ") + (number.isEmpty() ? rowText(order, "id").left(8) : number);
}

// With number "77", total 1250.5 and amount 1200 the text is "Invoice 77 (1250.50) ≠ PO 1200 for "
// and the supplier.
QString posMismatchMessage(const QString& invoiceNo, double total, double amount, const QString& supplier)
{
    return QStringLiteral("Invoice ") + invoiceNo.trimmed() + QStringLiteral(" (") + posFmt(total)
        + QStringLiteral(") ≠ PO ") + posFmt(amount) + QStringLiteral(" for ") + supplier;
}

PosGenFigures posGenFigures(const Rows& reorderLines)
{
    PosGenFigures f;
    QSet<QString> suppliers;
    for (const Json& r : reorderLines) {
        // Counts rows, so a product listed twice counts twice, and a row without a supplier still
        // counts here. Rows with suppliers a, a and none give 3 products and 1 supplier.
        ++f.products;
        const Json& p = rowField(r, "product_master");
        const QString s = p.is_object() ? rowText(p, "supplier_id") : QString();
        if (!s.isEmpty())
            suppliers.insert(s);
    }
    f.suppliers = int(suppliers.size());
    return f;
}

// Accepts the result in several shapes: a number, text, an array or an object. Anything that
// yields no whole number counts as 0.
int posGeneratedCount(const Json& result)
{
    if (result.is_number())
        return wholeInt(toNum(result)).value_or(0);
    if (result.is_string())
        return wholeInt(toNum(result)).value_or(0);
    // A lone number in an array is taken as the count itself, so [5] is 5; otherwise the elements
    // are counted, so [7, 8] is 2 and an empty array 0.
    if (result.is_array())
        return result.size() == 1 && result[0].is_number() ? wholeInt(toNum(result[0])).value_or(0) : int(result.size());
    if (result.is_object()) {
        // Keys are tried in this order and the first holding a number or an array decides; one
        // holding another type is passed over. With a null "count" and two entries in "orders" the
        // result is 2.
        for (const char* k : { "count", "created", "orders" }) {
            const Json& v = rowField(result, k);
            if (v.is_number())
                return wholeInt(toNum(v)).value_or(0);
            if (v.is_array())
                return int(v.size());
        }
    }
    return 0;
}

} // namespace app
