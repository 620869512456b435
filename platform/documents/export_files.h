#pragma once

// Saving exported files (bank files, report exports) on this computer. Every file goes
// into the user's own export folder, "Quillora" in the documents folder (mode 0700),
// and is written with mode 0600; a name taken from data is reduced to a safe base name
// first.

#include <QByteArray>
#include <QString>
#include <stdexcept>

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
QString safeFileName(const QString& name, int maxLength = kMaxFileNameLength);

// The user's export folder (<documents>/Quillora), created when missing and kept at
// mode 0700.
QString exportFolder();

// Writes the bytes to the export folder under safeFileName(name), replacing a file of
// that name, and returns the full path. Throws SaveError when it cannot be written.
QString saveExportFile(const QString& name, const QByteArray& bytes);

} // namespace platform::documents
