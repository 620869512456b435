#pragma once

#include <QList>
#include <QObject>
#include <memory>

namespace platform::connectivity {

// The kinds of connection a device can have at once.
enum class ConnectionKind { None, Wifi, Mobile, Ethernet, Bluetooth, Vpn, Other };
using ConnectionKinds = QList<ConnectionKind>;

// Offline means no connection at all: an empty list, or only None. A network without
// internet access still counts as a connection.
bool isOffline(const ConnectionKinds& kinds);

// The device's connectivity: queried once, and as a stream of changes.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual ConnectionKinds current() const = 0;

signals:
    void changed(const platform::connectivity::ConnectionKinds& kinds);
};

// Reads the platform's network information where a backend is available; without one
// it reports an unknown connection (Other), so the application never claims to be
// offline only because it cannot tell.
class SystemConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject* parent = nullptr);
    ConnectionKinds current() const override;
};

// A test double: reports what it is told and emits a change on every set().
class FakeConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit FakeConnectivity(ConnectionKinds initial = {ConnectionKind::Wifi}, QObject* parent = nullptr);
    ConnectionKinds current() const override { return _kinds; }
    void set(const ConnectionKinds& kinds);

private:
    ConnectionKinds _kinds;
};

// The installed service (the system one unless replaced).
Connectivity& connectivity();
// Whether a service is in place yet (asking connectivity() makes the system one,
// which loads the platform's network information backend).
bool connectivityMade();
// Replaces it; nullptr restores the system service.
void setConnectivity(std::shared_ptr<Connectivity> c);

} // namespace platform::connectivity
