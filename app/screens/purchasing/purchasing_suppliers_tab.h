#pragma once

// The purchasing hub's suppliers tab (the ranking by spend) and the supplier products
// sheet it and the spend dashboard open.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace app {

class PurchasingSuppliersTab : public QWidget {
    Q_OBJECT
public:
    explicit PurchasingSuppliersTab(Rows summaries, QWidget* parent = nullptr);
    // "Food Beverage  •  12 invoices" of one summary (its category shown as a word).
    static QString subtitleOf(const Json& summary);
};

// The sheet of the products that one supplier supplies: its spend headline, a search
// and the distinct catalogue products linked to it. Read only.
class SupplierProductsSheet : public QWidget {
    Q_OBJECT
public:
    SupplierProductsSheet(Json summary, bool arabic, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& entries() const { return _entries; }
    Rows shownEntries() const;
    QLineEdit* searchField() const { return _search; }
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void rebuildList();

    Json _summary;
    bool _arabic;
    bool _loading = true;
    Rows _entries;
    ScreenLoad _loads;
    QLineEdit* _search = nullptr;
    QWidget* _searchRow = nullptr;
    QVBoxLayout* _listCol = nullptr;
    QWidget* _list = nullptr;
    QWidget* _countLabel = nullptr;
};

// Opens the supplier products sheet over `from`; returns the sheet's content.
SupplierProductsSheet* showSupplierProducts(QWidget* from, const Json& summary, bool arabic);

} // namespace app
