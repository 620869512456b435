#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QSpacerItem;

namespace platform::ui {
class TextBlock;
class Navigator;
} // namespace platform::ui

namespace app {

class SessionView;
struct TextStyle;

// The body both top bars share: back button when the page can be left, title and
// subtitle translated through the bar's state, the information button when help mode
// is on and the title has help, and an optional action widget. The two packages' bars
// differ only in their Look.
class TopBarFrame : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QMargins margins; // without a back button
        QMargins backMargins; // with one
        int backTarget; // size of the back tap target
        QColor buttonFill;
        QColor buttonBorder;
        qreal buttonRadius;
        QColor glyphColor;
        int backGap; // space after the back button
        bool coreStyle; // title in the core heading style
        bool ripple; // ink ripple on the two buttons
    };

    TopBarFrame(SessionView& state, const Look& look, const QString& title, const QString& subtitle,
        QWidget* actions, QWidget* parent);

    static constexpr int kPreferredHeight = 92;

    bool hasBackButton() const { return _back != nullptr && _back->isVisibleTo(this); }
    bool hasInfoButton() const { return _info != nullptr && _info->isVisibleTo(this); }
    QString helpText() const { return _help; }
    QMargins rowMargins() const;
    QString shownTitle() const;
    QString shownSubtitle() const;
    bool subtitleShown() const;
    // Runs the back action (pops the page or closes the dialog holding the bar).
    void goBack();
    // Opens the help sheet for the current help text.
    void showHelp();
    // Looks the navigation and help state up again.
    void rebuild();
    // Whether the bar offers the page help of its title (on by default). A page with an
    // information button of its own (a report's metric definitions) turns it off, so one
    // ⓘ shows and a title shared with another page never opens that page's help.
    void setPageHelpShown(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    bool canLeave() const;
    SessionView& _state;
    Look _look;
    QString _title, _subtitle;
    QString _help;
    bool _pageHelp = true;
    QWidget* _back = nullptr;
    QWidget* _info = nullptr;
    QWidget* _actions;
    platform::ui::TextBlock* _titleText;
    platform::ui::TextBlock* _subtitleText;
    QHBoxLayout* _row;
    // Keeps the end buttons clear of the demo ribbon.
    QSpacerItem* _cornerGap = nullptr;
    QPointer<platform::ui::Navigator> _watched;
};

class AppTopBar : public TopBarFrame {
    Q_OBJECT
public:
    explicit AppTopBar(const QString& title, const QString& subtitle = {}, QWidget* actions = nullptr,
        QWidget* parent = nullptr);
};

// The room a header row keeps free at its end, beyond its own end margin (at least 16)
// and top (at least 0), while the demo corner ribbon shows: 0 outside demo mode. Defined
// beside the ribbon (app/widgets/root_wrappers).
int demoCornerClearance();

} // namespace app
