#pragma once

// The in-app broadcast: a title and a message stored as a `broadcast_messages` row,
// which pops up in every running session of the company (and for 48 hours in every
// session that starts), pushed to the company's phones as well; below the form the
// latest broadcasts.

#include "app/utils/json.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

// --- rules

// The age of a row's `created_at` against `nowUtc`: "Just now" (translated) under a
// minute or in the future, "5m" under an hour, "3h" under a day, else the local date
// as d/M/yyyy; empty when the text is no date-time.
QString broadcastAge(const QString& createdAt, const QDateTime& nowUtc);
// The sender name a new broadcast carries: the owner's name, or "Owner" without one.
QString broadcastSenderName(const QString& ownerName);
// The seen list with `id` appended (once).
QStringList broadcastSeenWith(const QStringList& seen, const QString& id);

// --- the screen

class BroadcastScreen : public QWidget {
    Q_OBJECT
public:
    explicit BroadcastScreen(QWidget* parent = nullptr);

    // State, for tests.
    bool loading() const { return _loading; }
    bool sending() const { return _sending; }
    const Rows& rows() const { return _rows; }
    QLineEdit* titleField() const { return _title; }
    QPlainTextEdit* messageField() const { return _message; }
    QPushButton* sendButton() const { return _sendButton; }

    QCoro::Task<> _load();
    // Sends the broadcast; a second call while one runs does nothing.
    QCoro::Task<> _send();
    QString _when(const QString& createdAt) const;

signals:
    void loaded();
    void sendFinished();

private:
    void rebuildList();
    void refreshButton();

    bool _loading = true;
    bool _sending = false;
    quint64 _generation = 0;
    Rows _rows;
    QLineEdit* _title = nullptr;
    QPlainTextEdit* _message = nullptr;
    QPushButton* _sendButton = nullptr;
    class QStackedWidget* _sendMark = nullptr;
    platform::ui::TextBlock* _sendLabel = nullptr;
    QVBoxLayout* _list = nullptr;
};

} // namespace app
