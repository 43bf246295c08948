/*
 * Runs one R2 provider through upload, validation, deletion and expiration against a fake session
 * whose handler is swapped between steps. The provider passes its work to an inner S3 provider, so
 * the requests are S3 ones, while the log lines carry R2 wording. The session keeps its exchanges
 * for the whole test, which lets the last loop check the signing scope of the requests from the
 * earlier steps together.
 */
#include "Services/Cloud/R2CloudProvider.h"
#include "support/FakeURLSession.h"
#include "support/RecordingLogger.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(R2CloudProvider, ForwardsToS3WithTheAutoRegionAndLogsEachOperation) {
    RecordingLogger logger;
    FakeURLSession session;
    CloudConfiguration config;
    config.providerType = CloudProviderType::cloudflareR2;
    config.bucket = QStringLiteral("shots");
    config.region = QStringLiteral("eu-west-1");
    config.endpoint = QStringLiteral("https://acct.r2.example");
    // The configured region is eu-west-1, yet the signatures checked below carry "auto" in their
    // scope, so the provider must replace the region before it signs.
    R2CloudProvider provider(config, QStringLiteral("AK"), QStringLiteral("SK"), session);
    EXPECT_EQ(provider.providerType(), CloudProviderType::cloudflareR2);
    EXPECT_EQ(provider.s3Provider().providerType(), CloudProviderType::awsS3);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("My Shot.png")));
    file.open(QIODevice::WriteOnly);
    file.write("png");
    file.close();
    session.setHandler([&](const FakeURLSession::Exchange&) {
        // The start line is written before any request goes out.
        EXPECT_TRUE(logger.contains(QStringLiteral("R2 upload starting: My Shot.png")));
        return FakeURLSession::http(200);
    });
    ASSERT_TRUE(
        QCoro::waitFor(provider.upload(QUrl::fromLocalFile(file.fileName()), QStringLiteral("image/png"),
                                       CloudExpireTime::day1, std::nullopt, {})));
    EXPECT_TRUE(session.exchanges().back().request.value("Authorization")->contains("/auto/s3/aws4_request"));

    session.setHandler([](const FakeURLSession::Exchange&) { return FakeURLSession::http(403); });
    auto invalid = QCoro::waitFor(provider.validate());
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().kind(), CloudError::Kind::invalidCredentials);
    EXPECT_FALSE(logger.contains(QStringLiteral("R2 credentials validated successfully")));

    // The 403 answer has to be replaced first, since a handler stays in force until the next one
    // is set.
    session.setHandler([](const FakeURLSession::Exchange&) { return FakeURLSession::http(204); });
    EXPECT_TRUE(QCoro::waitFor(provider.deleteObject(QStringLiteral("zurivedizoduvu/k"))));
    EXPECT_TRUE(logger.contains(QStringLiteral("R2 delete: zurivedizoduvu/k")));
    EXPECT_TRUE(QCoro::waitFor(provider.removeExpiration()));
    EXPECT_TRUE(logger.contains(QStringLiteral("R2 removeExpiration")));
    // The GET is answered with 404, so setExpiration must succeed when there are no existing rules
    // to read. Other methods get 200, which also lets the HEAD of the final validate pass.
    session.setHandler([](const FakeURLSession::Exchange& e) {
        return FakeURLSession::http(e.request.httpMethod == "GET" ? 404 : 200);
    });
    EXPECT_TRUE(QCoro::waitFor(provider.setExpiration(14)));
    EXPECT_TRUE(logger.contains(QStringLiteral("R2 setExpiration: 14 days")));
    EXPECT_TRUE(QCoro::waitFor(provider.validate()));
    // Exactly one entry, although validate ran twice: the earlier 403 run must not have logged
    // success.
    EXPECT_EQ(logger.entries(QStringLiteral("R2 credentials validated successfully")).size(), 1u);
    for (const auto& e : session.exchanges())
        EXPECT_TRUE(e.request.value("Authorization")->contains("/auto/s3/aws4_request"));
}
