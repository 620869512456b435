#pragma once

// The storage service of the demo backend: objects uploaded during the demo are kept
// in memory by bucket and path, and the links the service hands out (signed links
// with their token and expiry, public links) are answered from here, so a photo
// uploaded or seeded in the demo shows wherever the program fetches it.

#include "app/demo/demo_tables.h"
#include "app/utils/json.h"
#include "platform/http/http_transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <string>

namespace app {

// A storage answer: a JSON value, or the bytes of an object with its content type.
struct DemoStorageAnswer {
    int status = 200;
    Json value;
    std::optional<QByteArray> bytes;
    QByteArray contentType;
};

class DemoStorage {
public:
    struct Object {
        QByteArray data;
        QByteArray contentType;
        std::string id;
        std::string createdAt;
    };

    // Answers a request whose path lies under "/storage/v1/".
    DemoStorageAnswer answer(const platform::http::HttpRequest& request);
    // The bucket a storage request names, empty when it names none.
    static std::string bucketOf(const platform::http::HttpRequest& request);

    void put(const std::string& bucket, const std::string& path, QByteArray data, QByteArray contentType);
    const Object* find(const std::string& bucket, const std::string& path) const;
    std::size_t size() const { return _objects.size(); }

    // Seeds the photos the seeded rows point at: a slip for every card settlement that
    // names one, and the slip of the card-settlement variance alert's settlement (the
    // alert and the settlement are linked when the seed left them apart).
    void seedPhotos(DemoTables& tables);

    // A settlement slip drawn as a PNG (paper, terminal, batch and card totals).
    static QByteArray slipImage(const Json& settlement);

private:
    struct Grant {
        std::string key;
        QDateTime expires;
    };
    DemoStorageAnswer _upload(
        const std::string& bucket, const std::string& path, const platform::http::HttpRequest& request);
    DemoStorageAnswer _sign(const std::string& bucket, const std::string& path, const Json& body);
    DemoStorageAnswer _download(const std::string& key) const;
    DemoStorageAnswer _list(const std::string& bucket, const Json& body) const;
    DemoStorageAnswer _remove(const std::string& bucket, const Json& body);

    std::map<std::string, Object> _objects; // "bucket/path"
    std::map<std::string, Grant> _grants; // token of a signed link
    std::uint64_t _counter = 0;
};

} // namespace app
