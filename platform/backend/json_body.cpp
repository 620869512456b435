/*
 * Turns answer bodies into JSON values or row tables, and error bodies into a value that a message
 * can be read from. Both off-thread readers go through parseOnWorker, which picks the thread by
 * the body's length and runs parseBody or parseTableBody there. A result carries a fault beside
 * its value, so a missing value has a reason, while an empty body counts as a success.
 */
#include "platform/backend/json_body.h"

#include "platform/backend/table_read.h"

#include "platform/core/utf8.h"
#include "platform/http/http_transport.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcorofuture.h>

namespace platform::backend {

std::optional<Json> parseJsonBody(const QByteArray& body, JsonFault* fault, std::size_t maxRows)
{
    // A body of white space alone counts as empty, so an answer without content, such as a 204,
    // gives a JSON null and no fault.
    if (body.trimmed().isEmpty()) {
        if (fault)
            *fault = JsonFault::None;
        return Json(nullptr);
    }
    return parseJson(std::string_view(body.constData(), static_cast<size_t>(body.size())), fault, maxRows);
}

namespace {

ParsedBody parseBody(const QByteArray& body, std::size_t maxRows)
{
    ParsedBody parsed;
    parsed.value = parseJsonBody(body, &parsed.fault, maxRows);
    return parsed;
}

// How many bytes past the body's end may be read: its buffer's spare room.
std::size_t spareRoom(const QByteArray& body)
{
    // data_ptr() only looks here: nothing is detached or changed.
    return static_cast<std::size_t>(
        std::max<qsizetype>(0, const_cast<QByteArray&>(body).data_ptr().freeSpaceAtEnd()));
}

ParsedTable parseTableBody(const QByteArray& body, std::size_t maxRows)
{
    ParsedTable parsed;
    // An empty body still gets a table, one without rows, which tells it apart from a failed read,
    // where no table is set here.
    if (body.trimmed().isEmpty()) {
        parsed.rows = std::make_shared<RowTable>();
        return parsed;
    }
    // The spare room must be measured on the very buffer the view points into, as a copy may have
    // less.
    std::optional<RowTable> rows
        = parseJsonTable(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
            &parsed.fault, maxRows, nullptr, nullptr, spareRoom(body));
    if (rows)
        parsed.rows = std::make_shared<RowTable>(std::move(*rows));
    return parsed;
}

// `parse(body, maxRows)` on the calling thread for a short body, else on a worker thread.
template <typename Result>
QCoro::Task<Result> parseOnWorker(QByteArray body, std::size_t maxRows, Result (*parse)(const QByteArray&, std::size_t))
{
    // The body is a parameter by value because a coroutine can outlive its caller's buffer. A body
    // of 65,536 bytes is still parsed here; one byte more sends it to a worker.
    if (body.size() <= kParseOnThreadBytes)
        co_return parse(body, maxRows);
    QFuture<Result> parsing = QtConcurrent::run(parse, std::move(body), maxRows);
    co_return co_await parsing;
}

} // namespace

QCoro::Task<ParsedBody> parseJsonBodyOffThread(QByteArray body, std::size_t maxRows)
{
    return parseOnWorker(std::move(body), maxRows, &parseBody);
}

QCoro::Task<ParsedTable> parseJsonTableOffThread(QByteArray body, std::size_t maxRows)
{
    return parseOnWorker(std::move(body), maxRows, &parseTableBody);
}

QString unreadableAnswerWording(JsonFault fault)
{
    if (fault == JsonFault::TooDeep)
        return QStringLiteral("The server's answer nests deeper than %1 levels and was not read")
            .arg(kMaxJsonDepth);
    if (fault == JsonFault::NumberTooLarge)
        return QStringLiteral("A number in the answer is too large");
    return QStringLiteral("The answer is not valid JSON");
}

Json errorBodyJson(const QByteArray& body, bool* refused)
{
    // Set first so that both early returns report a refusal; it is cleared once the body is
    // accepted.
    if (refused)
        *refused = true;
    if (body.size() > http::kMaxErrorBodyBytes)
        return toUtf8(QStringLiteral("The server's error answer is longer than %1 KiB and was not read")
                          .arg(http::kMaxErrorBodyBytes / 1024));
    JsonFault fault = JsonFault::None;
    std::optional<Json> parsed = parseJsonBody(body, &fault);
    // Other faults, NumberTooLarge included, fall through to the raw text, from which a person can
    // still read the reason.
    if (fault == JsonFault::TooDeep)
        return toUtf8(unreadableAnswerWording(fault));
    if (refused)
        *refused = false;
    if (parsed)
        return std::move(*parsed);
    return toUtf8(QString::fromUtf8(body)); // invalid UTF-8 would make the value unwritable
}

QString jsonFieldText(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return fromUtf8(it->get_ref<const std::string&>());
    // A number 404 gives "404", true gives "true", and a nested object gives its JSON text.
    return fromUtf8(it->dump());
}

std::optional<QString> jsonString(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    // Stricter than jsonFieldText: a number gives nothing, and an empty string counts as present.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return fromUtf8(it->get_ref<const std::string&>());
}

} // namespace platform::backend
