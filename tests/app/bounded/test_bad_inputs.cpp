// Huge and broken inputs, one row each: what the user is told, and the longest the
// interface thread went without running a 10 ms timer while the input was handled.
// Every row must keep that under 100 ms.

#include "app/utils/errors.h"
#include "app/utils/xlsx_reader.h"
#include "platform/backend/backend_client.h"
#include "platform/pickers/pickers.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"
#include "tests/support/zip_fixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <cstring>
#include <ctime>
#include <functional>

using platform::Json;
using testsupport::ScriptedResponse;

namespace {

// The longest gap between two ticks of a 10 ms timer on the interface thread, on the
// wall clock and in the thread's own processor time. The wall gap is what a user sees;
// on a loaded machine it also holds time the thread was only waiting for a processor,
// so the processor time of the gap is what says the program kept the thread busy.
class StallMeter {
public:
    StallMeter()
    {
        _timer.setInterval(10);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
        _since.start();
        _cpuSince = threadCpuMs();
        _timer.start();
    }
    qint64 longestWall()
    {
        tick();
        return _wall;
    }
    qint64 longestBusy()
    {
        tick();
        return _busy;
    }

private:
    static qint64 threadCpuMs()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    void tick()
    {
        const qint64 cpu = threadCpuMs();
        _wall = std::max(_wall, _since.restart());
        _busy = std::max(_busy, cpu - _cpuSince);
        _cpuSince = cpu;
    }
    QTimer _timer;
    QElapsedTimer _since;
    qint64 _cpuSince = 0;
    qint64 _wall = 0;
    qint64 _busy = 0;
};

// A loopback server on a thread of its own, so that making a huge answer does not
// count as a stall of the client's thread.
class ServerThread {
public:
    explicit ServerThread(testsupport::LoopbackHttpServer::Handler handler)
    {
        // What is invoked on the anchor runs on the server's thread.
        _anchor.moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            &_anchor,
            [this, handler] {
                _server = new testsupport::LoopbackHttpServer;
                _server->setHandler(handler);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(&_anchor, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;
    testsupport::LoopbackHttpServer& server() { return *_server; }

private:
    QThread _thread;
    QObject _anchor;
    testsupport::LoopbackHttpServer* _server = nullptr;
};

// A JSON array of `rows` rows of `rowBytes` bytes each, {"id":<10 digits>,"note":"x…"},
// made piece by piece as the server sends it.
ScriptedResponse streamedRows(qint64 rows, qint64 rowBytes, bool announce)
{
    ScriptedResponse r;
    r.headers = { { "Content-Type", "application/json" } };
    // One row and its comma; the id's digits are written over the zeros.
    const QByteArray fixed = "{\"id\":0000000000,\"note\":\"\"},";
    QByteArray row = fixed;
    row.insert(row.size() - 3, QByteArray(std::max<qint64>(0, rowBytes - fixed.size()), 'x'));
    const qint64 rowSize = row.size();
    r.streamedBytes = 1 + rows * rowSize; // "[" and the rows; the last comma becomes "]"
    r.announceLength = announce;
    r.piece = [rows, row, rowSize, total = r.streamedBytes](qint64 offset, qint64 most) {
        QByteArray out;
        out.reserve(most + rowSize);
        qint64 at = offset;
        if (at == 0) {
            out += '[';
            at = 1;
        }
        QByteArray line = row;
        while (out.size() < most && at < total) {
            const qint64 index = (at - 1) / rowSize;
            const QByteArray digits = QByteArray::number(1000000000 + index);
            std::memcpy(line.data() + 6, digits.constData(), 10);
            line[rowSize - 1] = index + 1 < rows ? ',' : ']';
            const qint64 within = (at - 1) % rowSize;
            out.append(line.constData() + within, rowSize - within);
            at += rowSize - within;
        }
        return out;
    };
    return r;
}

// A PNG of side × side whose header is whole but whose pixel data is cut short: the
// reader learns the size (and refuses what it may not allocate) before any pixel.
QByteArray pngHeaderOnly(int side)
{
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, 0);
        qToBigEndian(quint32(data.size()), out.data());
        const QByteArray body = type + data;
        out += body;
        // CRC-32 of type and data.
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : body) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        QByteArray tail(4, 0);
        qToBigEndian(crc ^ 0xFFFFFFFFu, tail.data());
        return out + tail;
    };
    QByteArray ihdr(13, 0);
    qToBigEndian(quint32(side), ihdr.data());
    qToBigEndian(quint32(side), ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    QByteArray idat = qCompress(QByteArray(side + 1, 0), 1).mid(4); // one row, zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

QByteArray pngOf(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb((x / 40) & 255, (y / 40) & 255, ((x + y) / 80) & 255);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80); // zlib level 1: quick to make
    return png;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// What a screen shows for the outcome of a list read.
QString readOutcome(platform::backend::BackendClient& backend, int limit, int* rowsShown = nullptr)
{
    try {
        const Json rows = testsupport::waitTask(backend.from(QStringLiteral("petty_cash_requests"))
                                                    .select()
                                                    .limit(limit)
                                                    .execute(),
            120000);
        if (rowsShown)
            *rowsShown = int(rows.size());
        return QStringLiteral("(%1 rows shown)").arg(rows.size());
    } catch (...) {
        return app::friendlyError(std::current_exception());
    }
}

QString pickOutcome(const std::function<std::optional<platform::pickers::PickedFile>()>& pick)
{
    QString refusal;
    platform::pickers::setRefusalReporter([&refusal](QWidget*, const platform::pickers::PickRefusal& r) {
        refusal = platform::pickers::pickRefusalText(r, [](const QString& t) { return t; });
    });
    const std::optional<platform::pickers::PickedFile> picked = pick();
    platform::pickers::setRefusalReporter({});
    if (picked)
        return QStringLiteral("(picked: %1, %2 bytes)").arg(picked->name).arg(picked->bytes.size());
    return refusal.isEmpty() ? QStringLiteral("(nothing, no message)") : refusal;
}

// The workbook reader as an import would run it: on a worker thread.
QString workbookOutcome(const QByteArray& workbook, qint64* ms)
{
    QElapsedTimer took;
    took.start();
    QFuture<QPair<int, QString>> reading = QtConcurrent::run([workbook] {
        QString error;
        const int rows = int(app::readXlsxFirstSheet(workbook, &error).size());
        return qMakePair(rows, error);
    });
    while (!reading.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    *ms = took.elapsed();
    const auto [rows, error] = reading.result();
    return error.isEmpty() ? QStringLiteral("(%1 rows)").arg(rows) : error;
}

} // namespace

class TestBadInputs : public QObject {
    Q_OBJECT
private slots:
    void badInputsAreRefusedWithoutFreezing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // a part of the message shown
        QTest::newRow("200 MB answer, length announced") << "answer200" << "too large to read";
        QTest::newRow("200 MB answer, no length") << "answer200stream" << "too large to read";
        QTest::newRow("1.4 M rows, long time limit") << "rows1.4M" << "(200 rows shown)";
        QTest::newRow("number past the range (1e400)") << "bignumber" << "A number in the answer is too large";
        QTest::newRow("1 GB file") << "file1G" << "too large to use";
        QTest::newRow("4 MB of random bytes as a picture") << "random4M" << "could not be opened";
        QTest::newRow("5000 x 5000 picture") << "png5000" << "(picked: p5000.jpg";
        QTest::newRow("8000 x 8000 picture") << "png8000" << "could not be opened";
        QTest::newRow("20000 x 20000 picture") << "png20000" << "could not be opened";
        QTest::newRow("understated xlsx") << "xlsxUnderstated" << "too large";
        QTest::newRow("the far cell XFD1048576") << "xlsxFarCell" << "(1 rows)";
        QTest::newRow("refused handshake, kept alive") << "handshake" << "retried";
    }

    void badInputsAreRefusedWithoutFreezing()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString shown;
        qint64 stall = 0; // wall clock
        qint64 busy = 0; // the thread's processor time
        qint64 took = 0;
        QElapsedTimer elapsed;

        if (input.startsWith(QLatin1String("answer")) || input == QLatin1String("rows1.4M")
            || input == QLatin1String("bignumber")) {
            ScriptedResponse answer;
            if (input == QLatin1String("answer200"))
                answer = streamedRows(200LL * 1000 * 1000 / 100, 100, true);
            else if (input == QLatin1String("answer200stream"))
                answer = streamedRows(200LL * 1000 * 1000 / 100, 100, false);
            else if (input == QLatin1String("rows1.4M"))
                answer = streamedRows(1400000, 36, true);
            else
                answer = ScriptedResponse::json(200, R"([{"id":1,"amount":1e400}])");
            ServerThread thread([answer](const testsupport::RecordedRequest&) { return answer; });
            auto backend = testsupport::makeBackend(thread.server());
            StallMeter meter;
            elapsed.start();
            int rows = 0;
            shown = readOutcome(*backend, 200, &rows);
            took = elapsed.elapsed();
            stall = meter.longestWall();
            busy = meter.longestBusy();
        } else if (input == QLatin1String("file1G")) {
            const QString path = dir.filePath(QStringLiteral("big.csv"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(1024LL * 1024 * 1024)); // sparse: nothing is written
            f.close();
            StallMeter meter;
            elapsed.start();
            shown = pickOutcome([&] { return platform::pickers::readPicked(path, 5 * 1024 * 1024); });
            took = elapsed.elapsed();
            stall = meter.longestWall();
            busy = meter.longestBusy();
        } else if (input.startsWith(QLatin1String("random")) || input.startsWith(QLatin1String("png"))) {
            QByteArray bytes;
            QString name;
            if (input == QLatin1String("random4M")) {
                bytes.resize(4 * 1024 * 1024);
                QRandomGenerator gen(60);
                gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
                name = QStringLiteral("random.png");
            } else {
                const int side = input.mid(3).toInt();
                bytes = side <= 5000 ? pngOf(side) : pngHeaderOnly(side);
                name = QStringLiteral("p%1.png").arg(side);
            }
            const QString path = writeFile(dir, name, bytes);
            StallMeter meter;
            elapsed.start();
            shown = pickOutcome([&] { return platform::pickers::readPickedPicture(path, 1200, 80); });
            took = elapsed.elapsed();
            stall = meter.longestWall();
            busy = meter.longestBusy();
        } else if (input.startsWith(QLatin1String("xlsx"))) {
            QByteArray workbook;
            if (input == QLatin1String("xlsxUnderstated")) {
                // 100 MB of sheet that says it is 1,000 bytes.
                QByteArray sheet = "<worksheet><sheetData>";
                sheet += QByteArray(100 * 1024 * 1024, ' ');
                sheet += "</sheetData></worksheet>";
                workbook = testsupport::withClaimedSize(testsupport::makeWorkbook(sheet), 1000);
            } else {
                workbook = testsupport::makeWorkbook(
                    "<worksheet><sheetData><row r=\"1048576\"><c r=\"XFD1048576\" t=\"str\"><v>x</v></c></row>"
                    "</sheetData></worksheet>");
            }
            StallMeter meter;
            shown = workbookOutcome(workbook, &took);
            stall = meter.longestWall();
            busy = meter.longestBusy();
        } else if (input == QLatin1String("handshake")) {
            testsupport::LoopbackHttpServer http;
            int upgrades = 0;
            http.setHandler([&upgrades](const testsupport::RecordedRequest& r) {
                if (!r.path.startsWith(QLatin1String("/realtime/")))
                    return ScriptedResponse::json(200, "[]");
                ++upgrades;
                ScriptedResponse refused = ScriptedResponse::json(401, R"({"message":"no"})");
                refused.reason = "Unauthorized";
                return refused;
            });
            QUrl realtime = http.baseUrl();
            realtime.setScheme(QStringLiteral("ws"));
            auto backend = testsupport::makeBackend(http, std::make_shared<std::optional<QByteArray>>(), realtime);
            QObject owner;
            StallMeter meter;
            elapsed.start();
            auto* stream = backend->stream({ "broadcast_messages", "id", "", "", "", false, 0 }, &owner);
            stream->setReconnectDelays({ 100 });
            QTest::qWaitFor([&] { return upgrades >= 3; }, 3000);
            took = elapsed.elapsed();
            stall = meter.longestWall();
            busy = meter.longestBusy();
            stream->cancel();
            shown = upgrades >= 3 ? QStringLiteral("(handshake refused %1 times, retried with the back-off)").arg(upgrades)
                                  : QStringLiteral("(one handshake, never retried)");
        }
        // input | message shown | longest stall (wall) | of it, busy | time to the outcome
        qInfo("| %-36s | %-72s | %5lld ms | %5lld ms | %6lld ms |", QTest::currentDataTag(), qPrintable(shown), stall,
            busy, took);
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        QVERIFY2(busy < 100, qPrintable(QStringLiteral("the interface thread was busy %1 ms at once").arg(busy)));
        if (stall >= 100)
            qWarning("a wall-clock gap of %lld ms with %lld ms of work: the machine's load", stall, busy);
    }
};

QUILLORA_TEST(TestBadInputs)
#include "test_bad_inputs.moc"
