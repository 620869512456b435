#pragma once

// The product cost master: the tenant's purchasing products with unit, category and the
// weighted average cost the server keeps from posted invoices (read only here); a search,
// an edit sheet for name, unit and category, and the merge of a duplicate into the product
// kept (its invoice lines and recipe ingredients move over on the server).

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// --- rules, callable without a widget

// A numeric column read strictly: a number as is, missing or null 0; any other value
// fails the read that meets it.
double productNum(const Json& row, std::string_view column);
// The rows whose lower-cased name holds the lower-cased search text (as typed); all
// rows for an empty text.
Rows productFiltered(const Rows& rows, const QString& search);
// The grey line under a name: unit ("—" when missing), " · " category when not empty,
// " · auto-created" for a product invoice posting created.
QString productDetails(const Json& row);
// The green message of a merge answer.
QString productMergedText(const Json& answer);
// The merge question's text.
QString productMergeQuestion(const QString& sourceName, const QString& keepName);
// A stored unit or category as the edit sheet's field shows it: a word the translation
// tables hold ("kg", "Dry Goods") in the interface language, anything typed as typed.
QString productFieldShown(const QString& stored);
// What the field's text stands for: the stored value while the field still shows its
// word untouched (an Arabic "كجم" saves back "kg"), else what was typed.
QString productFieldKept(const QString& typed, const QString& stored);
// The values an edit writes: name trimmed, unit and category trimmed or null. None,
// with `refusal` set, when the name is blank.
std::optional<Json> productEditValues(
    const QString& name, const QString& unit, const QString& category, QString* refusal);

// --- the screen

class ProductsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductsScreen(QWidget* parent = nullptr);
    ~ProductsScreen() override;

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows _filtered() const;
    const std::optional<Json>& mergeSource() const { return _mergeSource; }
    bool mergeMode() const { return _mergeSource.has_value(); }
    QLineEdit* searchField() const { return _search; }
    platform::ui::BottomSheet* editSheet() const { return _sheet; }

    QCoro::Task<> _load();
    void setSearch(const QString& text);
    // A tap on a row: edit it, or in merge mode merge into it.
    void tapRow(const Json& row);
    void _edit(const Json& row);
    QCoro::Task<> _saveEdit(Json row, QString name, QString unit, QString category);
    void startMerge(const Json& source);
    void cancelMerge();
    QCoro::Task<> _completeMerge(Json keep);

signals:
    void loaded();
    void saveAnswered();
    void mergeAnswered();

private:
    void rebuildBar();
    void rebuildBody();
    QWidget* _rowWidget(const Json& row);

    Rows _rows;
    bool _loading = true;
    QString _searchText;
    std::optional<Json> _mergeSource;
    bool _saving = false;
    bool _merging = false;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _topBar = nullptr;
    QWidget* _bar = nullptr;
    QWidget* _body = nullptr;
    QLineEdit* _search = nullptr;
    QPointer<platform::ui::BottomSheet> _sheet;
};

} // namespace app
