#include "host/core/window_geometry.h"

namespace host {

double ScaleForDpi(int dpi)
{
    return static_cast<double>(dpi) / static_cast<double>(kBaseDpi);
}

int Scale(int logical, double scale)
{
    // static_cast truncates toward zero, also for negative origins left of the
    // primary monitor.
    return static_cast<int>(static_cast<double>(logical) * scale);
}

Rect ScaledWindowFrame(Point origin, Size size, int dpi)
{
    const double scale = ScaleForDpi(dpi);
    const int x = Scale(origin.x, scale);
    const int y = Scale(origin.y, scale);
    return Rect { x, y, x + Scale(size.width, scale), y + Scale(size.height, scale) };
}

std::optional<bool> TitleBarDark(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

} // namespace host
