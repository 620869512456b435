#pragma once

// The register of the tenant's fixed assets: each asset's cost, accumulated depreciation
// and net book value, the register's totals, and a sheet that registers a new asset.
// Depreciation entries are booked outside the application; the screen only reads them.

#include "app/utils/json.h"
#include "app/widgets/data_status.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// An asset's accumulated depreciation from the entries (oldest first): cost minus the
// latest book value an entry of the asset carries, when that is 0 or more; otherwise the
// sum of the entries' amounts; 0 without entries.
// Amounts are summed and compared in piastres.
double fixedAssetAccumulated(const Rows& depreciation, const QString& assetId, double cost);
// Net book value, cost minus accumulated, exact to the piastre.
double fixedAssetNbv(double cost, double accumulated);
// The NBV's colour: green while the asset has value left (above 0 to the piastre), red
// when it is fully depreciated (0) or below.
QColor fixedAssetNbvColour(double nbv);

struct FixedAssetBadge {
    QString text; // English; empty: no badge
    QColor color;
};
// "Disposed" (red), "Fully Depreciated" (amber) or "Active" (green) by the status in any
// letter case; no badge for an empty status.
FixedAssetBadge fixedAssetBadge(const QString& status);

// The row to insert from the sheet's inputs, or the English reason it is refused (name
// first, then cost, salvage value and useful life). Typed numbers are read strictly, so
// "1,250" is refused, never read as 0 or 1.
struct FixedAssetDraft {
    std::optional<Json> row;
    QString refusal;
};
FixedAssetDraft fixedAssetDraft(const QString& name, const QString& category, const QString& typedCost,
    const QString& typedSalvage, const QString& typedLife, const QDate& acquireDate,
    const std::optional<QString>& branchId);

class FixedassetsScreen : public QWidget {
    Q_OBJECT
public:
    explicit FixedassetsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& assets() const { return _assets; }
    const DataStatus& dataStatus() const { return _status; }
    double _accumulated(const QString& assetId, double cost) const;
    QString _branchName(const Json& branchId) const;
    double grossCost() const;
    double accumulatedTotal() const;

    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<bool> _saveAsset(Json row);
    void _openNewAssetSheet();

signals:
    void loaded();

private:
    void _rebuild();
    QWidget* _summaryHeader(QWidget* parent);
    QWidget* _assetCard(const Json& asset, QWidget* parent);

    bool _loading = true;
    Rows _assets;
    Rows _depreciation;
    Rows _branches;
    DataStatus _status;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
