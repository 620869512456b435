// The demo backend's production and invoice posting: butchery and blend orders with their
// output and input lines, the two commit functions that store a new order with its
// computed figures, the invoice reader's answer for a sample supplier invoice (lines that
// match the costed products) and the posting that saves the invoice, creates the marked
// products and moves their weighted average cost.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <optional>

namespace app {

namespace {

// The prefix supplies the first eight digits and tells the tables apart: dc058a00 for orders,
// dc058b00 for outputs and dc058c00 for inputs. Number 1001 under the first gives
// dc058a00-0000-4000-8000-000000001001.
std::string demoProdId(const char* prefix, int n)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s-0000-4000-8000-%012d", prefix, n);
    return buf;
}

// One counter for orders and lines alike, raised before each use. The first seeded order gets
// 1001, its five outputs 1002 to 1006 and the next order 1007. Seeding ends at 1030, so the first
// order committed afterwards continues with 1031.
int demoProdSerial = 1000;

double demoProdRound(double v, int d)
{
    return roundHalfAway(v, d);
}

// One output of a cut order. A null name marks an unused place in the order's fixed array, and a
// null Arabic name is stored as null.
struct DemoFabOut {
    const char* name;
    const char* nameAr;
    double weight;
    double refPrice; // 0: a waste line
};

// One butchery order as seeded. The price is per unit of gross weight, so gross × price is the
// value the outputs have to carry. Serial, supplier and Arabic name may be null.
struct DemoFabOrder {
    int daysAgo;
    const char* serial;
    const char* supplier;
    const char* cut;
    const char* cutAr;
    double gross;
    double price;
    std::array<DemoFabOut, 5> outs;
};

// Fills the places an order does not use, as the array always holds five; the seeding skips it by
// its null name.
constexpr DemoFabOut kDemoNoOut { nullptr, nullptr, 0, 0 };

constexpr std::array<DemoFabOrder, 4> kDemoFabOrders { {
    { 1, "B-2041", "Nile Meats", "Beef Hindquarter", "ربع خلفي بقري", 62, 340,
        { { { "Tenderloin", "فيليه", 4.2, 980 }, { "Striploin", "سيرلوين", 7.5, 720 },
            { "Topside (mince grade)", "لحم مفروم", 42.0, 390 }, { "Bones & trim", nullptr, 5.5, 0 },
            { "Fat", "دهن", 2.8, 0 } } } },
    { 4, "B-2038", "Nile Meats", "Lamb Carcass", "ذبيحة ضاني", 21, 420,
        { { { "Lamb Chops", "ريش ضاني", 4.8, 1100 }, { "Lamb Leg", "فخذ ضاني", 6.9, 620 },
            { "Shoulder (kofta)", nullptr, 5.1, 450 }, { "Bones", nullptr, 4.0, 0 }, kDemoNoOut } } },
    { 9, nullptr, "Delta Poultry", "Whole Chicken", "فراخ كاملة", 40, 105,
        { { { "Chicken Breast", "صدور فراخ", 14.6, 210 }, { "Thighs", "أوراك", 14.4, 120 },
            { "Wings", "أجنحة", 5.0, 90 }, { "Carcass & skin", nullptr, 8.1, 0 }, kDemoNoOut } } },
    { 15, "B-2019", nullptr, "Beef Chuck", nullptr, 30, 310,
        { { { "Burger Mince", "لحم برجر", 28.8, 380 }, { "Sinew & fat", nullptr, 1.2, 0 }, kDemoNoOut,
            kDemoNoOut, kDemoNoOut } } },
} };

struct DemoAsmIn {
    const char* name;
    double qty;
    const char* unit;
    double price;
};

// One blend order with up to four inputs and a single output. Unlike a cut order it carries no
// input price: its value is the sum of its input lines.
struct DemoAsmOrder {
    int daysAgo;
    const char* serial;
    const char* blend;
    const char* blendAr;
    double gross; // 0: not given
    std::array<DemoAsmIn, 4> ins;
    const char* outName;
    double outKg;
    double portion; // 0: none
};

constexpr DemoAsmIn kDemoNoIn { nullptr, 0, nullptr, 0 };

constexpr std::array<DemoAsmOrder, 2> kDemoAsmOrders { {
    { 2, "BG-311", "House Burger Blend", "خلطة البرجر", 25,
        { { { "Beef Mince", 18, "kg", 380 }, { "Fat", 4.5, "kg", 60 }, { "Onions", 1.5, "kg", 12 },
            { "Spice mix", 0.5, "kg", 220 } } },
        "Burger Patty 200g", 24.1, 0.2 },
    { 6, "BG-308", "Kofta Blend", "خلطة كفتة", 0,
        { { { "Ground Lamb", 9, "kg", 450 }, { "Parsley", 0.6, "kg", 40 }, { "Onions", 1.2, "kg", 12 },
            kDemoNoIn } },
        "Kofta Skewer", 10.4, 0.12 },
} };

// Turns a null pointer into a JSON null, since building a JSON string from a null pointer is not
// allowed.
Json demoProdText(const char* s)
{
    return s ? Json(s) : Json(nullptr);
}

// Stores an order's outputs the way the server costs a fabrication: every usable output
// carries its reference price × the loading factor.
Json demoProdStoreFabrication(DemoTables& t, const Json& header, const Json& outputs)
{
    const double gross = rowNumber(header, "gross_weight");
    const double price = rowNumber(header, "input_price");
    // For the seeded hindquarter this is 62 × 340 = 21080.
    const double value = gross * price;
    double ref = 0;
    double usable = 0;
    for (const Json& o : outputs)
        if (!rowFlag(o, "is_waste")) {
            // Waste stays out of both sums, so its share of the cost falls on the usable outputs.
            // The hindquarter's three usable cuts come to 4116 + 5400 + 16380 = 25896 at reference
            // prices.
            ref += rowNumber(o, "weight") * rowNumber(o, "reference_price");
            usable += rowNumber(o, "weight");
        }
    // The ratio that makes the usable outputs add up to what was paid: 21080 / 25896 gives 0.8140.
    // With no usable output that has a reference price there is nothing to divide by, so the
    // factor is stored as null and the lines cost 0.
    const std::optional<double> factor = ref > 0 ? std::optional<double>(value / ref) : std::nullopt;
    const Json lf = factor ? Json(demoProdRound(*factor, 4)) : Json(nullptr);
    const std::string id = demoProdId("dc058a00", ++demoProdSerial);
    // The waste share is whatever the usable outputs do not account for, listed as waste or not.
    // The lamb has 16.8 usable of 21, so it stores 20%, although its waste line weighs only 4.
    t.ensure("production_orders")
        .push_back(Json { { "id", id }, { "tenant_id", "demo" }, { "department", "Butchery" },
            { "serial_no", rowField(header, "serial_no") }, { "order_date", rowField(header, "order_date") },
            { "supplier_name", rowField(header, "supplier_name") },
            { "input_name", rowField(header, "input_name") },
            { "input_name_ar", rowField(header, "input_name_ar") }, { "gross_weight", gross },
            { "input_value", demoProdRound(value, 2) }, { "loading_factor", lf },
            { "waste_pct", gross > 0 ? demoProdRound((gross - usable) / gross * 100, 2) : 0.0 } });
    Rows& lines = t.ensure("production_order_outputs");
    for (const Json& o : outputs) {
        const bool waste = rowFlag(o, "is_waste");
        // Uses the unrounded factor, and rounding happens only as the figures are stored.
        // Tenderloin costs 980 × 0.81403 = 797.74 per kg and 3350.53 for its 4.2 kg; the stored
        // factor of 0.8140 would give 797.72.
        const double costKg = waste || !factor ? 0 : rowNumber(o, "reference_price") * *factor;
        lines.push_back(Json { { "id", demoProdId("dc058b00", ++demoProdSerial) }, { "order_id", id },
            { "is_waste", waste }, { "output_name", rowField(o, "output_name") },
            { "output_name_ar", rowField(o, "output_name_ar") }, { "weight", rowNumber(o, "weight") },
            { "pieces", nullptr }, { "portion_weight_kg", nullptr },
            { "actual_cost_kg", demoProdRound(costKg, 2) },
            { "actual_value", demoProdRound(costKg * rowNumber(o, "weight"), 2) } });
    }
    return Json { { "ok", true }, { "order_id", id } };
}

// Stores a blend: inputs at quantity × unit price, outputs at the input cost per net kg.
Json demoProdStoreAssembly(DemoTables& t, const Json& header, const Json& inputs, const Json& outputs)
{
    double cost = 0;
    double issued = 0;
    for (const Json& i : inputs) {
        // The price belongs to the line's own unit, so the cost needs no conversion; only the
        // issued weight is brought to kg.
        cost += rowNumber(i, "qty") * rowNumber(i, "unit_price");
        issued += convertToReferenceUnit(rowNumber(i, "qty"), rowText(i, "unit"), QStringLiteral("kg"));
    }
    double net = 0;
    for (const Json& o : outputs)
        net += rowNumber(o, "weight");
    // Only a null gross weight falls back to the weight issued. The kofta blend gives none, so it
    // gets 9 + 0.6 + 1.2 = 10.8 and a waste of 0.4 / 10.8 = 3.70%. The burger blend keeps its
    // stated 25, though 24.5 was issued.
    const double gross = rowField(header, "gross_weight").is_null() ? issued : rowNumber(header, "gross_weight");
    // The whole input cost is spread over the net weight, so the loss is paid for by what remains:
    // 7238 / 24.1 = 300.33 per kg for the burger blend. A net weight of 0 gives a cost of 0
    // instead of a division by zero.
    const double blend = net > 0 ? cost / net : 0;
    const std::string id = demoProdId("dc058a00", ++demoProdSerial);
    t.ensure("production_orders")
        .push_back(Json { { "id", id }, { "tenant_id", "demo" }, { "department", "Burger" },
            { "serial_no", rowField(header, "serial_no") }, { "order_date", rowField(header, "order_date") },
            { "supplier_name", nullptr }, { "input_name", rowField(header, "blend_name") },
            { "input_name_ar", rowField(header, "blend_name_ar") }, { "gross_weight", demoProdRound(gross, 3) },
            { "input_value", demoProdRound(cost, 2) }, { "loading_factor", nullptr },
            { "waste_pct", gross > 0 ? demoProdRound((gross - net) / gross * 100, 2) : 0.0 } });
    Rows& ins = t.ensure("production_order_inputs");
    for (const Json& i : inputs)
        ins.push_back(Json { { "id", demoProdId("dc058c00", ++demoProdSerial) }, { "order_id", id },
            { "input_name", rowField(i, "input_name") }, { "input_name_ar", nullptr }, { "qty", rowNumber(i, "qty") },
            { "unit", rowField(i, "unit").is_null() ? Json("kg") : rowField(i, "unit") },
            { "unit_price", rowNumber(i, "unit_price") },
            { "line_value", demoProdRound(rowNumber(i, "qty") * rowNumber(i, "unit_price"), 2) } });
    Rows& outs = t.ensure("production_order_outputs");
    for (const Json& o : outputs) {
        const double portion = rowNumber(o, "portion_weight_kg");
        // Only whole pieces count: 24.1 kg in portions of 0.2 gives 120, and 10.4 kg in portions
        // of 0.12 gives 86. Without a portion above 0 both the pieces and the portion are stored
        // as null.
        const Json pieces = portion > 0 ? Json(std::floor(rowNumber(o, "weight") / portion)) : Json(nullptr);
        // The outputs of one blend share the same cost per kg, and none of them is marked as
        // waste.
        outs.push_back(Json { { "id", demoProdId("dc058b00", ++demoProdSerial) }, { "order_id", id },
            { "is_waste", false }, { "output_name", rowField(o, "output_name") }, { "output_name_ar", nullptr },
            { "weight", rowNumber(o, "weight") }, { "pieces", pieces },
            { "portion_weight_kg", portion > 0 ? Json(portion) : Json(nullptr) },
            { "actual_cost_kg", demoProdRound(blend, 2) },
            { "actual_value", demoProdRound(blend * rowNumber(o, "weight"), 2) } });
    }
    return Json { { "ok", true }, { "order_id", id } };
}

// Builds headers and lines in the shape the commit functions receive and passes them to the same
// two store functions, so seeded and committed orders get their figures from the same arithmetic.
void demoProductionSeed(DemoTables& t)
{
    demoProdSerial = 1000; // the same ids at every seeding
    t.ensure("production_orders");
    t.ensure("production_order_outputs");
    t.ensure("production_order_inputs");
    for (const DemoFabOrder& f : kDemoFabOrders) {
        Json header { { "serial_no", demoProdText(f.serial) },
            { "order_date", cairoBusinessDaysAgo(f.daysAgo).toStdString() }, { "input_name", f.cut },
            { "input_name_ar", demoProdText(f.cutAr) }, { "supplier_name", demoProdText(f.supplier) },
            { "gross_weight", f.gross }, { "input_price", f.price } };
        Json outs = Json::array();
        // A reference price of 0 is what makes a line waste, so "Bones & trim" is stored with
        // is_waste set and takes no cost.
        for (const DemoFabOut& o : f.outs)
            if (o.name)
                outs.push_back(Json { { "output_name", o.name }, { "output_name_ar", demoProdText(o.nameAr) },
                    { "weight", o.weight }, { "reference_price", o.refPrice },
                    { "is_waste", o.refPrice == 0 } });
        demoProdStoreFabrication(t, header, outs);
    }
    for (const DemoAsmOrder& a : kDemoAsmOrders) {
        // A gross weight of 0 is passed on as null, because the store function takes a number as
        // given and sums the inputs only for a null.
        Json header { { "serial_no", demoProdText(a.serial) },
            { "order_date", cairoBusinessDaysAgo(a.daysAgo).toStdString() }, { "blend_name", a.blend },
            { "blend_name_ar", demoProdText(a.blendAr) },
            { "gross_weight", a.gross > 0 ? Json(a.gross) : Json(nullptr) } };
        Json ins = Json::array();
        for (const DemoAsmIn& i : a.ins)
            if (i.name)
                ins.push_back(Json { { "input_name", i.name }, { "qty", i.qty }, { "unit", i.unit },
                    { "unit_price", i.price } });
        Json outs = Json::array();
        outs.push_back(Json { { "output_name", a.outName }, { "weight", a.outKg },
            { "portion_weight_kg", a.portion > 0 ? Json(a.portion) : Json(nullptr) } });
        demoProdStoreAssembly(t, header, ins, outs);
    }
}

// A refusal is an ordinary answer with ok set to false and the reason in error; callers have to
// look at ok before they read an order or invoice id.
Json demoProdRefusal(const char* why)
{
    return Json { { "ok", false }, { "error", why } };
}

// Checks the request before anything is stored, since the store function makes no checks of its
// own. Outputs that are all waste do pass and lead to a null loading factor.
Json demoCommitProduction(const Json& params)
{
    const Json& header = rowField(params, "p_header");
    const Json& outputs = rowField(params, "p_outputs");
    if (!header.is_object() || !outputs.is_array() || outputs.empty())
        return demoProdRefusal("an order needs its header and at least one output");
    // Written as "not above 0" so that a NaN is refused too, which a test for "0 or less" would
    // let through.
    if (!(rowNumber(header, "gross_weight") > 0) || !(rowNumber(header, "input_price") > 0))
        return demoProdRefusal("gross weight and price must be above 0");
    return demoProdStoreFabrication(DemoStore::tables(), header, outputs);
}

// Only the presence of header, inputs and outputs is checked here. Weights that add up to nothing
// are handled by the store function, which then sets the cost per kg to 0.
Json demoCommitAssembly(const Json& params)
{
    const Json& header = rowField(params, "p_header");
    const Json& inputs = rowField(params, "p_inputs");
    const Json& outputs = rowField(params, "p_outputs");
    if (!header.is_object() || !inputs.is_array() || inputs.empty() || !outputs.is_array() || outputs.empty())
        return demoProdRefusal("a blend needs at least one input and one output");
    return demoProdStoreAssembly(DemoStore::tables(), header, inputs, outputs);
}

// The sample invoice the reader finds on any picture: a meat and dairy delivery whose
// lines name costed products, plus one line the catalogue does not know yet.
Json demoExtractInvoice(const Json& body)
{
    // Only the presence of a picture matters; what it shows has no effect on the answer.
    if (rowText(body, "file_base64").isEmpty())
        return Json { { "ok", false }, { "error", "no picture was sent" } };
    struct Line {
        const char* product;
        double qty;
        // Multiplies the product's current average cost to give the invoice price, so 1.04 is a
        // delivery 4% dearer than the cost on record.
        double markup;
    };
    static constexpr std::array<Line, 4> kLines { { { "Beef Mince", 20, 1.04 }, { "Cheddar Slices", 5, 0.98 },
        { "Burger Buns", 120, 1.0 }, { "Olive Oil", 6, 1.05 } } };
    const Rows& products = DemoStore::tables().rows("global_products");
    Json lines = Json::array();
    double subtotal = 0;
    for (const Line& l : kLines) {
        const Json* match = nullptr;
        for (const Json& p : products)
            if (rowText(p, "name") == QLatin1String(l.product)) {
                match = &p;
                break;
            }
        // A product missing from the catalogue drops its line. With none of the four found, the
        // invoice still has its brisket line, with a subtotal of 1560, tax of 218.40 and a total
        // of 1778.40.
        if (!match)
            continue;
        // The line total is taken from the rounded price, so quantity × price agrees with what the
        // invoice shows. At an average cost of 380, mince at 1.04 is priced 395.20 and 20 of it
        // come to 7904.
        const double price = demoProdRound(rowNumber(*match, "wac") * l.markup, 2);
        const double total = demoProdRound(price * l.qty, 2);
        subtotal += total;
        // The line carries a name but no product id. Before posting, the caller has to add
        // product_id or set create_product, or the line will move no cost.
        lines.push_back(Json { { "product_name", l.product }, { "qty", l.qty },
            { "unit", rowField(*match, "unit") }, { "unit_price", price }, { "line_total", total } });
    }
    const double smoked = 3 * 520.0;
    subtotal += smoked;
    lines.push_back(Json { { "product_name", "Smoked Brisket" }, { "qty", 3 }, { "unit", "kg" },
        { "unit_price", 520.0 }, { "line_total", smoked } });
    const double tax = demoProdRound(subtotal * 0.14, 2);
    // Supplier and invoice number are fixed, so once this sample is posted unchanged, posting it
    // again is refused as a duplicate.
    Json data { { "supplier_name", "Nile Meats & Dairy" }, { "invoice_no", "INV/2026 0147" },
        { "invoice_date", cairoBusinessDaysAgo(1).toStdString() }, { "currency", "EGP" },
        { "subtotal", demoProdRound(subtotal, 2) }, { "tax", tax },
        { "total", demoProdRound(subtotal + tax, 2) }, { "lines", lines } };
    return Json { { "ok", true }, { "data", data } };
}

// Saves the invoice and its lines, creates the marked products and moves the WAC of each
// matched product: the line's price is brought to the product's unit first.
Json demoPostInvoice(const Json& params)
{
    // The refusals all come before the first write, so a refused invoice leaves the tables as they
    // were.
    DemoTables& t = DemoStore::tables();
    const Json& header = rowField(params, "p_header");
    const Json& lines = rowField(params, "p_lines");
    if (!header.is_object() || !lines.is_array() || lines.empty())
        return demoProdRefusal("an invoice needs its header and at least one line");
    const QString number = rowText(header, "invoice_no").trimmed();
    const QString supplier = rowText(header, "supplier_name").trimmed();
    // A duplicate needs the same number and supplier, both trimmed, on an invoice whose source is
    // "ocr". Invoices from other sources do not count, and an empty number is never treated as a
    // duplicate.
    for (const Json& inv : t.rows("purchase_invoices"))
        if (!number.isEmpty() && rowText(inv, "invoice_no") == number && rowText(inv, "supplier_name") == supplier
            && rowText(inv, "source") == QLatin1String("ocr"))
            return demoProdRefusal("this invoice number is already posted for the supplier");
    const std::string id = DemoStore::newId();
    t.ensure("purchase_invoices")
        .push_back(Json { { "id", id }, { "tenant_id", "demo" }, { "supplier_name", supplier.toStdString() },
            { "supplier_id", nullptr }, { "invoice_no", number.toStdString() },
            { "invoice_date", rowField(header, "invoice_date") }, { "subtotal", rowNumber(header, "subtotal") },
            { "tax", rowNumber(header, "tax") }, { "total", rowNumber(header, "total") }, { "status", "pending" },
            { "source", "ocr" }, { "currency", rowField(header, "currency") },
            { "file_url", rowField(header, "file_url") } });
    Rows& saved = t.ensure("purchase_invoice_lines");
    Rows& products = t.ensure("global_products");
    int created = 0;
    int updated = 0;
    for (const Json& l : lines) {
        const double qty = rowNumber(l, "qty");
        const double price = rowNumber(l, "unit_price");
        const QString unit = rowText(l, "unit");
        // A copy, because a product created below puts its new id here for the saved line.
        Json productId = rowField(l, "product_id");
        if (!productId.is_null()) {
            for (Json& p : products) {
                // An id that matches no product changes no cost, yet the line is still saved with
                // that id.
                if (rowText(p, "id") != toText(productId))
                    continue;
                // One invoice unit holds this many of the product's units.
                const double per = convertToReferenceUnit(1, unit, rowText(p, "unit"));
                // The price is divided by this ratio, so it has to be above 0. For an invoice in
                // kg and a product kept in g it is 1000: 2 kg at 400 count as 2000 g at 0.4.
                if (per > 0 && qty > 0) {
                    // A product without a recorded quantity has its old cost weighted as 10 units.
                    // At a cost of 380, buying 20 at 395.20 gives (3800 + 7904) / 30 = 390.1333,
                    // and the quantity becomes 30.
                    const double onHand = rowField(p, "wac_qty").is_number() ? rowNumber(p, "wac_qty") : 10;
                    const double bought = qty * per;
                    const double newWac = (rowNumber(p, "wac") * onHand + price / per * bought) / (onHand + bought);
                    p["wac"] = demoProdRound(newWac, 4);
                    // Stored together with the new cost, so a later line for the same product
                    // averages from this result.
                    p["wac_qty"] = onHand + bought;
                    ++updated;
                }
                break;
            }
        } else if (rowFlag(l, "create_product")) {
            // The new product takes the invoice's own unit, price and quantity, so nothing is
            // converted or averaged. It adds to both counts in the answer, as created and as
            // updated.
            const std::string pid = DemoStore::newId();
            products.push_back(Json { { "id", pid }, { "tenant_id", "demo" },
                { "name", rowField(l, "product_name") },
                { "unit", unit.isEmpty() ? Json(nullptr) : Json(unit.toStdString()) },
                { "category", nullptr }, { "wac", price }, { "wac_qty", qty }, { "status", "from_invoice" },
                { "created_at", DemoStore::_isoUtc(platform::clock().nowUtc()) } });
            productId = pid;
            ++created;
            ++updated;
        }
        // Runs for all lines, including those with neither a product id nor the create mark, which
        // are saved with a null product_id.
        saved.push_back(
            Json { { "id", DemoStore::newId() }, { "invoice_id", id }, { "product_id", productId },
                { "product_name", rowField(l, "product_name") }, { "qty", qty }, { "unit", unit.toStdString() },
                { "unit_price", price }, { "line_total", rowNumber(l, "line_total") } });
    }
    return Json { { "ok", true }, { "invoice_id", id }, { "lines_saved", int(lines.size()) },
        { "products_created", created }, { "wac_updated", updated } };
}

} // namespace

} // namespace app

// The functions sit in an unnamed namespace inside app, so these lines can name them as app:: from
// here, while other source files cannot.
QUILLORA_DEMO_SEEDER(61_production, app::demoProductionSeed)
QUILLORA_DEMO_RPC(commit_production_order_v2, app::demoCommitProduction)
QUILLORA_DEMO_RPC(commit_assembly_order_v2, app::demoCommitAssembly)
QUILLORA_DEMO_RPC(post_purchase_invoice, app::demoPostInvoice)
QUILLORA_DEMO_FUNCTION(extract_invoice, "extract-invoice", app::demoExtractInvoice)
