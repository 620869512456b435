// Sales invoices, their lines, the company profile and recurring billing schedules in
// demo mode, and a few cheques when no other step seeded any, so the invoice editor,
// the invoice list, recurring billing, funds and treasury show a working group.

#include "app/demo/demo_extensions.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <array>
#include <string>

namespace app {

namespace {

constexpr const char* kInvoicingTenant = "demo";

// Positive offsets lie ahead and negative ones back, the opposite of invoicingMoment, whose
// argument counts days into the past. Callers with an "ago" figure therefore negate it here.
std::string invoicingDay(int offset)
{
    return platform::clock().nowLocal().date().addDays(offset).toString(Qt::ISODate).toStdString();
}

// A moment on a local date, so two seedings of one day agree.
std::string invoicingMoment(int daysAgo)
{
    const QDate day = platform::clock().nowLocal().date().addDays(-daysAgo);
    // Joins the local calendar date to a fixed 09:00 UTC, so the time of day at which seeding runs
    // does not show in the result.
    return QDateTime(day, QTime(9, 0), QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString();
}

struct InvoicingLine {
    const char* description;
    double qty;
    const char* unit;
    double price;
    // A percentage of quantity times price, taken off before VAT is worked out.
    double discount;
    double vat;
};

// The emptiness checks see only what is in the tables when this runs. Rows that another step adds
// afterwards would stand beside these, not replace them.
void seedInvoicing(DemoTables& t)
{
    const int year = platform::clock().nowLocal().date().year();
    struct Invoice {
        const char* client;
        const char* company;
        const char* phone;
        const char* email;
        // Stored as given and not derived from the dates: the second invoice is "sent" although it
        // fell due six days ago.
        const char* status;
        int issuedAgo;
        // Counted from today, not from the issue date. Each invoice falls due 14 days after issue:
        // issued 60 days ago, due at -46. Change both figures together to keep that term, which
        // the company profile also states.
        int dueIn;
        std::array<InvoicingLine, 2> lines;
    };
    static const std::array<Invoice, 7> invoices { {
        { "Nile Events", "Nile Events LLC", "+20 100 555 0101", "accounts@nile-events.example", "paid", 60,
            -46,
            { { { "Wedding buffet", 120, "person", 450, 5, 14 },
                { "Dessert station", 1, "service", 6500, 0, 14 } } } },
        { "Cairo Tech Hub", "CTH", "+20 122 555 0202", "finance@cth.example", "sent", 20, -6,
            { { { "Staff lunch boxes", 60, "meal", 185, 0, 14 },
                { "Coffee service", 5, "day", 900, 10, 14 } } } },
        { "Zamalek Gallery", "", "01005550303", "", "overdue", 40, -26,
            { { { "Opening reception canapés", 200, "pcs", 35, 0, 14 },
                { "Juice bar", 1, "service", 3200, 0, 14 } } } },
        { "Nile Events", "Nile Events LLC", "+20 100 555 0101", "accounts@nile-events.example", "sent", 8, 6,
            { { { "Corporate dinner", 45, "person", 620, 12.5, 14 },
                { "Private room", 1, "service", 5000, 0, 14 } } } },
        { "Heliopolis School", "Heliopolis Intl School", "+20 111 555 0404", "bursar@his.example", "draft", 3,
            11,
            { { { "Graduation catering", 150, "meal", 240, 10, 14 }, { "Cake", 2, "pcs", 1800, 0, 14 } } } },
        { "Red Sea Resorts", "RSR Hospitality", "+20 128 555 0505", "ap@rsr.example", "paid", 90, -76,
            { { { "Chef consulting", 12, "hour", 1500, 0, 14 },
                { "Menu design", 1, "service", 8000, 0, 14 } } } },
        { "Cairo Tech Hub", "CTH", "+20 122 555 0202", "finance@cth.example", "draft", 1, 13,
            { { { "Hackathon snacks", 3, "box", 100, 10, 14 }, { "Water", 10, "carton", 90, 0, 14 } } } },
    } };
    if (Rows& rows = t.ensure("invoices"); rows.empty()) {
        // Lines have no emptiness check of their own; they are added together with the invoices.
        // `rows` is still used after this call, so the code relies on ensure leaving references to
        // other tables valid.
        Rows& items = t.ensure("invoice_items");
        int n = 0;
        for (const Invoice& inv : invoices) {
            ++n;
            const std::string id = "inv-demo-" + std::to_string(n);
            double subtotal = 0, discount = 0, tax = 0;
            int sort = 0;
            for (const InvoicingLine& l : inv.lines) {
                // VAT applies to the discounted amount. For the hackathon snacks, 3 * 100 = 300
                // gross, less 10% = 30, leaves 270; 14% VAT is 37.8 and the line total 307.8.
                const double gross = l.qty * l.price;
                const double disc = gross * l.discount / 100;
                const double vat = (gross - disc) * l.vat / 100;
                subtotal += gross;
                discount += disc;
                tax += vat;
                // The position starts at 0 for each invoice and is also part of the line id, which
                // keeps ids unique within the invoice: inv-demo-1-line-0, then inv-demo-1-line-1.
                items.push_back(Json { { "id", id + "-line-" + std::to_string(sort) }, { "invoice_id", id },
                    { "tenant_id", kInvoicingTenant }, { "sort", sort }, { "description", l.description },
                    { "qty", l.qty }, { "unit", l.unit }, { "unit_price", l.price },
                    { "discount_pct", l.discount }, { "vat_pct", l.vat },
                    { "line_total", gross - disc + vat } });
                ++sort;
            }
            // The subtotal is before discount, so the discount comes off here, and the result
            // equals the sum of the line totals. The last invoice has 1200 - 30 + 163.8 = 1333.8,
            // the same as 307.8 + 1026.
            const double grand = subtotal - discount + tax;
            // Pads the running number to four digits, so the third invoice ends in -0003. The year
            // is today's, even for an invoice whose issue date falls in the year before.
            const QString number = QStringLiteral("INV-%1-%2").arg(year).arg(n, 4, 10, QLatin1Char('0'));
            // grand_total and amount carry the same figure, so a change to one must be made to the
            // other.
            rows.push_back(Json { { "id", id }, { "tenant_id", kInvoicingTenant },
                { "invoice_no", number.toStdString() }, { "client", inv.client },
                { "customer_company", inv.company }, { "customer_address", "" }, { "customer_tax_no", "" },
                { "customer_phone", inv.phone }, { "customer_email", inv.email }, { "po_ref", "" },
                { "notes", "" }, { "currency", "EGP" }, { "status", inv.status },
                { "issue_date", invoicingDay(-inv.issuedAgo) }, { "due_date", invoicingDay(inv.dueIn) },
                { "subtotal", subtotal }, { "discount_total", discount }, { "tax_total", tax },
                { "grand_total", grand }, { "amount", grand },
                { "created_at", invoicingMoment(inv.issuedAgo) } });
        }
    }
    // A single profile row, whose currency and 14% VAT match the invoices seeded above.
    if (Rows& rows = t.ensure("company_settings"); rows.empty())
        rows.push_back(Json { { "id", "company-demo" }, { "tenant_id", kInvoicingTenant },
            { "company_name", "Azure Hospitality Group" }, { "legal_name", "Azure Hospitality S.A.E." },
            { "address", "12 Corniche El Nil" }, { "city", "Cairo" }, { "country", "Egypt" },
            { "postal_code", "11511" }, { "tax_reg_no", "512-334-871" }, { "comm_reg_no", "CR 88412" },
            { "phone", "+20 2 2555 0100" }, { "email", "billing@azure.example" }, { "website", "" },
            { "bank_name", "National Bank of Egypt" }, { "bank_account", "1002003004" },
            { "iban", "EG380019000500000000263180002" }, { "swift", "NBEGEGCX" },
            { "payment_terms", "Payment within 14 days" }, { "footer", "Thank you for your business." },
            { "logo_url", nullptr }, { "signature_url", nullptr }, { "stamp_url", nullptr },
            { "currency", "EGP" }, { "vat_pct", 14 }, { "updated_at", invoicingMoment(30) } });
    if (Rows& rows = t.ensure("recurring_invoices"); rows.empty()) {
        struct Schedule {
            const char* name;
            double amount;
            const char* cadence;
            int nextIn;
            // The last schedule has its status in capitals. A count of active schedules gives four
            // when case is ignored and three when it is not.
            const char* status;
        };
        static const std::array<Schedule, 5> schedules { {
            { "Cairo Tech Hub — daily lunches", 42000, "monthly", 12, "active" },
            { "Heliopolis School canteen", 96000, "quarterly", 40, "active" },
            { "Zamalek Gallery openings", 7500, "monthly", 5, "paused" },
            { "Red Sea Resorts consulting", 18000, "quarterly", 70, "active" },
            { "Nile Events retainer", 12500, "monthly", 20, "ACTIVE" },
        } };
        int n = 0;
        // The id raises n before created_at reads it, as a braced list is evaluated from left to
        // right. The first schedule is thus 99 days old and the fifth 95; swapping the two fields
        // would shift the dates by a day.
        for (const Schedule& s : schedules)
            rows.push_back(Json { { "id", "rec-demo-" + std::to_string(++n) },
                { "tenant_id", kInvoicingTenant }, { "name", s.name }, { "amount", s.amount },
                { "cadence", s.cadence }, { "next_run_date", invoicingDay(s.nextIn) }, { "status", s.status },
                { "created_at", invoicingMoment(100 - n) } });
    }
    // Cheques belong to the cheque register; a few stand in only when nothing seeded any.
    if (Rows& rows = t.ensure("cheques"); rows.empty()) {
        struct Cheque {
            const char* direction;
            const char* party;
            const char* no;
            double amount;
            // Days from today. The four pending cheques fall due 4 to 45 days ahead; the cleared
            // and the bounced one lie in the past.
            int dueIn;
            const char* status;
            const char* bank;
        };
        static const std::array<Cheque, 6> cheques { {
            { "Received", "Nile Events", "100231", 38500, 4, "pending", "CIB" },
            { "Issued", "Delta Dairy", "500118", 12400, 9, "pending", "NBE" },
            { "Issued", "Fresh Farms", "500119", 8600, 21, "pending", "NBE" },
            { "Received", "Cairo Tech Hub", "100245", 15200, 45, "pending", "QNB" },
            { "Issued", "Coastal Fish Co.", "500101", 9900, -12, "cleared", "NBE" },
            { "Received", "Red Sea Resorts", "100198", 22000, -3, "bounced", "HSBC" },
        } };
        int n = 0;
        // Here too n is raised by the id first, so creation runs from 11 days ago for the first
        // cheque to 16 for the sixth, while the issue date is the same for all.
        for (const Cheque& c : cheques)
            rows.push_back(Json { { "id", "chq-inv-" + std::to_string(++n) },
                { "tenant_id", kInvoicingTenant }, { "direction", c.direction }, { "party_name", c.party },
                { "cheque_no", c.no }, { "amount", c.amount }, { "due_date", invoicingDay(c.dueIn) },
                { "status", c.status }, { "bank_name", c.bank }, { "issue_date", invoicingDay(-10) },
                { "created_at", invoicingMoment(10 + n) } });
    }
}

} // namespace

QUILLORA_DEMO_SEEDER(90_invoicing, seedInvoicing)

} // namespace app
