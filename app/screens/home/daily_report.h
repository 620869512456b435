#pragma once

// The previous business day's figures as a WhatsApp message: the record gathered from
// the backend and the fixed plain-text report written from it (always in English, with
// WhatsApp's *bold* and _italic_ marks).

#include "app/utils/json.h"
#include "app/widgets/data_status.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcorotask.h>

namespace app {

struct DailyReportData {
    QDate reportDay;
    Rows salesRows;
    double mtdRevenue = 0;
    Rows signedRows;
    Rows deliveryRows;
    int headcount = 0;
    double posOfficer = 0;
    double posHospitality = 0;
    double posDiscount = 0;
};

// Who and what the report is for.
struct DailyReportScope {
    std::optional<QString> branchId; // none = all branches
    QString branchName;
    QString restaurantName; // the tenant's name, the title for all branches
};

class DailyReport {
public:
    // Gathers the figures of the report day before today's business day: the day's
    // sales, month-to-date revenue, signed receipts, delivery orders and attendance, and
    // the point-of-sale comps (given at most `compsTimeoutMs`), all read at once. A
    // failed read records its group in `status` (labels in Arabic when `arabic`) and
    // leaves its part empty; the comps fail silently. Never fails for a failed read.
    static QCoro::Task<DailyReportData> load(std::optional<QString> branchId, QString branchName, bool arabic,
        DataStatus& status, int compsTimeoutMs = 12000);

    // The report day: the business day before today's.
    static QDate reportDayFor(const QDateTime& nowUtc);
    // The month-to-date range: the first day of the report day's own month up to the
    // report day, so the first of a month covers that day rather than nothing.
    static std::pair<QDate, QDate> mtdRange(const QDate& reportDay);
    // The attendance window: 03:00 UTC of the report day up to (not including) 03:00
    // UTC of the day after it.
    static std::pair<QDateTime, QDateTime> attendanceWindow(const QDate& reportDay);
    // The point-of-sale comps of the edge function's answer ({"comps": [{bucket,
    // amount}]}), added into the record; any other answer adds nothing.
    static void addPosComps(DailyReportData& data, const Json& answer);
    // The number of distinct non-null employee ids.
    static int headcountOf(const Rows& attendanceRows);

    // The report text.
    static QString build(const DailyReportData& data, int unreadAlerts, int lowReviews,
        const DailyReportScope& scope, int fiveStarCount);
    // The WhatsApp click-to-chat link, without a number, carrying the text.
    static QUrl whatsAppLink(const QString& text);
    // The report's amount format: rounded, ASCII digits, "," between thousands.
    static QString amount(double v);
};

} // namespace app
