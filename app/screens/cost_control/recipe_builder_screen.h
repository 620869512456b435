#pragma once

// The recipe builder: the tenant's recipes as cards with their ingredient count, cost per
// portion, selling price and a food cost % badge against the recipe's target, one search
// over the English and Arabic names; a card opens the recipe editor, a full page that edits
// the yield, selling price, target food cost % and the ingredient lines (picked from the
// product catalogue at their WAC, or typed as free text) with live figures and the save.

#include "app/screens/cost_control/recipe_costing_screen.h"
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
class TextBlock;
}

namespace app {

// --- rules, callable without a widget

// A food cost % against a target (30 when none): green at or below, amber up to target
// + 8, red above; `none` when there is no %.
QColor recipeTargetColor(std::optional<double> pct, std::optional<double> target, const QColor& none);

// One line of the editor.
struct RecipeEditorLine {
    std::optional<QString> productId; // none: a free-text line
    QString name;
    QString unit; // as typed; costed against the reference unit
    QString referenceUnit; // the unit the wac is per
    double wac = 0;
    QString qtyText;
    double lineCost() const;
    static RecipeEditorLine fromDetail(const Json& line);
};

struct RecipeEditorFigures {
    double total = 0;
    double yield = 1;
    double costPerUnit = 0;
    std::optional<double> price;
    std::optional<double> pct;
};
RecipeEditorFigures recipeEditorFigures(const QList<RecipeEditorLine>& lines, const QString& yieldText,
    const QString& priceText, std::optional<double> derivedPrice);

// The editor's fields when the recipe has loaded: the stored values as received
// (yield "1" when missing).
RecipeSheetStart recipeEditorStart(const Json& recipe);

// save_recipe_costing's parameters from the editor, or why they are refused.
RecipeSaveBuild recipeEditorSaveParams(const QString& recipeId, const QString& yieldText,
    const QString& priceText, const QString& targetText, const QList<RecipeEditorLine>& lines);

// --- the builder

class RecipeBuilderScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecipeBuilderScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const std::optional<QString>& error() const { return _error; }
    long long total() const { return _total; }
    QLineEdit* searchField() const { return _search; }

    QCoro::Task<> _load();
    // Opens the editor for a card's recipe; a save there reloads the list.
    void openEditor(const QString& recipeId);

signals:
    void loaded();

protected:
    void rebuildBody();
    QWidget* _recipeCard(const Json& row);

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QLineEdit* _search = nullptr;
    Rows _rows;
    bool _loading = true;
    std::optional<QString> _error;
    long long _total = 0;
    quint64 _generation = 0;
};

// --- the editor

class RecipeEditorScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecipeEditorScreen(QString recipeId, QWidget* parent = nullptr);

    const QString& recipeId() const { return _recipeId; }
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<QString>& error() const { return _error; }
    const Json& recipe() const { return _recipe; }
    QList<RecipeEditorLine> lines() const;
    RecipeEditorFigures figures() const;
    QLineEdit* yieldField() const { return _yield; }
    QLineEdit* priceField() const { return _price; }
    QLineEdit* targetField() const { return _target; }
    QLineEdit* qtyField(int index) const;
    QPushButton* saveButton() const { return _fab; }

    QCoro::Task<> _load();
    QCoro::Task<> _save();
    // Opens the product picker and appends its choice.
    void _addIngredient();
    // Appends the picker's answer: a product record or the free-text choice.
    void appendChoice(const Json& choice);
    void removeLine(int index);

signals:
    void loaded();
    // After a successful save, just before the page closes.
    void saved();
    // A save answer was shown (good or refused) or the save failed.
    void saveAnswered();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildBody();
    void rebuildLines();
    void _recalc();
    void setSaving(bool saving);

    QString _recipeId;
    bool _loading = true;
    bool _saving = false;
    bool _hadLines = false;
    std::optional<QString> _error;
    Json _recipe = Json::object();
    std::optional<double> _derived;
    QList<RecipeEditorLine> _lines;

    QVBoxLayout* _col = nullptr;
    class AppTopBar* _bar = nullptr;
    QWidget* _body = nullptr;
    QVBoxLayout* _linesCol = nullptr;
    QLineEdit* _yield = nullptr;
    QLineEdit* _price = nullptr;
    QLineEdit* _target = nullptr;
    QList<QLineEdit*> _qtyFields;
    QList<QLineEdit*> _unitFields;
    QList<platform::ui::TextBlock*> _costTexts;
    platform::ui::TextBlock* _totalText = nullptr;
    platform::ui::TextBlock* _perUnitText = nullptr;
    platform::ui::TextBlock* _pctText = nullptr;
    QPushButton* _fab = nullptr;
};

// The editor's product picker: product_search with the trimmed text (40 results), a
// thin progress bar while searching, a failure empties the results, and a free-text
// choice for the trimmed text when there is one. A late answer is dropped.
class RecipeEditorPicker : public QWidget {
    Q_OBJECT
public:
    explicit RecipeEditorPicker(QWidget* parent = nullptr);
    QLineEdit* searchField() const { return _search; }
    const Rows& results() const { return _results; }
    bool searching() const { return _searching; }
    QCoro::Task<> _search_(QString text);

signals:
    // A product record, or {"_freetext": true, "name": the trimmed text}.
    void chosen(const app::Json& choice);
    void searched();

private:
    void rebuildResults();
    QLineEdit* _search;
    QWidget* _bar;
    QVBoxLayout* _list;
    Rows _results;
    bool _searching = false;
    quint64 _generation = 0;
};

} // namespace app
