#pragma once

// Readable placeholder texts. A style sheet that gives a text field its colour also gives
// its placeholder that colour at half opacity, which is too faint to read (about 3.3:1 on
// white). Once installed, every text field's placeholder is its text colour two parts in
// three over its ground instead (about 5:1 in either theme), set again whenever the
// field's style changes.

class QWidget;

namespace platform::ui {

// Installs the rule on the application (once; later calls do nothing).
void installReadablePlaceholders();
// Gives one field its readable placeholder now (the rule calls this).
void applyReadablePlaceholder(QWidget* field);

} // namespace platform::ui
