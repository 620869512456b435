/*
 * Carries the host's window calls out on real Windows windows. Windows calls windowClassProcedure,
 * which passes each message with the one shared instance to Win32Window::WindowProcedure; what the
 * host leaves over goes back through DefaultProcess. The class has to be registered before a
 * window is created, and the creator's pointer travels inside the create message. Functions that
 * some systems lack are looked up at run time and skipped or replaced when absent.
 */
#include "host/win32/win32_window_system.h"

#include "host/core/win32_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <dwmapi.h>
#include <windows.h>

namespace host {

namespace {

// Registering, creating and unregistering must all use this same name.
constexpr wchar_t kWindowClassName[] = L"QUILLORA_HOST_WINDOW";
constexpr int kAppIconResource = 101;
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

HWND hwnd(WindowHandle window)
{
    return static_cast<HWND>(window);
}

// Works because wchar_t is 16 bits wide on Windows; the pointer is valid only while the text lives
// unchanged.
const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Windows calls a plain function without an object, so the window system comes from instance().
LRESULT CALLBACK windowClassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Every parameter as the system sent it, so default handling sees the originals.
    return static_cast<LRESULT>(Win32Window::WindowProcedure(Win32WindowSystem::instance(), window, message,
        static_cast<WParam>(wparam), static_cast<LParam>(lparam)));
}

// A function of a system library that older versions of Windows lack.
template <typename Fn> Fn systemFunction(HMODULE module, const char* name)
{
    // The result may be called only while the module stays loaded, so callers free the library
    // after the last use.
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

Win32WindowSystem& Win32WindowSystem::instance()
{
    // Created on first use and kept until the program ends, so the window procedure can reach it
    // at any time.
    static Win32WindowSystem system;
    return system;
}

bool Win32WindowSystem::RegisterWindowClass()
{
    WNDCLASSW windowClass {};
    // Redraws the whole window when its width or height changes.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowClassProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the arrow
    // With no background brush Windows doesn't erase the window before painting, so nothing
    // flashes between erasing and drawing.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    // Also false when the class is already registered.
    return RegisterClassW(&windowClass) != 0;
}

void Win32WindowSystem::UnregisterWindowClass()
{
    // Fails while a window of the class still exists, so the windows must be destroyed first.
    UnregisterClassW(kWindowClassName, nullptr);
}

int Win32WindowSystem::MonitorDpiNearest(Point screenPoint)
{
    const POINT point { screenPoint.x, screenPoint.y };
    // A point outside every monitor gets the nearest one, never null.
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    // The per-monitor DPI call exists from Windows 8.1 on; look it up at run time.
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    HMODULE shcore = LoadLibraryExW(L"Shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Stays 0 if the library, the function or the call fails, which leads to the fallback below.
    int dpi = 0;
    if (auto getDpi = systemFunction<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor")) {
        UINT x = 0;
        UINT y = 0;
        if (SUCCEEDED(getDpi(monitor, 0 /* effective DPI */, &x, &y)))
            dpi = static_cast<int>(x);
    }
    if (shcore)
        FreeLibrary(shcore);
    // The fallback is the DPI of the screen as a whole, not of this monitor, and kBaseDpi if even
    // that can't be read.
    if (dpi <= 0) {
        HDC screen = GetDC(nullptr);
        dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kBaseDpi;
        if (screen)
            ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : kBaseDpi;
}

WindowHandle Win32WindowSystem::CreateTopLevelWindow(
    const std::u16string& title, Rect frame, Win32Window* creator)
{
    // The creator comes back as lpCreateParams in the create message. Messages reach the window
    // procedure before this call returns; a failure returns null.
    return CreateWindowExW(0, kWindowClassName, wide(title), WS_OVERLAPPEDWINDOW, frame.left, frame.top,
        frame.width(), frame.height(), nullptr, nullptr, GetModuleHandleW(nullptr), creator);
}

void Win32WindowSystem::DestroyWindow(WindowHandle window)
{
    ::DestroyWindow(hwnd(window));
}

bool Win32WindowSystem::ShowWindowNormal(WindowHandle window)
{
    // ShowWindow reports whether the window was visible before, not whether it worked.
    return ShowWindow(hwnd(window), SW_SHOWNORMAL) != 0;
}

void Win32WindowSystem::SetParent(WindowHandle child, WindowHandle parent)
{
    ::SetParent(hwnd(child), hwnd(parent));
}

void Win32WindowSystem::MoveWindow(WindowHandle window, Rect rect)
{
    ::MoveWindow(hwnd(window), rect.left, rect.top, rect.width(), rect.height(), TRUE);
}

void Win32WindowSystem::SetWindowFrame(WindowHandle window, Rect frame)
{
    // SWP_NOZORDER makes the null second argument ignored, so the window keeps its place in the
    // stack, and it is not activated by the move.
    SetWindowPos(hwnd(window), nullptr, frame.left, frame.top, frame.width(), frame.height(),
        SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WindowSystem::SetFocus(WindowHandle window)
{
    ::SetFocus(hwnd(window));
}

Rect Win32WindowSystem::GetClientRect(WindowHandle window)
{
    // Starts as zeros, so a failed call gives an empty rectangle. Left and top are 0 in any case.
    RECT r {};
    ::GetClientRect(hwnd(window), &r);
    return Rect { int(r.left), int(r.top), int(r.right), int(r.bottom) };
}

void Win32WindowSystem::SetUserData(WindowHandle window, void* data)
{
    // Kept in the window itself, so the pointer is reachable as long as the window exists; freeing
    // what it points to is not done here.
    SetWindowLongPtrW(hwnd(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void* Win32WindowSystem::GetUserData(WindowHandle window)
{
    return reinterpret_cast<void*>(GetWindowLongPtrW(hwnd(window), GWLP_USERDATA));
}

Win32Window* Win32WindowSystem::CreationParameter(LParam lparam)
{
    // Only the create messages carry this structure; for others the cast would read unrelated
    // memory.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    return create ? static_cast<Win32Window*>(create->lpCreateParams) : nullptr;
}

Rect Win32WindowSystem::SuggestedFrame(LParam lparam)
{
    // Valid for the DPI change message, whose parameter points to a RECT; it is copied and not
    // checked for null.
    const auto* r = reinterpret_cast<const RECT*>(lparam);
    return Rect { int(r->left), int(r->top), int(r->right), int(r->bottom) };
}

void Win32WindowSystem::EnableNonClientDpiScaling(WindowHandle window)
{
    // User32 is already in the process, so this only adds a reference, which is given back below.
    // Windows honours the call only while it handles WM_NCCREATE.
    HMODULE user32 = LoadLibraryA("User32.dll");
    using EnableFn = BOOL(WINAPI*)(HWND);
    if (auto enable = systemFunction<EnableFn>(user32, "EnableNonClientDpiScaling"))
        enable(hwnd(window));
    if (user32)
        FreeLibrary(user32);
}

MessageResult Win32WindowSystem::DefaultProcess(
    WindowHandle window, unsigned message, WParam wparam, LParam lparam)
{
    return static_cast<MessageResult>(
        DefWindowProcW(hwnd(window), message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)));
}

void Win32WindowSystem::PostQuit(int exitCode)
{
    // Posts WM_QUIT, which makes GetMessageW in RunMessageLoop return 0.
    PostQuitMessage(exitCode);
}

std::optional<std::uint32_t> Win32WindowSystem::ReadAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A missing value and one that is not a DWORD both end here, so the caller can tell "no
    // setting" from 0.
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void Win32WindowSystem::SetImmersiveDarkMode(WindowHandle window, bool dark)
{
    // The attribute is read as a four-byte BOOL, so a C++ bool can't be passed directly. The
    // result is ignored: where Windows doesn't know the attribute, the title bar stays as it is.
    const BOOL enabled = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(hwnd(window), kImmersiveDarkModeAttribute, &enabled, sizeof(enabled));
}

} // namespace host
