#pragma once

// The guest CRM: the tenant's guest profiles with visits and spend, searched by name or
// phone, and for each guest a log of interactions to which staff add entries. Profiles
// are read only; the only write is a new interaction.

#include "app/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace platform::backend {
class Condition;
}

namespace app {

// --- rules, callable without a widget

// The submitted search as it goes into the filter: trimmed, with "," "(" ")" '"' and
// "\" removed, so it cannot reach the filter syntax.
QString crmCleanSearch(const QString& submitted);
// The or-group members for a cleaned, non-empty search: name or phone contains the text,
// ignoring case; "%", "_" and "*" in the text match only themselves.
QList<platform::backend::Condition> crmSearchConditions(const QString& cleaned);
// Visits and spend as numbers: a number as is, a text parsed, anything else 0.
double crmNum(const Json& row, const char* column);
// An amount: the currency word, a blank and the "#,##0" figure.
QString crmMoney(double v);
// A guest's name as shown: trimmed, "—" when missing or empty.
QString crmGuestName(const Json& row);
// The avatar letter: the first character of the name upper-cased; "—" for no name.
QString crmAvatar(const Json& row);
// The tile's lines under the title, those not empty: phone; area · last brand; last items.
QStringList crmTileLines(const Json& row);
// An interaction time: empty for a missing value, the text itself when it is not a
// date-time, else the device-local moment as "d MMM yyyy, h:mm a" in English.
QString crmFmtDate(const Json& value);
// An interaction's chip text: its trimmed kind, or "note" (looked up) when empty.
QString crmKindLabel(const Json& row);

struct CrmTotals {
    qint64 guests = 0;
    double visits = 0;
    double spend = 0;
};
CrmTotals crmTotals(const Rows& rows);

// --- the list

class CrmScreen : public QWidget {
    Q_OBJECT
public:
    explicit CrmScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    QLineEdit* searchField() const { return _search; }
    // The field's text becomes the submitted search and the list reloads.
    void submitSearch();
    void clearSearch();

    QCoro::Task<> _load();
    void _openGuest(const Json& row);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _summaryCard();
    QWidget* _guestTile(const Json& row);

    bool _loading = true;
    QString _submitted;
    Rows _rows;
    quint64 _generation = 0;
    QLineEdit* _search = nullptr;
    QToolButton* _clear = nullptr;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

// --- one guest's interactions

class GuestDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuestDetailScreen(const Json& guest, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const QString& guestId() const { return _guestId; }

    QCoro::Task<> _load();
    // Opens the add sheet; the interactions reload when it closes.
    QWidget* _addInteraction();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _interactionTile(const Json& row);

    Json _guest;
    QString _guestId;
    bool _loading = true;
    Rows _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
