#pragma once

// Builds small zip archives in memory for tests of the workbook reader: named entries,
// deflated, and a way to make the archive claim another size than it holds.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

using ZipEntries = QList<QPair<QString, QByteArray>>;

QByteArray makeZip(const ZipEntries& entries);

// A workbook holding just `sheetXml` as its first sheet (and `sharedStringsXml` when given).
QByteArray makeWorkbook(const QByteArray& sheetXml, const QByteArray& sharedStringsXml = {});

// The archive with every uncompressed-size field (local headers and central directory)
// overwritten with `claimedSize`: a tiny file that claims gigabytes.
QByteArray withClaimedSize(QByteArray zip, quint32 claimedSize);

} // namespace testsupport
