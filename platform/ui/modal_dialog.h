#pragma once

#include <QDialog>

class QHBoxLayout;
class QVBoxLayout;
class QPushButton;

namespace platform::ui {

// A centred modal dialog in the theme's look: white, rounded, a title, one content
// widget and a row of actions at the end edge.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent, const QString& title = {});

    void setTitle(const QString& title);
    void setContent(QWidget* content);
    // Adds a button to the action row; `primary` draws it filled.
    QPushButton* addAction(const QString& label, bool primary = false);
    void addActionWidget(QWidget* w);
    QWidget* content() const { return _content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class QLabel* _title;
    QVBoxLayout* _body;
    QHBoxLayout* _actions;
    QWidget* _content = nullptr;
};

// Asks a yes/no question; true when the confirming action was chosen.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
             const QString& cancelLabel);

} // namespace platform::ui
