// The hosted cloud's device identity and provider against a scripted fake of the service on 127.0.0.1.
#include "Services/Cloud/ZelkCloudProvider.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/Networking/URLSession.h"
#include "support/LocalHTTPServer.h"
#include "support/MemoryDeviceTokens.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The hosted service: registration hands out tokens "t1", "t2", ...; uploads accept only the
// current token; the script can refuse or change answers per path.
struct FakeHostedCloud {
    LocalHTTPServer server;
    int issued = 0;
    QString validToken;
    std::function<std::optional<LocalHTTPServer::Response>(const LocalHTTPServer::Request&)> override;

    FakeHostedCloud() {
        server.setHandler([this](const LocalHTTPServer::Request& r) { return answer(r); });
    }
    LocalHTTPServer::Response answer(const LocalHTTPServer::Request& r) {
        if (override)
            if (auto special = override(r))
                return *special;
        const QString path = r.url().path();
        if (r.method == "POST" && path == QLatin1String("/v1/devices")) {
            validToken = QStringLiteral("t%1").arg(++issued);
            return LocalHTTPServer::json(201, QJsonDocument(QJsonObject{{"token", validToken}}).toJson());
        }
        if (r.header("Authorization") != "Bearer " + validToken.toUtf8())
            return LocalHTTPServer::json(401,
                                         R"({"error":{"code":"unauthorized","message":"Token rejected"}})");
        if (path == QLatin1String("/v1/usage"))
            return LocalHTTPServer::json(200,
                                         R"({"objectCount":3,"totalBytes":300,"quotaBytes":1000,)"
                                         R"("maxUploadBytes":100,"uploadsToday":2,"dailyUploadLimit":50})");
        if (path.startsWith(QLatin1String("/v1/uploads")) && (r.method == "POST" || r.method == "PUT")) {
            const QString id = r.method == "PUT" ? path.section(QLatin1Char('/'), 3)
                                                 : QStringLiteral("up-%1").arg(r.bodySize);
            return LocalHTTPServer::json(
                200, QJsonDocument(QJsonObject{{"id", id},
                                               {"url", QStringLiteral("https://z.example/") + id},
                                               {"size", r.bodySize},
                                               {"expiresAt", 1700000000}})
                         .toJson());
        }
        if (r.method == "DELETE")
            return {204, {}, {}};
        return {404, "no route", {}};
    }
};

class ZelkCloudTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes) {
        writeTestFile(home.filePath(name), bytes);
        return home.filePath(name);
    }
    TempHome home;
    RecordingLogger logger;
    FakeHostedCloud cloud;
    URLSession session;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{cloud.server.baseURL(), session, tokens, QStringLiteral("1.2.3")};
    ZelkCloudProvider provider{cloud.server.baseURL(), session, identity};
};

} // namespace

TEST_F(ZelkCloudTest, ConcurrentTokenRequestsShareOneRegistration) {
    auto first = identity.token();
    auto second = identity.token();
    auto a = QCoro::waitFor(std::move(first));
    auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, QStringLiteral("t1"));
    EXPECT_EQ(*b, QStringLiteral("t1"));
    ASSERT_EQ(cloud.server.requests("POST", QStringLiteral("/v1/devices")).size(), 1);
    EXPECT_EQ(cloud.server.requests()[0].body, R"({"appVersion":"1.2.3"})");
    EXPECT_EQ(cloud.server.requests()[0].header("Content-Type"), "application/json");
    EXPECT_EQ(tokens.saves, 1);

    // A refusal of an old token after another request renewed it costs no second registration.
    auto renewed = QCoro::waitFor(identity.renewToken(QStringLiteral("t0")));
    EXPECT_EQ(*renewed, QStringLiteral("t1"));
    EXPECT_EQ(cloud.issued, 1);
}

TEST_F(ZelkCloudTest, RegistrationFailuresCacheNothing) {
    int calls = 0;
    cloud.override = [&](const LocalHTTPServer::Request& r) -> std::optional<LocalHTTPServer::Response> {
        if (r.url().path() != QLatin1String("/v1/devices"))
            return std::nullopt;
        ++calls;
        if (calls == 1)
            return LocalHTTPServer::json(200, R"({"token":""})");
        if (calls == 2)
            return LocalHTTPServer::json(429, "");
        return std::nullopt;
    };
    EXPECT_EQ(QCoro::waitFor(identity.token()).error().kind(), CloudError::Kind::invalidResponse);
    EXPECT_EQ(QCoro::waitFor(identity.token()).error().kind(), CloudError::Kind::rateLimited);
    tokens.saveFails = true;
    EXPECT_EQ(*QCoro::waitFor(identity.token()), QStringLiteral("t1"));
    EXPECT_EQ(*QCoro::waitFor(identity.token()), QStringLiteral("t1")); // from memory
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(
        logger.entriesWithPrefix(QStringLiteral("Zelk Cloud device token could not be saved to Keychain"))
            .empty());

    MemoryDeviceTokens locked;
    locked.loadError = CloudError::keychainError(QStringLiteral("locked"));
    ZelkCloudDeviceIdentity lockedIdentity(cloud.server.baseURL(), session, locked);
    EXPECT_EQ(QCoro::waitFor(lockedIdentity.token()).error().kind(), CloudError::Kind::keychainError);
    EXPECT_EQ(calls, 3);
}

// No service answers at the hosted cloud's address: the upload fails with a text that says so.
TEST_F(ZelkCloudTest, AnUploadToAHostedCloudThatDoesNotAnswerSaysSo) {
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:1/"));
    ZelkCloudDeviceIdentity absentIdentity(nowhere, session, tokens);
    ZelkCloudProvider absent(nowhere, session, absentIdentity);
    const QString path = file(QStringLiteral("shot.png"), QByteArray(64, 'x'));
    auto result = QCoro::waitFor(absent.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                               CloudExpireTime::day7, std::nullopt, {}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), CloudError::Kind::hostedCloudUnreachable);
    EXPECT_TRUE(result.error().localizedDescription().startsWith(
        QStringLiteral("Zelk Cloud cannot be reached, so nothing was uploaded: ")))
        << result.error().localizedDescription().toStdString();
}

TEST_F(ZelkCloudTest, UploadsStreamTheFileWithTheExpiryAsDays) {
    std::vector<double> progress;
    const QString path = file(QStringLiteral("My Shot (1).png"), QByteArray(4096, 'x'));
    auto result = QCoro::waitFor(provider.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                                 CloudExpireTime::day90, std::nullopt,
                                                 [&](double p) { progress.push_back(p); }));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    const auto uploads = cloud.server.requests("POST", QStringLiteral("/v1/uploads"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].target, "/v1/uploads?filename=My%20Shot%20%281%29.png&expireDays=7");
    EXPECT_EQ(uploads[0].bodySize, 4096);
    EXPECT_EQ(uploads[0].header("Content-Type"), "image/png");
    EXPECT_EQ(result->key, QStringLiteral("up-4096"));
    EXPECT_EQ(result->uploadedAt.toSecsSinceEpoch(), 1700000000 - 7 * 86400);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(ZelkCloudTest, OverwritesFallBackToNewUploadsAndRefusedTokensRenewOnce) {
    const QUrl url = QUrl::fromLocalFile(file(QStringLiteral("a.png"), "abc"));
    // No token stored: no PUT, the device registers and the file goes out by POST.
    auto fresh = QCoro::waitFor(
        provider.upload(url, QStringLiteral("image/png"), CloudExpireTime::day14, QStringLiteral("old"), {}));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(cloud.server.requests("PUT").isEmpty());
    EXPECT_EQ(cloud.server.requests("POST", QStringLiteral("/v1/uploads"))[0].url().query(),
              QStringLiteral("filename=a.png&expireDays=14"));

    // Known token: PUT in place; a 404 there uploads anew.
    auto overwritten = QCoro::waitFor(
        provider.upload(url, QStringLiteral("image/png"), CloudExpireTime::day1, QStringLiteral("up-3"), {}));
    EXPECT_EQ(overwritten->key, QStringLiteral("up-3"));
    cloud.override = [](const LocalHTTPServer::Request& r) -> std::optional<LocalHTTPServer::Response> {
        if (r.method == "PUT")
            return LocalHTTPServer::Response{404, {}, {}};
        return std::nullopt;
    };
    auto replaced = QCoro::waitFor(provider.upload(url, QStringLiteral("image/png"), CloudExpireTime::day1,
                                                   QStringLiteral("gone/../../v1/usage"), {}));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->key, QStringLiteral("up-3"));
    EXPECT_EQ(cloud.server.requests("PUT").back().url().path(QUrl::FullyEncoded),
              QStringLiteral("/v1/uploads/gone%2F..%2F..%2Fv1%2Fusage"));
    cloud.override = {};

    // The service forgets the device: one renewal, one more attempt, one new registration.
    cloud.validToken = QStringLiteral("rotated");
    auto usage = QCoro::waitFor(provider.fetchUsage());
    ASSERT_TRUE(usage) << usage.error().localizedDescription().toStdString();
    EXPECT_EQ(usage->dailyUploadLimit, 50);
    EXPECT_EQ(cloud.issued, 2);
    EXPECT_TRUE(logger.contains(QStringLiteral("Zelk Cloud device token rejected; registering again")));
}

TEST_F(ZelkCloudTest, DeletionNeverRegistersAndAcceptsWhatIsAlreadyGone) {
    EXPECT_TRUE(QCoro::waitFor(provider.deleteObject(QStringLiteral("x"))));
    EXPECT_TRUE(cloud.server.requests().isEmpty());
    EXPECT_TRUE(
        logger.contains(QStringLiteral("Zelk Cloud delete skipped; no device token on this computer")));

    tokens.token = QStringLiteral("stale");
    ZelkCloudDeviceIdentity known(cloud.server.baseURL(), session, tokens);
    ZelkCloudProvider withToken(cloud.server.baseURL(), session, known);
    auto refused = QCoro::waitFor(withToken.deleteObject(QStringLiteral("x")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), CloudError::Kind::uploadFailed);
    EXPECT_EQ(refused.error().statusCode(), 401);
    EXPECT_EQ(cloud.issued, 0);
    cloud.validToken = QStringLiteral("stale");
    cloud.override = [](const LocalHTTPServer::Request&) -> std::optional<LocalHTTPServer::Response> {
        return LocalHTTPServer::Response{404, {}, {}};
    };
    EXPECT_TRUE(QCoro::waitFor(withToken.deleteObject(QStringLiteral("x"))));
}

TEST_F(ZelkCloudTest, AStoppedUploadEndsAsCancelled) {
    const QString path = file(QStringLiteral("big.mov"), QByteArray(8 * 1024 * 1024, 'v'));
    std::stop_source stop;
    stop.request_stop();
    tokens.token = QStringLiteral("t0");
    cloud.validToken = QStringLiteral("t0");
    auto result = QCoro::waitFor(provider.upload(QUrl::fromLocalFile(path), QStringLiteral("video/quicktime"),
                                                 CloudExpireTime::day7, std::nullopt, {}, stop.get_token()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), CloudError::Kind::networkError);
    EXPECT_EQ(result.error().urlError()->code, URLError::Code::cancelled);
}
