#pragma once

#include <QString>

namespace app {

// The number of SMS parts the text takes (0 for an empty text), by the GSM 03.38 rules:
// texts within the default 7-bit alphabet and its extension table count septets (160 in
// one part, 153 per part when split); any other character makes the whole text UCS-2
// (70 UTF-16 code units in one part, 67 per part when split).
int smsSegments(const QString& text);

} // namespace app
