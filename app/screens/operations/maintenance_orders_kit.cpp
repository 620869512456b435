/*
 * Paints the request card and the fault photo, and wraps the steps that leave the program for a
 * link or a picked file. The photo box starts its own fetch when built and moves from Loading to
 * Shown or Failed, with its painting following that state. Links pass mtMediaLinkAllowed before
 * they are fetched or opened.
 */
#include "app/screens/operations/maintenance_orders_kit.h"

#include "app/core/widgets/qc_kit.h"
#include "app/domain/operations/maintenance_orders_model.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/widgets/remote_photo_view.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

namespace app {

MtOrderCard::MtOrderCard(const QColor& edge, QWidget* parent)
    : QWidget(parent)
    , _edge(edge)
{
}

void MtOrderCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 14, 14);
    p.fillPath(path, colmera::scheme().surface);
    // The clip makes the edge strip follow the rounded corners. It is lifted before the outline is
    // drawn, or the outer half of that line would be cut off.
    p.setClipPath(path);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.fillRect(rtl ? QRectF(r.right() - 4, r.top(), 4, r.height()) : QRectF(r.left(), r.top(), 4, r.height()),
        _edge);
    p.setClipping(false);
    p.setPen(QPen(colmera::scheme().line, 1));
    p.drawPath(path);
}

MtPhotoBox::MtPhotoBox(const QString& link, int height, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("faultPhoto"));
    setFixedHeight(height);
    if (!mtMediaLinkAllowed(link, true)) {
        _state = State::Failed;
        return;
    }
    // The box and link are passed as parameters because a coroutine keeps those in its frame,
    // while captures would die with this temporary lambda. A failed fetch leaves the image null,
    // which gives Failed.
    [](QPointer<MtPhotoBox> self, QUrl url) -> QCoro::Task<> {
        QImage image;
        try {
            image = co_await fetchRemoteImage(url);
        } catch (...) {
        }
        if (!self)
            co_return;
        self->_image = image;
        self->_state = image.isNull() ? State::Failed : State::Shown;
        self->update();
        emit self->stateChanged();
    }(QPointer<MtPhotoBox>(this), QUrl(link));
}

void MtPhotoBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (_state == State::Shown) {
        // Scaled to cover the box, then centred: a 600x600 picture in a 300x180 box becomes
        // 300x300 and is drawn from y = -60, losing 60 pixels above and below.
        const QImage scaled = _image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
        return;
    }
    p.fillRect(rect(),
        _state == State::Failed ? colmera::withOpacity(colmera::danger, 0.12) : colmera::scheme().raised);
    if (_state == State::Failed) {
        const QIcon icon = platform::ui::glyphIcon(platform::ui::Glyph::BrokenImage, colmera::danger, 28);
        icon.paint(&p, QRect(width() / 2 - 14, height() / 2 - 14, 28, 28));
    }
}

void mtOpenUrl(const QString& link)
{
    if (!mtMediaLinkAllowed(link, false))
        return;
    platform::launcher::launchExternal(QUrl(link));
}

// Returns before anything is picked; the rest runs in the sheet's callback. For a video the chosen
// source only shows that the user did not cancel. The guard is tested again after the picker, as
// the widget may have gone meanwhile.
void mtPickMedia(QWidget* context, bool video, std::function<void(QByteArray)> done)
{
    QPointer<QWidget> guard(context);
    core::showQcSourceSheet(context, app::tr(QStringLiteral("Camera")), app::tr(QStringLiteral("Gallery")),
        {}, [guard, video, done = std::move(done)](std::optional<platform::pickers::ImageSource> source) {
            if (!source || !guard)
                return;
            std::optional<platform::pickers::PickedFile> picked;
            if (video)
                picked = platform::pickers::pickers().pickFile(
                    guard, { QStringLiteral("Videos (*.mp4 *.m4v *.mov *.webm)") });
            else
                picked = platform::pickers::pickers().pickImage(guard, *source, 1024, 70);
            if (picked && guard && !picked->bytes.isEmpty())
                done(picked->bytes);
        });
}

} // namespace app
