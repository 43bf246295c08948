// The Google Drive consent and provider against scripted fakes of Google's OAuth and Drive
// endpoints on 127.0.0.1; the consent's redirect reaches the real loopback listener.
#include "Platform/Foundation/LocalListenerLimits.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/GoogleDriveCloudProvider.h"
#include "Services/Cloud/GoogleDriveLoopbackListener.h"
#include "Services/Cloud/GoogleDriveOAuthService.h"
#include "Services/Networking/URLSession.h"
#include "support/LocalHTTPServer.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// What the browser does with a URL: one GET, keeping the answer.
struct Browser {
    // In the order of the get() calls, not of the replies. The shared pointers let a reply still
    // under way keep its buffer while the vector grows.
    std::vector<std::shared_ptr<QByteArray>> answers;
    void get(const QUrl& url, const QString& pathAndQuery) {
        auto answer = std::make_shared<QByteArray>();
        answers.push_back(answer);
        auto* socket = new QTcpSocket();
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, url, pathAndQuery] {
            socket->write("GET " + pathAndQuery.toUtf8() +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) + "\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, answer] { *answer += socket->readAll(); });
        // The socket has no parent, so it deletes itself once the connection is closed. The
        // handlers above use it as their context and go with it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    }
};

// A posted form has the syntax of a URL query, so the same parser reads both and the tests can
// compare the consent with the token exchange.
QUrlQuery formOf(const QByteArray& body) {
    return QUrlQuery(QString::fromUtf8(body));
}

class GoogleTest : public ::testing::Test {
protected:
    // The fake server is a member and already listening, so its port is known when the endpoints
    // are built. onOpen is looked up at the moment a page is opened, so a test may set or clear it
    // at any time before that.
    GoogleTest() {
        GoogleDriveOAuthService::Endpoints endpoints;
        endpoints.authorization = google.baseURL().resolved(QUrl(QStringLiteral("/o/oauth2/v2/auth")));
        endpoints.token = google.baseURL().resolved(QUrl(QStringLiteral("/token")));
        endpoints.userInfo = google.baseURL().resolved(QUrl(QStringLiteral("/oauth2/v2/userinfo")));
        oauth = std::make_unique<GoogleDriveOAuthService>(session, endpoints, [this](const QUrl& url) {
            opened.push_back(url);
            if (onOpen)
                onOpen(url);
            return true;
        });
        google.setHandler([this](const LocalHTTPServer::Request& r) { return answer(r); });
    }

    // A test's script comes first and may decline with nullopt. The token and user info routes
    // stand above the authorization check, and every route below it needs the access token the
    // token route gives out.
    LocalHTTPServer::Response answer(const LocalHTTPServer::Request& r) {
        if (script)
            if (auto special = script(r))
                return *special;
        const QString path = r.url().path();
        if (path == QLatin1String("/token")) {
            const QUrlQuery form = formOf(r.body);
            QJsonObject tokens{{"access_token", "access-1"}, {"expires_in", 3600}, {"token_type", "Bearer"}};
            // As with a real consent, the exchange of a code brings a refresh token and a plain
            // refresh does not.
            if (form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("authorization_code"))
                tokens.insert("refresh_token", "refresh-1");
            // Inserting replaces a value already there, so with rotation on, the answer to either
            // kind of grant carries refresh-2.
            if (rotateRefreshToken)
                tokens.insert("refresh_token", "refresh-2");
            return LocalHTTPServer::json(200, QJsonDocument(tokens).toJson());
        }
        if (path == QLatin1String("/oauth2/v2/userinfo"))
            return LocalHTTPServer::json(200, R"({"email":"someone@example.com","id":"1"})");
        if (r.header("Authorization") != "Bearer access-1")
            return {401, "no", {}};
        if (path == QLatin1String("/drive/v3/files") && r.method == "GET") {
            // A listing of one file without a search term is not the folder search, so it gets an
            // empty list whatever folders exist.
            if (r.url().query().contains(QLatin1String("pageSize=1")) &&
                !r.url().query().contains(QLatin1String("q=")))
                return LocalHTTPServer::json(200, R"({"files":[]})");
            // Returns the first known folder without looking at the name asked for; a test that
            // cares about the name has to read it from the logged request.
            return LocalHTTPServer::json(200, folders.isEmpty()
                                                  ? QByteArray(R"({"files":[]})")
                                                  : R"({"files":[{"id":")" + folders.first() + R"("}]})");
        }
        // Remembers the new folder, so a later search or a check of its id finds it.
        if (path == QLatin1String("/drive/v3/files") && r.method == "POST") {
            folders.append("folder-new");
            return LocalHTTPServer::json(200, R"({"id":"folder-new"})");
        }
        if (path.startsWith(QLatin1String("/drive/v3/files/")) &&
            path.endsWith(QLatin1String("/permissions")))
            return LocalHTTPServer::json(200, R"({"id":"perm"})");
        // The id is the fifth field when the path is split at slashes:
        // "/drive/v3/files/folder-new" gives an empty field, "drive", "v3", "files" and then
        // "folder-new".
        if (path.startsWith(QLatin1String("/drive/v3/files/")) && r.method == "GET")
            return folders.contains(path.section(QLatin1Char('/'), 4).toUtf8())
                       ? LocalHTTPServer::json(200, "{}")
                       : LocalHTTPServer::Response{404, {}, {}};
        // removeOne tells whether the id was there, so the first delete of a file gets 204 and a
        // second one 404.
        if (path.startsWith(QLatin1String("/drive/v3/files/")) && r.method == "DELETE")
            return storedFiles.removeOne(path.section(QLatin1Char('/'), 4).toUtf8())
                       ? LocalHTTPServer::Response{204, {}, {}}
                       : LocalHTTPServer::Response{404, {}, {}};
        // Matching by prefix also takes in the PATCH that replaces a stored file, which gets the
        // same id back.
        if (path.startsWith(QLatin1String("/upload/drive/v3/files"))) {
            if (r.url().query() == QLatin1String("uploadType=resumable"))
                return {
                    200, {}, {{"Location", google.baseURL().resolved(QUrl("/resumable/s1")).toEncoded()}}};
            return LocalHTTPServer::json(200, R"({"id":"file-multi"})");
        }
        if (path == QLatin1String("/resumable/s1")) {
            // Takes the last byte and the total from the header. With "bytes 0-1048575/5242881",
            // 1048576 is below the total, so the answer is 308; with "bytes
            // 5242880-5242880/5242881" the two are equal and the upload is done.
            const QByteArray range = r.header("Content-Range");
            const qint64 total = range.mid(range.indexOf('/') + 1).toLongLong();
            const qint64 last =
                range.mid(range.indexOf('-') + 1, range.indexOf('/') - range.indexOf('-') - 1).toLongLong();
            if (last + 1 < total)
                return {308, {}, {{"Range", "bytes=0-" + QByteArray::number(last)}}};
            return LocalHTTPServer::json(201, R"({"id":"file-resumed"})");
        }
        return {404, "no route", {}};
    }

    // Each call gives a new provider on the fixture's shared session, sign-in service and
    // defaults. What one stores in the defaults, such as the folder id, is there for the next.
    GoogleDriveCloudProvider provider(QString refreshToken = QStringLiteral("refresh-1"),
                                      QString folder = {}) {
        GoogleDriveCloudProvider::Endpoints endpoints;
        endpoints.api = google.baseURL();
        endpoints.web = QUrl(QStringLiteral("https://drive.example"));
        return GoogleDriveCloudProvider(
            QStringLiteral("client"), QStringLiteral("secret"), refreshToken, folder, session, *oauth,
            defaults, [this](const QString& t) { savedTokens.append(t); }, endpoints);
    }
    // The bytes are created uninitialized, so the loop has to set every one. Values wrap at 256,
    // for instance byte 37 is 259 and is stored as 3.
    QString file(const QString& name, qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        writeTestFile(home.filePath(name), bytes);
        return home.filePath(name);
    }

    // Comes before defaults, which is built from a path inside it.
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    LocalHTTPServer google;
    URLSession session;
    std::unique_ptr<GoogleDriveOAuthService> oauth;
    // Every page the sign-in asked to open, recorded before onOpen runs.
    std::vector<QUrl> opened;
    std::function<void(const QUrl&)> onOpen;
    // Overrides single answers of the fake; returning nullopt leaves the request to the normal
    // routes.
    std::function<std::optional<LocalHTTPServer::Response>(const LocalHTTPServer::Request&)> script;
    // Ids the fake knows as folders. Empty means that a search finds nothing and the provider has
    // to create one.
    QList<QByteArray> folders;
    QList<QByteArray> storedFiles; // ids a DELETE removes with 204; others are already gone (404)
    // Filled by the callback that provider() passes in, so it shows which refresh tokens were
    // handed over to be stored.
    QStringList savedTokens;
    bool rotateRefreshToken = false;
    Browser browser;
};

} // namespace

TEST_F(GoogleTest, ConsentThroughTheLoopbackListenerWithPKCEAndState) {
    // Acts as the browser while startAuthorization is still waiting. The redirect address has to
    // come from the consent URL, as the listener's port is not known any earlier.
    onOpen = [this](const QUrl& url) {
        const QUrlQuery q(url);
        const QUrl redirect(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        const QString state = q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        // A page elsewhere that guesses the port cannot finish the attempt without the state.
        browser.get(redirect, QStringLiteral("/?code=forged"));
        browser.get(redirect, QStringLiteral("/favicon.ico"));
        // The delay lets the forged and the stray request be answered first. Sent at once, the
        // genuine redirect could end the sign-in before the listener had dealt with them.
        QTimer::singleShot(100, [this, redirect, state] {
            browser.get(redirect, QStringLiteral("/?code=abc&scope=x&state=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(state)));
        });
    };
    // waitFor keeps the event loop running until the sign-in ends; the listener and the browser's
    // sockets do their work inside this call.
    auto tokens =
        QCoro::waitFor(oauth->startAuthorization(QStringLiteral("client"), QStringLiteral("secret")));
    ASSERT_TRUE(tokens) << tokens.error().localizedDescription().toStdString();
    EXPECT_EQ(*tokens, (GoogleDriveTokens{QStringLiteral("access-1"), QStringLiteral("refresh-1"), 3600}));

    ASSERT_EQ(opened.size(), 1u);
    const QUrlQuery consent(opened[0]);
    QStringList names;
    for (const auto& [name, value] : consent.queryItems())
        names.append(name);
    // Compares a list, so the order of the parameters is fixed along with their names.
    EXPECT_EQ(names, (QStringList{"response_type", "client_id", "redirect_uri", "scope", "access_type",
                                  "prompt", "code_challenge", "code_challenge_method", "state"}));
    // Exactly one exchange means that the forged code was never taken to the token endpoint.
    const auto exchange = google.requests("POST", QStringLiteral("/token"));
    ASSERT_EQ(exchange.size(), 1);
    const QUrlQuery form = formOf(exchange[0].body);
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("abc"));
    // OAuth wants the same redirect address in the exchange as in the consent, and the port in it
    // differs from run to run, so the two are compared with each other.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              consent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // Sent in the exchange but not in the consent, where just the challenge derived from it
    // appears. The next check repeats that derivation, as a token endpoint would.
    const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
    EXPECT_EQ(verifier.size(), 64);
    EXPECT_EQ(GoogleDriveOAuthService::challenge(verifier),
              consent.queryItemValue(QStringLiteral("code_challenge")));

    // The tokens can be ready before the last page has reached the browser's socket, so the
    // answers need a wait of their own.
    ASSERT_TRUE(waitUntil([&] { return browser.answers.size() == 3 && !browser.answers[2]->isEmpty(); }));
    // The request without a state is turned down, yet the sign-in went on and the genuine redirect
    // could still finish it.
    EXPECT_TRUE(browser.answers[0]->startsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(browser.answers[1]->startsWith("HTTP/1.1 404 Bad Request\r\n"));
    EXPECT_TRUE(browser.answers[2]->startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(browser.answers[2]->contains("Zelk Rovozizoro Authorized!"));
    // Neither the consent's parameters nor the verifier may show up in the log.
    for (const auto& entry : logger.entries())
        EXPECT_FALSE(entry.message.contains(QLatin1String("code_challenge")) ||
                     entry.message.contains(verifier));

    EXPECT_EQ(*QCoro::waitFor(oauth->fetchUserEmail(tokens->accessToken)),
              QStringLiteral("someone@example.com"));
}

TEST_F(GoogleTest, ConsentEndsOnTheBrowsersErrorOrTheTimeout) {
    // The error arrives percent-encoded and decodes to "<b>denied". It comes with the right state,
    // just as a code would.
    onOpen = [this](const QUrl& url) {
        const QUrlQuery q(url);
        browser.get(QUrl(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)),
                    QStringLiteral("/?error=%3Cb%3Edenied&state=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(
                            q.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded))));
    };
    auto refused = QCoro::waitFor(oauth->startAuthorization(QStringLiteral("c"), QStringLiteral("s")));
    ASSERT_FALSE(refused);
    // The error object keeps the text as it was sent; escaping belongs to the HTML page, which is
    // checked below.
    EXPECT_EQ(refused.error().message(), QStringLiteral("Google OAuth error: <b>denied"));
    EXPECT_EQ(refused.error().localizedDescription(),
              QStringLiteral("Google sign-in failed: Google OAuth error: <b>denied"));
    // Waits for the closing tag, because the check that the raw text is absent means nothing on
    // half a page.
    ASSERT_TRUE(
        waitUntil([&] { return !browser.answers.empty() && browser.answers[0]->contains("</html>"); }));
    EXPECT_TRUE(browser.answers[0]->contains("&lt;b&gt;denied"));
    EXPECT_FALSE(browser.answers[0]->contains("<b>denied"));

    // With no handler the opener still reports success, so the sign-in waits for a browser that
    // does not come back.
    onOpen = {};
    // The message gives whole seconds, so 1200 ms is read out as "1 s".
    oauth->setTimeout(std::chrono::milliseconds(1200));
    auto timedOut = QCoro::waitFor(oauth->startAuthorization(QStringLiteral("c"), QStringLiteral("s")));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error().kind(), CloudError::Kind::signInTimedOut);
    // A time-out of the sign-in, not a failure to sign a request.
    EXPECT_EQ(timedOut.error().localizedDescription(),
              QStringLiteral("Google sign-in timed out: the browser did not come back within 1 s."));
}

TEST_F(GoogleTest, SmallFilesGoMultipartIntoAFolderFoundOrCreated) {
    auto drive = provider();
    std::vector<double> progress;
    // Exactly 5 × 1,048,576 bytes, the largest size that still goes in one request; the next test
    // adds one byte and gets chunks.
    const QString path = file(QStringLiteral("shot.png"), 5'242'880);
    auto result = QCoro::waitFor(drive.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                              CloudExpireTime::day7, std::nullopt,
                                              [&](double p) { progress.push_back(p); }));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result->key, QStringLiteral("file-multi"));
    EXPECT_EQ(result->publicURL, QUrl(QStringLiteral("https://drive.example/file/d/file-multi/view")));
    EXPECT_EQ(progress, (std::vector<double>{0.1, 1.0}));
    // The fake starts without folders, so the search comes back empty, the provider creates one,
    // and its id is kept under a key made from the folder's name. The space in the name is
    // percent-encoded in the key.
    EXPECT_EQ(defaults.string(GoogleDriveCloudProvider::folderDefaultsKey(QStringLiteral("Zelk Rovozizoro"))),
              QStringLiteral("folder-new"));
    EXPECT_EQ(GoogleDriveCloudProvider::folderDefaultsKey(QStringLiteral("Zelk Rovozizoro")),
              QStringLiteral("cloud.google.folderId.Zelk%20Rovozizoro"));

    const auto search = google.requests("GET", QStringLiteral("/drive/v3/files"))[0];
    EXPECT_EQ(
        QUrlQuery(search.url()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
        QStringLiteral("name = 'Zelk Rovozizoro' and mimeType = 'application/vnd.google-apps.folder' and "
                       "trashed = false"));
    const auto upload = google.requests("POST", QStringLiteral("/upload/drive/v3/files"))[0];
    EXPECT_EQ(upload.target, "/upload/drive/v3/files?uploadType=multipart");
    // The boundary is made up for each upload, so it is read back from the header before the body
    // can be checked against it.
    const QByteArray boundary =
        upload.header("Content-Type").mid(QByteArray("multipart/related; boundary=").size());
    EXPECT_TRUE(boundary.startsWith("Boundary-"));
    // The metadata part has to come first in a multipart/related upload, and the boundary with two
    // more dashes closes the body.
    EXPECT_TRUE(upload.body.startsWith("--" + boundary +
                                       "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"));
    EXPECT_TRUE(upload.body.contains(R"("parents":["folder-new"])"));
    EXPECT_TRUE(upload.body.endsWith("\r\n--" + boundary + "--\r\n"));
    // The link handed back works for others only once the file is readable by anyone, which takes
    // this separate request.
    EXPECT_EQ(google.requests("POST", QStringLiteral("/drive/v3/files/file-multi/permissions"))[0].body,
              R"({"role":"reader","type":"anyone"})");

    // The next upload checks the stored folder and finds it; a replaced file names no parent.
    const auto before = google.requests().size();
    auto again = provider();
    // Passing an existing key turns the upload into a replacement of that file: a PATCH instead of
    // a POST.
    ASSERT_TRUE(QCoro::waitFor(again.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                            CloudExpireTime::day7, QStringLiteral("file-multi"), {})));
    const auto later = google.requests().mid(before);
    EXPECT_EQ(later[1].target, "/drive/v3/files/folder-new");
    EXPECT_EQ(later[2].method, "PATCH");
    EXPECT_FALSE(later[2].body.contains("parents"));
}

TEST_F(GoogleTest, LargeFilesGoResumableInMebibyteChunks) {
    // With a folder already known to the fake, the search succeeds and none has to be created.
    folders = {"folder-1"};
    auto drive = provider(QStringLiteral("refresh-1"), QStringLiteral("Bob's Shots"));
    std::vector<double> progress;
    auto result = QCoro::waitFor(drive.upload(
        QUrl::fromLocalFile(file(QStringLiteral("clip.mp4"), 5'242'881)), QStringLiteral("video/mp4"),
        CloudExpireTime::day7, std::nullopt, [&](double p) { progress.push_back(p); }));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result->key, QStringLiteral("file-resumed"));
    const auto chunks = google.requests("PUT", QStringLiteral("/resumable/s1"));
    // 5,242,881 bytes make five full chunks and one of a single byte.
    ASSERT_EQ(chunks.size(), 6);
    // Both ends of a range are inclusive, so a chunk of 1,048,576 bytes that starts at 0 ends at
    // 1048575. The fifth starts at 4 × 1,048,576 = 4194304.
    EXPECT_EQ(chunks[0].header("Content-Range"), "bytes 0-1048575/5242881");
    EXPECT_EQ(chunks[4].header("Content-Range"), "bytes 4194304-5242879/5242881");
    EXPECT_EQ(chunks[5].header("Content-Range"), "bytes 5242880-5242880/5242881");
    EXPECT_EQ(chunks[5].bodySize, 1);
    // One report for each chunk, ending at exactly 1.0.
    ASSERT_EQ(progress.size(), 6u);
    EXPECT_EQ(progress.back(), 1.0);
    const auto start = google.requests("POST", QStringLiteral("/upload/drive/v3/files"))[0];
    EXPECT_EQ(start.header("X-Upload-Content-Length"), "5242881");
    // The apostrophe has to be escaped with a backslash, or it would end the quoted name in the
    // search early.
    EXPECT_TRUE(QUrlQuery(google.requests("GET", QStringLiteral("/drive/v3/files"))[0].url())
                    .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("name = 'Bob\\'s Shots'")));

    // Drive refusing the end of the upload with 308 fails with the final-chunk text.
    script = [](const LocalHTTPServer::Request& r) -> std::optional<LocalHTTPServer::Response> {
        if (r.url().path() == QLatin1String("/resumable/s1"))
            return LocalHTTPServer::Response{308, {}, {}};
        return std::nullopt;
    };
    // 308 means "go on" after the earlier chunks, so the upload runs through to its last one and
    // fails there. The temporary provider lives until the end of this statement, and waitFor
    // returns before that.
    auto refused = QCoro::waitFor(
        provider().upload(QUrl::fromLocalFile(file(QStringLiteral("b.mp4"), 5'242'881)),
                          QStringLiteral("video/mp4"), CloudExpireTime::day7, std::nullopt, {}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().statusCode(), 308);
    EXPECT_TRUE(
        refused.error().message().startsWith(QStringLiteral("Resumable upload final chunk failed: ")));
}

TEST_F(GoogleTest, TokensDeletionAndValidation) {
    // No consent yet: nothing is sent.
    for (auto* op : {"upload", "delete", "validate"}) {
        auto drive = provider(QString());
        CloudError::Kind kind = CloudError::Kind::platform;
        if (QLatin1String(op) == QLatin1String("upload"))
            kind = QCoro::waitFor(drive.upload(QUrl::fromLocalFile(file(QStringLiteral("a.png"), 3)),
                                               QStringLiteral("image/png"), CloudExpireTime::day7,
                                               std::nullopt, {}))
                       .error()
                       .kind();
        else if (QLatin1String(op) == QLatin1String("delete"))
            kind = QCoro::waitFor(drive.deleteObject(QStringLiteral("x"))).error().kind();
        else
            kind = QCoro::waitFor(drive.validate()).error().kind();
        EXPECT_EQ(kind, CloudError::Kind::invalidCredentials) << op;
    }
    EXPECT_TRUE(google.requests().isEmpty());

    // Makes the one token request below answer with a new refresh token, which the provider has to
    // pass on for storing.
    rotateRefreshToken = true;
    auto drive = provider();
    storedFiles = {"file-1"};
    // A file that is already gone counts as deleted, so the same call succeeds twice although the
    // fake answers 204 and then 404.
    EXPECT_TRUE(QCoro::waitFor(drive.deleteObject(QStringLiteral("file-1")))); // 204: deleted
    EXPECT_TRUE(storedFiles.isEmpty());
    EXPECT_TRUE(QCoro::waitFor(drive.deleteObject(QStringLiteral("file-1")))); // 404: already gone
    const auto deletes = google.requests("DELETE");
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_EQ(deletes[0].url().path(), QStringLiteral("/drive/v3/files/file-1"));
    EXPECT_EQ(deletes[0].header("Authorization"), "Bearer access-1");
    EXPECT_TRUE(QCoro::waitFor(drive.validate()));
    // Two deletions and a validation share one access token, which is given as good for 3600
    // seconds.
    EXPECT_EQ(google.requests("POST", QStringLiteral("/token")).size(), 1); // the access token is reused
    EXPECT_EQ(savedTokens, QStringList{QStringLiteral("refresh-2")});
    // The id becomes part of the request path, where "../other" would point at something else, so
    // it is turned down as invalid.
    EXPECT_EQ(QCoro::waitFor(drive.deleteObject(QStringLiteral("../other"))).error().kind(),
              CloudError::Kind::invalidResponse);

    // A refusal is no deletion.
    script = [](const LocalHTTPServer::Request& r) -> std::optional<LocalHTTPServer::Response> {
        if (r.method == "DELETE")
            return LocalHTTPServer::Response{403, "forbidden", {}};
        return std::nullopt;
    };
    auto refused = QCoro::waitFor(drive.deleteObject(QStringLiteral("file-2")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().statusCode(), 403);
}

TEST(GoogleDriveLoopbackListenerTest, AConnectionThatClosesMidRequestLeavesNothingBehind) {
    GoogleDriveLoopbackListener listener(QStringLiteral("s1"));
    // A port of 0 means that the listener could not start.
    const quint16 port = listener.start();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 3; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket->waitForConnected(2000));
        // Without the end of the line the listener cannot decide on an answer and has to hold on
        // to the connection, which is what the count below measures.
        socket->write("GET /?code=half"); // no end of the request line
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    ASSERT_TRUE(waitUntil([&] { return listener.pendingRequestCount() == 3; }));
    for (auto& socket : sockets)
        socket->disconnectFromHost();
    // Closing from the browser's side must release the half-read requests too, not just an answer
    // or a timeout.
    EXPECT_TRUE(waitUntil([&] { return listener.pendingRequestCount() == 0; }));

    // A request line that comes in pieces is still read whole.
    QString code;
    QObject::connect(&listener, &GoogleDriveLoopbackListener::codeReceived,
                     [&](const QString& c) { code = c; });
    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(browser.waitForConnected(2000));
    // Breaks off inside the word "state", so neither piece would be a valid request line by
    // itself.
    browser.write("GET /?code=abc&st");
    browser.flush();
    // The listener takes the connection before the rest is written, which keeps the request from
    // being sent in a single piece.
    ASSERT_TRUE(waitUntil([&] { return listener.pendingRequestCount() == 1; }));
    browser.write("ate=s1 HTTP/1.1\r\nHost: x\r\n\r\n");
    browser.flush();
    ASSERT_TRUE(waitUntil([&] { return !code.isEmpty(); }));
    EXPECT_EQ(code, QStringLiteral("abc"));
    // An answered request has to leave the count as well.
    EXPECT_EQ(listener.pendingRequestCount(), 0);
    listener.stop();
}

// A flood of silent connections during a sign-in holds a few descriptors for a moment, and the
// browser's redirect that comes after it is still answered.
TEST(GoogleDriveLoopbackListenerTest, IdleConnectionsAreCappedAndTheRedirectIsStillAnswered) {
    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size();
    };
    GoogleDriveLoopbackListener listener(QStringLiteral("s1"));
    const quint16 port = listener.start();
    ASSERT_NE(port, 0);
    const qsizetype before = openDescriptors();
    // Opened as 20 waves of 40.
    constexpr int flood = 800;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Every connection beyond the few held is closed by the listener as it comes. In waves: more at
    // once than the listen backlog would leave the kernel retrying the rest for many seconds.
    const auto closed = [&] {
        // A socket counts as closed when it is unconnected again. Those just told to connect are
        // already in another state, so they are not counted by mistake.
        return std::ranges::count_if(
            idle, [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    };
    for (int wave = 0; wave < flood / 40; ++wave) {
        for (int i = 0; i < 40; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        // The allowance is for the whole flood, not for each wave: after the second wave, 80 less
        // the cap must have been closed. The sum is done in signed numbers to match what count_if
        // returns.
        ASSERT_TRUE(waitUntil(
            [&] { return closed() >= qsizetype(idle.size()) - LocalListenerLimits::maxConnectionsPerPeer; },
            10000))
            << closed() << " of " << idle.size();
    }
    EXPECT_LE(listener.pendingRequestCount(), LocalListenerLimits::maxConnectionsPerPeer);
    EXPECT_LT(openDescriptors() - before, 100);

    QString code;
    QObject::connect(&listener, &GoogleDriveLoopbackListener::codeReceived,
                     [&](const QString& c) { code = c; });
    // Comes from the same address as the flood, whose last connections may still be held, so the
    // cap for one peer must not shut the redirect out.
    QTcpSocket browser;
    QByteArray page;
    QObject::connect(&browser, &QTcpSocket::readyRead, [&] { page += browser.readAll(); });
    browser.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(browser.waitForConnected(2000));
    browser.write("GET /?code=abc&state=s1 HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits for both effects: the code passed on inside the program and the page that reaches the
    // browser.
    ASSERT_TRUE(
        waitUntil([&] { return code == QStringLiteral("abc") && page.startsWith("HTTP/1.1 200 OK"); }));

    // What stays silent goes after the idle time.
    EXPECT_TRUE(waitUntil([&] { return listener.pendingRequestCount() == 0; },
                          2 * LocalListenerLimits::idleTimeoutMs + 2000));
    // Called after the count has gone back to zero, so the idle connections were dropped by the
    // timeout and not by stopping.
    listener.stop();
}

TEST(GoogleDriveLoopbackListenerTest, Answers) {
    using Kind = GoogleDriveLoopbackListener::Answer::Kind;
    // Tests the decision by itself, without sockets: a request line and the expected state go in,
    // and the kind of answer comes out with its decoded text.
    struct Case {
        const char* request;
        GoogleDriveLoopbackListener::Answer answer;
    };
    // The code is percent-decoded, so "a%2Bb" gives "a+b". A wrong state and a missing one are
    // both bad requests, and the order of the parameters makes no difference. The cut-off line and
    // the empty request must be handled too.
    const Case cases[] = {
        {"GET /?code=a%2Bb&state=s1 HTTP/1.1\r\n", {Kind::code, "a+b"}},
        {"GET /?state=s1&error=access_denied HTTP/1.1\r\n", {Kind::error, "access_denied"}},
        {"GET /?code=a&state=s2 HTTP/1.1\r\n", {Kind::badRequest, {}}},
        {"GET /?code=a HTTP/1.1\r\n", {Kind::badRequest, {}}},
        {"GET /favicon.ico HTTP/1.1\r\n", {Kind::notFound, {}}},
        {"POST /?code=a&state=s1 HTTP/1.1\r\n", {Kind::badRequest, {}}},
        {"GET\r\n", {Kind::badRequest, {}}},
        {"", {Kind::badRequest, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleDriveLoopbackListener::answer(c.request, QStringLiteral("s1")), c.answer)
            << c.request;
}

// Identifiers from Drive's answers go into request paths and public links: only safe ones are taken.
TEST(GoogleDriveAnswers, UnsafeIdentifiersAndEmptyTokensAreRefused) {
    // Letters, digits, dash, underscore and dot are accepted, yet ".." is refused below although
    // it is made of accepted characters, since in a path it means the parent.
    EXPECT_EQ(GoogleDriveCloudProvider::createdID(R"({"id":"1XyZ-_a.b"})"), QStringLiteral("1XyZ-_a.b"));
    // Covers separators, the parent directory, an empty id, a number where text is expected, and a
    // body that is not JSON at all.
    for (const char* body : {R"({"id":"../files?x="})", R"({"id":"a/b"})", R"({"id":".."})", R"({"id":""})",
                             R"({"id":7})", "not json"})
        EXPECT_FALSE(GoogleDriveCloudProvider::createdID(body)) << body;
    // An empty search is a success that holds no folder, which lets the provider create one. A
    // folder with an unusable id is an error instead, as the next line shows.
    EXPECT_EQ(GoogleDriveCloudProvider::folderFromSearch(R"({"files":[]})").value(), std::nullopt);
    EXPECT_FALSE(GoogleDriveCloudProvider::folderFromSearch(R"({"files":[{"id":"a b"}]})"));
    // An answer can be well formed and still useless: an empty access token counts as a failure.
    EXPECT_FALSE(GoogleDriveOAuthService::tokensFromAnswer(
        R"({"access_token":"","expires_in":3600,"token_type":"Bearer"})"));
    // A null refresh token is treated like a missing one and gives an empty string, so the answer
    // to a plain refresh is still accepted.
    EXPECT_EQ(GoogleDriveOAuthService::tokensFromAnswer(
                  R"({"access_token":"a","expires_in":3600,"token_type":"Bearer","refresh_token":null})"),
              (GoogleDriveTokens{QStringLiteral("a"), QString(), 3600}));
}
