#pragma once

// The printable maintenance order: one A4 page per work order with its number,
// priority badge, title, branch and reporter, description and fault photo, and the
// technician's and branch manager's signature lines at the foot of the page. Drawn in
// the bundled Arabic-capable fonts, so Arabic descriptions and names print shaped.

#include "app/utils/json.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

class QWidget;

namespace app {

// What one page shows.
struct MaintenanceOrderPage {
    QString requestId;
    QString priority; // as stored; may be empty
    QString title;
    QString branchName; // empty: "—"
    QString reporterName; // empty: "—"
    QString description;
    QImage photo; // null: no photo
};

class MaintenanceOrderPdf {
public:
    // The badge of a priority: the work-order vocabulary's label in capitals ("URGENT"
    // for "high"); a missing or unknown value takes the vocabulary's starting priority
    // ("NORMAL").
    static QString badgeText(const QString& priority);
    // "#" and the first 8 characters of the id in capitals.
    static QString numberText(const QString& requestId);
    // "Branch: … · Reported by: …", a dash for each missing name.
    static QString placeLine(const QString& branch, const QString& reporter);
    // The page of a request row read with its embedded `branches` and `reporter`.
    static MaintenanceOrderPage pageOf(const QString& requestId, const Json& row);
    // The document: one page per entry, "Generated · " and the local time in the footer.
    static QByteArray build(const QList<MaintenanceOrderPage>& pages, const QDateTime& generatedLocal);
    // Reads each request one after the other, fetches its photo, and opens the print
    // dialog over the document. A failed read ends the run without a dialog.
    static QCoro::Task<> generateAndPrint(QWidget* from, QStringList requestIds);
};

} // namespace app
