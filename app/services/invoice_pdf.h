#pragma once

// The printable A4 document of one outgoing sales invoice: the company's header, the
// customer, the line table (its header row repeated on every page), the totals, notes,
// a payment box with a QR code, the signature and stamp, and the company's footer.
// Labels are fixed English texts; values may be Arabic (the document is set in Cairo).

#include "app/utils/json.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcorotask.h>

namespace app {

class InvoicePdf {
public:
    // The PDF bytes of the invoice. Fails when a numeric key holds something other
    // than a number, or when the writer fails; an image that cannot be had is left out.
    static QCoro::Task<QByteArray> build(Json company, Json invoice, Rows items);

    // The lines of the payment QR code, joined by line feeds.
    static QString qrText(const Json& company, const Json& invoice);
    // The money text of the document: "<code> 1250.00" (no grouping).
    static QString money(const QString& currency, double value);
    // A quantity: no decimals when whole, else two.
    static QString quantity(double value);
    // A percentage: its decimals kept ("12.5%").
    static QString percent(double value);
    // The currency code: the invoice's, else the company's, else "EGP".
    static QString currencyOf(const Json& company, const Json& invoice);

    // An image for the document: only an https link, at most kMaxImageBytes, within
    // kImageTimeoutMs; nothing otherwise. Kept in memory for later builds.
    static constexpr int kMaxImageBytes = 4 * 1024 * 1024;
    static constexpr int kImageTimeoutMs = 10000;
    static QCoro::Task<QImage> image(QString link);
};

} // namespace app
