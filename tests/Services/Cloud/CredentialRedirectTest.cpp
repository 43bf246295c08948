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
#include "support/LocalHTTPServer.h"
#include "support/MemoryDeviceTokens.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoroTask>
#include <QNetworkInterface>
#include <gtest/gtest.h>

namespace {

std::optional<QHostAddress> nonLoopbackAddress() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    return std::nullopt;
}

// What one client does against the fake service at `base`; the error text when it fails.
struct Client {
    const char* name;
    QByteArray redirectedMethod;
    QString redirectedPath; // the request of this method under this path is answered with the redirect
    std::function<std::optional<QString>(const QUrl& base)> run;
};

LocalHTTPServer::Response answer(const LocalHTTPServer::Request& r) {
    const QString path = r.url().path();
    if (path == u"/v1/devices")
        return LocalHTTPServer::json(201, R"({"token":"device-token"})");
    if (path == u"/v1/usage")
        return LocalHTTPServer::json(200, R"({"objectCount":1,"totalBytes":1,"quotaBytes":10,)"
                                          R"("maxUploadBytes":10,"uploadsToday":1,"dailyUploadLimit":5})");
    if (path.startsWith(u"/v1/uploads"))
        return LocalHTTPServer::json(
            200, R"({"id":"up","url":"https://z.example/up","size":3,"expiresAt":1700000000})");
    if (path == u"/token")
        return LocalHTTPServer::json(
            200, R"({"access_token":"drive-token","expires_in":3600,"token_type":"Bearer"})");
    if (path == u"/drive/v3/files" && r.method == "GET")
        return LocalHTTPServer::json(200, R"({"files":[{"id":"folder"}]})");
    return LocalHTTPServer::json(200, R"({"id":"file"})");
}

class CredentialRedirectTest : public ::testing::Test {
protected:
    QString capture() {
        const QString path = home.filePath(QStringLiteral("shot.png"));
        writeTestFile(path, QByteArray(6767, 'p'));
        return path;
    }
    template <typename T> static std::optional<QString> failure(const CloudResult<T>& result) {
        if (result)
            return std::nullopt;
        return result.error().localizedDescription();
    }

    TempHome home;
    RecordingLogger logger;
    URLSession session;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
};

} // namespace

TEST_F(CredentialRedirectTest, OnlyTheSameOriginHearsARedirectedRequest) {
    const std::vector<Client> clients{
        {"hosted usage", "GET", QStringLiteral("/v1/usage"),
         [this](const QUrl& base) {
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
         [this](const QUrl& base) {
             GoogleDriveOAuthService::Endpoints oauthEndpoints;
             oauthEndpoints.authorization = base.resolved(QUrl(QStringLiteral("/auth")));
             oauthEndpoints.token = base.resolved(QUrl(QStringLiteral("/token")));
             oauthEndpoints.userInfo = base.resolved(QUrl(QStringLiteral("/userinfo")));
             GoogleDriveOAuthService oauth(session, oauthEndpoints, [](const QUrl&) { return true; });
             GoogleDriveCloudProvider::Endpoints endpoints;
             endpoints.api = base;
             endpoints.web = QUrl(QStringLiteral("https://drive.example"));
             GoogleDriveCloudProvider provider(QStringLiteral("client"), QStringLiteral("secret"),
                                               QStringLiteral("refresh"), {}, session, oauth, defaults, {},
                                               endpoints);
             return failure(
                 QCoro::waitFor(provider.upload(QUrl::fromLocalFile(capture()), QStringLiteral("image/png"),
                                                CloudExpireTime::day1, std::nullopt, {})));
         }},
        {"S3 PUT", "PUT", QStringLiteral("/shots/"),
         [this](const QUrl& base) {
             CloudConfiguration config;
             config.bucket = QStringLiteral("shots");
             config.region = QStringLiteral("eu-west-1");
             config.endpoint = base.toString(QUrl::StripTrailingSlash);
             S3CloudProvider provider(config, QStringLiteral("AK"), QStringLiteral("SK"), session);
             return failure(
                 QCoro::waitFor(provider.upload(QUrl::fromLocalFile(capture()), QStringLiteral("image/png"),
                                                CloudExpireTime::day1, std::nullopt, {})));
         }},
    };

    LocalHTTPServer origin;
    LocalHTTPServer otherPort(answer);
    LocalHTTPServer secondLoopback(answer, QHostAddress(QStringLiteral("127.0.0.2")));
    std::vector<std::pair<const char*, LocalHTTPServer*>> elsewhere{{"another port", &otherPort},
                                                                    {"127.0.0.2", &secondLoopback}};
    std::unique_ptr<LocalHTTPServer> external;
    if (const auto address = nonLoopbackAddress()) {
        external = std::make_unique<LocalHTTPServer>(answer, *address);
        elsewhere.emplace_back("this machine's network address", external.get());
    } else {
        ADD_FAILURE() << "this machine has no non-loopback IPv4 address to redirect to";
    }

    for (const Client& client : clients) {
        for (const int status : {301, 302, 307, 308}) {
            // nullptr: the origin itself
            std::vector<std::pair<const char*, LocalHTTPServer*>> targets{{"the same origin", nullptr}};
            targets.insert(targets.end(), elsewhere.begin(), elsewhere.end());
            for (const auto& [targetName, target] : targets) {
                SCOPED_TRACE(std::string(client.name) + ", " + std::to_string(status) + " to " + targetName);
                LocalHTTPServer* const destination = target ? target : &origin;
                origin.setHandler([&](const LocalHTTPServer::Request& r) -> LocalHTTPServer::Response {
                    if (r.method != client.redirectedMethod ||
                        !r.url().path().startsWith(client.redirectedPath) ||
                        r.url().query().contains(u"moved"))
                        return answer(r);
                    const QString moved =
                        QString::fromUtf8(r.target) +
                        (r.target.contains('?') ? QStringLiteral("&moved=1") : QStringLiteral("?moved=1"));
                    return {status, {}, {{"Location", destination->url(moved).toEncoded()}}};
                });
                const qsizetype heardBefore = destination->requests().size();
                const std::optional<QString> error = client.run(origin.baseURL());

                const QList<LocalHTTPServer::Request> heard = destination->requests().mid(heardBefore);
                if (!target) {
                    // Followed: the origin heard the request again, credential and all.
                    ASSERT_FALSE(heard.isEmpty()) << error.value_or(QString()).toStdString();
                    const auto again = std::find_if(heard.begin(), heard.end(), [](const auto& r) {
                        return r.url().query().contains(u"moved");
                    });
                    ASSERT_NE(again, heard.end()) << error.value_or(QString()).toStdString();
                    EXPECT_FALSE(again->header("Authorization").isEmpty());
                } else {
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
