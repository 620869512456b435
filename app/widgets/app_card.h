#pragma once

#include "app/theme/palette.h"

#include <QMargins>
#include <QWidget>
#include <functional>

namespace platform::ui {
class Surface;
}
namespace core {
class Tappable;
}

namespace app {

// A white outlined card with two soft shadows, corner radius 14; with onTap the whole
// card is a tap target whose ripple keeps the corners.
class AppCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QMargins padding { 14, 14, 14, 14 };
        QMargins margin {};
        std::function<void()> onTap {};
        QColor color = colmera::scheme().surface;
        QColor borderColor = colmera::scheme().line;
    };
    AppCard(QWidget* child, Options options, QWidget* parent = nullptr);
    explicit AppCard(QWidget* child, QWidget* parent = nullptr);

    static constexpr qreal kRadius = 14;
    platform::ui::Surface* box() const { return _box; }
    core::Tappable* tapTarget() const { return _tap; }
    QWidget* child() const { return _child; }

private:
    platform::ui::Surface* _box;
    core::Tappable* _tap = nullptr;
    QWidget* _child;
};

} // namespace app
