#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform::pickers {

enum class ImageSource { Camera, Gallery };

struct PickedFile {
    QString name; // the base name of the picked file
    QByteArray bytes;
    // The lower-cased text after the name's last ".", or empty.
    QString extension() const;
};

// The most bytes a picked file or picture may hold when its caller names no limit.
inline constexpr qint64 kDefaultMaxPickedBytes = 100LL * 1024 * 1024;
inline constexpr qint64 kDefaultMaxPictureBytes = 40LL * 1024 * 1024;

// The lower-cased text after the last "." of a file name ("" when there is none).
QString fileExtension(const QString& name);
// Scales an encoded image down to at most `maxWidth` wide and encodes it as JPEG at
// `quality` (0-100). Nothing when the bytes are no picture Qt can decode: not an
// image, damaged, or larger than Qt's allocation limit (8000 × 8000 and beyond).
// Pure and thread-safe: the picker runs it on a worker thread.
std::optional<QByteArray> shrinkImage(
    const QByteArray& bytes, int maxWidth, int quality, QString* extension = nullptr);

// Why a picker gave nothing although the user picked a file.
struct PickRefusal {
    enum class Kind { TooLarge, NotAPicture, Unreadable };
    Kind kind = Kind::Unreadable;
    qint64 limitBytes = 0; // TooLarge: the caller's limit
};
// The refusal in words, the fixed parts through `tr`.
QString pickRefusalText(const PickRefusal& refusal, const std::function<QString(const QString&)>& tr);
// Shows a refusal over the widget the picker was opened from. The default shows an
// error snack bar in English; the application installs one that translates.
using RefusalReporter = std::function<void(QWidget* parent, const PickRefusal& refusal)>;
void setRefusalReporter(RefusalReporter reporter);
void reportRefusal(QWidget* parent, const PickRefusal& refusal);

// The words a picker shows (its filter names, "Images"); the default leaves them as
// written, the application installs its translation.
using PickerWords = std::function<QString(const QString&)>;
void setPickerWords(PickerWords words);
// A name filter as the file dialog shows it: its name ("CSV files") through `words`
// and its patterns ("(*.csv)") kept as written, isolated left to right so a
// right-to-left line does not reorder them. The dialog still reads the patterns from
// the text (the isolate opens before "(" and closes with the line).
QString shownNameFilter(const QString& filter, const PickerWords& words);

// The file at `path`, read on a worker thread while the interface keeps running,
// only when it holds at most `maxBytes`: a larger one is refused before any byte is
// read. Nothing (and the refusal reported over `parent`) when it is too large or
// cannot be read; nothing for an empty path.
std::optional<PickedFile> readPicked(const QString& path, qint64 maxBytes, QWidget* parent = nullptr);
// The picture at `path` as pickImage gives it: read as readPicked does, then decoded,
// scaled to `maxWidth` and re-encoded on a worker thread. A picture that cannot be
// decoded is refused, never handed back as picked.
std::optional<PickedFile> readPickedPicture(const QString& path, int maxWidth, int quality,
    qint64 maxBytes = kDefaultMaxPictureBytes, QWidget* parent = nullptr);

// Picks images and files for the application. Screens call it and do the upload.
class Pickers {
public:
    virtual ~Pickers() = default;
    // One image from the source, at most maxWidth wide, re-encoded at quality; nothing
    // when the user cancels.
    virtual std::optional<PickedFile> pickImage(
        QWidget* parent, ImageSource source, int maxWidth, int quality)
        = 0;
    // One file matching the name filters (e.g. "Spreadsheets (*.xlsx *.csv)") of at
    // most `maxBytes`; nothing when the user cancels or the file is refused.
    virtual std::optional<PickedFile> pickFile(
        QWidget* parent, const QStringList& nameFilters, qint64 maxBytes = kDefaultMaxPickedBytes)
        = 0;
};

// Desktop pickers built on the file dialog. A desktop has no camera picker, so the
// camera source opens the same image dialog.
class FileDialogPickers final : public Pickers {
public:
    std::optional<PickedFile> pickImage(
        QWidget* parent, ImageSource source, int maxWidth, int quality) override;
    std::optional<PickedFile> pickFile(
        QWidget* parent, const QStringList& nameFilters, qint64 maxBytes) override;
};

// A test double: answers from a queue (an empty queue answers nothing) and records calls.
class FakePickers final : public Pickers {
public:
    std::optional<PickedFile> pickImage(QWidget*, ImageSource source, int maxWidth, int quality) override;
    std::optional<PickedFile> pickFile(QWidget*, const QStringList& nameFilters, qint64 maxBytes) override;
    QList<std::optional<PickedFile>> answers;
    QList<ImageSource> imageCalls;
    int fileCalls = 0;
};

Pickers& pickers();
void setPickers(std::shared_ptr<Pickers> p);

} // namespace platform::pickers
