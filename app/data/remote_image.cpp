/*
 * Sends a request with a 30-second limit and decodes the body; a status outside 200 to 299, an
 * exception and undecodable bytes all give a null image, so callers have one check.
 */
#include "app/data/remote_image.h"

#include "platform/backend/backend_client.h"

namespace app {

QCoro::Task<QImage> fetchRemoteImage(QUrl link)
{
    QImage image;
    try {
        platform::http::HttpRequest request;
        request.url = link;
        request.timeoutMs = 30000;
        const platform::http::HttpResponse response
            = co_await platform::backend::BackendClient::instance().transport().send(std::move(request));
        if (response.status >= 200 && response.status < 300)
            image = QImage::fromData(response.body);
    } catch (...) {
        // No answer: a null image.
    }
    co_return image;
}

} // namespace app
