// The demo backend's REST, RPC, storage and function emulation, fed whole requests.
// Input: first line the method, second line the path with its query, then optional
// "Name: value" header lines, an empty line, and the body.

#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "tests/fuzz/fuzz_main.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QByteArray input = fuzzsupport::bytes(data, size);
    QList<QByteArray> lines = input.split('\n');
    if (lines.size() < 2)
        return 0;
    platform::http::HttpRequest request;
    request.method = lines.takeFirst().trimmed().left(16);
    request.url = QUrl(QStringLiteral("https://demo.invalid") + QString::fromUtf8(lines.takeFirst()));
    while (!lines.isEmpty()) {
        const QByteArray line = lines.takeFirst();
        const qsizetype colon = line.indexOf(':');
        if (line.trimmed().isEmpty() || colon <= 0)
            break;
        request.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    request.body = lines.join('\n');
    (void)app::SwitchingHttpClient::demoAnswer(request);
    // Writes change the store; start each run from the seed now and then so the store
    // neither grows without bound nor drifts far from what the program holds.
    static unsigned runs = 0;
    if (++runs % 512 == 0)
        app::DemoStore::drop();
    return 0;
}
