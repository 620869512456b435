#pragma once

// Plain geometry of the host window and the rules that turn logical sizes (96 DPI
// units) into physical pixels. No window system is needed to use these.

#include <cstdint>
#include <optional>

namespace host {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The thickness of a window's frame on each side (title bar, borders).
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The client rectangle moved, and narrowed or shortened where it must, so that it and
// its frame lie inside `area` (the screen less its panels): a window opened larger than
// the screen, or partly off it, comes back whole. It keeps `minimum` even when the area
// is smaller; then its top-left corner stays inside the area.
Rect FitInside(Rect client, Margins frame, Rect area, Size minimum);

// The logical pixels of one inch.
inline constexpr int kBaseDpi = 96;

// DPI / 96.
double ScaleForDpi(int dpi);

// A logical length in physical pixels: the product cut toward zero.
int Scale(int logical, double scale);

// The frame of a window opened at `origin` with `size` (both logical) on a monitor of
// `dpi`: each coordinate and length scaled on its own and cut toward zero.
Rect ScaledWindowFrame(Point origin, Size size, int dpi);

// The title bar's dark mode for the system's "AppsUseLightTheme" value: dark for 0,
// light for any other value, and no decision (leave the title bar as it is) when the
// value could not be read.
std::optional<bool> TitleBarDark(std::optional<std::uint32_t> appsUseLightTheme);

} // namespace host
