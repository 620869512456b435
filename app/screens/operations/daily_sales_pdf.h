#pragma once

// The daily sales document of one branch: its last 30 business days of sales as a
// table, then the stored receipt photos of those days, printed through the document
// kit.

#include "app/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

class QWidget;

namespace app {

struct DailySalesPdfPhoto {
    QString caption; // "2026-03-09 — original receipt"
    QByteArray bytes;
};

struct DailySalesPdfDoc {
    QString title; // "Daily Sales — " and the branch name
    QString dateLine; // the first day, " → ", today's business day
    QStringList header; // Date, Total, Covers, Cash, Card, Notes
    QList<QStringList> rows; // one per sales row, in the order read
    QList<DailySalesPdfPhoto> photos; // in the same order, only the downloaded ones
    QString jobName; // "daily_sales_" and the branch name
};

// A cell of the table: the stored value's plain text (no grouping, no currency); a
// missing value is `missing`.
QString dailySalesCell(const Json& row, std::string_view column, const QString& missing = {});
// The document of the rows (already ordered, newest first) and the downloaded photos
// (storage path -> bytes).
DailySalesPdfDoc dailySalesPdfDoc(
    const QString& branchName, const Rows& rows, const QMap<QString, QByteArray>& photos);

// The document as PDF bytes, written by the document kit: A4 with 2 cm margins, the
// title (bold, 18 pt), the date line (10 pt, grey), the table (9 pt) and each photo
// under its caption, fitted inside 420 pt.
QByteArray dailySalesPdfBytes(const DailySalesPdfDoc& doc);

// Writes the document through the document kit and hands it to the print and share
// step; the saved file's path. Throws on failure.
QCoro::Task<QString> printDailySalesPdf(DailySalesPdfDoc doc, QWidget* parent);

// The whole export of a branch: reads its rows from the business day 29 days back on,
// downloads their receipt photos (a photo that cannot be fetched only drops out),
// builds and prints the document; the saved file's path. Throws on failure.
QCoro::Task<QString> exportDailySalesPdf(QString branchId, QString branchName, QWidget* parent);

} // namespace app
