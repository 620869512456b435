#pragma once

// The root of the application. It holds the root navigator, whose first screen is the
// splash, and follows the application state at once: theme, language and layout
// direction, and the "DEMO" corner ribbon in demo mode. Every screen sits inside, from
// the outside in: the right-to-left wrapper, the offline banner, the broadcast popup
// listener, the demo ribbon, then the navigator with the compact View-As band under it. It is the overlay
// host: sheets, dialogs and snack bars are drawn inside it, above all of these.

#include <QWidget>

namespace platform::ui {
class Navigator;
}

namespace app {

class QuilloraApp : public QWidget {
    Q_OBJECT
public:
    explicit QuilloraApp(QWidget* parent = nullptr);

    static QString title() { return QStringLiteral("Quillora ERP"); }
    // The smallest window the screens are laid out for: below it the dashboards' and the
    // home's rows would overlap. The window holding the root keeps at least this size.
    static QSize minimumWindowSize() { return QSize(1024, 700); }

    // The root navigator.
    platform::ui::Navigator* navigator() const { return _navigator; }
    // The demo ribbon (shown only in demo mode).
    QWidget* demoRibbon() const { return _ribbon; }
    // The compact View-As band under every screen without the shell's own band.
    QWidget* previewStrip() const { return _previewStrip; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Applies the application state: theme, locale and direction, ribbon.
    void _rebuild();
    void _placeRibbon();
    void _placePreviewStrip();
    void _holdWindowMinimum();

    platform::ui::Navigator* _navigator = nullptr;
    QWidget* _ribbon = nullptr;
    QWidget* _previewStrip = nullptr;
    bool _built = false;
    bool _dark = false;
    QString _language;
};

// True when the compact preview band shows under `top`, the navigator's top page: while
// a preview runs, unless the page shows the full band itself (the shell).
bool previewStripWanted(bool previewing, const QWidget* top);

// The first screen of the root navigator.
QWidget* makeHomeScreen(QWidget* parent);

} // namespace app
