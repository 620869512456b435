#pragma once

// The report types a schedule can send, shared by the scheduled reports screen and the
// demo's sender: their keys in the order of the dialog's chips, with their labels.

#include <QList>
#include <QPair>
#include <QString>

namespace app {

// The report types in the order of the dialog's chips: (key, label).
const QList<QPair<QString, QString>>& scheduleReportTypes();
// The label of a report type, or the key itself for a key not in the table.
QString scheduleReportLabel(const QString& key);
// The key of the report type that needs written instructions.
inline QString scheduleAiType()
{
    return QStringLiteral("ai_custom");
}

} // namespace app
