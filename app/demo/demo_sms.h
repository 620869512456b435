#pragma once

// The demo's answers for the SMS wallet, the SMS gateway and the payment page, named so
// that a test that scripts one of them for a while can put the demo's own back.

#include "app/utils/json.h"

namespace app {

// RPC `sms_wallet`: the balance, this month's allowance and use, the last movements.
Json demoSmsWallet();
// Edge function `sms-broadcast`: takes the SMS the message needs from the wallet; a
// wallet too small throws DemoFunctionRefusal (402 with `error`, `needed`, `balance`).
Json demoSmsSend(const Json& body);
// Edge function `create-checkout-session`: the demo's https payment page of a pack.
Json demoSmsCheckout(const Json& body);
// Edge function `send-push-notification`: this demo has no phones to reach.
Json demoSmsPush(const Json& body);

} // namespace app
