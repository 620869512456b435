#pragma once

// The ordering catalogue, the purchasing hub's fourth tab: `product_master` of the
// tenant page by page, with search, department, supplier, brand, photo and status
// filters and a sort; a product's photo is added from its card and the product is
// edited in the product edit sheet.

#include "app/utils/json.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QSwitch;
class QAbstractButton;

namespace platform::backend {
class Condition;
}

namespace app {

using NameMap = QHash<QString, QString>;

// The filters and sort of the catalogue.
struct CatalogueFilters {
    QString search; // as typed
    QString department; // empty: all
    std::optional<QString> supplierId;
    std::optional<QString> brandId;
    QString photo = QStringLiteral("all"); // "all", "has", "no"
    QString status = QStringLiteral("all"); // "all", "active", "inactive"
    QString sort = QStringLiteral("name");
    bool any() const
    {
        return !department.isEmpty() || supplierId || brandId || photo != QLatin1String("all")
            || status != QLatin1String("all");
    }
};
// The or-group of the search: name_en, name_ar, code or barcode contains the trimmed
// text, taken literally (empty when the text is blank).
QList<platform::backend::Condition> catalogueSearchGroup(const QString& search);
// The picker's entries: non-blank names, sorted by lower-cased name; then those whose
// lower-cased name holds the trimmed, lower-cased query.
QList<QPair<QString, QString>> cataloguePickerEntries(const NameMap& names, const QString& query = {});
// The generated object name of a product photo: "products/<id>-<stamp>.<ext>".
QString catalogueObjectName(const QString& productId, qint64 stampMs, const QString& extension);

class PurchasingProductsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 40;
    struct Timings {
        int searchDelayMs = 350;
    };
    static Timings& timings();

    explicit PurchasingProductsTab(QWidget* parent = nullptr);
    ~PurchasingProductsTab() override;

    bool loading() const { return _loading; }
    bool loadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    int page() const { return _page; }
    const Rows& rows() const { return _rows; }
    const NameMap& supplierNames() const { return _supplierNames; }
    const NameMap& brandNames() const { return _brandNames; }
    const CatalogueFilters& filters() const { return _filters; }
    std::optional<QString> uploadingId() const { return _uploadingId; }
    QLineEdit* searchField() const { return _search; }

    QCoro::Task<> _init();
    QCoro::Task<> _load(bool reset = true);
    void _loadNextPage();
    void _onSearch(const QString& text);
    void _set(const std::function<void(CatalogueFilters&)>& change);
    QCoro::Task<> _addPhoto(Json row);
    // Uploads picked bytes as the row's photo (the part of the photo flow after picking).
    QCoro::Task<> _uploadPhoto(QString productId, QByteArray bytes);
    void _openEdit(const Json& row);
    void _openSort();

signals:
    void loaded();
    void photoDone();

private:
    void rebuildChips();
    void rebuildList();
    // A page read after the first: its cards follow those made, which stay.
    void appendPage();
    // The card of product `id`, when made, made again from its row where it stands.
    void refreshCard(const QString& id);
    void _pickFrom(const QString& title, const NameMap& names, const std::optional<QString>& current,
        const QString& clearLabel, std::function<void(std::optional<QString>)> onPick);
    QWidget* _card(const Json& row, bool arabic);
    QWidget* _thumb(const Json& row);

    NameMap _supplierNames;
    NameMap _brandNames;
    Rows _rows;
    bool _loading = true;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _page = 0;
    quint64 _generation = 0;
    std::optional<QString> _uploadingId;
    CatalogueFilters _filters;

    QLineEdit* _search = nullptr;
    QTimer* _searchTimer = nullptr;
    QScrollArea* _chipStrip = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _col = nullptr;
    QWidget* _listHost = nullptr;
    QWidget* _moreSpinner = nullptr;
    // Takes the number of rows read when a page comes (null while no list is shown).
    std::function<void(int)> _growList;
};

// The product edit sheet: names, unit, department, supplier, brand and active flag of
// one product; the photo square leads to the catalogue's photo flow.
class ProductEditSheet : public QWidget {
    Q_OBJECT
public:
    ProductEditSheet(Json row, NameMap suppliers, NameMap brands, std::function<void()> onPhoto,
        std::function<void(const Json&)> onSaved, QWidget* parent = nullptr);

    bool saving() const { return _saving; }
    QLineEdit* englishField() const { return _en; }
    QLineEdit* arabicField() const { return _ar; }
    QLineEdit* unitField() const { return _unit; }
    bool active() const { return _active; }
    void setActive(bool on);
    void choose(const std::optional<QString>& supplierId, const std::optional<QString>& brandId,
        const std::optional<QString>& department);
    const std::optional<QString>& department() const { return _department; }
    QCoro::Task<> _save();

signals:
    void closeRequested();
    void saved();

private:
    void refreshPickers();

    Json _row;
    NameMap _suppliers;
    NameMap _brands;
    std::function<void()> _onPhoto;
    std::function<void(const Json&)> _onSaved;
    QLineEdit* _en = nullptr;
    QLineEdit* _ar = nullptr;
    QLineEdit* _unit = nullptr;
    std::optional<QString> _supplierId;
    std::optional<QString> _brandId;
    std::optional<QString> _department;
    bool _active = true;
    bool _saving = false;
    QWidget* _categoryField = nullptr;
    QWidget* _supplierField = nullptr;
    QWidget* _brandField = nullptr;
    QAbstractButton* _activeSwitch = nullptr;
    class QPushButton* _saveButton = nullptr;
};

} // namespace app
