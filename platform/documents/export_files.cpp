#include "platform/documents/export_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::documents {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool isSafeFileChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
        || u == u'_' || u == u'-';
}

} // namespace

namespace {

// A file name kept to the base name of `name` whose characters pass `keep` (others
// become "_"), with no leading dot and at most `maxLength` characters (the extension
// kept); "file" when nothing is left.
QString reducedFileName(const QString& name, int maxLength, bool (*keep)(QChar))
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base = name.mid(cut + 1);
    for (QChar& c : base) {
        if (!keep(c))
            c = QLatin1Char('_');
    }
    while (base.startsWith(QLatin1Char('.')))
        base.replace(0, 1, QLatin1Char('_'));
    if (base.isEmpty())
        base = QStringLiteral("file");
    const int cap = std::max(maxLength, 8);
    if (base.size() > cap) {
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        const qsizetype extLength = dot > 0 ? base.size() - dot : 0;
        // The extension stays while at least one character of the name stays before it:
        // a cap no longer than the extension would otherwise keep the whole name, or
        // leave a hidden ".ext".
        if (extLength > 0 && extLength <= 16 && extLength < cap)
            base = base.left(cap - extLength) + base.mid(dot);
        else
            base = base.left(cap);
        // A cut never leaves half of a surrogate pair behind.
        for (qsizetype i = 0; i < base.size(); ++i)
            if (base.at(i).isHighSurrogate() && (i + 1 == base.size() || !base.at(i + 1).isLowSurrogate()))
                base[i] = QLatin1Char('_');
    }
    return base;
}

// A character an exported file's name may hold: a letter, digit or mark of any script
// (an Arabic title stays readable), ".", "_" or "-". Path separators, control and
// direction-control characters, the characters file systems reserve (< > : " | ? *),
// blanks and other punctuation do not pass.
bool isExportFileChar(QChar c)
{
    if (c.isLetterOrNumber() || c.isMark())
        return true;
    const char16_t u = c.unicode();
    return u == u'.' || u == u'_' || u == u'-';
}

} // namespace

QString safeFileName(const QString& name, int maxLength)
{
    return reducedFileName(name, maxLength, isSafeFileChar);
}

QString exportFileName(const QString& name, int maxLength)
{
    QString out = reducedFileName(name, maxLength, isExportFileChar);
    // No name ends in a dot (some file systems drop it).
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

QString exportFolder()
{
    // The documents folder (XDG_DOCUMENTS_DIR on Linux) is where people look for what
    // they saved, and desktops do not clean it as they clean the cache.
    QString root = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/Documents");
    const QString folder = root + QLatin1Char('/') + QLatin1String(kExportFolderName);
    if (!QDir().mkpath(folder))
        throw SaveError(QStringLiteral("Could not create the export folder ") + folder);
    if (!QFile::setPermissions(folder, kOwnerOnlyFolder))
        throw SaveError(QStringLiteral("Could not protect the export folder ") + folder);
    return folder;
}

QString saveExportFile(const QString& name, const QByteArray& bytes)
{
    return saveExportFile(name, writingBytes(bytes));
}

std::function<bool(QIODevice&)> writingBytes(const QByteArray& bytes)
{
    return [bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); };
}

QString saveExportFile(const QString& name, const std::function<bool(QIODevice&)>& write)
{
    const QString path = exportFolder() + QLatin1Char('/') + exportFileName(name);
    QString error;
    if (!writeOwnerOnly(path, write, &error))
        throw SaveError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + error);
    return path;
}

bool writeOwnerOnly(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnlyFile) || !write(file) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The mode of a file that was there before, replaced by the commit.
    return QFile::setPermissions(path, kOwnerOnlyFile);
}

} // namespace platform::documents
