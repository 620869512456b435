/*
 * Keeps one shared set of colours, built with its defaults on first use and replaced whole by
 * setUiColors().
 */
#include "platform/ui/kit_colors.h"

namespace platform::ui {

namespace {
UiColors& installedUiColors()
{
    static UiColors c;
    return c;
}
} // namespace

const UiColors& uiColors() { return installedUiColors(); }
void setUiColors(const UiColors& colors) { installedUiColors() = colors; }

} // namespace platform::ui
