#pragma once

// The rules of outgoing sales invoices, callable without a widget: the line record and
// its arithmetic, the invoice totals, numbering, the customer message, the links that
// send it, the recent-customer list, and the two backend steps the editor relies on
// (the next free number and the replacement of an invoice's lines).

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include <qcorotask.h>

namespace app {

// "draft", "sent", "paid", "overdue".
const QStringList& invoiceStatuses();
// "EGP", "USD", "EUR", "GBP", "SAR", "AED".
const QStringList& invoiceCurrencies();
// The 14 units, "pcs" first.
const QStringList& invoiceUnits();

// A percentage as the editor shows it: its decimals kept, trailing zeros dropped
// (14 -> "14", 12.5 -> "12.5", 7.25 -> "7.25").
QString invoicePctText(double pct);
// A quantity or price in its plain decimal form (3 -> "3", 2.5 -> "2.5").
QString invoicePlainNumber(double value);
// The editor's money text: "#,##0.00" in English (1,250.00).
QString invoiceMoney(double value);
// A currency code ("EGP", "USD", ...) as the interface names it: the code in English; in
// Arabic the currency's Arabic word ("ج.م" for EGP, "دولار", "ر.س", ...), the code itself
// for one it does not know.
QString invoiceCurrencyWord(const QString& code);
// An amount in the invoice's currency: the currency's word, a space and invoiceMoney of it
// ("EGP 1,250.00"); in Arabic the word before the amount, isolated as withCurrency does
// ("ج.م 1,250.00").
QString invoiceAmount(const QString& code, double value);

// One line of the editor: its six texts as typed.
struct InvoiceLine {
    QString description;
    QString qty = QStringLiteral("1");
    QString unit = QStringLiteral("pcs");
    QString price;
    QString discount = QStringLiteral("0");
    QString vat;
};
// A new line with the default VAT, or a line read back from a stored `invoice_items` row.
InvoiceLine invoiceLineOf(double defaultVat, const Json* row = nullptr);

// The line's figures; a number that does not parse counts 0 here (the save refuses it).
struct InvoiceLineValues {
    double q = 0, p = 0, d = 0, v = 0;
    double gross = 0, discountAmt = 0, net = 0, vatAmt = 0, total = 0;
};
InvoiceLineValues invoiceLineValues(const InvoiceLine& line);
// The label of the first of the line's number fields that holds text that is not a
// plain number of 0 or more ("Qty", "Price", "Discount %", "VAT %"); none when every
// field is fine. An empty price is fine (it counts 0).
std::optional<QString> invoiceLineProblem(const InvoiceLine& line);

struct InvoiceTotals {
    double subtotal = 0, discount = 0, tax = 0, grand = 0;
};
InvoiceTotals invoiceTotals(const QList<InvoiceLine>& lines);

// The line's map for saving and the PDF (7 keys, numbers as decimals).
Json invoiceItemMap(const InvoiceLine& line);

// "INV-<year>-<seq>", the sequence padded to four digits.
QString invoiceNumberFor(int year, qint64 seq);

// The message sent to the customer.
QString invoiceSummary(const QString& client, const QString& number, const QString& currency, double grand,
    const QString& dueDate, const QString& companyName);
// The phone's digits 0-9, in the order typed.
QString invoiceChatDigits(const QString& phone);
// The WhatsApp chat link for the digits with the message.
QUrl invoiceChatUrl(const QString& digits, const QString& message);
// The mail link to the address with the subject "Invoice <number>" and the message.
QUrl invoiceMailUrl(const QString& address, const QString& number, const QString& message);
// The shared PDF's file name: the safe base name of the number, or "invoice", and ".pdf".
QString invoicePdfFileName(const QString& number);

// Status colour of the finance screens' invoices (its label is in invoice_look.h).
QColor invoiceStatusColor(const QString& status);

// The newest row of each distinct customer name, in the rows' order; empty names skipped.
Rows invoiceRecentCustomers(const Rows& newestFirst);

// The next free number of the tenant for the year: the exact count of its invoices
// plus one, stepped up while an invoice already holds that number. Fails when the
// backend cannot be read.
QCoro::Task<QString> invoiceNextNumber(QString tenantId, int year);

// What a line replacement wrote.
struct InvoiceLinesResult {
    int inserted = 0;
    int removed = 0;
};
// Replaces the lines of an invoice so that a failure loses nothing: the ids of the
// stored lines are read, the new lines inserted, and only then the old ones deleted by
// id. A failed insert leaves the old lines as they were; a refused delete takes the new
// lines out again, so the invoice keeps its earlier lines alone. A delete whose answer
// was lost is read back (write_steps.h): gone, the save stands; still there, the new
// lines go; not readable, nothing more is written and WriteStepsUnknown says so.
QCoro::Task<InvoiceLinesResult> invoiceReplaceLines(QString invoiceId, Rows newRows);

} // namespace app
