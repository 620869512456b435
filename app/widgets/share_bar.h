#pragma once

// A thin bar filled to a share (held to 0..1) in the accent, from the start edge: the
// share of a branch or a supplier in a total.

#include <QWidget>

namespace app {

class ShareBar : public QWidget {
public:
    ShareBar(double share, QWidget* parent);

    double share() const { return _share; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double _share;
};

} // namespace app
