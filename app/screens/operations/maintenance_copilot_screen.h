#pragma once

// A chat with the AI model about the tenant's maintenance data. The data snapshot
// travels as a delimited, size-capped data block in front of the newest question;
// the instructions stay fixed text. Conversations are kept in ai_conversations and
// ai_messages.

#include "app/utils/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QLineEdit;
class QScrollArea;

namespace app {

inline constexpr int kCopilotDataCap = 6000;

struct CopilotMessage {
    QString role;
    QString content;
};

// The snapshot text from the rows read (company is the tenant's own name).
QString copilotSnapshot(const QString& company, const Rows& requests, const Rows& schedules,
    const Rows& parts, qint64 assets, const QDate& today, const QDateTime& monthStart);
// The fixed instructions.
QString copilotSystemPrompt();
// The snapshot as a data block, at most `cap` characters of data; a closing marker
// inside the data is defused.
QString copilotDataBlock(const QString& snapshot, int cap = kCopilotDataCap);
// The request body: history without the greeting and empty turns, the last question
// led by the data block.
Json copilotRequestBody(const QList<CopilotMessage>& messages, const QString& snapshot);
// A question as a conversation title: at most 60 characters, then "…".
QString copilotTitle(const QString& question);

class MaintenanceCopilotScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceCopilotScreen(QWidget* parent = nullptr);

    const QList<CopilotMessage>& messages() const { return _messages; }
    bool sending() const { return _sending; }
    const QString& snapshot() const { return _snapshot; }
    const QString& conversationId() const { return _conversationId; }
    bool snapshotReady() const { return _snapshotReady; }

    QCoro::Task<> _buildContext();
    QCoro::Task<> _send(QString text = {});

signals:
    void contextBuilt();
    void answered();

private:
    QCoro::Task<> _ensureConversation(QString first);
    QCoro::Task<> _persist(QString role, QString content);
    void rebuild();
    void _scrollDown();

    QList<CopilotMessage> _messages;
    bool _sending = false;
    bool _snapshotReady = false;
    QString _snapshot;
    QString _conversationId;
    QVBoxLayout* _col = nullptr;
    QLineEdit* _input = nullptr;
    QScrollArea* _scroll = nullptr;
};

} // namespace app
