/*
 * Lets the user pick a file or a picture and returns its bytes, or nothing when the pick is
 * cancelled or refused. The path from the dialog goes to readPicked, which enforces the size
 * limit; a picture then goes on through shrinkImage and comes back as JPEG. Reading and decoding
 * run through offThread, which keeps the calling thread in a nested event loop until the worker is
 * done. The reporter, the words and the pickers are process-wide objects that setters replace. A
 * cancelled dialog yields an empty path, which readPicked drops without a report.
 */
#include "platform/pickers/pickers.h"

#include "platform/ui/snack_bar.h"
#include "platform/ui/system_dialog.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QImageReader>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

namespace platform::pickers {

QString fileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // With no dot the result is empty; "a.tar.GZ" gives "gz", and a name that ends in a dot gives
    // an empty text too.
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString PickedFile::extension() const
{
    return fileExtension(name);
}

std::optional<QByteArray> shrinkImage(const QByteArray& bytes, int maxWidth, int quality, QString* extension)
{
    QBuffer in;
    // The data has to be set before the buffer is opened, since QBuffer ignores setData while it
    // is open.
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    // The reader refuses a picture past Qt's allocation limit before allocating it.
    QImageReader reader(&in);
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return std::nullopt;
    // Pictures are only ever made smaller, and the height follows the width: 4000 x 3000 with
    // maxWidth 1000 becomes 1000 x 750. A maxWidth of zero or less keeps the size.
    if (maxWidth > 0 && img.width() > maxWidth)
        img = img.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the picture is brought to an opaque format before it is
    // encoded.
    img.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", quality);
    if (extension)
        *extension = QStringLiteral("jpg");
    return out;
}

QString pickRefusalText(const PickRefusal& refusal, const std::function<QString(const QString&)>& tr)
{
    switch (refusal.kind) {
    case PickRefusal::Kind::TooLarge: {
        // Whole mebibytes, rounded down but never below 1: a limit of 2.5 MiB shows as 2, and one
        // of 100 KiB shows as 1 rather than 0.
        const qint64 mib = std::max<qint64>(1, refusal.limitBytes / (1024 * 1024));
        return tr(QStringLiteral("The file is too large to use. The most it may hold:")) + QLatin1Char(' ')
            + QString::number(mib) + QLatin1Char(' ') + tr(QStringLiteral("MB"));
    }
    case PickRefusal::Kind::NotAPicture:
        return tr(QStringLiteral("The picture could not be opened (it is damaged, not a picture, or too "
                                 "large), so it was not used."));
    case PickRefusal::Kind::Unreadable:
        break;
    }
    return tr(QStringLiteral("The file could not be read."));
}

namespace {

RefusalReporter& installedReporter()
{
    // The default reporter needs a widget to show the snack bar over; with a null parent the
    // refusal is dropped silently.
    static RefusalReporter reporter = [](QWidget* parent, const PickRefusal& refusal) {
        if (parent)
            ui::showSnack(
                parent, ui::SnackTone::Error, pickRefusalText(refusal, [](const QString& t) { return t; }));
    };
    return reporter;
}

PickerWords& installedWords()
{
    static PickerWords words;
    return words;
}

// Runs `work` on a worker thread and gives its result; the interface thread goes on
// handling its events meanwhile (as it does while the file dialog is open).
template <typename Work> auto offThread(Work work)
{
    using Result = decltype(work());
    // The work is moved to the worker, so it should own what it uses; the callers here capture by
    // value.
    QFuture<Result> future = QtConcurrent::run(std::move(work));
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<Result> watcher;
        // Connected before setFuture, so that the finished signal cannot be missed.
        QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        // Work that ended in the meantime needs no loop. If it ends after this check, the
        // watcher's event is still queued for this thread, so the loop receives it and quits.
        if (!future.isFinished())
            loop.exec();
    }
    return future.result();
}

} // namespace

void setRefusalReporter(RefusalReporter reporter)
{
    installedReporter() = std::move(reporter);
}

void reportRefusal(QWidget* parent, const PickRefusal& refusal)
{
    // An empty function may be installed, which turns reporting off; calling it unchecked would
    // throw.
    if (installedReporter())
        installedReporter()(parent, refusal);
}

void setPickerWords(PickerWords words)
{
    installedWords() = std::move(words);
}

QString shownNameFilter(const QString& filter, const PickerWords& words)
{
    const QString text = filter.trimmed();
    // The last "(" starts the patterns, so a name may hold brackets of its own. "CSV files
    // (*.csv)" splits at index 10 into the name "CSV files" and the patterns "(*.csv)". Text that
    // does not end in ")" is treated as a name alone.
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !text.endsWith(QLatin1Char(')')))
        return words ? words(text) : text;
    const QString name = text.left(open).trimmed();
    const QString shownName = words && !name.isEmpty() ? words(name) : name;
    // U+2066 LEFT-TO-RIGHT ISOLATE: no closing mark, since the dialog wants ")" last;
    // an open isolate ends with its line.
    return shownName + QStringLiteral(" \u2066") + text.mid(open);
}

std::optional<PickedFile> readPicked(const QString& path, qint64 maxBytes, QWidget* parent)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    // QFileInfo gives size 0 for a file that does not exist, so a missing file passes this check
    // and is reported as Unreadable when opening it fails.
    if (info.size() > maxBytes) {
        reportRefusal(parent, { PickRefusal::Kind::TooLarge, maxBytes });
        return std::nullopt;
    }
    // Read at most one byte past the limit: a file that grew since is still refused.
    const std::optional<QByteArray> bytes = offThread([path, maxBytes]() -> std::optional<QByteArray> {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray read = f.read(maxBytes + 1);
        // A failed read can return fewer bytes or none, so the error state is what tells it from a
        // short or empty file. An empty file is a valid pick with empty bytes.
        if (f.error() != QFileDevice::NoError)
            return std::nullopt;
        return read;
    });
    if (!bytes) {
        reportRefusal(parent, { PickRefusal::Kind::Unreadable, maxBytes });
        return std::nullopt;
    }
    // With a limit of 10, a file that grew to 50 bytes yields 11 here and is refused; exactly 10
    // is accepted.
    if (bytes->size() > maxBytes) {
        reportRefusal(parent, { PickRefusal::Kind::TooLarge, maxBytes });
        return std::nullopt;
    }
    return PickedFile { info.fileName(), *bytes };
}

std::optional<PickedFile> readPickedPicture(
    const QString& path, int maxWidth, int quality, qint64 maxBytes, QWidget* parent)
{
    std::optional<PickedFile> picked = readPicked(path, maxBytes, parent);
    if (!picked)
        return std::nullopt;
    struct Shrunk {
        std::optional<QByteArray> bytes;
        QString extension;
    };
    // The worker gets its own handle on the bytes, which Qt shares without copying them, and
    // returns bytes and extension together so that no variable is written from two threads.
    const Shrunk shrunk = offThread([bytes = picked->bytes, maxWidth, quality] {
        Shrunk out;
        out.bytes = shrinkImage(bytes, maxWidth, quality, &out.extension);
        return out;
    });
    if (!shrunk.bytes) {
        reportRefusal(parent, { PickRefusal::Kind::NotAPicture, maxBytes });
        return std::nullopt;
    }
    picked->bytes = *shrunk.bytes;
    // The content is JPEG now, so only the last suffix is swapped: "trip.day1.png" becomes
    // "trip.day1.jpg".
    picked->name = QFileInfo(picked->name).completeBaseName() + QStringLiteral(".") + shrunk.extension;
    return picked;
}

namespace {

std::shared_ptr<Pickers>& installedPickers()
{
    static std::shared_ptr<Pickers> p = std::make_shared<FileDialogPickers>();
    return p;
}

// Takes the answers in the order they were queued. A queued empty optional stands for a cancelled
// or refused pick; pickImage and pickFile draw from the same queue.
std::optional<PickedFile> takeAnswer(QList<std::optional<PickedFile>>& answers)
{
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}
void widenPlaces(QFileDialog& dialog);

// Fits the widget-drawn file dialog to the interface: the look-in path is a path and
// reads left to right in either direction (a right-to-left line put its leading "/" at
// the far end), and the places beside the list are wide enough for their names.
void fitFileDialog(QFileDialog& dialog)
{
    if (auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo")))
        lookIn->setLayoutDirection(Qt::LeftToRight);
    // The splitter has its sizes once the dialog is laid out and shown.
    QTimer::singleShot(0, &dialog, [&dialog] { widenPlaces(dialog); });
}

void widenPlaces(QFileDialog& dialog)
{
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    // Does nothing when the dialog has no such child widgets or fewer than two panes, as the code
    // below indexes sizes 0 and 1.
    if (!places || !splitter || splitter->count() < 2)
        return;
    const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth()
        + places->verticalScrollBar()->sizeHint().width() + places->fontMetrics().averageCharWidth() * 2;
    QList<int> sizes = splitter->sizes();
    const int total = std::accumulate(sizes.cbegin(), sizes.cend(), 0);
    // The side pane never shrinks and grows to at most a third of the total. The inner max keeps
    // the upper bound from falling below the lower one, which std::clamp requires.
    const int side = std::clamp(wanted, sizes.constFirst(), std::max(sizes.constFirst(), total / 3));
    if (side == sizes.constFirst())
        return;
    // The second pane gives up what the first gains, so this must run before sizes[0] changes.
    // With sizes 100 and 500 and 180 wanted, the cap is 200 and the result is 180 and 420.
    sizes[1] = std::max(0, sizes[1] - (side - sizes[0]));
    sizes[0] = side;
    splitter->setSizes(sizes);
}

// The path of one existing file picked in the platform's own file dialog, or empty.
// A start folder that is not there opens the home folder (the dialog would take its
// last name for the file's name).
QString pickPath(QWidget* parent, const QString& folder, const QString& filter)
{
    // Declared before the dialog, so this scope outlives it.
    ui::SystemDialogScope plain;
    QStringList shown;
    // Each filter is translated on its own, because shownNameFilter looks for only one name and
    // one pattern group.
    for (const QString& one : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts))
        shown << shownNameFilter(one, installedWords());
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
    QFileDialog dialog(nullptr, QString(), start);
    dialog.setNameFilters(shown);
    dialog.setFileMode(QFileDialog::ExistingFile);
    fitFileDialog(dialog);
    ui::SystemDialogScope::placeOver(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

std::optional<PickedFile> FileDialogPickers::pickImage(
    QWidget* parent, ImageSource, int maxWidth, int quality)
{
    // The patterns come from the formats the installed image plugins can read, giving a filter
    // such as "Images (*.png *.jpg)".
    QStringList patterns;
    for (const QByteArray& fmt : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(fmt);
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return readPickedPicture(
        pickPath(parent, start, QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')))), maxWidth,
        quality, kDefaultMaxPictureBytes, parent);
}

std::optional<PickedFile> FileDialogPickers::pickFile(
    QWidget* parent, const QStringList& nameFilters, qint64 maxBytes)
{
    return readPicked(pickPath(parent, QString(), nameFilters.join(QStringLiteral(";;"))), maxBytes, parent);
}

std::optional<PickedFile> FakePickers::pickImage(QWidget*, ImageSource source, int, int)
{
    imageCalls << source;
    return takeAnswer(answers);
}

std::optional<PickedFile> FakePickers::pickFile(QWidget*, const QStringList&, qint64)
{
    ++fileCalls;
    return takeAnswer(answers);
}

Pickers& pickers()
{
    return *installedPickers();
}

void setPickers(std::shared_ptr<Pickers> p)
{
    // Null brings the file dialog pickers back, so pickers() has an object to return. A reference
    // taken from pickers() should not be kept across this call.
    installedPickers() = p ? std::move(p) : std::make_shared<FileDialogPickers>();
}

} // namespace platform::pickers
