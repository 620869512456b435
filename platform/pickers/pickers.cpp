#include "platform/pickers/pickers.h"

#include "platform/ui/system_dialog.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>

namespace platform::pickers {

QString fileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString PickedFile::extension() const { return fileExtension(name); }

QByteArray shrinkImage(const QByteArray& bytes, int maxWidth, int quality, QString* extension)
{
    QImage img;
    if (!img.loadFromData(bytes))
        return bytes;
    if (maxWidth > 0 && img.width() > maxWidth)
        img = img.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", quality);
    if (extension)
        *extension = QStringLiteral("jpg");
    return out;
}

namespace {
std::optional<PickedFile> readPicked(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PickedFile{QFileInfo(path).fileName(), f.readAll()};
}

std::shared_ptr<Pickers>& installedPickers()
{
    static std::shared_ptr<Pickers> p = std::make_shared<FileDialogPickers>();
    return p;
}

std::optional<PickedFile> takeAnswer(QList<std::optional<PickedFile>>& answers)
{
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}
// The path of one existing file picked in the platform's own file dialog, or empty.
QString pickPath(QWidget* parent, const QString& folder, const QString& filter)
{
    ui::SystemDialogScope plain;
    QFileDialog dialog(nullptr, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ui::SystemDialogScope::placeOver(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

std::optional<PickedFile> FileDialogPickers::pickImage(QWidget* parent, ImageSource, int maxWidth, int quality)
{
    QStringList patterns;
    for (const QByteArray& fmt : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(fmt);
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto picked = readPicked(pickPath(parent, start, QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')))));
    if (!picked)
        return std::nullopt;
    QString ext;
    const QByteArray shrunk = shrinkImage(picked->bytes, maxWidth, quality, &ext);
    if (!ext.isEmpty()) {
        picked->bytes = shrunk;
        picked->name = QFileInfo(picked->name).completeBaseName() + QStringLiteral(".") + ext;
    }
    return picked;
}

std::optional<PickedFile> FileDialogPickers::pickFile(QWidget* parent, const QStringList& nameFilters)
{
    return readPicked(pickPath(parent, QString(), nameFilters.join(QStringLiteral(";;"))));
}

std::optional<PickedFile> FakePickers::pickImage(QWidget*, ImageSource source, int, int)
{
    imageCalls << source;
    return takeAnswer(answers);
}

std::optional<PickedFile> FakePickers::pickFile(QWidget*, const QStringList&)
{
    ++fileCalls;
    return takeAnswer(answers);
}

Pickers& pickers() { return *installedPickers(); }

void setPickers(std::shared_ptr<Pickers> p)
{
    installedPickers() = p ? std::move(p) : std::make_shared<FileDialogPickers>();
}

} // namespace platform::pickers
