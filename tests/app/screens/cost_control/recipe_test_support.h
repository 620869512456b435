#pragma once

// What the recipe screens' tests share: the demo backend entered and left, rows of the
// demo recipes looked up by name, and the answer to a question dialog.

#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace recipetest {

inline void enter()
{
    opstest::enterDemo();
}

inline void leave()
{
    opstest::leaveDemo();
}

inline app::Json row(const app::Rows& rows, const char* name)
{
    for (const app::Json& r : rows)
        if (app::rowText(r, "name") == QString::fromUtf8(name))
            return r;
    return app::Json::object();
}

inline QString recipeId(const char* name)
{
    return app::rowText(row(app::DemoStore::tables().rows("recipes"), name), "id");
}

inline int lineCount(const char* recipe)
{
    const QString id = recipeId(recipe);
    int n = 0;
    for (const app::Json& l : app::DemoStore::tables().rows("recipe_ingredients"))
        n += app::rowText(l, "recipe_id") == id ? 1 : 0;
    return n;
}

inline const app::Json* lineOf(const char* recipe, const char* ingredient)
{
    const QString id = recipeId(recipe);
    for (const app::Json& l : app::DemoStore::tables().rows("recipe_ingredients"))
        if (app::rowText(l, "recipe_id") == id
            && app::rowText(l, "ingredient_name") == QString::fromUtf8(ingredient))
            return &l;
    return nullptr;
}

// Takes a recipe away behind the screen's back, so the next save is refused.
inline void dropRecipe(const char* name)
{
    app::Rows& rows = app::DemoStore::tables().ensure("recipes");
    const QString id = recipeId(name);
    std::erase_if(rows, [&](const app::Json& r) { return app::rowText(r, "id") == id; });
}

// Waits for the question dialog over `window` and answers it.
inline bool answerQuestion(QWidget* window, bool yes)
{
    QDialog* dialog = nullptr;
    const bool found = QTest::qWaitFor(
        [&] {
            for (QDialog* d : window->window()->findChildren<QDialog*>(QStringLiteral("rcpAsk")))
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        },
        3000);
    if (!found)
        return false;
    auto* button = dialog->findChild<QPushButton*>(
        yes ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel"));
    if (!button)
        return false;
    button->click();
    return true;
}

} // namespace recipetest
