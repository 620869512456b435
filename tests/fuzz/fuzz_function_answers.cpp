// The answers of the backend's edge functions and of the AI assistants, read by the
// program: each reader is fed the same answer, read as the client reads every body.
// Input: the answer body.

#include "app/data/day_breakdown.h"
#include "app/screens/admin/access_requests_screen.h"
#include "app/screens/auth/staff_portal_rules.h"
#include "app/screens/cost_control/invoice_upload_screen.h"
#include "app/screens/cost_control/menu_screen.h"
#include "app/screens/cost_control/products_screen.h"
#include "app/screens/finance/cheques_screen.h"
#include "app/screens/inventory/product_barcodes_screen.h"
#include "app/screens/more/ai_screen.h"
#include "app/screens/more/pos_sync_screen.h"
#include "app/screens/more/scheduled_reports_screen.h"
#include "app/screens/operations/cctv_screen.h"
#include "app/screens/operations/delivery_sms.h"
#include "app/screens/purchasing/purchase_invoice_screen.h"
#include "app/screens/tasks/task_report_screen.h"
#include "app/services/pos_order_feed.h"
#include "app/services/sms_wallet.h"
#include "app/utils/values.h"
#include "platform/backend/json_body.h"
#include "tests/fuzz/fuzz_main.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    const std::optional<app::Json> read = platform::backend::parseJsonBody(fuzzsupport::bytes(data, size));
    if (!read)
        return 0;
    const app::Json& answer = *read;

    try {
        for (const app::Json& order : app::posOrdersOf(answer))
            (void)order.dump();
    } catch (const std::exception&) {
        // A refused feed is reported to the user, which is what we want.
    }
    (void)app::posFeedFailureText(answer);
    (void)app::posCompsOf(answer);
    (void)app::smsDeliveryOf(answer, 3);
    (void)app::SmsWallet::fromJson(answer);
    (void)app::smsCheckoutUrlOf(answer);
    (void)app::chequeReadingOf(answer);
    (void)app::posSyncStatusLine(app::readSyncAnswer(answer));
    (void)app::schedulePreviewText(answer);
    (void)app::aiReplyFrom(answer);
    try {
        (void)app::cctvParseAiReply(app::rowText(answer, "text"));
    } catch (const std::exception&) {
        // Its way of refusing braces that hold no JSON object; the form stays as typed.
    }
    (void)app::menuCodesCategorised(answer);
    (void)app::barcodeReadLookup(answer);
    (void)app::taskOtpVerified(answer);
    (void)app::portalAccepted(answer);
    (void)app::portalSendRefusal(answer);
    (void)app::portalVerifyRefusal(answer);
    (void)app::accessRequestReasonText(app::rowText(answer, "reason"));
    (void)app::productMergedText(answer);
    (void)app::dlvBroadcastDone(answer);
    (void)app::invPostedText(answer);
    (void)app::purchaseInvoiceAnswerText(answer);
    try {
        for (const app::Json& line : app::rowsOf(app::rowField(app::rowField(answer, "data"), "lines")))
            (void)app::invLineFromJson(line);
    } catch (const std::runtime_error&) {
        // Its way of refusing a line whose number column holds no number.
    }
    return 0;
}
