// Every client that sends a credential or a capture, against a fake service whose answer to that
// request redirects it: to the same origin, another port, 127.0.0.2 and this machine's
// non-loopback address. Only the origin may hear the request again.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/GoogleDriveCloudProvider.h"
#include "Services/Cloud/GoogleDriveOAuthService.h"
#include "Services/Cloud/S3CloudProvider.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/Cloud/ZelkCloudProvider.h"
#include "Services/Networking/URLSession.h"
#include "Shared/Localization/Texts/CloudOperation.h"
#include "support/LocalHTTPServer.h"
#include "support/MemoryDeviceTokens.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoroTask>
#include <QNetworkInterface>
#include <gtest/gtest.h>

namespace {

// Takes the first IPv4 address that is not loopback, on whichever interface lists it first. An
// empty result is an ordinary outcome here: both tests record a failure for it and go on with the
// targets they still have.
std::optional<QHostAddress> nonLoopbackAddress() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    return std::nullopt;
}

// What one client does against the fake service at `base`; the error text when it fails.
struct Client {
    // Goes into the trace text alone; no check in the first test depends on it.
    const char* name;
    // Picks the request to redirect and also tells the checks whether a 301 or 302 would cost a
    // body, which they assume for POST.
    QByteArray redirectedMethod;
    QString redirectedPath; // the request of this method under this path is answered with the redirect
    // Returns nothing on success. Each call builds its own provider, so the same client can run
    // once for every status and target.
    std::function<std::optional<QString>(const QUrl& base)> run;
};

// Plays all the services at once with answers that let a client finish. The other servers use it
// too, so a client that did follow a redirect there would succeed and be caught by the checks,
// rather than fail for an unrelated reason.
LocalHTTPServer::Response answer(const LocalHTTPServer::Request& r) {
    const QString path = r.url().path();
    if (path == u"/v1/devices")
        return LocalHTTPServer::json(201, R"({"token":"device-token"})");
    if (path == u"/v1/usage")
        return LocalHTTPServer::json(200, R"({"objectCount":1,"totalBytes":1,"quotaBytes":10,)"
                                          R"("maxUploadBytes":10,"uploadsToday":1,"dailyUploadLimit":5})");
    // Matches by prefix, so requests below an upload's own path get the same answer as the one
    // that starts it.
    if (path.startsWith(u"/v1/uploads"))
        return LocalHTTPServer::json(
            200, R"({"id":"up","url":"https://z.example/up","size":3,"expiresAt":1700000000})");
    if (path == u"/token")
        return LocalHTTPServer::json(
            200, R"({"access_token":"drive-token","expires_in":3600,"token_type":"Bearer"})");
    // The folder search has to be told apart by method: a POST to the same path falls through to
    // the last line and gets a single id instead of a list.
    if (path == u"/drive/v3/files" && r.method == "GET")
        return LocalHTTPServer::json(200, R"({"files":[{"id":"folder"}]})");
    return LocalHTTPServer::json(200, R"({"id":"file"})");
}

class CredentialRedirectTest : public ::testing::Test {
protected:
    // Writes the same shot.png on each call, so a later capture replaces the earlier one. Use the
    // returned path before asking for another size.
    QString capture(qsizetype size = 6767) {
        const QString path = home.filePath(QStringLiteral("shot.png"));
        writeTestFile(path, QByteArray(size, 'p'));
        return path;
    }
    // A Drive upload of `file` against the API and the token endpoint at `base`.
    std::optional<QString> driveUpload(const QUrl& base, const QString& file) {
        // The service and provider are locals, and waitFor does not return until the upload has
        // finished, so both outlive it. Being new on each call, they also have to ask the token
        // endpoint again, which the token refresh client depends on.
        GoogleDriveOAuthService::Endpoints oauthEndpoints;
        oauthEndpoints.authorization = base.resolved(QUrl(QStringLiteral("/auth")));
        oauthEndpoints.token = base.resolved(QUrl(QStringLiteral("/token")));
        oauthEndpoints.userInfo = base.resolved(QUrl(QStringLiteral("/userinfo")));
        // The callback stands for opening a browser. It reports success and does nothing, as an
        // upload with a refresh token at hand needs no consent page.
        GoogleDriveOAuthService oauth(session, oauthEndpoints, [](const QUrl&) { return true; });
        GoogleDriveCloudProvider::Endpoints endpoints;
        endpoints.api = base;
        endpoints.web = QUrl(QStringLiteral("https://drive.example"));
        GoogleDriveCloudProvider provider(QStringLiteral("client"), QStringLiteral("secret"),
                                          QStringLiteral("refresh"), {}, session, oauth, defaults, {},
                                          endpoints);
        return failure(QCoro::waitFor(provider.upload(QUrl::fromLocalFile(file), QStringLiteral("image/png"),
                                                      CloudExpireTime::day1, std::nullopt, {})));
    }
    // Reduces results of different value types to one shape, so that the usage query and the
    // uploads can share the same checks: nothing for success, the text a user would read for
    // failure.
    template <typename T> static std::optional<QString> failure(const CloudResult<T>& result) {
        if (result)
            return std::nullopt;
        return result.error().localizedDescription();
    }

    // Must stay above defaults, whose initializer asks it for a path; members are built in the
    // order they are declared.
    TempHome home;
    RecordingLogger logger;
    URLSession session;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
};

} // namespace

// Runs five clients against four statuses and up to four targets, 80 runs when the machine has an
// outside address. Each run gives the origin a new handler, lets the client work to its end, then
// reads what the destination heard and what error came back.
TEST_F(CredentialRedirectTest, OnlyTheSameOriginHearsARedirectedRequest) {
    const std::vector<Client> clients{
        {"hosted usage", "GET", QStringLiteral("/v1/usage"),
         [this](const QUrl& base) {
             // Made inside the callback, so no run starts with a device token that an earlier one
             // left in the store.
             MemoryDeviceTokens tokens;
             ZelkCloudDeviceIdentity identity(base, session, tokens);
             ZelkCloudProvider provider(base, session, identity);
             return failure(QCoro::waitFor(provider.fetchUsage()));
         }},
        {"hosted upload", "POST", QStringLiteral("/v1/uploads"),
         [this](const QUrl& base) {
             MemoryDeviceTokens tokens;
             ZelkCloudDeviceIdentity identity(base, session, tokens);
             ZelkCloudProvider provider(base, session, identity);
             return failure(
                 QCoro::waitFor(provider.upload(QUrl::fromLocalFile(capture()), QStringLiteral("image/png"),
                                                CloudExpireTime::day1, std::nullopt, {})));
         }},
        {"Drive upload", "POST", QStringLiteral("/upload/"),
         [this](const QUrl& base) { return driveUpload(base, capture()); }},
        // Its secret is the form it posts; the refused redirect's host reaches the upload's error.
        {"Drive token refresh", "POST", QStringLiteral("/token"),
         [this](const QUrl& base) { return driveUpload(base, capture()); }},
        {"S3 PUT", "PUT", QStringLiteral("/shots/"),
         [this](const QUrl& base) {
             CloudConfiguration config;
             config.bucket = QStringLiteral("shots");
             config.region = QStringLiteral("eu-west-1");
             // The bucket name becomes the first part of the request path, which is why this
             // client's redirected path is "/shots/".
             config.endpoint = base.toString(QUrl::StripTrailingSlash);
             S3CloudProvider provider(config, QStringLiteral("AK"), QStringLiteral("SK"), session);
             return failure(
                 QCoro::waitFor(provider.upload(QUrl::fromLocalFile(capture()), QStringLiteral("image/png"),
                                                CloudExpireTime::day1, std::nullopt, {})));
         }},
    };

    // Starts without a handler; the loop sets one before each run. The other servers keep theirs
    // for the whole test.
    LocalHTTPServer origin;
    LocalHTTPServer otherPort(answer);
    LocalHTTPServer secondLoopback(answer, QHostAddress(QStringLiteral("127.0.0.2")));
    std::vector<std::pair<const char*, LocalHTTPServer*>> elsewhere{{"another port", &otherPort},
                                                                    {"127.0.0.2", &secondLoopback}};
    // Owned here because it may not exist, while the list of targets holds plain pointers. It has
    // to live until the loops end.
    std::unique_ptr<LocalHTTPServer> external;
    // Without such an address the test is marked as failed but goes on, so the remaining targets
    // are still tried.
    if (const auto address = nonLoopbackAddress()) {
        external = std::make_unique<LocalHTTPServer>(answer, *address);
        elsewhere.emplace_back("this machine's network address", external.get());
    } else {
        ADD_FAILURE() << "this machine has no non-loopback IPv4 address to redirect to";
    }

    for (const Client& client : clients) {
        // 301 and 302 let a client turn a POST into a GET without its body; 307 and 308 demand the
        // same method and body. The checks for the same origin split along that line.
        for (const int status : {301, 302, 307, 308}) {
            // nullptr: the origin itself
            std::vector<std::pair<const char*, LocalHTTPServer*>> targets{{"the same origin", nullptr}};
            targets.insert(targets.end(), elsewhere.begin(), elsewhere.end());
            for (const auto& [targetName, target] : targets) {
                SCOPED_TRACE(std::string(client.name) + ", " + std::to_string(status) + " to " + targetName);
                // The null target stands for the origin, so from here on one pointer serves for
                // building the redirect and for reading the request log.
                LocalHTTPServer* const destination = target ? target : &origin;
                // Holds the loop's variables by reference, so it is valid for this run alone and
                // has to be replaced before the next client starts.
                origin.setHandler([&](const LocalHTTPServer::Request& r) -> LocalHTTPServer::Response {
                    // The "moved" mark keeps a redirect to the same origin from going round for
                    // ever: the request that comes back carries it and gets the normal answer. The
                    // client's other requests, such as a token fetch before an upload, pass
                    // through as well.
                    if (r.method != client.redirectedMethod ||
                        !r.url().path().startsWith(client.redirectedPath) ||
                        r.url().query().contains(u"moved"))
                        return answer(r);
                    // Keeps the original path and query and adds the mark with the right
                    // separator: "/v1/usage" becomes "/v1/usage?moved=1", while a target ending in
                    // "?uploadType=multipart" gets "&moved=1".
                    const QString moved =
                        QString::fromUtf8(r.target) +
                        (r.target.contains('?') ? QStringLiteral("&moved=1") : QStringLiteral("?moved=1"));
                    return {status, {}, {{"Location", destination->url(moved).toEncoded()}}};
                });
                // The servers keep their request logs across runs, so the count taken here is what
                // separates this run's requests from the earlier ones.
                const qsizetype heardBefore = destination->requests().size();
                const std::optional<QString> error = client.run(origin.baseURL());

                const QList<LocalHTTPServer::Request> heard = destination->requests().mid(heardBefore);
                // Searches by the mark and not by method, so a request sent again as a GET is
                // found too.
                const auto resent = std::find_if(heard.begin(), heard.end(), [](const auto& r) {
                    return r.url().query().contains(u"moved");
                });
                // Sent again as a GET, a posted body would be lost and the upload pass for done.
                const bool wouldDropBody =
                    (status == 301 || status == 302) && client.redirectedMethod == "POST";
                // Only POST with 301 or 302 lands here. The S3 PUT and the usage GET are expected
                // to be followed on their own origin for all four statuses.
                if (!target && wouldDropBody) {
                    EXPECT_EQ(resent, heard.end()) << "re-sent without its body";
                    // Has to be fatal, since the next check dereferences the error. It ends the
                    // whole test, with the runs still to come.
                    ASSERT_TRUE(error.has_value());
                    // It never left the origin: the reason is the body, not a host.
                    EXPECT_TRUE(error->contains(L10n::CloudOperation::redirectRefusedDroppedBody()))
                        << error->toStdString();
                } else if (!target) {
                    // Followed: the origin heard the request again, credential and all.
                    ASSERT_FALSE(heard.isEmpty()) << error.value_or(QString()).toStdString();
                    ASSERT_NE(resent, heard.end()) << error.value_or(QString()).toStdString();
                    // The token refresh carries its secret in the posted form and not in a header,
                    // so either place counts as the credential having come along.
                    EXPECT_TRUE(!resent->header("Authorization").isEmpty() ||
                                resent->body.contains("refresh_token="));
                } else {
                    // Looks at everything the other server heard in this run, not just marked
                    // requests, so a bare probe without a credential would fail it too.
                    EXPECT_TRUE(heard.isEmpty())
                        << "the other server heard " << heard.size() << " request(s)";
                    ASSERT_TRUE(error.has_value());
                    const QString host = destination->baseURL().host();
                    const QString authority = host + u':' + QString::number(destination->baseURL().port());
                    EXPECT_TRUE(error->contains(authority)) << error->toStdString();
                }
            }
        }
    }
}

// A file over the multipart limit goes in chunks to the session address the start's answer names: a
// 200, not a redirect. Only an address on the API's own origin hears the token and the bytes.
TEST_F(CredentialRedirectTest, DriveSendsAResumableUploadOnlyToASessionOnItsOwnOrigin) {
    // One byte over the limit forces the chunked path and leaves a last chunk of a single byte,
    // which the handler below uses to recognise the end.
    const qint64 size = GoogleDriveCloudProvider::multipartLimit + 1;
    const QString file = capture(size);
    LocalHTTPServer origin;
    LocalHTTPServer otherPort(answer);
    LocalHTTPServer secondLoopback(answer, QHostAddress(QStringLiteral("127.0.0.2")));
    std::unique_ptr<LocalHTTPServer> external;
    if (const auto address = nonLoopbackAddress())
        external = std::make_unique<LocalHTTPServer>(answer, *address);
    else
        ADD_FAILURE() << "this machine has no non-loopback IPv4 address to name";
    // Path and query without a host, so it can be put on any of the servers and also be compared
    // as it stands with the target of each chunk.
    const QByteArray sessionPath = "/upload/drive/v3/files?uploadType=resumable&upload_id=s1";
    const auto elsewhere = [&](LocalHTTPServer* server) {
        return server->url(QString::fromLatin1(sessionPath));
    };

    // One answer to the start of an upload, and optionally a second address given halfway. Cases
    // without a refused server still have to fail; they just have no host for the error to name.
    struct Case {
        const char* name;
        QByteArray location;            // the start's answer; empty: no header at all
        QByteArray movedInChunk;        // the first chunk's 308 names this address instead
        LocalHTTPServer* refusedServer; // the server named, which must hear nothing
        bool succeeds;
    };
    // The blank address is one space, so the header is sent with nothing useful in it, unlike the
    // case that sends no header. The relative path must fail too, although it would resolve to the
    // origin.
    std::vector<Case> cases{
        {"the same origin", origin.url(QString::fromLatin1(sessionPath)).toEncoded(), {}, nullptr, true},
        {"another port", elsewhere(&otherPort).toEncoded(), {}, &otherPort, false},
        {"127.0.0.2", elsewhere(&secondLoopback).toEncoded(), {}, &secondLoopback, false},
        {"no address", {}, {}, nullptr, false},
        {"an empty address", " ", {}, nullptr, false},
        {"no URL", "http://[::1", {}, nullptr, false},
        {"a path without a host", sessionPath, {}, nullptr, false},
        {"another port mid-upload", origin.url(QString::fromLatin1(sessionPath)).toEncoded(),
         elsewhere(&otherPort).toEncoded(), &otherPort, false},
        {"another sessionPath mid-upload", origin.url(QString::fromLatin1(sessionPath)).toEncoded(),
         origin.url(QStringLiteral("/upload/drive/v3/files?uploadType=resumable&upload_id=s2")).toEncoded(),
         nullptr, false},
    };
    if (external)
        cases.push_back({"plain http to this machine's network address",
                         elsewhere(external.get()).toEncoded(),
                         {},
                         external.get(),
                         false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plays the resumable protocol: the start hands out the session address, each chunk but
        // the last is answered with 308, and the last with the file's id.
        origin.setHandler([&](const LocalHTTPServer::Request& r) -> LocalHTTPServer::Response {
            const QString query = r.url().query();
            if (r.method == "POST" && query.contains(u"uploadType=resumable")) {
                if (c.location.isEmpty())
                    return LocalHTTPServer::json(200, "{}");
                return {200, {}, {{"Location", c.location}}};
            }
            if (r.method == "PUT") {
                // The Range confirms the first 1,048,576 bytes, so the chunk itself counts as
                // received and the new address is the one thing that can stop the upload.
                if (!c.movedInChunk.isEmpty())
                    return {308, {}, {{"Range", "bytes=0-1048575"}, {"Location", c.movedInChunk}}};
                // The last chunk begins at the file's last byte: for 5,242,881 bytes its header
                // starts with "bytes 5242880-".
                const bool last =
                    r.header("Content-Range").startsWith("bytes " + QByteArray::number(size - 1) + '-');
                return last ? LocalHTTPServer::json(200, R"({"id":"file"})")
                            : LocalHTTPServer::Response{308, {}, {}};
            }
            return answer(r);
        });
        const qsizetype originBefore = origin.requests().size();
        std::vector<std::pair<LocalHTTPServer*, qsizetype>> othersBefore;
        // The third pointer is null on a machine without an outside address, hence the check
        // inside the loop.
        for (LocalHTTPServer* other : {&otherPort, &secondLoopback, external.get()})
            if (other)
                othersBefore.emplace_back(other, other->requests().size());

        const std::optional<QString> error = driveUpload(origin.baseURL(), file);

        for (const auto& [other, before] : othersBefore)
            EXPECT_EQ(other->requests().size(), before) << "another server heard the upload";
        // Despite the name it holds all the origin heard in this run, token request and start
        // included; the loop skips what is not a PUT.
        const QList<LocalHTTPServer::Request> puts = origin.requests().mid(originBefore);
        qint64 sent = 0;
        int chunks = 0;
        for (const auto& r : puts) {
            if (r.method != "PUT")
                continue;
            ++chunks;
            sent += r.bodySize;
            // The token is the one the fake token endpoint hands out, so this shows that each
            // chunk carries the credential whose path is being tested.
            EXPECT_EQ(r.header("Authorization"), "Bearer drive-token");
            EXPECT_EQ(QString::fromUtf8(r.target), QString::fromLatin1(sessionPath))
                << "a chunk sent elsewhere";
        }
        if (c.succeeds) {
            EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
            // Five chunks of 1,048,576 bytes make 5,242,880, and the sixth carries the one byte
            // left.
            EXPECT_EQ(chunks, 6);
            EXPECT_EQ(sent, size);
            continue;
        }
        ASSERT_TRUE(error.has_value());
        // An address refused at the start must stop the upload before any file bytes go out. One
        // refused halfway is learned from the answer to the first chunk, so exactly that one has
        // been sent.
        EXPECT_EQ(chunks, c.movedInChunk.isEmpty() ? 0 : 1) << "a chunk went to a refused sessionPath";
        if (c.refusedServer) {
            const QUrl named = c.refusedServer->baseURL();
            EXPECT_TRUE(error->contains(named.host() + u':' + QString::number(named.port())))
                << error->toStdString();
        }
        // A session moved on the API's own origin says so, not "redirected to" that origin.
        if (std::string_view(c.name) == "another sessionPath mid-upload") {
            // The case is picked by its name, compared as text, so renaming it in the table would
            // silently skip this check.
            EXPECT_TRUE(error->contains(L10n::CloudOperation::uploadSessionMoved())) << error->toStdString();
        }
    }
}
