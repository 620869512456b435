#include "tests/support/zip_fixture.h"

#include <QtEndian>

#include <zip.h>

namespace testsupport {

QByteArray makeZip(const ZipEntries& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return {};
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    for (const auto& [name, bytes] : entries) {
        // libzip frees the copy it is handed once the archive is written.
        void* copy = malloc(static_cast<size_t>(bytes.size()) + 1);
        memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
        zip_source_t* data = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
        zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        char chunk[4096];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<qsizetype>(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

QByteArray makeWorkbook(const QByteArray& sheetXml, const QByteArray& sharedStringsXml)
{
    ZipEntries entries { { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml } };
    if (!sharedStringsXml.isEmpty())
        entries.append({ QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml });
    return makeZip(entries);
}

QByteArray withClaimedSize(QByteArray zip, quint32 claimedSize)
{
    auto patch = [&](const char* signature, qsizetype offset) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            if (at + offset + 4 <= zip.size())
                qToLittleEndian(claimedSize, zip.data() + at + offset);
        }
    };
    patch("PK\x03\x04", 22); // local file header: uncompressed size
    patch("PK\x01\x02", 24); // central directory: uncompressed size
    return zip;
}

} // namespace testsupport
