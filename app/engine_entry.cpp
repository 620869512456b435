#include "app/engine_entry.h"

#include "app/main.h"
#include "app/widgets/after_paint.h"
#include "platform/registrar/plugin_registrar.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The engine of this application is Qt itself: starting it builds the root view,
// whose first paint is the first drawn frame.

namespace app {

namespace engine_internal {

std::vector<std::string>& storedEntryArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace engine_internal

const std::vector<std::string>& entryArguments()
{
    return engine_internal::storedEntryArguments();
}

} // namespace app

struct QuilloraEngine {
    QPointer<QWidget> view;
};

namespace {

QuilloraEngine* engineCreate(int width, int height, const char* const* arguments, int argumentCount)
{
    std::vector<std::string>& stored = app::engine_internal::storedEntryArguments();
    stored.clear();
    for (int i = 0; i < argumentCount; ++i)
        stored.emplace_back(arguments && arguments[i] ? arguments[i] : "");

    if (!QCoreApplication::instance()) {
        // A host without Qt of its own (the Windows program): Qt joins the host's
        // message loop through the application object, which lives for the process.
        static int argc = 1;
        static char name[] = "Quillora";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv);
    }
    auto* engine = new QuilloraEngine;
    engine->view = app::createRoot(nullptr);
    if (engine->view)
        engine->view->resize(width, height);
    return engine;
}

void engineDestroy(QuilloraEngine* engine)
{
    if (!engine)
        return;
    delete engine->view.data();
    delete engine;
}

void* engineViewWindow(QuilloraEngine* engine)
{
    if (!engine || !engine->view)
        return nullptr;
#ifdef _WIN32
    // The Windows host re-parents the view's native window into its own.
    return reinterpret_cast<void*>(engine->view->winId());
#else
    // Elsewhere the host window is itself a widget.
    return engine->view.data();
#endif
}

void engineSetNextFrameCallback(QuilloraEngine* engine, QuilloraFrameCallback callback, void* user)
{
    // Runs once, after the view's next paint.
    if (engine && engine->view && callback)
        app::afterFirstPaint(engine->view, [callback, user] { callback(user); });
}

void engineForceRedraw(QuilloraEngine* engine)
{
    if (!engine || !engine->view)
        return;
    // A hidden window gets no paint from the window system: draw the frame off
    // screen once the loop runs.
    QTimer::singleShot(0, engine->view.data(), [view = engine->view] {
        if (!view)
            return;
        QImage frame(view->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        view->render(&frame);
        view->update();
    });
}

int engineHandleTopLevelMessage(QuilloraEngine*, void*, unsigned, uintptr_t, intptr_t, intptr_t*)
{
    // Qt receives the window system's messages itself.
    return 0;
}

void engineReloadSystemFonts(QuilloraEngine* engine)
{
    // Qt's font database follows the system's fonts on its own; redraw with them.
    if (engine && engine->view)
        engine->view->update();
}

QuilloraPluginRegistrar* engineRegistrarForPlugin(QuilloraEngine*, const char* name)
{
    return reinterpret_cast<QuilloraPluginRegistrar*>(platform::registrar::registrarFor(name ? name : ""));
}

void engineRegisterPlugin(const char* name, QuilloraPluginRegistrar* registrar)
{
    platform::registrar::registerPlugin(
        name ? name : "", reinterpret_cast<platform::registrar::PluginRegistrar*>(registrar));
}

constexpr QuilloraEngineApi kEngineApi {
    QUILLORA_ENGINE_API_VERSION,
    engineCreate,
    engineDestroy,
    engineViewWindow,
    engineSetNextFrameCallback,
    engineForceRedraw,
    engineHandleTopLevelMessage,
    engineReloadSystemFonts,
    engineRegistrarForPlugin,
    engineRegisterPlugin,
};

} // namespace

extern "C" const QuilloraEngineApi* quillora_engine_api(void)
{
    return &kEngineApi;
}
