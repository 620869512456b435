#pragma once

// The View-As band of the shell: the shell keeps it above its bottom bar, but the band
// itself belongs to the dashboards, a layer above the shell. Its maker registers itself
// at load (QUILLORA_REGISTER_PREVIEW_BANNER beside the band's class), and the shell asks
// for a band through this source. While none is registered the shell has no band.

#include <functional>

class QWidget;

namespace app {

struct PreviewBannerSource {
    // A new band, a child of `parent`, in its full form.
    std::function<QWidget*(QWidget* parent)> make;
};

// The installed source (empty while none is registered).
const PreviewBannerSource& previewBannerSource();
// Installs the source; returns true so a file can register it at load.
bool setPreviewBannerSource(PreviewBannerSource source);

// A new band for the shell, or nullptr while no source is installed.
QWidget* makePreviewBanner(QWidget* parent);

} // namespace app

// Registers the band's maker at load: QUILLORA_REGISTER_PREVIEW_BANNER([](QWidget* p) ...).
#define QUILLORA_REGISTER_PREVIEW_BANNER(...)                                                                \
    namespace {                                                                                              \
    const bool registeredPreviewBanner = ::app::setPreviewBannerSource({ __VA_ARGS__ });                     \
    }
