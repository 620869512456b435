#include "app/widgets/placeholders.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/spinner.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {
TextStyle mutedAt(qreal size)
{
    TextStyle t;
    t.size = size;
    t.color = colmera::scheme().mutedText;
    return t;
}
} // namespace

LoadingWidget::LoadingWidget(const QString& message, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignCenter);
    col->addWidget(new platform::ui::Spinner(colmera::scheme().accent, 36, 4, this), 0, Qt::AlignHCenter);
    // Without a message no text block is made and messageText() returns null, so callers must
    // check it.
    if (!message.isEmpty()) {
        col->addSpacing(16);
        _message = styledText(message, mutedAt(13), this);
        _message->setHAlign(Qt::AlignHCenter);
        col->addWidget(_message, 0, Qt::AlignHCenter);
    }
}

ErrorWidget2::ErrorWidget2(const QString& message, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    col->setAlignment(Qt::AlignCenter);
    col->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Error, colmera::danger, 48, this), 0,
        Qt::AlignHCenter);
    col->addSpacing(12);
    _message = styledText(message, mutedAt(13), this);
    _message->setHAlign(Qt::AlignHCenter);
    col->addWidget(_message);
    col->addSpacing(16);
    _retry = new QPushButton(this);
    // White text takes the accent's saturated fill: the dark theme's light accent is too
    // pale under it.
    _retry->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;}")
                              .arg(colmera::fillUnderWhite(colmera::scheme().accent).name(QColor::HexArgb),
                                  colmera::white.name()));
    // The callback is copied into the connection, and an empty one makes the click do nothing. The
    // button stays enabled, so each further click runs the callback again.
    connect(_retry, &QPushButton::clicked, this, [onRetry] {
        if (onRetry)
            onRetry();
    });
    col->addWidget(_retry, 0, Qt::AlignHCenter);
    // Naming this widget as the receiver ends the connection when it is destroyed. The refresh
    // that follows dereferences _retry, so it must stay after the button's creation.
    connect(&SessionView::appWords(), &SessionView::changed, this, &ErrorWidget2::refresh);
    refresh();
}

ErrorWidget2* loadFailureFace(const QString& failure, std::function<void()> retry, QWidget* parent)
{
    auto* face = new ErrorWidget2(failure, std::move(retry), parent);
    // The object name lets code find this face among a screen's children, whatever the failure
    // text says.
    face->setObjectName(QStringLiteral("loadError"));
    return face;
}

// The message is left alone here: it was set in the constructor as given, and just the button's
// label follows the language.
void ErrorWidget2::refresh()
{
    _retry->setText(SessionView::appWords().tr(QStringLiteral("Retry")));
}

// Title and subtitle must arrive in English, because they are kept as lookup keys for every later
// language change. The icon is drawn as text, so it is a character such as an emoji rather than a
// file name.
EmptyStateWidget::EmptyStateWidget(
    const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , _englishTitle(title)
    , _englishSubtitle(subtitle)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(40, 40, 40, 40);
    col->setSpacing(0);
    col->setAlignment(Qt::AlignCenter);
    auto* disc = new platform::ui::Surface(this);
    disc->setCircle(true);
    disc->setFill(colmera::withOpacity(colmera::scheme().accent, 0.10));
    disc->setFixedSize(80, 80);
    auto* discLayout = new QVBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    TextStyle is;
    is.size = 36;
    is.color = colmera::scheme().ink;
    auto* iconText = styledText(icon, is, disc);
    iconText->setHAlign(Qt::AlignHCenter);
    // With wrapping off the pictogram stays on one line inside the 80-pixel disc.
    iconText->setWrap(false);
    discLayout->addWidget(iconText, 0, Qt::AlignCenter);
    col->addWidget(disc, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    TextStyle ts;
    ts.size = 18;
    ts.weight = QFont::Bold;
    ts.color = colmera::scheme().ink;
    // Both blocks start empty and get their words from refresh at the end, which is why they must
    // exist before it runs.
    _title = styledText(QString(), ts, this);
    _title->setHAlign(Qt::AlignHCenter);
    col->addWidget(_title);
    col->addSpacing(8);
    TextStyle ss = mutedAt(13);
    ss.lineHeight = 1.5;
    _subtitle = styledText(QString(), ss, this);
    _subtitle->setHAlign(Qt::AlignHCenter);
    col->addWidget(_subtitle);
    connect(&SessionView::appWords(), &SessionView::changed, this, &EmptyStateWidget::refresh);
    refresh();
}

// Translates from the stored English, never from the text on display, so switching languages
// repeatedly cannot lose the key.
void EmptyStateWidget::refresh()
{
    _title->setText(SessionView::appWords().tr(_englishTitle));
    _subtitle->setText(SessionView::appWords().tr(_englishSubtitle));
}

QPushButton* inlineVideo(const QString& url, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("View recording"), parent);
    b->setProperty("variant", "outlined");
    b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Play, colmera::scheme().ink, 18));
    b->setIconSize(QSize(18, 18));
    // The address is copied into the handler and parsed at the click, so the caller's string need
    // not outlive this call. The button is its own receiver, which ties the handler to its
    // lifetime.
    QObject::connect(b, &QPushButton::clicked, b, [url] { platform::launcher::launchExternal(QUrl(url)); });
    return b;
}

} // namespace app
