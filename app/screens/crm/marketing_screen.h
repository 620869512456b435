#pragma once

// The tenant's marketing campaigns with three summary figures; a new campaign is stored
// as a draft (name, channel, optional segment, body, optional planned moment). Nothing
// is sent from here.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules

// Missing 0; a number cut toward zero; text parsed as a whole number, 0 when it fails.
qint64 marketingInt(const Json& v);
// The device-local moment as "d MMM yyyy, h:mm a" in English; none for a missing or
// unreadable value.
std::optional<QString> marketingFmtDate(const Json& v);
qint64 marketingTotalSent(const Rows& campaigns);
qint64 marketingDraftCount(const Rows& campaigns);
// The pill colour of a status (lower-cased): text and ground.
std::pair<QColor, QColor> marketingStatusColors(const QString& status);

struct MarketingDraft {
    Json row;
    QString refusal;
};
// The row a save writes, or the message that refuses it: name and body trimmed and
// required; segment only when given; the planned moment in UTC ISO-8601 only when chosen.
MarketingDraft marketingDraft(const QString& name, const QString& channel, const QString& segment,
    const QString& body, const std::optional<QDateTime>& scheduled);

// --- the screen

class MarketingScreen : public QWidget {
    Q_OBJECT
public:
    explicit MarketingScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& campaigns() const { return _campaigns; }

    QCoro::Task<> _load();
    QWidget* _showCreate();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _summaryCard();
    QWidget* _campaignTile(const Json& row);

    bool _loading = true;
    Rows _campaigns;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _fab = nullptr;
};

} // namespace app
