#pragma once

// A chat with the restaurant-management assistant. The conversation goes to the AI
// service through the backend's `claude-proxy` function; the assistant sees only its
// fixed instructions and the conversation, none of the company's data. Nothing is kept
// or logged once the screen closes.

#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

struct AiMessage {
    QString role; // "user" or "assistant"
    QString content;
};

// The request body: model, max_tokens, system and the conversation without the greeting
// that opens it.
Json aiRequestBody(const QList<AiMessage>& messages, const QString& model);
// The reply to append for a function answer: its text when "ok" is true, else the apology.
QString aiReplyFrom(const Json& answer);

class AiScreen : public QWidget {
    Q_OBJECT
public:
    explicit AiScreen(QWidget* parent = nullptr);

    static const QStringList& suggestions();
    QCoro::Task<> _send();
    void sendSuggestion(const QString& prompt);

    const QList<AiMessage>& messages() const { return _messages; }
    bool sending() const { return _sending; }
    QLineEdit* input() const { return _input; }
    QWidget* suggestionStrip() const { return _suggestions; }

signals:
    void replied();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void _rebuildConversation();
    void _scrollDown();

    QList<AiMessage> _messages;
    bool _sending = false;
    QLineEdit* _input = nullptr;
    QWidget* _suggestions = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _list = nullptr;
    QWidget* _bar = nullptr;
};

} // namespace app
