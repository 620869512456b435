// A stand-in engine for checking the Windows program where no Windows build of the
// application exists: it implements the application's C entry with one plain child
// window that paints a colour, writes what the host asked of it to the file named by
// QUILLORA_TEST_ENGINE_LOG and, with QUILLORA_TEST_ENGINE_CLOSE set, closes the
// program's window after its first frame on screen.

#include "app/engine_entry.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// Allocated by create and freed by destroy; the view window keeps a pointer to it in its user
// data.
struct QuilloraEngine {
    HWND view = nullptr;
    QuilloraFrameCallback frameCallback = nullptr;
    void* frameUser = nullptr;
    bool closeAfterFirstPaint = false;
};

struct QuilloraPluginRegistrar {
    std::string name;
};

namespace {

constexpr wchar_t kViewClass[] = L"QUILLORA_TEST_ENGINE_VIEW";
// A private message that forceRedraw posts to the view, so the frame callback runs from the
// message loop.
constexpr UINT kFrameDrawn = WM_APP + 1;

// Opens and closes the file for each line, so what was noted is on file even if the program ends
// abruptly. Without the variable, or if the file can't be opened, nothing is written.
void note(const char* format, ...)
{
    const char* path = std::getenv("QUILLORA_TEST_ENGINE_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        va_list args;
        va_start(args, format);
        std::vfprintf(f, format, args);
        va_end(args);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null for messages that arrive while CreateWindowExW is still running, because create stores
    // the pointer only afterwards.
    auto* engine = reinterpret_cast<QuilloraEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(0xBF, 0x5B, 0x21));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        // A paint while the top-level window is still hidden doesn't count as a frame on screen.
        if (engine && engine->closeAfterFirstPaint && IsWindowVisible(GetAncestor(window, GA_ROOT))) {
            // Cleared first, so later paints don't ask for another close.
            engine->closeAfterFirstPaint = false;
            HWND root = GetAncestor(window, GA_ROOT);
            RECT client;
            RECT frame;
            GetClientRect(window, &client);
            GetWindowRect(root, &frame);
            char title[64] = {};
            GetWindowTextA(root, title, sizeof title);
            note("painted on screen %ldx%ld in \"%s\" at %ld,%ld %ldx%ld", client.right - client.left,
                client.bottom - client.top, title, frame.left, frame.top, frame.right - frame.left,
                frame.bottom - frame.top);
            // Posted rather than sent: the paint ends before the close can destroy this view and
            // its engine.
            PostMessageW(root, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    case kFrameDrawn:
        if (engine && engine->frameCallback) {
            const QuilloraFrameCallback callback = engine->frameCallback;
            // Cleared before the call, so each callback runs once and may itself set the next one
            // without losing it.
            engine->frameCallback = nullptr;
            note("first frame");
            callback(engine->frameUser);
        }
        return 0;
    case WM_SETFOCUS:
        note("view focused");
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

QuilloraEngine* create(int width, int height, const char* const* arguments, int count)
{
    std::string joined;
    // Joined with bars for the log: the arguments a and b appear as [a|b].
    for (int i = 0; i < count; ++i)
        joined += std::string(i ? "|" : "") + arguments[i];
    note("create %dx%d arguments %d [%s]", width, height, count, joined.c_str());

    WNDCLASSW viewClass {};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = kViewClass;
    // For a second engine this fails because the class already exists; the result is ignored and
    // the existing class is used.
    RegisterClassW(&viewClass);

    auto* engine = new QuilloraEngine;
    // Only whether the variable is set matters, not its text.
    engine->closeAfterFirstPaint = std::getenv("QUILLORA_TEST_ENGINE_CLOSE") != nullptr;
    // A child of the message-only window until the host takes it in.
    engine->view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
        HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // If the window could not be created, the engine is still returned, with a null view.
    if (engine->view)
        SetWindowLongPtrW(engine->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    return engine;
}

void destroy(QuilloraEngine* engine)
{
    // Noted before the view goes, since its parent is looked up through it. When the host window
    // was destroyed first, the view went with it as its child, and this says "gone".
    note("destroy, host window %s",
        engine->view && IsWindow(GetParent(engine->view)) ? "still there" : "gone");
    if (engine->view)
        DestroyWindow(engine->view);
    // Freed after the window, whose procedure still reads the engine while it is being destroyed.
    delete engine;
}

void* viewWindow(QuilloraEngine* engine)
{
    return engine->view;
}

// Holds one callback; a second call before the frame replaces the first.
void setNextFrameCallback(QuilloraEngine* engine, QuilloraFrameCallback callback, void* user)
{
    engine->frameCallback = callback;
    engine->frameUser = user;
}

void forceRedraw(QuilloraEngine* engine)
{
    // The frame is drawn off screen; the callback runs from the message loop.
    note("redraw");
    PostMessageW(engine->view, kFrameDrawn, 0, 0);
}

// Logs WM_DESTROY alone; whatever the message, it returns zero and leaves the result pointer
// untouched.
int handleTopLevelMessage(QuilloraEngine*, void*, unsigned message, uintptr_t, intptr_t, intptr_t*)
{
    if (message == WM_DESTROY)
        note("offered destroy");
    return 0;
}

void reloadSystemFonts(QuilloraEngine*)
{
    note("fonts reloaded");
}

QuilloraPluginRegistrar* registrarForPlugin(QuilloraEngine*, const char* name)
{
    // A std::map doesn't move its elements, so the returned pointers stay valid as more plug-ins
    // are added; the same name gives the same registrar.
    static std::map<std::string, QuilloraPluginRegistrar> registrars;
    QuilloraPluginRegistrar& r = registrars[name];
    r.name = name;
    return &r;
}

// Comparing the names shows when a plug-in was handed the registrar of another one.
void registerPlugin(const char* name, QuilloraPluginRegistrar* registrar)
{
    note("plugin %s%s", name, registrar && registrar->name == name ? "" : " (wrong registrar)");
}

// Filled by position, so the order here must match the members of QuilloraEngineApi.
constexpr QuilloraEngineApi kApi {
    QUILLORA_ENGINE_API_VERSION,
    create,
    destroy,
    viewWindow,
    setNextFrameCallback,
    forceRedraw,
    handleTopLevelMessage,
    reloadSystemFonts,
    registrarForPlugin,
    registerPlugin,
};

} // namespace

extern "C" const QuilloraEngineApi* quillora_engine_api(void)
{
    return &kApi;
}
