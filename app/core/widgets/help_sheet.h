#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// The paragraphs of a help text: split at every blank line, each trimmed, empty ones dropped.
QStringList helpParagraphs(const QString& help);

// Opens the help sheet for a screen: an information mark and the title, a rule, and the
// paragraphs (the first as a lead at 15 semi-bold, the rest at 14). The sheet keeps the
// text it was opened with. Both top bars use it; `title` is already translated.
platform::ui::BottomSheet* showHelpSheet(QWidget* anchor, const QString& title, const QString& help);

} // namespace app
