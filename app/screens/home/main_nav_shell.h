#pragma once

// The signed-in shell. A stand-in until the navigation shell lands: it reads its
// device preferences ("nav_s3", default "ai"; "nav_s3_set", default false) and shows
// the signed-in identity from the shared state. Built without arguments; the screens
// before it replace themselves with it so that back never returns to them.

#include <QWidget>

namespace app {

class MainNavShell : public QWidget {
    Q_OBJECT
public:
    explicit MainNavShell(QWidget* parent = nullptr);

    const QString& configurableTab() const { return _tab; }
    bool configurableTabSet() const { return _tabSet; }

private:
    void _rebuild();

    QString _tab;
    bool _tabSet = false;
    class QLabel* _identity = nullptr;
};

} // namespace app
