#pragma once

// The interface language of the program, readable from every layer: the word tables,
// number formats, fonts and demo texts ask it here rather than the session state.
//
// The session state (AppState) sets it: the one instance() whenever its language is read
// or changed (loading the saved choice, a switch in the settings or from the command
// line). A state that a test builds for itself keeps its language to itself, as the
// word tables have always answered in the language of the one instance().

#include <QString>

namespace app {

// "en" until the session state sets it.
const QString& currentLanguage();
bool isArabic();
void setCurrentLanguage(const QString& code);

} // namespace app
