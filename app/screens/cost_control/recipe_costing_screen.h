#pragma once

// The recipe costing list: every recipe with its ingredient count, cost per portion,
// selling price, units sold and food cost % against its target, the group's average food
// cost % per menu category above it, and the costing sheet that opens for a recipe: yield,
// price and target, ingredient lines picked from the product catalogue at their WAC with
// quantities in any unit of mass or volume, live totals and the save.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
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
class TextBlock;
} // namespace platform::ui

namespace app {

// --- the rules of the list, callable without a widget

// The food cost colour of a list row: grey without ingredients or without a cost %;
// else against its target (35 when absent): red above target + 10, amber above the
// target, green at or below it.
QColor recipeListColor(const Json& row);
// A category average of the summary: "—" when absent, else one decimal and "%".
QString recipeAvgText(const Json& value);
// Its colour: the "over" colour above 35, the "good" colour at 35 or below, dim white absent.
QColor recipeAvgColor(const Json& value);
// The second line of a row ("3 ingredients · cost EGP 12.50 · price EGP 85.00 · 13 sold").
QString recipeListDetail(const Json& row);
// The end of a row: "—" without ingredients or cost %, else the cost % with one decimal.
QString recipeListPctText(const Json& row);
// The summary's count line ("5 costed  ·  2 need recipes").
QString recipeSummaryCounts(const Json& summary);

// --- the rules of the costing sheet

// One ingredient line of the sheet.
struct RecipeSheetLine {
    std::optional<QString> productId;
    QString name;
    QString qtyText;
    QString unitText;
    QString referenceUnit; // the unit the unit cost is per
    double unitCost = 0;
    double entryCost = 0; // wac_at_entry of a line without a product
    // The quantity (0 when it does not read) in the reference unit, times the unit cost.
    double lineCost() const;
    // A line made from a line of the detail.
    static RecipeSheetLine fromDetail(const Json& line);
};

struct RecipeSheetTotals {
    double batch = 0;
    double yield = 1; // the typed yield; 1 when it does not read
    double perPortion = 0; // 0 unless the yield is above 0
    std::optional<double> price; // typed, else the derived price
    std::optional<double> pct;
    QColor pctColor; // on target, over target, or dim white without a %
    QString pctText; // one decimal and "%", or "—"
};
RecipeSheetTotals recipeSheetTotals(const QList<RecipeSheetLine>& lines, const QString& yieldText,
    const QString& priceText, const QString& targetText, std::optional<double> derivedPrice);

// The fields of the sheet when it opens.
struct RecipeSheetStart {
    QString yield; // nearest whole number, "0" when missing
    QString price; // two decimals, empty when missing
    QString target; // nearest whole number, empty when missing
};
RecipeSheetStart recipeSheetStart(const Json& recipe);

// The parameters of save_recipe_costing, or why the entries are refused: a yield at or
// below 0, or a typed number that is not a plain number (the field keeps its text).
struct RecipeSaveBuild {
    std::optional<Json> params;
    QString refusal;
};
RecipeSaveBuild recipeSheetSaveParams(const Json& recipeId, const QString& yieldText,
    const QString& priceText, const QString& targetText, const QList<RecipeSheetLine>& lines);

// --- the screen

class RecipeCostingSheet;

class RecipeCostingScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecipeCostingScreen(QWidget* parent = nullptr);
    ~RecipeCostingScreen() override;

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const Json& summary() const { return _summary; }
    const QString& query() const { return _query; }
    const std::optional<QString>& brand() const { return _brand; }
    // The costing sheet now open, if any.
    RecipeCostingSheet* sheet() const { return _sheetContent; }

    QCoro::Task<> _load();
    // Loads the recipe's detail and opens its costing sheet; ends when the sheet has closed.
    QCoro::Task<> _open(Json row);
    void submitQuery(const QString& text);
    void chooseBrand(const std::optional<QString>& brand);

signals:
    void loaded();
    // A save answer was shown (good or refused) or the save failed.
    void saveAnswered();

private:
    friend class RecipeCostingSheet;
    QCoro::Task<> _save();
    void paintChips();
    void rebuildBody();
    QWidget* _summaryHeader();
    QWidget* _rowCard(const Json& row);

    Rows _rows;
    Json _summary = Json::object();
    bool _loading = true;
    QString _query;
    std::optional<QString> _brand;
    quint64 _generation = 0;
    bool _saving = false;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QLineEdit* _search = nullptr;
    QList<QPushButton*> _chips;
    QPointer<platform::ui::BottomSheet> _sheet;
    QPointer<RecipeCostingSheet> _sheetContent;
};

// The costing sheet's content: fields, lines, totals and the save button.
class RecipeCostingSheet : public QWidget {
    Q_OBJECT
public:
    RecipeCostingSheet(Json recipe, std::optional<double> derivedPrice, QList<RecipeSheetLine> lines,
        RecipeCostingScreen* screen, QWidget* parent = nullptr);

    const Json& recipe() const { return _recipe; }
    // Whether the recipe had ingredient lines when the sheet opened.
    bool hadLines() const { return _hadLines; }
    QLineEdit* yieldField() const { return _yield; }
    QLineEdit* priceField() const { return _price; }
    QLineEdit* targetField() const { return _target; }
    QPushButton* saveButton() const { return _saveButton; }
    // The lines with the texts now typed.
    QList<RecipeSheetLine> lines() const;
    RecipeSheetTotals totals() const;
    QString totalsText() const;
    void addLine();
    void removeLine(int index);
    QLineEdit* qtyField(int index) const;
    QLineEdit* unitField(int index) const;
    // Fills a line from a product record of the search (id, name, unit, wac).
    void pickProduct(int index, const Json& product);
    // Opens the product picker for a line.
    void openPicker(int index);
    void setSaving(bool saving);

private:
    void rebuildLines();
    void recompute();

    Json _recipe;
    std::optional<double> _derived;
    bool _hadLines = false;
    QList<RecipeSheetLine> _lines;
    RecipeCostingScreen* _screen;

    QLineEdit* _yield = nullptr;
    QLineEdit* _price = nullptr;
    QLineEdit* _target = nullptr;
    QVBoxLayout* _linesCol = nullptr;
    QList<QLineEdit*> _qtyFields;
    QList<QLineEdit*> _unitFields;
    QList<platform::ui::TextBlock*> _costTexts;
    platform::ui::TextBlock* _perPortion = nullptr;
    platform::ui::TextBlock* _batch = nullptr;
    platform::ui::TextBlock* _pct = nullptr;
    QPushButton* _saveButton = nullptr;
};

// The product picker of the sheet: a search over product_search (10 results, the text
// as typed); a late answer to an earlier search is dropped.
class RecipeSheetPicker : public QWidget {
    Q_OBJECT
public:
    explicit RecipeSheetPicker(QWidget* parent = nullptr);
    QLineEdit* searchField() const { return _search; }
    const Rows& results() const { return _results; }
    QCoro::Task<> search(QString text);

signals:
    void picked(const app::Json& product);
    void searched();

private:
    void rebuildResults();
    QLineEdit* _search;
    QVBoxLayout* _list;
    Rows _results;
    quint64 _generation = 0;
};

} // namespace app
