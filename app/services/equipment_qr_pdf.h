#pragma once

// The asset sticker sheet: square labels of 70 mm, six to an A4 page, each with the
// asset's QR code (drawn as vector squares), its name and its model and serial number.

#include "app/utils/json.h"

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

class QWidget;

namespace app {

class EquipmentQrPdf {
public:
    // Labels that fit on one page: two across, three down.
    static constexpr int labelsPerPage = 6;

    // The text a label's QR code carries: the asset's `qr_code` when it is a non-empty
    // text, else its `id`, else the empty text.
    static QString codeOf(const Json& row);
    // The identification line: model and serial number, those not blank, joined by
    // "  ·  "; empty when neither is there.
    static QString idLineOf(const Json& row);
    // Number of pages for a number of labels (an empty list still gives one page).
    static int pagesFor(int labels);

    // The document's bytes.
    static QByteArray build(const Rows& rows);
    // Builds the sheet and hands it to the print dialog under the job name "Document".
    // Failures are thrown to the caller.
    static QCoro::Task<> printLabels(QWidget* parent, Rows rows);
};

} // namespace app
