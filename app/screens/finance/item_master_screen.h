#pragma once

// The central kitchen's item master: the read-only purchasing catalogue of `ck_items`
// with codes, names, categories, units and reference prices, searched and narrowed by
// category on the device.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace app {

// The tile's price: "12.00 EGP / box" from price_per_unit above 0, else "45.50 EGP / kg"
// from price_per_kg above 0, else none.
std::optional<QString> itemPriceText(const Json& item);
// The code badge: the first two characters of item_code (the whole code when shorter).
QString itemCodeBadge(const Json& item);
// The distinct non-missing categories as text, sorted ascending.
QStringList itemCategories(const Rows& items);
// The items of the category (all with none) that, for a non-blank search, hold it in the
// lower-cased code or English name, or in the Arabic name as stored.
Rows itemMasterFiltered(const Rows& items, const std::optional<QString>& category, const QString& search);

class ItemMasterScreen : public QWidget {
    Q_OBJECT
public:
    explicit ItemMasterScreen(QWidget* parent = nullptr);
    ~ItemMasterScreen() override;

    bool loading() const { return _loading; }
    const Rows& items() const { return _items; }
    const Rows& shown() const { return _shown; }
    const QStringList& categories() const { return _categories; }
    const std::optional<QString>& chosenCategory() const { return _category; }
    QLineEdit* searchField() const { return _search; }

    QCoro::Task<LoadOutcome> _load();
    void _applyFilter();
    void _pickCat(const std::optional<QString>& category);

signals:
    void loaded();

private:
    void rebuild();
    void rebuildChips();
    void rebuildList();

    bool _loading = true;
    Rows _items;
    Rows _shown;
    QStringList _categories;
    std::optional<QString> _category;
    ScreenLoad _loads;

    QLineEdit* _search = nullptr;
    class QScrollArea* _chipStrip = nullptr;
    QVBoxLayout* _bodyCol = nullptr;
    QWidget* _body = nullptr;
    QWidget* _filters = nullptr;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
