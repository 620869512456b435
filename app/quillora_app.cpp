#include "app/quillora_app.h"

#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/config/app_config.h"
#include "app/dashboards/preview_banner.h"
#include "app/l10n/qt_translations.h"
#include "app/l10n/translations.h"
#include "app/main.h"
#include "app/navigation/screen_registry.h"
#include "app/state/view_context.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/backend_broadcast_source.h"
#include "app/widgets/broadcast_listener.h"
#include "app/widgets/root_wrappers.h"
#include "platform/backend/backend_client.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/navigator.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace app {

namespace {

// Stands in for the splash screen until the launch routing lands.
class SplashPlaceholder : public QWidget {
public:
    explicit SplashPlaceholder(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("splashScreen"));
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        auto* title = new QLabel(QuilloraApp::title(), this);
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("DM Sans"));
        f.setPointSize(22);
        f.setWeight(QFont::Bold);
        title->setFont(f);
        layout->addWidget(title);
        auto* loading = new QLabel(app::tr(QStringLiteral("Loading…")), this);
        loading->setTextFormat(Qt::PlainText);
        loading->setAlignment(Qt::AlignCenter);
        layout->addWidget(loading);
        layout->addStretch();
    }
};

} // namespace

QWidget* makeHomeScreen(QWidget* parent)
{
    if (QWidget* splash = ScreenRegistry::instance().create(QStringLiteral("SplashScreen")))
        return splash;
    return new SplashPlaceholder(parent);
}

QuilloraApp::QuilloraApp(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quilloraApp"));
    setWindowTitle(title());
    // Sheets, dialogs and snack bars are drawn inside the root, over every screen.
    platform::ui::markOverlayHost(this);

    _navigator = new platform::ui::Navigator;
    _navigator->setObjectName(QStringLiteral("rootNavigator"));
    _navigator->push(makeHomeScreen(_navigator));
    AuthLinkIntent::navigatorKey = _navigator;

    // Under every screen that has no preview band of its own, the compact band names the
    // View-As preview while one runs.
    auto* stage = new QWidget;
    stage->setObjectName(QStringLiteral("rootStage"));
    auto* stageColumn = new QVBoxLayout(stage);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(0);
    stageColumn->addWidget(_navigator, 1);
    _previewStrip = new PreviewBanner(stage, PreviewBanner::Form::Compact);
    stageColumn->addWidget(_previewStrip);
    connect(&ViewContext::instance(), &ViewContext::changed, this, &QuilloraApp::_placePreviewStrip);
    connect(_navigator, &platform::ui::Navigator::stackChanged, this, &QuilloraApp::_placePreviewStrip);
    _placePreviewStrip();

    // From the outside in: right to left, offline banner, broadcast popups, the stage
    // (navigator and preview strip).
    auto* broadcasts = new BroadcastListener(
        stage, std::make_shared<BackendBroadcastSource>(platform::backend::BackendClient::instance()));
    auto* offline = new OfflineBanner(broadcasts);
    auto* rtl = new RtlWrapper(offline);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(rtl);

    _ribbon = new DemoRibbon(this);
    connect(_navigator, &platform::ui::Navigator::stackChanged, this, [this] { _ribbon->raise(); });

    connect(&AppState::instance(), &AppState::changed, this, &QuilloraApp::_rebuild);
    _rebuild();
    _holdWindowMinimum();

    // Families the splash does not draw come in after its first frame, or before the
    // next screen if that comes first.
    if (bundledFontsDeferred()) {
        afterFirstPaint(this, [] { loadBundledFonts(); });
        connect(_navigator, &platform::ui::Navigator::stackChanged, this, [] {
            if (bundledFontsDeferred())
                loadBundledFonts();
        });
    }
}

void QuilloraApp::_rebuild()
{
    const AppState& s = AppState::instance();
    const QString language = s.isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
    const bool relanguage = _built && language != _language;
    if (!_built || language != _language) {
        _language = language;
        const QLocale locale = s.isArabic() ? QLocale(QLocale::Arabic, QLocale::Egypt)
                                            : QLocale(QLocale::English, QLocale::UnitedStates);
        // The right-to-left wrapper turns the layout; the locale, Qt's own dialogs and
        // the file pickers' words follow here.
        QLocale::setDefault(locale);
        useQtTranslations(s.isArabic());
        platform::pickers::setPickerWords([](const QString& text) { return app::tr(text); });
    }
    const bool restyle = _built && s.darkMode() != _dark;
    if (!_built || s.darkMode() != _dark) {
        _dark = s.darkMode();
        applyColmeraTheme(_dark ? colmeraDarkTheme() : colmeraTheme());
    }
    _built = true;
    if (restyle) {
        // Listeners that heard this change before the new theme was installed built
        // with the old roles: tell everyone once more, now that the new ones are in.
        emit AppState::instance().changed();
    }
    // Every open screen is built anew in the new language or theme, so that none keeps a
    // text, a direction or a colour of the old one (a page that may hold unsaved input
    // keeps its place and is only re-themed).
    if (relanguage || restyle)
        _navigator->renewPages();
    // A snack bar's words are those of the language it was shown in: it goes with it.
    if (relanguage)
        if (platform::ui::SnackBar* snack = platform::ui::SnackBar::current(_navigator))
            snack->close();
    _ribbon->setVisible(AppConfig::isDemo());
    _placeRibbon();
}

bool previewStripWanted(bool previewing, const QWidget* top)
{
    if (!previewing)
        return false;
    // The shell shows the full band above its bottom bar.
    if (top)
        for (const PreviewBanner* b : top->findChildren<PreviewBanner*>())
            if (b->form() == PreviewBanner::Form::Full)
                return false;
    return true;
}

void QuilloraApp::_placePreviewStrip()
{
    _previewStrip->setVisible(previewStripWanted(ViewContext::instance().active(), _navigator->top()));
}

void QuilloraApp::_placeRibbon()
{
    const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    _ribbon->move(rtl ? 0 : width() - _ribbon->width(), 0);
    _ribbon->raise();
}

bool QuilloraApp::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        _holdWindowMinimum();
    return QWidget::event(event);
}

void QuilloraApp::_holdWindowMinimum()
{
    // The host's window holds the root as its content; the minimum belongs to that
    // window. A root shown on its own (tests, tools) is left at any size.
    QWidget* host = window();
    if (host != this)
        host->setMinimumSize(host->minimumSize().expandedTo(minimumWindowSize()));
}

void QuilloraApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeRibbon();
}

} // namespace app
