#pragma once

// The global search of the home screen: one field searches employees, stock items and
// tasks by name or title as the user types, five of each at most; filter chips narrow
// the search to one kind. Rows show matches only and open nothing.

#include "app/utils/json.h"
#include "platform/backend/query_builder.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace platform::ui {
class Surface;
}

namespace app {

// One row of the results: kind ("Employee", "Inventory" or "Task"), title and second line.
struct SearchResult {
    QString type;
    QString title;
    QString sub;
    bool operator==(const SearchResult&) const = default;
};

// The filter chips, in their order; "All" searches every kind.
QStringList searchFilters();

// The text matched against stock items: the lower-cased text without ",", "(" and ")".
QString searchInventoryText(const QString& lowered);

// The result a row of each source makes.
SearchResult searchEmployeeResult(const Json& row);
SearchResult searchInventoryResult(const Json& row, bool isArabic);
SearchResult searchTaskResult(const Json& row);

// The icon (a shell icon name) and colour of a result kind.
struct SearchTypeLook {
    QString icon;
    QColor color;
};
SearchTypeLook searchTypeLook(const QString& type);

// One source of a search: its query and how one of its rows becomes a result.
struct SearchStep {
    platform::backend::QueryBuilder query;
    std::function<SearchResult(const Json&)> toResult;
};

// The queries a filter runs for the lower-cased text, in order: employees, stock items,
// tasks, five rows each, every value through the query builder. "Sales" runs none.
QList<SearchStep> searchSteps(const QString& filter, const QString& lowered, bool isArabic);

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    explicit SearchScreen(QWidget* parent = nullptr);

    const QList<SearchResult>& results() const { return _results; }
    bool searching() const { return _searching; }
    const QString& filter() const { return _filter; }
    // Makes `filter` the chosen chip and searches the field's text again.
    void setFilter(const QString& filter);
    QLineEdit* queryField() const { return _query; }

    // Runs one search for `text` and stores its results; a newer search started before
    // it finishes wins, and this one then changes nothing.
    QCoro::Task<> _search(QString text);

signals:
    // A search finished and its results (or its failure) are shown.
    void searched();

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void _alignQuery();
    void _buildChips();
    void _rebuildContent();
    QWidget* _resultRow(const SearchResult& result, QWidget* parent);
    QWidget* _prompt(QWidget* parent);

    QList<SearchResult> _results;
    bool _searching = false;
    QString _filter = QStringLiteral("All");
    quint64 _generation = 0;
    bool _focused = false;

    QLineEdit* _query = nullptr;
    platform::ui::Surface* _chipStrip = nullptr;
    QVBoxLayout* _chipStripLayout = nullptr;
    QWidget* _chips = nullptr;
    QVBoxLayout* _contentCol = nullptr;
    QWidget* _content = nullptr;
};

} // namespace app
