#pragma once

// The demo assistant's reply to the chat screen's conversation: a short answer built
// from the demo group's own figures, in the shape the chat reads ({"ok": true, "text"}).

#include "app/utils/json.h"

namespace app {

// True when the request body comes from the chat assistant (its system text).
bool demoIsAssistantChat(const Json& body);
Json demoAssistantAnswer(const Json& body);

} // namespace app
