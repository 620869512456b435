#pragma once

// The report centre: thirteen fixed operational reports, each one hand-written query over
// one or a few tables folded on the device into a small summary table. The centre is a
// grid of tiles; a tile opens the report's screen with its date range, branch filter,
// table and the PDF / CSV export.

#include "app/utils/json.h"
#include "app/theme/area_colors.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace app {

struct _ReportDef {
    QString key;
    QString title;
    QString subtitle;
    QString icon; // an emoji
    colmera::ThemedColor accent;
};

// The thirteen reports, in grid order.
const QList<_ReportDef>& reportCentreDefs();

// The period and branch one load reads.
struct ReportCentreQuery {
    QDate from;
    QDate to;
    std::optional<QString> branchId; // none: all branches
};

// The header texts of a report.
QStringList reportCentreColumns(const QString& key);
// How a report's figures are written: grouped for the screen and the PDF ("88,210.00"),
// or plain for a CSV file ("88210.00"), so a spreadsheet reads them as numbers.
enum class CentreFigures { shown, plain };
// The cells of one result record of a report.
QStringList reportCentreRowValues(
    const QString& key, const Json& record, CentreFigures figures = CentreFigures::shown);
// The result records of a report for the period and branch. Fails with the backend's
// error, or when an amount or whole-number column holds a value of another kind.
QCoro::Task<Rows> fetchReportCentre(QString key, ReportCentreQuery query);

class ReportCentreScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportCentreScreen(QWidget* parent = nullptr);
    // The tiles, in grid order (tests tap them).
    QList<QWidget*> tiles() const { return _tiles; }

private:
    QList<QWidget*> _tiles;
};

class _ReportDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit _ReportDetailScreen(_ReportDef def, QWidget* parent = nullptr);

    const _ReportDef& def() const { return _def; }
    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    QDate fromDate() const { return _from; }
    QDate toDate() const { return _to; }
    const std::optional<QString>& branchId() const { return _branchId; }
    const Rows& branches() const { return _branches; }
    QTableWidget* table() const { return _table; }
    QToolButton* exportButton() const { return _exportButton; }
    QComboBox* branchPicker() const { return _branchPicker; }

    QStringList _columns() const;
    QList<QStringList> _rowValues(const Json& record) const;
    QCoro::Task<> _loadBranches();
    QCoro::Task<> _load();
    QCoro::Task<Rows> _fetchReport() const;
    void _pickDate(bool from);
    void setRange(const QDate& from, const QDate& to);
    void setBranch(const std::optional<QString>& branchId);
    // The export menu's entries; a failure shows "Export failed: " in a red snack bar.
    void exportPdf();
    void exportCsv();

signals:
    // After every load, good or failed.
    void loaded();

private:
    QWidget* _emptyState();
    void rebuildFilters();
    void rebuildBody();
    QList<QStringList> cellRows(CentreFigures figures = CentreFigures::shown) const;
    std::optional<QString> branchName() const;

    _ReportDef _def;
    Rows _rows;
    bool _loading = true;
    QDate _from;
    QDate _to;
    std::optional<QString> _branchId;
    Rows _branches;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _filters = nullptr;
    QWidget* _body = nullptr;
    QTableWidget* _table = nullptr;
    QToolButton* _exportButton = nullptr;
    QComboBox* _branchPicker = nullptr;
};

} // namespace app
