#include "platform/scanner/picture_codes.h"

#include "platform/core/library_modules.h"
#include "platform/scanner/code_reader/code_reader.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>

namespace platform::scanner {

namespace {

// The reader from its module, opened on the first read (from any thread); null when the
// module is missing, which is said once.
QuilloraReadCode codeReader()
{
    static const QuilloraReadCode reader = [] {
        QString why;
        const auto found = reinterpret_cast<QuilloraReadCode>(
            moduleFunction(QUILLORA_CODE_READER_MODULE, QUILLORA_READ_CODE_SYMBOL, &why));
        if (!found)
            qWarning("The code reader could not be loaded: %s", qPrintable(why));
        return found;
    }();
    return reader;
}

} // namespace

std::optional<QString> readPictureCode(const QImage& picture, CodeKind kind)
{
    if (picture.isNull())
        return std::nullopt;
    const QImage image = std::max(picture.width(), picture.height()) > kPictureCodeSide
        ? picture.scaled(kPictureCodeSide, kPictureCodeSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : picture;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    const QuilloraReadCode read = codeReader();
    QString text;
    if (!read || !read(&grey, kind == CodeKind::qr, &text))
        return std::nullopt;
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<std::optional<QString>> readPictureCodeOffThread(QByteArray bytes, CodeKind kind)
{
    // Named before the await: a closure built inside the awaited expression is destroyed
    // twice by this compiler.
    const auto read = [bytes = std::move(bytes), kind] { return readPictureCode(QImage::fromData(bytes), kind); };
    QFuture<std::optional<QString>> reading = QtConcurrent::run(read);
    co_return co_await reading;
}

} // namespace platform::scanner
