#pragma once

// Records, branch by branch, which point-of-sale system a branch runs, its API key and,
// for a custom system, its API address. The stored key is never read back: the backend
// says only whether one is saved, and an empty key field keeps it.

#include "app/utils/json.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

struct PosBrand {
    QString id;
    QString name;
    QString hint;
    QColor color;
    QString mark; // initials in place of a logo
};
// The thirteen brands in order; "custom" is the last.
const QList<PosBrand>& posBrands();
// The brand of an id; the custom entry for an id the catalogue does not hold.
const PosBrand& posBrandOf(const QString& id);
bool posBrandKnown(const QString& id);

// What is wrong with a custom system's address, or nothing: it must be an https
// address naming a host.
std::optional<QString> posEndpointProblem(const QString& endpoint);
// The saved record. An empty key (after trimming) is left out, so the stored key stays.
Json posConfigRecord(
    const QString& branchId, const QString& brand, const QString& key, const QString& endpoint);
// The line under a branch: "<brand> connected" or "Tap to configure POS".
QString posBranchLine(const std::optional<Json>& config);
bool posBranchConnected(const std::optional<Json>& config);

class PosIntegrationScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosIntegrationScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& branches() const { return _branches; }
    std::optional<Json> configOf(const QString& branchId) const;

    QCoro::Task<> _load();
    void _setUpBrand(const PosBrand& brand);
    platform::ui::BottomSheet* _configureBranch(const Json& branch, const QString& brandId = {});

signals:
    void loaded();
    void saved();

private:
    void rebuild();
    QCoro::Task<> _save(QPointer<platform::ui::BottomSheet> sheet, QString branchId, QString brand,
        QString key, QString endpoint);

    Rows _branches;
    QHash<QString, Json> _configs;
    bool _loading = true;
    bool _saving = false;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
