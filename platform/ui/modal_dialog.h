#pragma once

#include "platform/ui/overlay.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QPushButton;

namespace platform::ui {

class Surface;

// How an action of a dialog is drawn: a plain text button, a filled button, a quiet
// text button (the way out, such as "Cancel"), or a text button in the accent colour
// for the action that changes or removes something.
enum class DialogAction { Text, Filled, Quiet, Accent };

// A centred modal dialog in the theme's look over a dimmed barrier, drawn inside its
// overlay host (see OverlayDialog): a white rounded card holding a title, one content
// widget and a row of actions at the end edge. A tap on the barrier, Escape or the
// back action dismisses it.
class ModalDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent, const QString& title = {});

    void setTitle(const QString& title);
    QString title() const;
    void setContent(QWidget* content);
    // Adds a button to the action row; `primary` draws it filled.
    QPushButton* addAction(const QString& label, bool primary = false);
    QPushButton* addAction(const QString& label, DialogAction kind);
    void addActionWidget(QWidget* w);
    QWidget* content() const { return _content; }
    // The card the dialog's parts sit on.
    Surface* card() const { return _card; }

protected:
    QWidget* body() const override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Surface* _card;
    QLabel* _title;
    QVBoxLayout* _body;
    QHBoxLayout* _actions;
    // Callers replace (and delete) the content themselves: guarded.
    QPointer<QWidget> _content;
};

// The look of a confirmation's confirming action: filled, or in the accent colour for
// an action that changes or removes things ("Clear all").
enum class ConfirmTone { Primary, Destructive };

// Asks a yes/no question; true when the confirming action was chosen. Cancelling or
// dismissing the dialog any other way answers no.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
    const QString& cancelLabel, ConfirmTone tone = ConfirmTone::Primary);

} // namespace platform::ui
