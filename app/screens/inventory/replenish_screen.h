#pragma once

// Branch replenishment: the per-branch stock rows at or below their minimum, each with
// a one-tap top-up of ten units.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// A row is listed when it has a quantity, a minimum above 0 and a quantity at or below it.
bool replenishListed(const Json& row);
// What one tap stores: the loaded quantity plus ten.
constexpr double kReplenishStep = 10;
// "Downtown · 2.0/5.0 kg"
QString replenishFigures(const Json& row);

class ReplenishScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReplenishScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& items() const { return _items; }
    bool restocking(const QString& id) const { return _busy.contains(id); }

    QCoro::Task<LoadOutcome> _load();
    // Stores the loaded quantity plus ten, only while the row still holds the loaded
    // quantity, then reloads. A second tap on the row while it runs does nothing.
    QCoro::Task<> _restock(QString id, double loadedQuantity);

signals:
    void loaded();
    // After every top-up, good or failed; the snack's text (empty on success).
    void restockDone(const QString& message);

private:
    void rebuild();

    bool _loading = true;
    Rows _items;
    QSet<QString> _busy;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
