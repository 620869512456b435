#pragma once

// Menu categories: every sold point-of-sale item gets a short free-text category
// ("Shisha", "Desserts"), set for one item or at once for every loaded item of the same
// name, stored in `menu_item_categories` by item code. The backend can be asked to
// categorise the remaining items with AI; its choices come back at the next load.

#include "app/utils/json.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// The ten fixed category names, in their order.
QStringList menuFixedCategories();
// The item's category trimmed; empty when missing.
QString menuCatOf(const Json& item);
// A category as the edit sheet offers it: one of the fixed names is a word of the
// interface (Arabic in Arabic); a category the staff typed is shown as typed. The item's
// pill shows the category as stored.
QString menuCategoryWord(const QString& stored, bool arabic);
// What is stored for a category the field shows: a fixed name's Arabic word goes back
// to the fixed (English) name that other screens compare; anything else as it stands.
QString menuCategoryStored(const QString& shown);
// Categorised: a category that is not blank.
int menuCategorisedCount(const Rows& items);
// The fixed names and every item's trimmed category, exact duplicates dropped, sorted by
// character code.
QStringList menuKnownCats(const Rows& items);
// The items whose lower-cased name contains the lower-cased search (not trimmed); with
// `uncategorisedOnly` only those not categorised. In answer order.
Rows menuVisibleItems(const Rows& items, const QString& search, bool uncategorisedOnly);
// Every item whose name equals `name` exactly, in order.
Rows menuSiblings(const Rows& items, const QString& name);
// The rows one save writes: one per code, with the category and the local time stamp.
Json menuCategoryRows(const QStringList& codes, const QString& category, const QString& updatedAt);
// The count an answer of the AI categorisation reports (0 unless a map with a number).
int menuCodesCategorised(const Json& answer);

class MenuScreen : public QWidget {
    Q_OBJECT
public:
    explicit MenuScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool categorising() const { return _categorising; }
    const Rows& items() const { return _items; }

    QCoro::Task<> _load();
    QCoro::Task<> _autoCategorise();
    QStringList _knownCats() const { return menuKnownCats(_items); }
    // Opens the edit sheet of the item.
    platform::ui::BottomSheet* _editCategory(const Json& item);
    // Writes the category for the codes; true when written (the sheet then closes).
    QCoro::Task<bool> _saveCategory(QStringList codes, QString category, platform::ui::BottomSheet* sheet);

    void setSearch(const QString& text);
    void setUncategorisedOnly(bool on);

signals:
    void loaded();
    void saved();

private:
    void rebuild();
    void _rebuildHeader();
    QWidget* _itemCard(const Json& item);

    bool _loading = true;
    bool _categorising = false;
    bool _saving = false;
    Rows _items;
    QString _search;
    bool _uncategorisedOnly = false;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QVBoxLayout* _topSlot = nullptr;
    QVBoxLayout* _bodySlot = nullptr;
    QLineEdit* _searchField = nullptr;
    QToolButton* _onlyChip = nullptr;
    QLabel* _share = nullptr;
    QPushButton* _aiButton = nullptr;
};

} // namespace app
