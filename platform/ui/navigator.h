#pragma once

#include <QStackedWidget>
#include <functional>

namespace platform::ui {

// A stack of pages, each page a widget. The top page is the one shown; pages below it
// stay alive (and keep their state) until popped. The root widget owns the navigator;
// the navigator owns its pages and deletes a page once it leaves the stack.
// The back action (Alt+Left, the Back key, a mouse back button) pops the top page.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    // Puts `page` on top.
    void push(QWidget* page);
    // Puts `page` in place of the top page (or pushes it onto an empty stack).
    void replace(QWidget* page);
    // Removes every page and makes `root` the only one.
    void removeAllAndPush(QWidget* root);
    // Pops the top page when there is one below it and the page's pop guard (if any)
    // allows it. True when a page was popped.
    bool back();
    // True when the top page has a page below it.
    bool canPop() const;
    int depth() const { return count(); }
    QWidget* top() const { return currentWidget(); }

    // True when `w` sits on a page of a navigator that has a page below it.
    static bool canPopFrom(const QWidget* w);
    // Pops the page that holds `w`, if it is the top of its navigator.
    static bool popFrom(const QWidget* w);
    // The nearest navigator among the ancestors of `w`.
    static Navigator* of(const QWidget* w);
    // A page may refuse to be popped by the back action (an unsaved form asks first).
    // The guard is released with the page; an empty function removes it.
    static void setPopGuard(QWidget* page, std::function<bool()> mayPop);
    // A page that can be built anew: `make` returns a fresh instance of the same page
    // (the same screen opened with the same arguments). An empty function removes it.
    static void setRenewal(QWidget* page, std::function<QWidget*()> make);

    // Builds every page that has a renewal anew in its place, so that every text, layout
    // direction and colour is made again after a switch of language or theme; the top
    // stays on top. A page with a pop guard may hold unsaved input and is kept as it is,
    // as is a page without a renewal. Returns how many pages were built anew.
    int renewPages();

signals:
    // The stack changed (push, replace, remove-all or back).
    void stackChanged();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void dropPage(QWidget* page);
};

} // namespace platform::ui
