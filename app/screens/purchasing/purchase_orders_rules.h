#pragma once

// The purchase orders screen's rules, callable without a widget: status words, the
// card's primary action, names and figures, the order text sent to a supplier, its
// WhatsApp link and PDF, the invoice match and the smart-order figures.
//
//   posLabel("placed", false) == "Placed";  posAction("approved") == PosAction::Place
//   posFmt(1250) == "1250";  posFmt(1250.5) == "1250.50"
//   posInvoiceMatches(1000.5, 1000) == true;  posInvoiceMatches(1000.51, 1000) == false

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

namespace app {

// --- statuses

// The label of a status; "approved" and "delivered" (set by the approvals list) read as
// themselves, a missing status as "Draft", any other unknown value as "Draft" too.
QString posLabel(const QString& status, bool arabic);
// Draft amber, placed blue, received green, invoiced and closed grey; approved blue,
// delivered green; anything else amber.
QColor posColor(const QString& status);
// The icon name of a status (shell icons).
QString posIcon(const QString& status);

enum class PosAction { None, Place, Receive, Match };
// The card's primary action: a draft (or an approved order) is placed, a placed (or
// delivered) order received, a received one matched; nothing else.
PosAction posAction(const QString& status);
QString posActionLabel(PosAction action, bool arabic);
// The five chips' words, in order.
QStringList posChips();
// Whether an order of `status` is listed under a chip: "all" lists every order, a
// stage's chip lists the statuses of that stage ("draft" also lists "approved" and the
// missing status, "placed" also "delivered").
bool posChipShows(const QString& chip, const QString& status);

// --- names and figures

// The supplier's display name: with `arabic` the embedded name_ar, else name_en; without
// it name_en, else name_ar; then the order's `supplier` text; then "Unassigned".
QString posSupplierName(const Json& order, bool arabic = false);
// A whole number as an integer ("1250"), any other with two decimals ("1250.50").
QString posFmt(double value);
// An amount of money as the screen shows it: grouped like fmtNum (whole pounds without
// decimals, else two) with the currency word: posMoney(2480) is "EGP 2,480".
QString posMoney(double value);
// The order's lines (`po_items`), none when missing.
Rows posLines(const Json& order);

// --- what leaves the screen

// The plain-text order, every line ended by a line break.
QString posPoText(const Json& order);
// The supplier's phone (else contact) reduced to its digits.
QString posPhoneDigits(const Json& order);
// The WhatsApp click-to-chat link with the order text; no recipient without digits.
QUrl posWhatsappUrl(const Json& order);
// "PO_" + supplier name (English-first) + ".pdf", before the export folder makes it safe.
QString posPdfName(const Json& order);
// The one-page order PDF (lines, their totals, the stored amount). Throws on failure.
QByteArray posOrderPdf(const Json& order);

// --- placing

// Up to three prices per product from `po_items` rows, newest first as given.
QMap<QString, QList<double>> posLastPrices(const Rows& rows);
// The sum over the lines of quantity × price (line id → value; missing counts 0).
double posPlacedAmount(
    const Rows& lines, const QMap<QString, double>& qty, const QMap<QString, double>& price);

// A typed field of the sheets: empty is 0; anything else must read in full as a
// number. None when it does not (the sheet then stays open and says so).
std::optional<double> posTypedOrZero(const QString& text);

// --- receiving

// The `p_lines` of receive_po: every line in order with its received quantity and its
// expiry as "yyyy-MM-dd" or "".
Json posReceiveLines(
    const Rows& lines, const QMap<QString, double>& received, const QMap<QString, QDate>& expiry);

// --- the invoice match

// Within half a currency unit (0.5 itself matches).
bool posInvoiceMatches(double total, double amount);
// "PO " and the number, or the first eight characters of the id without one.
QString posChequePurpose(const Json& order);
// The mismatch alert's text, always English.
QString posMismatchMessage(const QString& invoiceNo, double total, double amount, const QString& supplier);

// --- smart generation

struct PosGenFigures {
    bool counted = true;
    int products = 0;
    int suppliers = 0;
};
// Products are the reorder rows; suppliers the distinct non-empty supplier ids of
// their catalogue products.
PosGenFigures posGenFigures(const Rows& reorderLines);
// The result of generate_purchase_orders as a count (0 when empty).
int posGeneratedCount(const Json& result);

} // namespace app
