#pragma once

#include "platform/connectivity/connectivity.h"

#include <QStringList>
#include <QWidget>

namespace app {

// The font families of every text for a language: "Cairo" for Arabic, "DM Sans" with
// "Cairo" as the fallback otherwise.
QStringList rtlFontFamilies(bool arabic);

// The outermost wrapper of the root: lays everything (screens, dialogs, sheets) right
// to left in Arabic and sets the text family, following the language at once.
class RtlWrapper : public QWidget {
    Q_OBJECT
public:
    explicit RtlWrapper(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }

private:
    void apply();
    QWidget* _child;
};

// The "DEMO" band across the top end corner of the root in demo mode. It takes no
// input, so everything under it stays usable, and the headers keep their corner
// buttons clear of it (demoCornerClearance).
class DemoRibbon : public QWidget {
public:
    static constexpr int kSize = 72;
    // Where the band lies: a 45-degree strip whose distance from the corner, measured as
    // the distance from the end edge plus the distance from the top, runs from
    // kBandFrom to kBandTo.
    static constexpr int kBandFrom = 28;
    static constexpr int kBandTo = 52;
    explicit DemoRibbon(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

// demoCornerClearance() is declared with the top bar frame, which keeps clear of the band.

// Watches connectivity and lays a notice over the bottom of the screen while the device
// has no connection at all. The notice takes taps only inside its own box.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* child, QWidget* parent = nullptr);
    bool offline() const { return _offline; }
    // The notice, built the first time the device is offline (null until then).
    QWidget* notice() const { return _notice; }
    // Counts redraws caused by a change of the flag (repeated results cause none).
    int flagChanges() const { return _changes; }
    void _apply(const platform::connectivity::ConnectionKinds& kinds);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placeNotice();
    void _watch();
    QWidget* _makeNotice();
    QWidget* _child;
    QWidget* _notice = nullptr;
    bool _offline = false;
    int _changes = 0;
};

} // namespace app
