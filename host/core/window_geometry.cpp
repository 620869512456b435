#include "host/core/window_geometry.h"

#include <algorithm>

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

Rect FitInside(Rect client, Margins frame, Rect area, Size minimum)
{
    const int roomWidth = area.width() - frame.left - frame.right;
    const int roomHeight = area.height() - frame.top - frame.bottom;
    const int width = std::max(std::min(client.width(), roomWidth), minimum.width);
    const int height = std::max(std::min(client.height(), roomHeight), minimum.height);
    // Pull the frame back inside from the far edges first, then from the near ones,
    // so the top-left corner wins when the window cannot fit.
    int left = std::min(client.left, area.right - frame.right - width);
    int top = std::min(client.top, area.bottom - frame.bottom - height);
    left = std::max(left, area.left + frame.left);
    top = std::max(top, area.top + frame.top);
    return Rect { left, top, left + width, top + height };
}

std::optional<bool> TitleBarDark(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

} // namespace host
