/*
 * Keeps a camera page and a fallback page in one stacked layout and switches between them as the
 * scanner reports its state. The constructor builds both pages and a busy veil, wires the
 * scanner's signals and calls showState once, since the signal tells only of later changes. After
 * that the show and hide events start and stop the scanner, and its state changes come back
 * through showState. Codes go straight from the scanner's detected signal to the pane's own.
 */
#include "app/widgets/camera_scan_pane.h"

#include "app/l10n/translations.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"
#include "platform/scanner/camera_view.h"
#include "platform/ui/spinner.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using platform::scanner::CameraState;

QString cameraStateText(CameraState state)
{
    // There is no default label, so a compiler that checks enum switches can point out a state
    // added later. The states without a failure to explain fall through to the empty string.
    switch (state) {
    case CameraState::noCamera:
        return app::tr(QStringLiteral("No camera found on this computer"));
    case CameraState::busy:
        return app::tr(QStringLiteral("The camera is in use by another program"));
    case CameraState::refused:
        return app::tr(QStringLiteral("Access to the camera was refused"));
    case CameraState::failed:
        return app::tr(QStringLiteral("The camera could not be started"));
    case CameraState::idle:
    case CameraState::starting:
    case CameraState::active:
        break;
    }
    return {};
}

CameraScanPane::CameraScanPane(Options options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraScanPane"));
    platform::scanner::CameraScanner::Options o;
    o.kind = options.kind;
    o.suppressDuplicates = options.suppressDuplicates;
    _scanner = new platform::scanner::CameraScanner(o, this);
    connect(_scanner, &platform::scanner::CameraScanner::detected, this, &CameraScanPane::detected);
    connect(_scanner, &platform::scanner::CameraScanner::stateChanged, this, &CameraScanPane::showState);
    // Handed to both pages, so the picture and the fallback share one ground colour.
    const QColor ground = colmera::cameraGround.current();
    _pages = new QStackedLayout(this);

    // The picture with the aiming square and the hint over it.
    _view = new platform::scanner::CameraView(_scanner, ground, this);
    _view->setObjectName(QStringLiteral("cameraView"));
    auto* v = new QVBoxLayout(_view);
    v->setContentsMargins(24, 24, 24, 40);
    // Equal stretches above and below centre the square between the margins, not in the whole
    // pane: without a hint, a height of 600 leaves 24 to 560, so its middle lies at 292. A hint
    // takes its room below the second stretch and moves the square further up.
    v->addStretch(1);
    _aim = new QFrame(_view);
    _aim->setObjectName(QStringLiteral("scanFrame"));
    _aim->setFixedSize(240, 240);
    paintBox(_aim, {}, {}, 20,
        QStringLiteral("border:3px solid %1;").arg(cssColor(colmera::withOpacity(colmera::white, 0.9))));
    v->addWidget(_aim, 0, Qt::AlignHCenter);
    v->addStretch(1);
    if (!options.hint.isEmpty()) {
        auto* hint = new QLabel(options.hint, _view);
        hint->setObjectName(QStringLiteral("scanHint"));
        paintPill(hint, colmera::white.name(), cssColor(colmera::withOpacity(colmera::black, 0.6)), 8,
            QStringLiteral("6px 12px"));
        v->addWidget(hint, 0, Qt::AlignHCenter);
    }
    _pages->addWidget(_view);

    // In place of the picture when there is no camera to be had.
    _fallback = new QWidget(this);
    _fallback->setObjectName(QStringLiteral("cameraFallback"));
    paintBox(_fallback, ground, {}, 0);
    auto* f = new QVBoxLayout(_fallback);
    f->setContentsMargins(24, 24, 24, 40);
    f->setSpacing(12);
    f->addStretch(1);
    _message = new QLabel(_fallback);
    _message->setObjectName(QStringLiteral("cameraMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    paintInk(_message, colmera::white, 16, 700);
    f->addWidget(_message);
    auto* instead = new QLabel(app::tr(QStringLiteral("Enter the code or read a photo of it instead.")), _fallback);
    instead->setAlignment(Qt::AlignCenter);
    instead->setWordWrap(true);
    paintInk(instead, colmera::photoSoftText.current(), 13);
    f->addWidget(instead);
    // Starts empty; what a screen adds through fallbackActions() lands right beneath the two
    // sentences, because the stretch comes after it.
    _actions = new QVBoxLayout;
    _actions->setSpacing(10);
    f->addLayout(_actions);
    f->addStretch(1);
    _pages->addWidget(_fallback);

    // A child of the pane but not a page of the stack, so it can cover whichever page is current.
    // No layout sizes it: setBusy and resizeEvent do.
    _veil = new QWidget(this);
    _veil->setObjectName(QStringLiteral("busyVeil"));
    _veil->setAttribute(Qt::WA_StyledBackground);
    // The #busyVeil selector keeps the dark fill from being inherited by the spinner inside.
    _veil->setStyleSheet(QStringLiteral("#busyVeil{background:%1;}").arg(cssColor(colmera::withOpacity(colmera::black, 0.55))));
    auto* vv = new QVBoxLayout(_veil);
    vv->addWidget(new platform::ui::Spinner(colmera::white, 36, 4, _veil), 0, Qt::AlignCenter);
    _veil->hide();
    showState(_scanner->state());
}

bool CameraScanPane::showsFallback() const
{
    return _pages->currentWidget() == _fallback;
}

QString CameraScanPane::fallbackMessage() const
{
    return showsFallback() ? _message->text() : QString();
}

void CameraScanPane::setBusy(bool busy)
{
    _veil->setGeometry(rect());
    _veil->setVisible(busy);
    if (busy)
        _veil->raise();
}

bool CameraScanPane::busy() const
{
    // Asks about the veil's own flag: isVisible() would give false whenever the pane itself is
    // hidden, even with a lookup under way.
    return _veil->isVisibleTo(this);
}

void CameraScanPane::showState(CameraState state)
{
    const bool fallback = platform::scanner::cameraStateIsFailure(state);
    // Set for working states too, so a camera that recovers also clears the old sentence.
    _message->setText(cameraStateText(state));
    _pages->setCurrentWidget(fallback ? _fallback : static_cast<QWidget*>(_view));
}

void CameraScanPane::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Opened once the screen is up: finding the cameras can take a moment the first time.
    QPointer<CameraScanPane> self(this);
    // By the time the timer fires the pane may be hidden again, or an earlier show may have
    // started the scanner; both are tested so that the camera is not opened for a hidden pane or
    // started twice.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && !self->_scanner->holdsCamera())
            self->_scanner->start();
    });
}

void CameraScanPane::hideEvent(QHideEvent* e)
{
    _scanner->stop();
    QWidget::hideEvent(e);
}

void CameraScanPane::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _veil->setGeometry(rect());
}

} // namespace app
