/*
 * Lays out a card in the middle of an OverlayDialog: a title, one content widget and a row of
 * actions at the end edge. The constructor builds the empty frame, and setContent() and
 * addAction() fill it. Buttons come back unconnected, so the caller decides what each does.
 * confirm() goes through all these steps for a yes-or-no question and returns once it is answered.
 */
#include "platform/ui/modal_dialog.h"

#include "platform/ui/kit_colors.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
constexpr int kDialogRadius = 18;
constexpr int kDialogPadding = 24;
// Room kept between the card and the host's edges, and the card's widest.
constexpr int kDialogInset = 24;
constexpr int kDialogMaxWidth = 560;

// The hover ground is the text colour at alpha 0x1A, about a tenth. HexArgb writes the alpha
// first, so BF5B21 becomes #1abf5b21.
QString textButtonSheet(const QColor& color)
{
    return QStringLiteral(
        "QPushButton{background:transparent;color:%1;border:none;min-height:36px;min-width:0;"
        "padding:0 12px;font-size:13.5px;font-weight:700;border-radius:18px;}"
        "QPushButton:hover{background:%2;}")
        .arg(color.name(), QColor(color.red(), color.green(), color.blue(), 0x1A).name(QColor::HexArgb));
}
} // namespace

ModalDialog::ModalDialog(QWidget* parent, const QString& title)
    : OverlayDialog(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kDialogInset, kDialogInset, kDialogInset, kDialogInset);
    _card = new Surface(this);
    _card->setObjectName(QStringLiteral("dialogCard"));
    _card->setFill(uiColors().surface);
    _card->setRadius(kDialogRadius);
    useSurfacePalette(_card);
    outer->addWidget(_card, 0, Qt::AlignCenter);

    auto* col = new QVBoxLayout(_card);
    col->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, 16);
    col->setSpacing(16);
    _title = new QLabel(title, _card);
    _title->setTextFormat(Qt::PlainText);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    QFont tf(QStringLiteral("Plus Jakarta Sans"));
    tf.setPixelSize(17);
    tf.setWeight(QFont::ExtraBold);
    _title->setFont(tf);
    _title->setWordWrap(true);
    // A hidden label takes no room in the column, so an untitled dialog has no gap at the top.
    _title->setVisible(!title.isEmpty());
    col->addWidget(_title);
    _body = new QVBoxLayout;
    _body->setSpacing(0);
    col->addLayout(_body, 1);
    _actions = new QHBoxLayout;
    _actions->setSpacing(8);
    // The stretch comes before the buttons and takes up the spare width, which pushes them to the
    // end edge.
    _actions->addStretch(1);
    col->addLayout(_actions);
    // Keeps the inset on both sides within limits of 200 and 560: a dialog 500 wide allows 452,
    // one of 700 is held to 560, and one of 220 still gets 200.
    _card->setMaximumWidth(std::max(200, std::min(kDialogMaxWidth, width() - 2 * kDialogInset)));
}

void ModalDialog::setTitle(const QString& title)
{
    _title->setText(title);
    _title->setVisible(!title.isEmpty());
}

QString ModalDialog::title() const
{
    return _title->text();
}

void ModalDialog::setContent(QWidget* content)
{
    // Deletion waits for the event loop, so content can be replaced from its own signal handler.
    // `content` must not be the widget already set, or it would be deleted too.
    if (_content)
        _content->deleteLater();
    _content = content;
    _body->addWidget(content);
}

QPushButton* ModalDialog::addAction(const QString& label, bool primary)
{
    return addAction(label, primary ? DialogAction::Filled : DialogAction::Text);
}

QPushButton* ModalDialog::addAction(const QString& label, DialogAction kind)
{
    auto* b = new QPushButton(label, _card);
    b->setCursor(Qt::PointingHandCursor);
    // Quiet and Accent are flat text buttons like Text, and differ from it only in the style sheet
    // set below.
    b->setFlat(kind != DialogAction::Filled);
    b->setProperty("variant", kind == DialogAction::Filled ? "filled" : "text");
    if (kind == DialogAction::Quiet)
        b->setStyleSheet(textButtonSheet(uiColors().secondaryText));
    else if (kind == DialogAction::Accent)
        b->setStyleSheet(textButtonSheet(uiColors().primary));
    _actions->addWidget(b);
    return b;
}

void ModalDialog::addActionWidget(QWidget* w)
{
    _actions->addWidget(w);
}

QWidget* ModalDialog::body() const
{
    // This is the whole card, title and buttons included, not the _body layout that holds the
    // content.
    return _card;
}

void ModalDialog::resizeEvent(QResizeEvent* e)
{
    // The constructor's limit was worked out from the width at that time, so it is set anew with
    // each resize.
    _card->setMaximumWidth(std::max(200, std::min(kDialogMaxWidth, width() - 2 * kDialogInset)));
    OverlayDialog::resizeEvent(e);
}

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
    const QString& cancelLabel, ConfirmTone tone)
{
    ModalDialog d(parent, title);
    d.setObjectName(QStringLiteral("confirmDialog"));
    auto* label = new QLabel(text, &d);
    label->setObjectName(QStringLiteral("confirmText"));
    // Shows characters such as < and & as typed, where the label might otherwise read the text as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, uiColors().secondaryText);
    label->setPalette(pal);
    d.setContent(label);
    // A destructive question gets no filled button: cancelling is in the secondary text colour and
    // confirming in the accent.
    const bool destructive = tone == ConfirmTone::Destructive;
    QPushButton* no = d.addAction(cancelLabel, destructive ? DialogAction::Quiet : DialogAction::Text);
    no->setObjectName(QStringLiteral("confirmCancel"));
    QPushButton* yes = d.addAction(confirmLabel, destructive ? DialogAction::Accent : DialogAction::Filled);
    yes->setObjectName(QStringLiteral("confirmAccept"));
    QObject::connect(no, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, &d, &QDialog::accept);
    // Enter answers no: the way out is the default.
    no->setDefault(true);
    return d.exec() == QDialog::Accepted;
}

} // namespace platform::ui
