/*
 * Wraps QtPositioning's default source as a PositionFix and exports the C function that creates
 * it. A request connects the source's two signals to one callback and asks for a single update;
 * whichever signal comes first settles it.
 */
#include "platform/geo/positions/positions.h"

#include <QGeoPositionInfoSource>

#include <memory>

namespace {

class SystemPositionFix final : public platform::geo::PositionFix {
public:
    explicit SystemPositionFix(QGeoPositionInfoSource* source)
        : _source(source)
    {
    }

    void request(int timeoutMs, Done done) override
    {
        // Without this, a signal meant for this request would also reach the callback of an
        // earlier unanswered one.
        QObject::disconnect(_source.get(), nullptr, nullptr, nullptr);
        // The lambda is copied into both connections, so the flag is shared through a pointer; a
        // plain bool would let each copy call `done` once.
        auto settle = [done = std::move(done), settled = std::make_shared<bool>(false)](
                          bool found, double latitude, double longitude) {
            if (*settled)
                return;
            *settled = true;
            done(found, latitude, longitude);
        };
        QObject::connect(_source.get(), &QGeoPositionInfoSource::positionUpdated, _source.get(),
            [settle](const QGeoPositionInfo& info) {
                settle(info.isValid(), info.coordinate().latitude(), info.coordinate().longitude());
            });
        // A timeout arrives here too, as UpdateTimeoutError.
        QObject::connect(_source.get(), &QGeoPositionInfoSource::errorOccurred, _source.get(),
            [settle](QGeoPositionInfoSource::Error) { settle(false, 0, 0); });
        _source->requestUpdate(timeoutMs);
    }

private:
    std::unique_ptr<QGeoPositionInfoSource> _source;
};

} // namespace

// C linkage and default visibility keep the name findable as QUILLORA_POSITION_FIX_SYMBOL.
extern "C" __attribute__((visibility("default"))) platform::geo::PositionFix* quillora_position_fix()
{
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    return source ? new SystemPositionFix(source) : nullptr;
}
