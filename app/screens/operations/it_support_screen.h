#pragma once

// IT support tickets: the list of the tenant's tickets (the selected branch's when one
// is chosen) filtered by status, a card per ticket with its priority and status badges
// and the button that moves it on, and the New Ticket sheet with an optional photo.

#include "app/utils/json.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

// --- the ticket vocabulary

// A ticket's status, "pending" when it has none.
QString itStatusOf(const Json& ticket);
// A status, category or priority code as the screen shows it: as written in English
// ("in_progress" reads "in progress", "pos" stays "pos"), through the status vocabulary
// in Arabic.
QString itWord(const QString& code);
// A priority as written in English ("high"), its word of the vocabulary in Arabic.
QString itPriorityWord(const QString& priority);
// The badge text of a status (itWord).
QString itStatusBadge(const QString& status);
QColor itStatusColor(const QString& status);
// The action of a status: its button label (English or Arabic) and the next status;
// an empty label for "resolved".
struct ItAction {
    QString label;
    QString next;
};
ItAction itActionOf(const QString& status, bool arabic);
// A ticket's priority, "medium" when it has none; its badge colour.
QString itPriorityOf(const Json& ticket);
QColor itPriorityColor(const QString& priority);
// The loaded tickets that pass the filter ("all", or the stored status exactly).
Rows itFiltered(const Rows& tickets, const QString& filter);

// The New Ticket sheet's fields.
struct ItNewTicket {
    QString title;
    QString description;
    QString category = QStringLiteral("pos");
    QString priority = QStringLiteral("medium");
    QByteArray photo;
};

class ItSupportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ItSupportScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& tickets() const { return _tickets; }
    const QString& filter() const { return _filter; }
    void setFilter(const QString& filter);

    QCoro::Task<> _load();
    QCoro::Task<> _updateStatus(QString id, QString status);
    void _newTicket();
    // The sheet's save; true when the sheet may close.
    QCoro::Task<bool> _save(ItNewTicket ticket);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildBody();
    QWidget* _ticketCard(const Json& ticket);

    bool _loading = true;
    QString _filter = QStringLiteral("all");
    Rows _tickets;
    quint64 _generation = 0;
    bool _saving = false;
    QVBoxLayout* _col = nullptr;
    QWidget* _chips = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
