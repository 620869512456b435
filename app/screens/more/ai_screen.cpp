/*
 * Runs a chat with an assistant: each question goes to a backend function together with the
 * conversation so far, and the answer is appended. Typed questions and suggestion chips both end
 * in _send(), which allows one request at a time. _messages and _sending are the whole state, and
 * _rebuildConversation() redraws from them, so they must be changed before it is called. The first
 * message is the greeting, which is shown but not sent.
 */
#include "app/screens/more/ai_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/config/app_config.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(AiScreen)

namespace {

// Upper limit for the length of one reply, sent as max_tokens.
constexpr int kAiMaxTokens = 1024;

// Kept in English; the constructor translates it when it opens the conversation.
const QString& aiGreeting()
{
    static const QString g
        = QStringLiteral("Hello! I am Quillora AI. I can help you with restaurant operations, HR, "
                         "finance, inventory, and more. What do you need help with today?");
    return g;
}

// Sent with each request as it stands, in English whatever the display language.
const QString& aiSystemText()
{
    static const QString s = QStringLiteral(
        "You are Quillora AI, a restaurant management expert assistant built into the Quillora system. You "
        "help "
        "restaurant owners and managers with operations, HR, finance, inventory, and customer service. Be "
        "concise, "
        "practical, and specific to the restaurant industry. Always give actionable advice.");
    return s;
}

// Lays out one message. The role "user" puts the bubble on the right in the accent colour; any
// other role puts it on the left with an avatar and a border.
QWidget* aiBubble(const AiMessage& m, QWidget* parent)
{
    const bool user = m.role == QLatin1String("user");
    auto* row = new QWidget(parent);
    row->setObjectName(user ? QStringLiteral("userRow") : QStringLiteral("assistantRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* bubble = execText(m.content, 11, QFont::Normal, user ? colmera::white : colmera::scheme().ink, row);
    bubble->setObjectName(QStringLiteral("bubble"));
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bubble->setMaximumWidth(560);
    // Makes the bubble as wide as its text up to the 560 limit: text 100 wide gives 130, text 900
    // wide gives 560. Of the extra 30, 24 cover the padding of 12 on either side.
    bubble->setMinimumWidth(std::min(560, bubble->fontMetrics().horizontalAdvance(m.content) + 30));
    paintPill(bubble, (user ? colmera::white : colmera::scheme().ink).name(),
        (user ? colmera::accent : colmera::scheme().surface).name(), 14, QStringLiteral("10px 12px"),
        user ? QString() : QStringLiteral("border:1px solid %1;").arg(cssColor(colmera::scheme().line)));
    if (user) {
        h->addStretch(1);
        h->addWidget(bubble);
    } else {
        auto* avatar = execText(QStringLiteral("✦"), 12, QFont::Bold, colmera::white, row, false);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setFixedSize(30, 30);
        paintPill(avatar, colmera::white.name(), colmera::accent.name(), 15, QStringLiteral("0"));
        h->addWidget(avatar, 0, Qt::AlignTop);
        h->addWidget(bubble);
        h->addStretch(1);
    }
    return row;
}

} // namespace

// Builds the request from the whole conversation, so the assistant can refer to earlier turns. The
// system text travels in its own field, not as a message.
Json aiRequestBody(const QList<AiMessage>& messages, const QString& model)
{
    Json list = Json::array();
    for (int i = 0; i < messages.size(); ++i) {
        // Drops only an opening assistant message, the greeting. Greeting, question, reply,
        // question becomes question, reply, question, so the list starts with the user.
        if (i == 0 && messages[i].role == QLatin1String("assistant"))
            continue;
        list.push_back(Json {
            { "role", messages[i].role.toStdString() }, { "content", messages[i].content.toStdString() } });
    }
    Json body = Json::object();
    body["model"] = model.toStdString();
    body["max_tokens"] = kAiMaxTokens;
    body["system"] = aiSystemText().toStdString();
    body["messages"] = std::move(list);
    return body;
}

// Takes the text only from an object whose "ok" is the boolean true. An "ok" of 1 or "true" gives
// the apology, as does false or a missing field; get<bool>() is reached only for a real boolean.
QString aiReplyFrom(const Json& answer)
{
    const Json& ok = rowField(answer, "ok");
    if (answer.is_object() && ok.is_boolean() && ok.get<bool>())
        return rowText(answer, "text");
    return QStringLiteral("Sorry, I could not connect right now. Please try again in a moment.");
}

// English source texts, translated on the chips.
const QStringList& AiScreen::suggestions()
{
    static const QStringList s { QStringLiteral("How can I reduce food waste?"),
        QStringLiteral("What is a good food cost percentage?"),
        QStringLiteral("How to improve staff retention?"), QStringLiteral("Explain cash variance reporting"),
        QStringLiteral("What KPIs should I track daily?") };
    return s;
}

AiScreen::AiScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AiScreen"));
    // Must come before the first _rebuildConversation(): a single message is what keeps the
    // suggestions visible.
    _messages.append({ QStringLiteral("assistant"), app::tr(aiGreeting()) });
    auto* col = app::screenColumn(this);
    col->addWidget(new AppTopBar(
        QStringLiteral("Quillora AI"), QStringLiteral("Restaurant management assistant"), nullptr, this));

    _suggestions = new QScrollArea(this);
    auto* strip = static_cast<QScrollArea*>(_suggestions);
    strip->setObjectName(QStringLiteral("suggestions"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(64);
    auto* chips = new QWidget;
    auto* ch = new QHBoxLayout(chips);
    ch->setContentsMargins(16, 8, 16, 8);
    for (const QString& prompt : suggestions()) {
        auto* chip = new QPushButton(app::tr(prompt), chips);
        chip->setObjectName(QStringLiteral("suggestion"));
        paintChip(chip, colmera::scheme().surface, colmera::scheme().ink,
            colmera::withOpacity(colmera::scheme().line, 1), 16, QStringLiteral("padding:6px 12px;"));
        // The chip shows the translation, but the English prompt is what is sent and appears in
        // the conversation.
        connect(chip, &QPushButton::clicked, this, [this, prompt] { sendSuggestion(prompt); });
        ch->addWidget(chip);
    }
    ch->addStretch(1);
    strip->setWidget(chips);
    col->addWidget(_suggestions);

    // Also fills _list, the layout that _rebuildConversation() clears and fills again.
    _scroll = taskScrollColumn(this, 16, 10, &_list);
    _scroll->setObjectName(QStringLiteral("conversation"));
    col->addWidget(_scroll, 1);

    auto* bar = new QWidget(this);
    // Kept because showEvent() adjusts the bottom margin of this bar.
    _bar = bar;
    bar->setObjectName(QStringLiteral("inputBar"));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(16, 8, 16, 12);
    _input = new QLineEdit(bar);
    _input->setObjectName(QStringLiteral("aiInput"));
    _input->setPlaceholderText(app::tr(QStringLiteral("Ask Quillora AI anything...")));
    _input->setMinimumHeight(42);
    paintField(_input,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field,
            .border = colmera::withOpacity(colmera::scheme().line, 1), .radius = 21,
            .padding = QStringLiteral("0 14px") });
    connect(_input, &QLineEdit::returnPressed, this, [this] { _send(); });
    bh->addWidget(_input, 1);
    auto* send = new QToolButton(bar);
    send->setObjectName(QStringLiteral("sendButton"));
    send->setText(QStringLiteral("➤"));
    send->setFixedSize(42, 42);
    paintChip(send, colmera::accent, colmera::white, {}, 21, QStringLiteral("font-size:16px;"));
    connect(send, &QToolButton::clicked, this, [this] { _send(); });
    bh->addWidget(send);
    col->addWidget(bar);
    // Comes last, as it needs both _list and _suggestions.
    _rebuildConversation();
}

void AiScreen::showEvent(QShowEvent* e)
{
    // As a page of the navigation shell the input stays clear of the floating bar.
    bool inShell = false;
    // Searches all ancestors, because the shell need not be the direct parent. It is done on
    // showing, when the page has been placed; in the constructor it might not be inside the shell
    // yet.
    for (QWidget* w = parentWidget(); w && !inShell; w = w->parentWidget())
        inShell = qobject_cast<MainNavShell*>(w) != nullptr;
    // Outside the shell this repeats the constructor's margins; inside, the bar's clearance plus 8
    // replaces the bottom 12.
    _bar->layout()->setContentsMargins(16, 8, 16, inShell ? MainNavShell::kBarClearance + 8 : 12);
    QWidget::showEvent(e);
}

// Goes through the input field, so a suggestion meets the same checks as typed text. While a reply
// is pending _send() returns early, and the prompt stays in the field, replacing any draft.
void AiScreen::sendSuggestion(const QString& prompt)
{
    _input->setText(prompt);
    _send();
}

// Sends the question and waits for the reply. The question is shown at once, and a failure becomes
// an assistant message too, so the conversation does not stop at an unanswered question.
QCoro::Task<> AiScreen::_send()
{
    const QString question = _input->text().trimmed();
    // Tested before the field is cleared, so that text entered during a running request is not
    // lost.
    if (question.isEmpty() || _sending)
        co_return;
    QPointer<AiScreen> self(this);
    _input->clear();
    // Appended before the request is built, which makes the question the last item sent.
    _messages.append({ QStringLiteral("user"), question });
    // Set before the redraw, which then adds the "Thinking..." row.
    _sending = true;
    _rebuildConversation();
    _scrollDown();
    QString reply;
    try {
        const QString model = AppConfig::aiModel();
        Json body = aiRequestBody(_messages, model);
        const QString fn = QStringLiteral("claude-proxy");
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(fn, body);
        reply = aiReplyFrom(answer);
    } catch (...) {
        // Catching here lets the code below run after a failure as well; otherwise _sending would
        // stay true and block further questions.
        reply = failureLine(QStringLiteral("Error: "), failureOwnText(std::current_exception()));
    }
    // The screen may have been closed during the request. Until this test the reply is held in a
    // local variable and no member is touched.
    if (!self)
        co_return;
    self->_messages.append({ QStringLiteral("assistant"), reply });
    self->_sending = false;
    self->_rebuildConversation();
    self->_scrollDown();
    emit self->replied();
}

// Redraws the whole conversation instead of adding a bubble, which also removes the "Thinking..."
// row once _sending is false.
void AiScreen::_rebuildConversation()
{
    taskClearColumn(_list);
    // Only the greeting counts as one message. The first question makes it two, and the
    // suggestions disappear.
    _suggestions->setVisible(_messages.size() == 1);
    for (const AiMessage& m : _messages)
        _list->addWidget(aiBubble(m, _list->parentWidget()));
    if (_sending) {
        auto* row = new QWidget(_list->parentWidget());
        row->setObjectName(QStringLiteral("thinkingRow"));
        auto* h = new QHBoxLayout(row);
        // The indent of 38 is the avatar's 30 plus the spacing of 8, which lines the row up with
        // the assistant's bubbles.
        h->setContentsMargins(38, 0, 0, 0);
        h->addWidget(new platform::ui::Spinner(colmera::accent, 16, 2, row));
        h->addWidget(execText(app::tr(QStringLiteral("Thinking...")), 10, QFont::Normal,
            colmera::scheme().mutedText, row, false));
        h->addStretch(1);
        _list->addWidget(row);
    }
    // Keeps a short conversation at the top of the area.
    _list->addStretch(1);
}

void AiScreen::_scrollDown()
{
    QPointer<AiScreen> self(this);
    // The delay gives the layout time to take in the new bubbles; read at once, the scroll bar's
    // maximum could still be that of the old content.
    QTimer::singleShot(100, this, [self] {
        if (!self || !self->_scroll->isVisible())
            return;
        QScrollBar* bar = self->_scroll->verticalScrollBar();
        // Owned by the scroll bar, so it cannot outlive the object it moves; when it runs to its
        // end it deletes itself.
        auto* anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(300);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(bar->value());
        anim->setEndValue(bar->maximum());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace app
