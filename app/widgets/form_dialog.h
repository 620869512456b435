#pragma once

#include "platform/ui/overlay.h"

#include <QList>

class QScrollArea;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

class AppTopBar;

// True when a form dialog on a screen this wide is the centred dialog.
inline bool formDialogWide(int screenWidth)
{
    return screenWidth >= 600;
}

// A form that adds or edits a record: a centred dialog on wide screens (untranslated
// title, content in a scroll view 440 wide, the actions in a row), a full-screen page on
// narrow ones (the application top bar with the translated title and its back button,
// the content on paper, the actions in a bottom bar). The layout follows the window's
// width while the dialog is open. Drawn inside the window (see OverlayDialog); a tap
// beside the card does not close it, so typed input is not lost by a stray click.
class FormDialog : public platform::ui::OverlayDialog {
    Q_OBJECT
public:
    FormDialog(QWidget* parent, const QString& title, QWidget* content, const QList<QWidget*>& actions);

    bool wide() const { return _wide; }
    AppTopBar* topBar() const { return _topBar; }
    bool hasBottomBar() const;
    QWidget* content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void build(bool wide);
    QString _title;
    QWidget* _content;
    QList<QWidget*> _actions;
    QScrollArea* _scroll = nullptr;
    QWidget* _frame = nullptr;
    AppTopBar* _topBar = nullptr;
    QWidget* _bottomBar = nullptr;
    bool _wide = true;
    bool _built = false;
};

} // namespace app
