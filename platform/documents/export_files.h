#pragma once

// Saving exported files (bank files, report exports) on this computer. Every file goes
// into the user's own export folder, "Quillora" in the documents folder (mode 0700),
// and is written with mode 0600; a name taken from data is reduced to a safe base name
// first.

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

class QIODevice;

namespace platform::documents {

constexpr int kMaxFileNameLength = 120;
// The export folder's name inside the user's documents folder.
constexpr const char* kExportFolderName = "Quillora";

class SaveError : public std::runtime_error {
public:
    explicit SaveError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

// The base name of `name` (after its last "/" or "\") with every character other than
// A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_", no leading dot, at most `maxLength`
// characters (the extension kept). "file" when nothing is left.
// For names stored elsewhere (storage objects) and sent over the wire.
QString safeFileName(const QString& name, int maxLength = kMaxFileNameLength);
// The name of a file saved on this computer: the same base name, dot and length rules,
// but letters, digits and marks of every script are kept, so an Arabic title reads as
// written; path separators, control and direction-control characters, the characters
// file systems reserve, blanks and other punctuation become "_", and no name ends in a dot.
QString exportFileName(const QString& name, int maxLength = kMaxFileNameLength);

// The user's export folder (<documents>/Quillora), created when missing and kept at
// mode 0700.
QString exportFolder();

// Writes the bytes to the export folder under exportFileName(name), replacing a file of
// that name, and returns the full path. Throws SaveError when it cannot be written.
QString saveExportFile(const QString& name, const QByteArray& bytes);
// The same, where `write` puts the file's bytes into the open file as it makes them (a
// big export that is never held whole) and says whether it succeeded; the file is kept
// only when it did.
QString saveExportFile(const QString& name, const std::function<bool(QIODevice&)>& write);
// Writes the file at `path` (any folder: a document the print dialog saves to a file)
// through `write` with the export folder's file mode, 0600; false when it cannot, with
// the reason in `error` when given.
bool writeOwnerOnly(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error = nullptr);
// The `write` of bytes already made: they go into the file in one write.
std::function<bool(QIODevice&)> writingBytes(const QByteArray& bytes);

} // namespace platform::documents
