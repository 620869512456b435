#pragma once

// The shell's floating bar: a translucent dark pill of five items. Items with a page
// show an icon over a one-line label; the middle "+" is a circle that turns into a cross
// while the quick actions are open; the slot item also answers a long press.

#include <QWidget>
#include <functional>

class QTimer;

namespace app {

class NavItem : public QWidget {
    Q_OBJECT
public:
    NavItem(const QString& icon, const QString& label, QWidget* parent = nullptr);

    void setContent(const QString& icon, const QString& label);
    void setCurrent(bool on);
    void setOnTap(std::function<void()> tap) { _onTap = std::move(tap); }
    void setOnLongPress(std::function<void()> press) { _onLongPress = std::move(press); }

    QString icon() const { return _icon; }
    QString label() const { return _label; }
    bool isCurrent() const { return _current; }
    // Runs the tap or long-press action as a person would.
    void tap();
    void longPress();

    QSize sizeHint() const override { return { 64, 62 }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString _icon, _label;
    bool _current = false;
    bool _longFired = false;
    QTimer* _hold;
    std::function<void()> _onTap, _onLongPress;
};

class PlusItem : public QWidget {
    Q_OBJECT
public:
    explicit PlusItem(QWidget* parent = nullptr);
    void setAngle(qreal degrees);
    qreal angle() const { return _angle; }
    void setOnTap(std::function<void()> tap) { _onTap = std::move(tap); }
    void tap();
    QSize sizeHint() const override { return { 56, 62 }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    qreal _angle = 0;
    std::function<void()> _onTap;
};

class NavBar : public QWidget {
    Q_OBJECT
public:
    explicit NavBar(QWidget* parent = nullptr);

    static constexpr int kHeight = 62;
    static constexpr int kMaxWidth = 560;
    static constexpr int kSideMargin = 14;

    NavItem* dashboardItem() const { return _dashboard; }
    NavItem* activityItem() const { return _activity; }
    PlusItem* plusItem() const { return _plus; }
    NavItem* slotItem() const { return _slot; }
    NavItem* modulesItem() const { return _modules; }
    // The items with a page, by page index.
    NavItem* itemForPage(int index) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NavItem* _dashboard;
    NavItem* _activity;
    PlusItem* _plus;
    NavItem* _slot;
    NavItem* _modules;
};

} // namespace app
