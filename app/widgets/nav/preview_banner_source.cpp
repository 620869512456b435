/*
 * Keeps one replaceable maker for the preview band, so the shell can create it without knowing its
 * class.
 */
#include "app/widgets/nav/preview_banner_source.h"

#include <utility>

namespace app {

namespace {

// A function-local static is built on first use, so registration during static initialisation
// works in any file order.
PreviewBannerSource& installedBanner()
{
    static PreviewBannerSource source;
    return source;
}

} // namespace

const PreviewBannerSource& previewBannerSource()
{
    return installedBanner();
}

bool setPreviewBannerSource(PreviewBannerSource source)
{
    installedBanner() = std::move(source);
    return true;
}

QWidget* makePreviewBanner(QWidget* parent)
{
    const PreviewBannerSource& source = previewBannerSource();
    return source.make ? source.make(parent) : nullptr;
}

} // namespace app
