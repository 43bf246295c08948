// A 200 MB upload to the hosted cloud: streamed from disk, so the process grows by far less than
// the file; progress arrives along the way; a stop ends the transfer early. The service is a local
// server on its own thread that counts and discards the body.
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/Cloud/ZelkCloudProvider.h"
#include "Services/Networking/URLSession.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 fileSize = 200LL * 1000 * 1000;

// Peak resident size of this process so far, in kB.
qint64 peakResidentKB() {
    // The line looks like "VmHWM:   51200 kB". mid(6) drops the label, and the first word of the
    // trimmed rest gives 51200. The result is 0 when there is no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Resets the peak so that one upload's growth can be read.
void resetPeak() {
    // The kernel then sets the peak back to the current resident size. If the file can't be
    // opened, the old peak stays, and a later reading still includes it.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Lives on the fixture's thread. received is atomic because the server thread adds to it while the
// benchmark thread resets and reads it. port is written once in start, which the fixture waits for
// before anyone reads it.
class DrainServer : public QObject {
public:
    std::atomic<qint64> received{0};
    quint16 port = 0;

    void start() {
        // Port 0 lets the system choose a free port. This has to run on the server's own thread,
        // because the sockets are created and served there.
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // State of one connection: the header bytes gathered so far and the body bytes
                // still to come, where -1 means that the header is still being read. The lambda
                // shares ownership, so the state lives as long as the connection does.
                auto state = std::make_shared<std::pair<QByteArray, qint64>>(QByteArray(), -1);
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket, state] { read(socket, *state); });
            }
        });
    }

private:
    // Alternates between collecting a header and discarding a body. Say a 200-byte header
    // announces 1000 bytes and the first read brings 500: end is 196, already is 500 - 196 - 4 =
    // 300, and 700 remain to be skipped. At 0 the reply is sent and the next header is awaited.
    void read(QTcpSocket* socket, std::pair<QByteArray, qint64>& state) {
        auto& [head, remaining] = state;
        while (socket->bytesAvailable() > 0) {
            if (remaining < 0) {
                head += socket->readAll();
                const qsizetype end = head.indexOf("\r\n\r\n");
                // The header is not complete yet. What has arrived stays in head, and the next
                // readyRead appends to it.
                if (end < 0)
                    return;
                remaining = 0;
                // Header names are compared in lower case because HTTP ignores their case. Without
                // this header remaining stays 0, and the request is answered at once.
                for (const QByteArray& line : head.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        remaining = line.mid(15).trimmed().toLongLong();
                const qint64 already = head.size() - end - 4;
                received += already;
                remaining -= already;
                // For "POST /v1/devices HTTP/1.1" the search from 5 skips the space after the
                // method and finds the one at 16. left(16) followed by mid(5) leaves
                // "/v1/devices".
                path = head.left(head.indexOf(' ', 5)).mid(head.indexOf(' ') + 1);
                head.clear();
            } else {
                // The body is dropped without being copied into a byte array. The server shares
                // the process with the upload, so keeping the body would show up in the measured
                // memory growth.
                const qint64 n = socket->skip(socket->bytesAvailable());
                received += n;
                remaining -= n;
            }
            if (remaining <= 0 && remaining != -1) {
                // Requests under /v1/devices get a token, and every other path gets the record of
                // a finished upload.
                const QByteArray body = path.startsWith("/v1/devices")
                                            ? QByteArray(R"({"token":"bench"})")
                                            : QJsonDocument(QJsonObject{{"id", "b"},
                                                                        {"url", "https://z.example/b"},
                                                                        {"size", fileSize},
                                                                        {"expiresAt", 1700000000}})
                                                  .toJson(QJsonDocument::Compact);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Back to reading a header, so that the client can send its next request over the
                // same connection.
                remaining = -1;
            }
        }
    }
    QTcpServer server{this}; // a child, so that it moves to the server thread with its owner
    QByteArray path;
};

// Keeps the token in memory for one benchmark run, so no stored credentials are read or written.
// It starts empty, so the first load finds no token.
class MemoryTokens final : public ZelkCloudTokenStoring {
public:
    std::optional<QString> token;
    CloudResult<std::optional<QString>> loadToken() override { return token; }
    CloudResult<void> saveToken(const QString& t) override {
        token = t;
        return {};
    }
    void deleteToken() override { token.reset(); }
};

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("capture.mov"));
    QThread thread;
    DrainServer* server = new DrainServer;
    Fixture() {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(fileSize); // sparse: the bytes cost no disk, the reads are real
        // The server is created on this thread and can be moved because it has no parent. The
        // QTcpServer inside goes along as its child.
        server->moveToThread(&thread);
        thread.start();
        // Blocks until start has run on the server thread, so the port is known when the
        // constructor returns and base() is valid from then on.
        QMetaObject::invokeMethod(
            server, [this] { server->start(); }, Qt::BlockingQueuedConnection);
    }
    ~Fixture() {
        // The sockets must be destroyed on the thread they belong to, and the call needs that
        // thread's event loop, so this comes before quit. wait then ensures that the QThread is
        // not destroyed while still running.
        QMetaObject::invokeMethod(
            server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server->port)); }
};

void BM_HostedUpload200MB(benchmark::State& state) {
    Fixture fixture;
    URLSession session;
    MemoryTokens tokens;
    ZelkCloudDeviceIdentity identity(fixture.base(), session, tokens);
    ZelkCloudProvider provider(fixture.base(), session, identity);
    qint64 growth = 0;
    int reports = 0;
    for (auto _ : state) {
        fixture.server->received = 0;
        resetPeak();
        // Read after the reset, so that the later peak minus this value is the growth of this
        // upload alone. The counter reports the largest growth of all iterations, while
        // progress_reports covers the last one.
        const qint64 before = peakResidentKB();
        reports = 0;
        auto result = QCoro::waitFor(provider.upload(QUrl::fromLocalFile(fixture.path),
                                                     QStringLiteral("video/quicktime"), CloudExpireTime::day7,
                                                     std::nullopt, [&](double) { ++reports; }));
        if (!result) {
            state.SkipWithError(result.error().localizedDescription().toStdString().c_str());
            return;
        }
        growth = std::max(growth, peakResidentKB() - before);
    }
    state.counters["peak_growth_MB"] = double(growth) / 1024.0;
    state.counters["progress_reports"] = reports;
    // The value is per iteration: the library multiplies it by the iteration count and divides by
    // the time, so 3 uploads in 1.5 seconds are shown as 400 MB/s.
    state.counters["MB_per_s"] =
        benchmark::Counter(double(fileSize) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HostedUploadCancelledAtAQuarter(benchmark::State& state) {
    Fixture fixture;
    URLSession session;
    MemoryTokens tokens;
    ZelkCloudDeviceIdentity identity(fixture.base(), session, tokens);
    ZelkCloudProvider provider(fixture.base(), session, identity);
    double sentAtEnd = 0;
    for (auto _ : state) {
        fixture.server->received = 0;
        // A stop source can't be reset once it is triggered, so each iteration needs its own.
        // Further progress calls after the stop are harmless, as repeated requests have no effect.
        std::stop_source stop;
        auto result = QCoro::waitFor(provider.upload(
            QUrl::fromLocalFile(fixture.path), QStringLiteral("video/quicktime"), CloudExpireTime::day7,
            std::nullopt,
            [&](double fraction) {
                if (fraction >= 0.25)
                    stop.request_stop();
            },
            stop.get_token()));
        // Both a finished upload and a failure for another reason end the benchmark. result is
        // tested first because error() may be read only when there is no value.
        if (result || result.error().urlError().value_or(URLError{}).code != URLError::Code::cancelled) {
            state.SkipWithError("the upload was not cancelled");
            return;
        }
        sentAtEnd = double(fixture.server->received) / double(fileSize);
    }
    state.counters["fraction_received"] = sentAtEnd;
}

} // namespace

BENCHMARK(BM_HostedUpload200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HostedUploadCancelledAtAQuarter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
