#pragma once

// Connects the tenant's own point-of-sale system: five providers, three setup steps
// each, a token that is written and never read back, and the backend's status of each
// connection. Tenants without a connectable system get the manual entry and the import.

#include "app/utils/json.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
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

struct PosProvider {
    QString key;
    QString name;
    QString tagline;
    QString tokenLabel;
    QStringList steps;
    QString mark; // the initials shown in place of a logo
};
// The five providers in display order.
const QList<PosProvider>& posProviders();

// The first row of the provider that is not disabled, in read order.
std::optional<Json> posActiveConnection(const Rows& rows, const QString& provider);
// The card's subtitle for a provider and its active connection (translated parts
// through the lookup), and whether it reads as an error.
struct PosCardLine {
    QString text;
    bool error = false;
};
PosCardLine posCardLine(const PosProvider& p, const std::optional<Json>& conn);
// The record the save writes.
Json posConnectionRecord(
    const QString& tenantId, const QString& provider, const QString& token, const QString& accountRef);

class PosConnectionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosConnectionsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    std::optional<Json> _connFor(const QString& provider) const
    {
        return posActiveConnection(_rows, provider);
    }
    platform::ui::BottomSheet* _connectSheet(const PosProvider& provider);
    bool saving() const { return _saving; }

    QCoro::Task<> _load();

signals:
    void loaded();
    void saved();
    void disconnected();

private:
    void rebuild();
    QWidget* _providerCard(const PosProvider& p, QWidget* parent);
    QCoro::Task<> _save(
        QPointer<platform::ui::BottomSheet> sheet, PosProvider provider, QString token, QString ref);
    QCoro::Task<> _disconnect(QPointer<platform::ui::BottomSheet> sheet, QString id);

    bool _loading = true;
    Rows _rows;
    bool _saving = false;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
