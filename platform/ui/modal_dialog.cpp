#include "platform/ui/modal_dialog.h"

#include "platform/ui/kit_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {
constexpr int kDialogRadius = 18;
constexpr int kDialogPadding = 24;
} // namespace

ModalDialog::ModalDialog(QWidget* parent, const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, 16);
    outer->setSpacing(16);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    QFont tf(QStringLiteral("Plus Jakarta Sans"));
    tf.setPixelSize(17);
    tf.setWeight(QFont::ExtraBold);
    _title->setFont(tf);
    _title->setWordWrap(true);
    _title->setVisible(!title.isEmpty());
    outer->addWidget(_title);
    _body = new QVBoxLayout;
    _body->setSpacing(0);
    outer->addLayout(_body, 1);
    _actions = new QHBoxLayout;
    _actions->setSpacing(8);
    _actions->addStretch(1);
    outer->addLayout(_actions);
}

void ModalDialog::setTitle(const QString& title)
{
    _title->setText(title);
    _title->setVisible(!title.isEmpty());
}

void ModalDialog::setContent(QWidget* content)
{
    if (_content)
        _content->deleteLater();
    _content = content;
    _body->addWidget(content);
}

QPushButton* ModalDialog::addAction(const QString& label, bool primary)
{
    auto* b = new QPushButton(label, this);
    b->setFlat(!primary);
    b->setProperty("variant", primary ? "filled" : "text");
    _actions->addWidget(b);
    return b;
}

void ModalDialog::addActionWidget(QWidget* w) { _actions->addWidget(w); }

void ModalDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(uiColors().surface);
    p.drawRoundedRect(QRectF(rect()), kDialogRadius, kDialogRadius);
}

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
             const QString& cancelLabel)
{
    ModalDialog d(parent, title);
    auto* label = new QLabel(text, &d);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    d.setContent(label);
    QObject::connect(d.addAction(cancelLabel), &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(d.addAction(confirmLabel, true), &QPushButton::clicked, &d, &QDialog::accept);
    return d.exec() == QDialog::Accepted;
}

} // namespace platform::ui
