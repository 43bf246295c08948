#include "Services/Cloud/ZelkCloudAPI.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QCoro::Task<URLSessionResult> answering(URLSessionResult result) {
    co_return result;
}
QCoro::Task<CloudResult<ZelkCloudAPI::HTTPExchange>> failingWith(CloudError error) {
    co_return std::unexpected(error);
}

} // namespace

TEST(ZelkCloudAPI, ErrorAnswersMapToCloudErrors) {
    using K = CloudError::Kind;
    auto envelope = [](const char* code, const char* message = "m") {
        return QByteArray(R"({"error":{"code":")") + code + R"(","message":")" + message + R"("}})";
    };
    struct Case {
        int status;
        QByteArray body;
        K kind;
        QString message;
    };
    const Case cases[] = {
        {413, envelope("rate_limited"), K::fileTooLarge, {}},
        {415, envelope("payload_too_large"), K::fileTooLarge, {}},
        {429, envelope("quota_exceeded"), K::quotaExceeded, {}},
        {403, envelope("unsupported_media_type"), K::unsupportedFileType, {}},
        {500, envelope("other", "Something broke"), K::uploadFailed, QStringLiteral("Something broke")},
        {400, R"({"error":{"code":"quota_exceeded"}})", K::uploadFailed, QStringLiteral("bad request")},
        {503, "<html>busy</html>", K::uploadFailed, QStringLiteral("service unavailable")},
        {429, "", K::rateLimited, {}},
        {401, envelope("Quota_Exceeded"), K::uploadFailed, QStringLiteral("m")},
    };
    for (const Case& c : cases) {
        const CloudError e = ZelkCloudAPI::error(c.status, c.body);
        EXPECT_EQ(e.kind(), c.kind) << c.status << " " << c.body.constData();
        if (c.kind == K::uploadFailed) {
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(ZelkCloudAPI, ExpiriesAndQueryEncoding) {
    EXPECT_EQ(ZelkCloudAPI::expireDays(CloudExpireTime::permanent), 7);
    EXPECT_EQ(ZelkCloudAPI::expireDays(CloudExpireTime::day30), 30);
    EXPECT_EQ(ZelkCloudAPI::expireDays(CloudExpireTime::day60), 7);

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(ZelkCloudAPI::storedExpireTime(defaults), CloudExpireTime::day7);
    for (const auto& [stored, expected] :
         std::initializer_list<std::pair<const char*, CloudExpireTime>>{{"14d", CloudExpireTime::day14},
                                                                        {"90d", CloudExpireTime::day7},
                                                                        {"12h", CloudExpireTime::day7}}) {
        defaults.set(ZelkCloudAPI::expireTimeDefaultsKey, QString::fromUtf8(stored));
        EXPECT_EQ(ZelkCloudAPI::storedExpireTime(defaults), expected) << stored;
    }

    EXPECT_EQ(ZelkCloudAPI::percentEncodedQueryValue(QStringLiteral("a b&c.png")),
              QStringLiteral("a%20b%26c.png"));
    EXPECT_EQ(ZelkCloudAPI::percentEncodedQueryValue(QStringLiteral("Az09-._~")), QStringLiteral("Az09-._~"));
    EXPECT_EQ(ZelkCloudAPI::percentEncodedQueryValue(QStringLiteral("+/=")), QStringLiteral("%2B%2F%3D"));
    EXPECT_EQ(ZelkCloudAPI::percentEncodedQueryValue(QString::fromUtf8("é")), QStringLiteral("%C3%A9"));

    EXPECT_EQ(ZelkCloudAPI::endpoint(QStringLiteral("v1/uploads")).path(), QStringLiteral("/v1/uploads"));
    EXPECT_EQ(ZelkCloudAPI::baseURL().scheme(), QStringLiteral("https"));
}

// An address set but unusable is told back as written, less what must not be shown, so that an
// upload can say why it was refused.
TEST(ZelkCloudAPI, TheBaseAddressIsASettingWithTheBuiltInDefault) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    std::optional<QString> unusable;
    EXPECT_EQ(ZelkCloudAPI::baseURL(defaults, &unusable),
              QUrl(QStringLiteral("https://cloud.zurivedizoduvu.app/")));
    EXPECT_FALSE(unusable) << "nothing set is no refusal";
    struct Case {
        const char* stored;
        const char* used;
        const char* refused; // the address an upload names; nullptr: usable
    };
    const Case cases[] = {
        {"https://cloud.example.org", "https://cloud.example.org/", nullptr},
        {" https://example.org/zelk/ ", "https://example.org/zelk/", nullptr},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", nullptr},
        {"http://localhost:8080/", "http://localhost:8080/", nullptr},
        // A device token must not travel in clear, nor a password in the address.
        {"http://cloud.example.org/", "https://cloud.zurivedizoduvu.app/", "http://cloud.example.org/"},
        {"https://user:secret@cloud.example.org/", "https://cloud.zurivedizoduvu.app/",
         "https://cloud.example.org/"},
        {"ftp://cloud.example.org/", "https://cloud.zurivedizoduvu.app/", "ftp://cloud.example.org/"},
        {"https://cloud.example.org/?a=1", "https://cloud.zurivedizoduvu.app/", "https://cloud.example.org/"},
        {"file:///srv/zelk/", "https://cloud.zurivedizoduvu.app/", "file:///srv/zelk/"},
        {"not a url", "https://cloud.zurivedizoduvu.app/", "not a url"},
        {" ", "https://cloud.zurivedizoduvu.app/", nullptr}, // as good as unset
    };
    for (const auto& c : cases) {
        defaults.set(ZelkCloudAPI::baseURLDefaultsKey, QString::fromUtf8(c.stored));
        unusable.reset();
        EXPECT_EQ(ZelkCloudAPI::baseURL(defaults, &unusable), QUrl(QString::fromUtf8(c.used))) << c.stored;
        EXPECT_EQ(unusable, c.refused ? std::optional(QString::fromUtf8(c.refused)) : std::nullopt)
            << c.stored;
    }
}

TEST(ZelkCloudAPI, PerformWrapsTransportOutcomes) {
    for (const auto code :
         {URLError::Code::timedOut, URLError::Code::cannotFindHost, URLError::Code::cannotConnectToHost}) {
        auto unreachable =
            QCoro::waitFor(ZelkCloudAPI::perform(answering(std::unexpected(URLError{code, {}}))));
        ASSERT_FALSE(unreachable);
        EXPECT_EQ(unreachable.error().kind(), CloudError::Kind::hostedCloudUnreachable);
        EXPECT_TRUE(unreachable.error().localizedDescription().startsWith(
            QStringLiteral("Zelk Cloud cannot be reached, so nothing was uploaded: ")));
    }
    auto lost = QCoro::waitFor(ZelkCloudAPI::perform(
        answering(std::unexpected(URLError{URLError::Code::networkConnectionLost, {}}))));
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().kind(), CloudError::Kind::networkError);

    auto notHttp =
        QCoro::waitFor(ZelkCloudAPI::perform(answering(std::pair{QByteArray("x"), URLResponse{}})));
    ASSERT_FALSE(notHttp);
    EXPECT_EQ(notHttp.error().kind(), CloudError::Kind::invalidResponse);

    auto ok =
        QCoro::waitFor(ZelkCloudAPI::perform(answering(std::pair{QByteArray("x"), URLResponse::http(500)})));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->second.statusCode, 500);

    auto passed = QCoro::waitFor(ZelkCloudAPI::perform(failingWith(CloudError::quotaExceeded())));
    ASSERT_FALSE(passed);
    EXPECT_EQ(passed.error().kind(), CloudError::Kind::quotaExceeded);
}
