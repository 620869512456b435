/*
 * Carries the host's window calls out on Qt widgets and turns Qt events back into the host's
 * messages. CreateTopLevelWindow hands the new widget to Win32Window::WindowProcedure with the
 * create message. After that, events travel through Deliver, which forwards them only while the
 * widget has an entry in _userData. SetUserData adds that entry and DestroyWindow removes it, so
 * it marks the span in which messages flow. Rectangles given by and to the host are in physical
 * pixels and are converted with the widget's pixel ratio.
 */
#include "host/qt/qt_window_system.h"

#include "host/core/win32_window.h"
#include "host/core/window_geometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace host {

namespace {

QWidget* asWidget(WindowHandle window)
{
    return static_cast<QWidget*>(window);
}

// A missing widget or a ratio that is not positive counts as 1.0, so toLogical never divides by
// zero.
double pixelRatio(const QWidget* widget)
{
    const double ratio = widget ? widget->devicePixelRatioF() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

// The fraction is dropped in both directions: at ratio 1.5, 1366 physical pixels become 910
// logical ones, and toPhysical turns those into 1365.
int toLogical(int physical, double ratio)
{
    return static_cast<int>(physical / ratio);
}

int toPhysical(int logical, double ratio)
{
    return static_cast<int>(logical * ratio);
}

// The top-level window: turns its Qt events into the host window's messages. Qt
// closes nothing itself; the close request goes through the host window.
class TopLevelWidget : public QWidget {
public:
    explicit TopLevelWidget(QtWindowSystem& system)
        : _system(system)
    {
    }

    // Set by DestroyWindow while deletion is still pending; a close request in that time is
    // ignored without a message.
    bool destroying = false;

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            // Placed inside the screen now, and again once the window manager has put
            // its frame around the window (the frame is known only then).
            _fitWhenFramed = true;
            fitOnScreen();
            break;
        case QEvent::Move:
            fitOnceFramed();
            break;
        case QEvent::Resize:
            // The message carries no size; GetClientRect gives the new one.
            _system.Deliver(this, message::kSize, 0, 0);
            fitOnceFramed();
            break;
        case QEvent::WindowActivate:
            _system.Deliver(this, message::kActivate, 1, 0);
            break;
        case QEvent::ApplicationFontChange:
            _system.Deliver(this, message::kFontChange, 0, 0);
            break;
        case QEvent::Close:
            // Returning here keeps the event from QWidget, whose default handler would accept it
            // and hide the window. If the host window leaves kClose to DefaultProcess, that calls
            // DestroyWindow.
            e->ignore();
            if (!destroying)
                _system.Deliver(this, message::kClose, 0, 0);
            return true;
        default:
            break;
        }
        return QWidget::event(e);
    }

private:
    void fitOnceFramed()
    {
        // Both rectangles are equal until the frame is known. The flag is cleared before fitting
        // because setGeometry can raise Move and Resize again, which lead back here.
        if (_fitWhenFramed && frameGeometry() != geometry()) {
            _fitWhenFramed = false;
            fitOnScreen();
        }
    }

    // Keeps the window and its frame inside the screen's available area.
    void fitOnScreen()
    {
        const QScreen* where = screen();
        // A maximized or full-screen window gets its size from that state, so it is left alone.
        if (!where || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        const QRect area = where->availableGeometry();
        const QRect client = geometry();
        const QRect frame = frameGeometry();
        // With the client's corner at 108,130 and the frame's at 100,100, the left margin is 8 and
        // the top one 30. QRect::right() is one less than left plus width, which cancels out in
        // these differences but not in the Rects below.
        const Margins margins { client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom() };
        const Rect fitted = FitInside(Rect { client.left(), client.top(), client.left() + client.width(),
                                          client.top() + client.height() },
            margins, Rect { area.left(), area.top(), area.left() + area.width(), area.top() + area.height() },
            Size { minimumWidth(), minimumHeight() });
        const QRect target(fitted.left, fitted.top, fitted.width(), fitted.height());
        // Setting an unchanged geometry is skipped; a changed one comes back as further events.
        if (target != client)
            setGeometry(target);
    }

    QtWindowSystem& _system;
    bool _fitWhenFramed = false;
};

} // namespace

QtWindowSystem::QtWindowSystem(QString iconFile)
    : _iconFile(std::move(iconFile))
{
}

void QtWindowSystem::applyIcon()
{
    if (_iconFile.isEmpty())
        return;
    // Emptying _iconFile in the same step makes this a one-time read; windows created later take
    // _icon in CreateTopLevelWindow.
    _icon = QIcon(std::exchange(_iconFile, QString()));
    QApplication::setWindowIcon(_icon);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TopLevelWidget*>(w))
            w->setWindowIcon(_icon);
}

QtWindowSystem::~QtWindowSystem() = default;

bool QtWindowSystem::RegisterWindowClass()
{
    _classRegistered = true;
    return true;
}

void QtWindowSystem::UnregisterWindowClass()
{
    _classRegistered = false;
}

// A point outside every screen uses the primary one, and with no screen at all the result is
// kBaseDpi. A ratio of 1.5 gives one and a half times kBaseDpi.
int QtWindowSystem::MonitorDpiNearest(Point screenPoint)
{
    QScreen* screen = QGuiApplication::screenAt(QPoint(screenPoint.x, screenPoint.y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Qt places widgets in device-independent pixels; the physical pixels of a
    // logical one are the screen's pixel ratio.
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return static_cast<int>(kBaseDpi * ratio);
}

WindowHandle QtWindowSystem::CreateTopLevelWindow(
    const std::u16string& title, Rect frame, Win32Window* creator)
{
    auto* window = new TopLevelWidget(*this);
    window->setWindowTitle(QString::fromStdU16String(title));
    if (!_icon.isNull())
        window->setWindowIcon(_icon);
    const double ratio = pixelRatio(window);
    window->move(toLogical(frame.left, ratio), toLogical(frame.top, ratio));
    window->resize(toLogical(frame.width(), ratio), toLogical(frame.height(), ratio));
    // Sent straight to the procedure, since Deliver would drop it: the widget has no _userData
    // entry yet. CreationParameter casts the last argument back.
    Win32Window::WindowProcedure(*this, window, message::kNcCreate, 0, reinterpret_cast<LParam>(creator));
    window->winId(); // a native window from the start, hidden
    if (QWindow* native = window->windowHandle()) {
        // Connecting needs the QWindow that winId() has just created. With the widget as context,
        // the connection ends when the widget is deleted.
        QObject::connect(native, &QWindow::screenChanged, window, [this, window] {
            const QRect g = window->frameGeometry();
            const double r = pixelRatio(window);
            // A local is enough because Deliver returns only after the message is handled, and
            // SuggestedFrame copies it.
            Rect suggested { toPhysical(g.left(), r), toPhysical(g.top(), r),
                toPhysical(g.left() + g.width(), r), toPhysical(g.top() + g.height(), r) };
            Deliver(window, message::kDpiChanged, 0, reinterpret_cast<LParam>(&suggested));
        });
    }
    return window;
}

void QtWindowSystem::DestroyWindow(WindowHandle handle)
{
    // Other widgets, such as an adopted child view, are deleted at once; a null handle ends here
    // too, as deleting null does nothing.
    auto* window = dynamic_cast<TopLevelWidget*>(asWidget(handle));
    if (!window) {
        delete asWidget(handle);
        return;
    }
    if (window->destroying)
        return;
    // Set before anything that can call back, so a nested DestroyWindow returns above and kDestroy
    // is delivered once.
    window->destroying = true;
    window->hide();
    // Must come before the _userData entry is removed, or Deliver would drop it. Events between
    // the removal and the deferred deletion reach no host window.
    Deliver(window, message::kDestroy, 0, 0);
    _userData.remove(window);
    // May be called from within the window's own event handling.
    window->deleteLater();
}

// Returns whether the window was visible before the call, not whether showing it worked.
bool QtWindowSystem::ShowWindowNormal(WindowHandle window)
{
    QWidget* w = asWidget(window);
    if (!w)
        return false;
    const bool wasVisible = w->isVisible();
    w->showNormal();
    // The icon once the first frame is out, from the loop's next turn.
    if (!_iconFile.isEmpty())
        QTimer::singleShot(0, w, [this] { applyIcon(); });
    return wasVisible;
}

// QWidget::setParent hides the widget, so it has to be made visible again afterwards.
void QtWindowSystem::SetParent(WindowHandle child, WindowHandle parent)
{
    QWidget* c = asWidget(child);
    if (!c)
        return;
    c->setParent(asWidget(parent));
    c->setVisible(true); // shown together with its parent
}

void QtWindowSystem::MoveWindow(WindowHandle window, Rect rect)
{
    QWidget* w = asWidget(window);
    if (!w)
        return;
    const double ratio = pixelRatio(w);
    // For a child widget the position is relative to its parent; for a window it is the area
    // inside the frame.
    w->setGeometry(toLogical(rect.left, ratio), toLogical(rect.top, ratio), toLogical(rect.width(), ratio),
        toLogical(rect.height(), ratio));
    w->update();
}

// Unlike MoveWindow, move() places the corner of the frame, while resize() sets the area inside
// it.
void QtWindowSystem::SetWindowFrame(WindowHandle window, Rect frame)
{
    QWidget* w = asWidget(window);
    if (!w)
        return;
    const double ratio = pixelRatio(w);
    w->move(toLogical(frame.left, ratio), toLogical(frame.top, ratio));
    w->resize(toLogical(frame.width(), ratio), toLogical(frame.height(), ratio));
}

void QtWindowSystem::SetFocus(WindowHandle window)
{
    if (QWidget* w = asWidget(window))
        w->setFocus(Qt::ActiveWindowFocusReason);
}

Rect QtWindowSystem::GetClientRect(WindowHandle window)
{
    const QWidget* w = asWidget(window);
    if (!w)
        return {};
    const double ratio = pixelRatio(w);
    return Rect { 0, 0, toPhysical(w->width(), ratio), toPhysical(w->height(), ratio) };
}

void QtWindowSystem::SetUserData(WindowHandle window, void* data)
{
    // Deliver asks whether the entry exists, not what it holds, so storing null still lets
    // messages through.
    _userData.insert(asWidget(window), data);
}

void* QtWindowSystem::GetUserData(WindowHandle window)
{
    return _userData.value(asWidget(window), nullptr);
}

Win32Window* QtWindowSystem::CreationParameter(LParam lparam)
{
    return reinterpret_cast<Win32Window*>(lparam);
}

// The pointer must come from a kDpiChanged message; it is read without a null check.
Rect QtWindowSystem::SuggestedFrame(LParam lparam)
{
    return *reinterpret_cast<const Rect*>(lparam);
}

void QtWindowSystem::EnableNonClientDpiScaling(WindowHandle)
{
    // The window manager draws and scales the frame.
}

// Closing is the one message with a default action here; all others just return 0.
MessageResult QtWindowSystem::DefaultProcess(WindowHandle window, unsigned message, WParam, LParam)
{
    if (message == message::kClose && window)
        DestroyWindow(window);
    return 0;
}

void QtWindowSystem::PostQuit(int exitCode)
{
    // Ends the loop that QtProcessSystem::RunMessageLoop started with exec().
    QCoreApplication::exit(exitCode);
}

std::optional<std::uint32_t> QtWindowSystem::ReadAppsUseLightTheme()
{
    // This desktop has no such setting; the window manager themes the title bar.
    return std::nullopt;
}

void QtWindowSystem::SetImmersiveDarkMode(WindowHandle, bool) { }

MessageResult QtWindowSystem::Deliver(QWidget* window, unsigned message, WParam wparam, LParam lparam)
{
    if (!_userData.contains(window))
        return 0;
    return Win32Window::WindowProcedure(*this, window, message, wparam, lparam);
}

} // namespace host
