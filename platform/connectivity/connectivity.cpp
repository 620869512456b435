/*
 * Maps Qt's network information to a list of connection kinds and hands out one process-wide
 * service. A change of reachability or medium makes the system service read the state afresh and
 * emit it, so listeners get the same mapping as callers of current().
 */
#include "platform/connectivity/connectivity.h"

#include <QNetworkInformation>

namespace platform::connectivity {

bool isOffline(const ConnectionKinds& kinds)
{
    // all_of holds for an empty list, so {} and {None} are offline while {None, Wifi} is not.
    return std::all_of(kinds.begin(), kinds.end(), [](ConnectionKind k) { return k == ConnectionKind::None; });
}

namespace {
ConnectionKinds kindsFrom(const QNetworkInformation* info)
{
    if (!info)
        return {ConnectionKind::Other};
    // Tested before the medium, so a disconnected device gives None whatever medium is reported;
    // without reachability support the medium alone decides.
    if (info->supports(QNetworkInformation::Feature::Reachability)
        && info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectionKind::None};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectionKind::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectionKind::Wifi};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectionKind::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectionKind::Bluetooth};
    default: return {ConnectionKind::Other};
    }
}

std::shared_ptr<Connectivity>& installedConnectivity()
{
    static std::shared_ptr<Connectivity> c;
    return c;
}
} // namespace

SystemConnectivity::SystemConnectivity(QObject* parent) : Connectivity(parent)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    // With no backend loaded the pointer is null: nothing is connected, and current() answers
    // Other.
    if (auto* info = QNetworkInformation::instance()) {
        auto emitNow = [this] { emit changed(current()); };
        connect(info, &QNetworkInformation::reachabilityChanged, this, emitNow);
        connect(info, &QNetworkInformation::transportMediumChanged, this, emitNow);
    }
}

ConnectionKinds SystemConnectivity::current() const { return kindsFrom(QNetworkInformation::instance()); }

FakeConnectivity::FakeConnectivity(ConnectionKinds initial, QObject* parent)
    : Connectivity(parent), _kinds(std::move(initial))
{
}

void FakeConnectivity::set(const ConnectionKinds& kinds)
{
    _kinds = kinds;
    emit changed(kinds);
}

Connectivity& connectivity()
{
    auto& c = installedConnectivity();
    // The slot is also empty after setConnectivity(nullptr), so the system service is made again
    // here, on the next request.
    if (!c)
        c = std::make_shared<SystemConnectivity>();
    return *c;
}

bool connectivityMade() { return installedConnectivity() != nullptr; }

void setConnectivity(std::shared_ptr<Connectivity> c) { installedConnectivity() = std::move(c); }

} // namespace platform::connectivity
