// What the backend answers, read by the client: REST and storage error bodies, JSON
// bodies, and the auth service's session answers. Input: one selector byte, then the body.

#include "platform/backend/auth_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/json_body.h"
#include "tests/fuzz/fuzz_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QByteArray body = fuzzsupport::bytes(data + 1, size - 1);
    const int status = 400 + (selector >> 4) % 200;
    switch (selector % 4) {
    case 0:
        (void)platform::backend::DatabaseError::fromResponse(status, "Bad Request", body).text();
        break;
    case 1:
        (void)platform::backend::StorageError::fromResponse(status, "Bad Request", body).text();
        break;
    case 2:
        (void)platform::backend::errorBodyJson(body).dump();
        break;
    case 3:
        try {
            if (const auto json = platform::backend::parseJsonBody(body))
                (void)platform::backend::Session::fromJson(*json);
        } catch (const std::exception&) {
            // A wrong-shaped answer is reported as a failure, which is what we want.
        }
        break;
    }
    return 0;
}
