/*
 * Turns the typed texts of an invoice into figures, stored rows and customer messages, and writes
 * its lines to the backend. Texts are parsed leniently for arithmetic, while invoiceLineProblem
 * applies the strict check, so a caller has to run that check before saving. Line figures stay
 * unrounded until they are summed or stored. The two coroutines at the end work on the tenant's
 * stored invoices: one looks for an unused number, the other swaps an invoice's lines by inserting
 * first and deleting afterwards, undoing the insert if the delete is refused.
 */
#include "app/domain/finance/invoice_rules.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "platform/backend/backend_client.h"
#include "platform/documents/export_files.h"
#include "platform/launcher/launcher.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <exception>

namespace app {

namespace {

// A number field as the line arithmetic reads it: 0 when it does not parse.
double invoiceRulesLenient(const QString& text)
{
    // A negative number passes through unchanged; invoiceLineProblem is what refuses it.
    return parseTypedNumber(text.trimmed()).value_or(0.0);
}

// Whether a number field holds a plain number of 0 or more (empty allowed when asked).
bool invoiceRulesFieldOk(const QString& text, bool emptyOk)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return emptyOk;
    const std::optional<double> v = parseTypedNumber(t);
    return v && moneySign(*v) >= 0;
}

} // namespace

const QStringList& invoiceStatuses()
{
    static const QStringList s { QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("paid"),
        QStringLiteral("overdue") };
    return s;
}

const QStringList& invoiceCurrencies()
{
    static const QStringList s { QStringLiteral("EGP"), QStringLiteral("USD"), QStringLiteral("EUR"),
        QStringLiteral("GBP"), QStringLiteral("SAR"), QStringLiteral("AED") };
    return s;
}

const QStringList& invoiceUnits()
{
    static const QStringList s
        = QStringLiteral("pcs box carton pack kg g L ml set service hour day meal person")
              .split(QLatin1Char(' '));
    return s;
}

QString invoicePlainNumber(double value)
{
    QString s = QString::number(roundHalfAway(value, 6), 'f', 6);
    // The test for a point keeps whole numbers intact: "100.000000" shrinks to "100." and then
    // "100", where the loop stops. "2.500000" ends as "2.5".
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    // A tiny negative such as -0.0000001 rounds to zero but keeps its sign, which would show as
    // "-0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString invoicePctText(double pct)
{
    // Four decimals at most, so 14.123456 reads "14.1235".
    return invoicePlainNumber(roundHalfAway(pct, 4));
}

QString invoiceMoney(double value)
{
    // The locale is fixed, so grouping, decimal point and digits do not change with the interface
    // language.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(roundHalfAway(value, 2), 'f', 2);
}

QString invoiceCurrencyWord(const QString& code)
{
    if (!appIsArabic())
        return code;
    static const QHash<QString, QString> words { { QStringLiteral("USD"), QStringLiteral("دولار") },
        { QStringLiteral("EUR"), QStringLiteral("يورو") }, { QStringLiteral("GBP"), QStringLiteral("جنيه إسترليني") },
        { QStringLiteral("SAR"), QStringLiteral("ر.س") }, { QStringLiteral("AED"), QStringLiteral("د.إ") } };
    if (code == QLatin1String("EGP"))
        return egp();
    return words.value(code, code);
}

QString invoiceAmount(const QString& code, double value)
{
    const QString amount = invoiceMoney(value);
    if (code == QLatin1String("EGP"))
        return withCurrency(amount, QLatin1Char(' '));
    if (!appIsArabic())
        return code + QLatin1Char(' ') + amount;
    // The word and the amount as one right-to-left run, the amount kept left to right.
    return QChar(0x2067) + invoiceCurrencyWord(code) + QLatin1Char(' ') + ltrIsolated(amount) + QChar(0x2069);
}

InvoiceLine invoiceLineOf(double defaultVat, const Json* row)
{
    InvoiceLine l;
    l.vat = invoicePctText(defaultVat);
    if (!row)
        return l;
    const Json& r = *row;
    // A stored 0 and a null differ: with a default of 14, a row holding 0 gives "0", while a null
    // keeps "14". The other number fields likewise keep the record's initial text on null.
    if (!rowField(r, "vat_pct").is_null())
        l.vat = invoicePctText(rowNumber(r, "vat_pct"));
    l.description = rowText(r, "description");
    if (!rowField(r, "qty").is_null())
        l.qty = invoicePlainNumber(rowNumber(r, "qty"));
    if (const QString u = rowText(r, "unit"); !u.isEmpty())
        l.unit = u;
    if (!rowField(r, "unit_price").is_null())
        l.price = invoicePlainNumber(rowNumber(r, "unit_price"));
    if (!rowField(r, "discount_pct").is_null())
        l.discount = invoicePctText(rowNumber(r, "discount_pct"));
    return l;
}

InvoiceLineValues invoiceLineValues(const InvoiceLine& line)
{
    // For quantity 2, price 100, discount 10 and VAT 14: gross 200, discount 20, net 180, VAT
    // 25.2, total 205.2. VAT is charged on the discounted amount, and nothing is rounded here.
    InvoiceLineValues v;
    v.q = invoiceRulesLenient(line.qty);
    v.p = invoiceRulesLenient(line.price);
    v.d = invoiceRulesLenient(line.discount);
    v.v = invoiceRulesLenient(line.vat);
    v.gross = v.q * v.p;
    v.discountAmt = v.q * v.p * v.d / 100.0;
    v.net = v.gross - v.discountAmt;
    v.vatAmt = (v.gross - v.discountAmt) * v.v / 100.0;
    v.total = v.net + v.vatAmt;
    return v;
}

std::optional<QString> invoiceLineProblem(const InvoiceLine& line)
{
    // Quantity is the one field that may not be empty. The checks run in this order and stop at
    // the first problem, so a line with several bad fields reports one label.
    if (!invoiceRulesFieldOk(line.qty, false))
        return QStringLiteral("Qty");
    if (!invoiceRulesFieldOk(line.price, true))
        return QStringLiteral("Price");
    if (!invoiceRulesFieldOk(line.discount, true))
        return QStringLiteral("Discount %");
    if (!invoiceRulesFieldOk(line.vat, true))
        return QStringLiteral("VAT %");
    return std::nullopt;
}

InvoiceTotals invoiceTotals(const QList<InvoiceLine>& lines)
{
    // Each line's figures to the piastre, summed in piastres: the totals are the sums of
    // what the lines show, and they are stored as shown.
    MoneySum subtotal, discount, tax;
    for (const InvoiceLine& l : lines) {
        const InvoiceLineValues v = invoiceLineValues(l);
        subtotal += v.q * v.p;
        discount += v.discountAmt;
        tax += v.vatAmt;
    }
    InvoiceTotals t;
    t.subtotal = subtotal.value();
    t.discount = discount.value();
    t.tax = tax.value();
    // Built from the three rounded sums, so the figures shown add up. Two lines of 0.90 at 14% VAT
    // carry 0.126 tax each, counted as 0.13: tax is 0.26 and grand 1.80 + 0.26 = 2.06. The
    // subtotal is taken before discount, which is why the discount is subtracted here.
    t.grand = MoneySum().add(t.subtotal).subtract(t.discount).add(t.tax).value();
    return t;
}

Json invoiceItemMap(const InvoiceLine& line)
{
    const InvoiceLineValues v = invoiceLineValues(line);
    Json m = Json::object();
    m["description"] = line.description.trimmed().toStdString();
    m["qty"] = v.q;
    m["unit"] = line.unit.trimmed().toStdString();
    m["unit_price"] = v.p;
    m["discount_pct"] = v.d;
    m["vat_pct"] = v.v;
    // The one rounded figure in the map; quantity, price and percentages go in as parsed.
    // invoiceLineOf reads those back under the same keys and ignores this total, which is computed
    // afresh from them.
    m["line_total"] = moneyRound(v.total);
    return m;
}

QString invoiceNumberFor(int year, qint64 seq)
{
    // Four is a minimum width: 7 becomes "0007", while 12345 keeps its five digits.
    return QStringLiteral("INV-%1-%2").arg(year).arg(seq, 4, 10, QLatin1Char('0'));
}

QString invoiceSummary(const QString& client, const QString& number, const QString& currency, double grand,
    const QString& dueDate, const QString& companyName)
{
    QString s = QStringLiteral("Hello ") + client.trimmed() + QStringLiteral(",\n\nHere is invoice ")
        + number.trimmed() + QStringLiteral(" for ") + currency + QLatin1Char(' ') + invoiceMoney(grand)
        + QStringLiteral(", due ") + dueDate + QStringLiteral(".\n\nThank you");
    // The closing full stop is added last, so it follows "Thank you" or, when there is one, the
    // company name.
    if (!companyName.isEmpty())
        s += QStringLiteral(",\n") + companyName;
    return s + QLatin1Char('.');
}

QString invoiceChatDigits(const QString& phone)
{
    QString out;
    for (const QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QUrl invoiceChatUrl(const QString& digits, const QString& message)
{
    return platform::launcher::whatsappChatUrl(digits, message);
}

QUrl invoiceMailUrl(const QString& address, const QString& number, const QString& message)
{
    const QUrl base = platform::launcher::mailtoUrl(address, QStringLiteral("Invoice ") + number.trimmed());
    // The body is joined to the already encoded link, with "&" when a query exists and "?"
    // otherwise. Percent-encoding turns "A & B" into "A%20%26%20B"; a bare "&" would end the body
    // and begin another field.
    QByteArray encoded = base.toEncoded();
    encoded += encoded.contains('?') ? "&body=" : "?body=";
    encoded += QUrl::toPercentEncoding(message);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString invoicePdfFileName(const QString& number)
{
    const QString base = number.trimmed();
    // The extension is added after the name is made safe, so that step works on the number alone.
    return platform::documents::safeFileName(base.isEmpty() ? QStringLiteral("invoice") : base)
        + QStringLiteral(".pdf");
}

QColor invoiceStatusColor(const QString& status)
{
    if (status == QLatin1String("paid"))
        return colmera::success;
    if (status == QLatin1String("sent"))
        return colmera::info;
    if (status == QLatin1String("overdue"))
        return colmera::danger;
    // Drafts and any unknown status share this colour.
    return colmera::warning;
}

Rows invoiceRecentCustomers(const Rows& newestFirst)
{
    Rows out;
    QSet<QString> seen;
    for (const Json& r : newestFirst) {
        const QString client = rowText(r, "client");
        // The first row seen for a name wins, so it is the newest only if the caller passes rows
        // newest first. Names are compared exactly: "Acme" and "ACME" both stay.
        if (client.isEmpty() || seen.contains(client))
            continue;
        seen.insert(client);
        out.push_back(r);
    }
    return out;
}

QCoro::Task<QString> invoiceNextNumber(QString tenantId, int year)
{
    auto& db = platform::backend::BackendClient::instance();
    // The count has no year filter, so the sequence does not restart: with 12 invoices stored, the
    // first try in a new year is still 0013.
    const qint64 count
        = co_await db.from(QStringLiteral("invoices")).eq(QStringLiteral("tenant_id"), tenantId).count();
    qint64 seq = count + 1;
    // A deleted invoice can leave a number in use above the count: step past it.
    for (int step = 0; step < 500; ++step, ++seq) {
        const QString candidate = invoiceNumberFor(year, seq);
        const Json taken = co_await db.from(QStringLiteral("invoices"))
                               .select(QStringLiteral("id"))
                               .eq(QStringLiteral("tenant_id"), tenantId)
                               .eq(QStringLiteral("invoice_no"), candidate)
                               .limit(1)
                               .execute();
        if (rowsOf(taken).empty())
            co_return candidate;
    }
    throw std::runtime_error("no free invoice number");
}

QCoro::Task<InvoiceLinesResult> invoiceReplaceLines(QString invoiceId, Rows newRows)
{
    auto& db = platform::backend::BackendClient::instance();
    // The ids are taken before the insert, because afterwards a query by invoice would return old
    // and new lines together. The new rows are inserted as given, so each must already carry its
    // invoice id.
    const Json old = co_await db.from(QStringLiteral("invoice_items"))
                         .select(QStringLiteral("id"))
                         .eq(QStringLiteral("invoice_id"), invoiceId)
                         .execute();
    QStringList oldIds;
    for (const Json& r : rowsOf(old))
        if (const QString id = rowText(r, "id"); !id.isEmpty())
            oldIds << id;
    InvoiceLinesResult result;
    QStringList newIds;
    // With no new rows nothing is inserted, and the old lines are still removed below, leaving the
    // invoice without lines.
    if (!newRows.empty()) {
        Json list = Json::array();
        for (Json& r : newRows)
            list.push_back(std::move(r));
        const Json made = co_await db.from(QStringLiteral("invoice_items"))
                              .insert(std::move(list))
                              .select(QStringLiteral("id"))
                              .execute();
        for (const Json& r : rowsOf(made))
            if (const QString id = rowText(r, "id"); !id.isEmpty())
                newIds << id;
        // The elements were moved from, but the container still has its original size.
        result.inserted = int(newRows.size());
    }
    // A repeat of an insert whose outcome was unknown takes the ids of that insert: the
    // lines it finds stored are the new lines, not old ones to take out.
    oldIds.removeIf([&newIds](const QString& id) { return newIds.contains(id); });
    if (!oldIds.isEmpty()) {
        // The new lines stand. A lost answer to the delete is read back before anything
        // else: the new lines are taken out again only when the old ones are known to
        // stand, and never while it is not known whether they went.
        const WriteStepWork removeOld = rowsRemove(QStringLiteral("invoice_items"), QStringLiteral("id"), oldIds);
        const WriteStepCheck oldGone = rowsGone(QStringLiteral("invoice_items"), QStringLiteral("id"), oldIds);
        const WriteStep removal = co_await runWriteStep(removeOld, oldGone);
        if (removal.unknown())
            throw WriteStepsUnknown(removal.failure,
                app::tr(QStringLiteral("Not known: whether the invoice's earlier lines were removed. Its new lines were saved.")));
        // The old lines are known to stand, so the new ones are taken out to avoid counting both
        // sets. If that succeeds, or no new ids came back, the original refusal is what the caller
        // gets.
        if (removal.refused()) {
            if (!newIds.isEmpty()) {
                const WriteStepWork removeNew = rowsRemove(QStringLiteral("invoice_items"), QStringLiteral("id"), newIds);
                const WriteStepCheck newGone = rowsGone(QStringLiteral("invoice_items"), QStringLiteral("id"), newIds);
                const WriteStep back = co_await runWriteStep(removeNew, newGone);
                if (back.unknown())
                    throw WriteStepsUnknown(back.failure,
                        app::tr(QStringLiteral("Not known: whether the invoice's new lines were taken out again. "
                                               "Its earlier lines stand.")));
                // Both deletes were refused, so both sets remain. The message joins the first
                // failure with that state, so the user knows to save again.
                if (back.refused())
                    throw std::runtime_error((writeStepFailure(removal)
                        + app::tr(QStringLiteral(" — the invoice holds its earlier and its new lines; save again")))
                                                 .toStdString());
            }
            throwWriteStepFailure(removal);
        }
        result.removed = int(oldIds.size());
    }
    co_return result;
}

} // namespace app
