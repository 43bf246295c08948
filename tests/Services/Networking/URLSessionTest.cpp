/*
 * Drives URLSession against small servers on the loopback interface and checks what goes over the
 * wire as well as what comes back. Each test builds a request, waits for the coroutine with
 * QCoro::waitFor, and inspects the result together with the requests the server recorded. Client
 * and servers share one thread, so the servers answer while waitFor runs the event loop. An HTTP
 * status such as 404 is a successful result, while transport failures, refused redirects and
 * oversized bodies arrive as URLError values.
 */
#include "Services/Networking/URLSession.h"

#include "support/LocalHTTPServer.h"
#include <QCoroTask>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Keeps the latest totals rather than a list, as the tests care that progress ends at the full
// size, not how many steps it took to get there.
class RecordingDelegate : public URLSessionTaskDelegate {
public:
    void didSendBodyData(qint64, qint64 sent, qint64 expected) override {
        lastSent = sent;
        lastExpected = expected;
        ++calls;
    }
    qint64 lastSent = 0, lastExpected = 0;
    int calls = 0;
};

} // namespace

TEST(URLSession, SendsTheRequestAndReturnsStatusHeadersAndBody) {
    LocalHTTPServer server;
    server.setHandler([](const LocalHTTPServer::Request&) {
        return LocalHTTPServer::Response{404, "missing", {{"ETag", "\"abc\""}}};
    });
    URLSession session;
    // The encoded characters are # and +. Were the path decoded and written out again carelessly,
    // the # would start a fragment and cut the target short, and a server may read a bare +
    // differently from %2B.
    URLRequest request(server.url(QStringLiteral("/bucket/a%23b%2Bc")));
    request.httpMethod = "PUT";
    request.httpBody = "payload";
    request.setValue("text/plain", "Content-Type");
    // This port is deliberately not the server's own, so the check further down can tell the
    // caller's header from one derived from the URL.
    request.setValue("127.0.0.1:1", "Host");
    RecordingDelegate delegate;
    auto result = QCoro::waitFor(session.data(request, &delegate));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result->first, "missing");
    EXPECT_EQ(result->second.statusCode, 404); // a status is the caller's business, not a failure
    // The server sends ETag and the lookup asks for etag: header names are matched without regard
    // to case.
    EXPECT_EQ(result->second.value("etag"), "\"abc\"");
    ASSERT_EQ(server.requests().size(), 1);
    const auto& r = server.requests()[0];
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.target, "/bucket/a%23b%2Bc"); // the path goes out exactly as encoded
    EXPECT_EQ(r.body, "payload");
    EXPECT_EQ(r.header("Host"), "127.0.0.1:1"); // the caller's Host header is the one sent
    // The body "payload" has 7 bytes, and both the sent and the expected total must end at that
    // number.
    EXPECT_EQ(delegate.lastSent, 7);
    EXPECT_EQ(delegate.lastExpected, 7);
}

TEST(URLSession, UploadsAFileWithProgressAndHandlesHeadAndDelete) {
    LocalHTTPServer server;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes(300'000, 'x');
    file.write(bytes);
    // Closing flushes buffered bytes to disk. The upload opens the file by its path and could
    // otherwise find it shorter than 300,000 bytes.
    file.close();

    URLSession session;
    URLRequest request(server.url(QStringLiteral("/upload")));
    request.httpMethod = "POST";
    request.setValue("image/png", "Content-Type");
    RecordingDelegate delegate;
    auto uploaded = QCoro::waitFor(session.upload(request, path, &delegate));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(server.requests().last().body, bytes);
    EXPECT_EQ(server.requests().last().header("Content-Length"), "300000");
    // How often progress is reported depends on how the data is split up on the way, so one call
    // is all that can be demanded; the last call has to show the full size.
    EXPECT_GE(delegate.calls, 1);
    EXPECT_EQ(delegate.lastSent, bytes.size());

    // These methods go out without a body and get a 204 without one. The exchange must still
    // finish, and the method must reach the server unchanged, including OPTIONS.
    for (const QByteArray& method : {QByteArray("HEAD"), QByteArray("DELETE"), QByteArray("OPTIONS")}) {
        server.setHandler([](const LocalHTTPServer::Request&) {
            return LocalHTTPServer::Response{204, {}, {}};
        });
        URLRequest r(server.url(QStringLiteral("/bucket")));
        r.httpMethod = method;
        auto result = QCoro::waitFor(session.data(r));
        ASSERT_TRUE(result) << method.constData();
        EXPECT_EQ(result->second.statusCode, 204);
        EXPECT_EQ(server.requests().last().method, method);
    }

    // A file that cannot be opened comes back as an error value with a code of its own, so callers
    // can tell it from a network failure.
    auto missing = QCoro::waitFor(session.upload(request, dir.filePath(QStringLiteral("gone.png"))));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, URLError::Code::cannotOpenFile);
}

TEST(URLSession, ReportsTransportFailures) {
    URLSession session;
    {
        // A server that takes the request and never answers: the idle time-out ends it.
        LocalHTTPServer server;
        server.silent = true;
        URLRequest request(server.url(QStringLiteral("/slow")));
        request.timeoutInterval = std::chrono::milliseconds(300);
        auto result = QCoro::waitFor(session.data(request));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, URLError::Code::timedOut);
    }
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Closing the listener afterwards leaves a port
        // number with nobody behind it, so the connection is refused at once and no time-out is
        // involved.
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        auto result =
            QCoro::waitFor(session.data(URLRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, URLError::Code::cannotConnectToHost);
    }
    {
        // Three slashes leave the host empty and make nohost the path. The URL is turned down as a
        // bad one instead of leading to a connection attempt.
        auto result = QCoro::waitFor(session.data(URLRequest(QUrl(QStringLiteral("http:///nohost")))));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, URLError::Code::badURL);
    }
}

TEST(URLSession, ConnectTimeoutEndsAHandshakeThatNeverCompletes) {
    // TLS to a server that accepts the connection and never answers: the secure connection never
    // opens, so the connect time-out ends the exchange long before the idle one would.
    LocalHTTPServer server;
    server.silent = true;
    URLSession::Configuration configuration;
    configuration.connectTimeout = std::chrono::milliseconds(300);
    URLSession session(configuration);
    QUrl url = server.url(QStringLiteral("/"));
    // Changing just the scheme keeps the port of the plain server, so the client opens a TCP
    // connection and then waits for a TLS answer that does not come.
    url.setScheme(QStringLiteral("https"));
    QElapsedTimer clock;
    clock.start();
    auto result = QCoro::waitFor(session.data(URLRequest(url)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, URLError::Code::timedOut);
    // The bound is a hundred times the 300 ms connect time-out. It leaves room for a slow machine
    // and still fails if some much longer time-out ended the exchange.
    EXPECT_LT(clock.elapsed(), 30'000);
}

namespace {

// Answers every connection with `head` and then the body: `chunks` pieces of `chunk` bytes, one per
// event-loop turn, or without end when `chunks` is negative; closes after the last one.
class StreamingServer : public QObject {
public:
    // These fields are read when a request comes in, not when the server is constructed, so a test
    // can set them any time before it sends.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n";
    int chunk = 16 * 1024;
    int chunks = -1;
    StreamingServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A request can arrive in several pieces, each raising readyRead. Without this
                    // mark the head would be written again and a second feed chain would start on
                    // the same socket.
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(head);
                    feed(socket, 0);
                });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x.png").arg(m_server.serverPort())); }

private:
    // Sends one piece and schedules the next with the count raised by one. With chunks at 4, the
    // calls with sent 0 to 3 write a piece and the call with sent 4 closes.
    void feed(QTcpSocket* socket, int sent) {
        // A client that hits its cap drops the connection, and this check is then what ends a
        // stream without a set length.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // A negative count fails the first half of the test, so such a stream has no end of its
        // own. Disconnecting still lets data already queued go out first, so the last piece is not
        // lost.
        if (chunks >= 0 && sent == chunks) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(QByteArray(chunk, 'z'));
        // The timer hands control back to the event loop, which the client on the same thread
        // needs in order to read. Using the socket as context cancels the pending call if the
        // socket is destroyed.
        QTimer::singleShot(1, socket, [this, socket, sent] { feed(socket, sent + 1); });
    }
    QTcpServer m_server;
};

} // namespace

// The response cap counts bytes as they come: an endless answer without a length ends at the cap,
// a declared length over it ends at once, and an answer without a length under it ends at EOF.
TEST(URLSession, ResponseCapCountsArrivingBytesAndEndsNormallyAtEndOfStream) {
    struct Case {
        const char* name;
        QByteArray head;
        int chunks;
        bool fails;
    };
    const Case cases[] = {
        {"endless, no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", -1, true},
        {"declared over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n", -1, true},
        {"under the cap, no length, EOF", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamingServer server;
        server.head = c.head;
        server.chunks = c.chunks;
        URLSession session;
        URLRequest request(server.url());
        // The cap of 262,144 bytes equals 16 pieces of 16 KiB, so the endless answer crosses it
        // with the 17th. The finite case sends 4 pieces, 65,536 bytes, and stays well below.
        request.maximumResponseLength = 256 * 1024;
        // The idle time-out is twice the 10 seconds allowed below. An exchange ended by this
        // time-out would therefore fail the clock check.
        request.timeoutInterval = std::chrono::milliseconds(20'000);
        QElapsedTimer clock;
        clock.start();
        auto result = QCoro::waitFor(session.data(request));
        EXPECT_LT(clock.elapsed(), 10'000) << "ended by the cap or the end of the stream, not a time-out";
        if (c.fails) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, URLError::Code::dataLengthExceedsMaximum);
        } else {
            ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
            EXPECT_EQ(result->first.size(), 4 * 16 * 1024);
            EXPECT_EQ(result->second.statusCode, 200);
        }
    }
}

// Redirects are followed by hand: a same-origin one keeps the body where the status says so, a
// plain request may move to another port, a request with a credential or body may not.
TEST(URLSession, FollowsRedirectsByTheirStatusAndKeepsCredentialsOnTheirOrigin) {
    // The second server has the same host but its own port, which is enough to make it a different
    // origin.
    LocalHTTPServer other([](const LocalHTTPServer::Request&) {
        return LocalHTTPServer::Response{200, "arrived", {}};
    });
    LocalHTTPServer server;
    URLSession session;
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray authorization;
        int status;
        bool toOtherPort;
        QByteArray finalMethod; // empty: refused, nothing sent to the target
        QByteArray finalBody;
    };
    const Case cases[] = {
        {"307 keeps method and body", "POST", {}, 307, false, "POST", "payload"},
        {"308 keeps PUT and body", "PUT", "Bearer t", 308, false, "PUT", "payload"},
        // Sent again as a GET the body would be lost and the upload taken for done.
        {"303 would drop a POST's body", "POST", {}, 303, false, {}, {}},
        {"302 would drop a POST's body", "POST", {}, 302, false, {}, {}},
        {"303 turns a DELETE into GET", "DELETE", {}, 303, false, "GET", {}},
        {"plain GET to another port", "GET", {}, 302, true, "GET", {}},
        {"GET with a token to another port", "GET", "Bearer t", 302, true, {}, {}},
        {"body to another port", "PUT", {}, 307, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl target = (c.toOtherPort ? other : server).url(QStringLiteral("/moved"));
        // The handler holds references to c and target, which live for one round of the loop. It
        // is replaced at the start of each round and again after the loop, before another request
        // is sent, so it does not run with stale references.
        server.setHandler([&](const LocalHTTPServer::Request& r) -> LocalHTTPServer::Response {
            if (r.target == "/moved")
                return {200, "arrived", {}};
            return {c.status, {}, {{"Location", target.toEncoded()}}};
        });
        const qsizetype otherBefore = other.requests().size();
        // Request logs grow over all cases, so a refusal is shown by counts that did not move.
        // Counting GETs is enough on this server: its refused cases are a 302 and a 303 to a POST,
        // which would arrive as a GET.
        const qsizetype movedBefore = server.requests("GET", QStringLiteral("/moved")).size();
        URLRequest request(server.url(QStringLiteral("/start")));
        request.httpMethod = c.method;
        if (c.method != "GET" && c.method != "DELETE")
            request.httpBody = "payload";
        if (!c.authorization.isEmpty())
            request.setValue(c.authorization, "Authorization");
        auto result = QCoro::waitFor(session.data(request));
        if (c.finalMethod.isEmpty()) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().code, URLError::Code::redirectRefused);
            // The detail names host and port, and the port is needed here because both servers
            // share one host.
            EXPECT_EQ(result.error().detail, target.host() + u':' + QString::number(target.port()));
            EXPECT_EQ(other.requests().size(), otherBefore);
            EXPECT_EQ(server.requests("GET", QStringLiteral("/moved")).size(), movedBefore);
            continue;
        }
        ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
        EXPECT_EQ(result->first, "arrived");
        // The response carries the address that finally answered, not the one first asked for.
        EXPECT_EQ(result->second.url, target);
        const auto& arrived = (c.toOtherPort ? other : server).requests().last();
        EXPECT_EQ(arrived.method, c.finalMethod);
        EXPECT_EQ(arrived.body, c.finalBody);
        // On the same origin the token must survive the redirect, as in the 308 case. Where none
        // was set, the header must be empty at the target as well.
        EXPECT_EQ(arrived.header("Authorization"), c.authorization);
    }

    // A redirect that never ends fails after the limit; one not followed comes back as it is.
    server.setHandler([&](const LocalHTTPServer::Request&) -> LocalHTTPServer::Response {
        // The Location is a bare path, so it also has to be resolved against the current URL
        // before it can be followed.
        return {302, {}, {{"Location", "/again"}}};
    });
    const qsizetype before = server.requests().size();
    auto loop = QCoro::waitFor(session.data(URLRequest(server.url(QStringLiteral("/start")))));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().code, URLError::Code::httpTooManyRedirects);
    // The first request comes on top of the redirects followed: a limit of 5, for example, would
    // mean 6 requests at the server before the failure.
    EXPECT_EQ(server.requests().size() - before, URLSession::maximumRedirects + 1);
    URLRequest manual(server.url(QStringLiteral("/start")));
    // With following turned off, the 302 is handed back as an ordinary successful result, and the
    // caller decides what to do with its Location.
    manual.followsRedirects = false;
    auto kept = QCoro::waitFor(session.data(manual));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->second.statusCode, 302);
}
