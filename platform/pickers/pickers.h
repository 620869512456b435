#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace platform::pickers {

enum class ImageSource { Camera, Gallery };

struct PickedFile {
    QString name;     // the base name of the picked file
    QByteArray bytes;
    // The lower-cased text after the name's last ".", or empty.
    QString extension() const;
};

// The lower-cased text after the last "." of a file name ("" when there is none).
QString fileExtension(const QString& name);
// Scales an encoded image down to at most `maxWidth` wide and encodes it as JPEG at
// `quality` (0-100). Bytes that are not an image come back unchanged.
QByteArray shrinkImage(const QByteArray& bytes, int maxWidth, int quality, QString* extension = nullptr);

// Picks images and files for the application. Screens call it and do the upload.
class Pickers {
public:
    virtual ~Pickers() = default;
    // One image from the source, at most maxWidth wide, re-encoded at quality; nothing
    // when the user cancels.
    virtual std::optional<PickedFile> pickImage(QWidget* parent, ImageSource source, int maxWidth, int quality) = 0;
    // One file matching the name filters (e.g. "Spreadsheets (*.xlsx *.csv)").
    virtual std::optional<PickedFile> pickFile(QWidget* parent, const QStringList& nameFilters) = 0;
};

// Desktop pickers built on the file dialog. A desktop has no camera picker, so the
// camera source opens the same image dialog.
class FileDialogPickers final : public Pickers {
public:
    std::optional<PickedFile> pickImage(QWidget* parent, ImageSource source, int maxWidth, int quality) override;
    std::optional<PickedFile> pickFile(QWidget* parent, const QStringList& nameFilters) override;
};

// A test double: answers from a queue (an empty queue answers nothing) and records calls.
class FakePickers final : public Pickers {
public:
    std::optional<PickedFile> pickImage(QWidget*, ImageSource source, int maxWidth, int quality) override;
    std::optional<PickedFile> pickFile(QWidget*, const QStringList& nameFilters) override;
    QList<std::optional<PickedFile>> answers;
    QList<ImageSource> imageCalls;
    int fileCalls = 0;
};

Pickers& pickers();
void setPickers(std::shared_ptr<Pickers> p);

} // namespace platform::pickers
