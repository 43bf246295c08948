/*
 * Checks the S3 provider from the outside: each test builds it over a fake session, runs an
 * operation to completion, then inspects the recorded requests, the returned value or error, and
 * in some tests the log. The handler set on the session decides the answer, so a test sets it
 * before the call it is meant for. Exchanges pile up in the session, which is why tests read the
 * last one or count from a known start. Key and link building are checked without sending
 * anything.
 */
#include "Services/Cloud/S3CloudProvider.h"
#include "support/FakeURLSession.h"
#include "support/RecordingLogger.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The defaults give a plain HTTP endpoint on a non-standard port, so tests can see the port
// carried into both the URL and the Host header. Passing std::nullopt as the endpoint makes the
// provider derive one from the region.
CloudConfiguration s3Config(std::optional<QString> endpoint = QStringLiteral("http://127.0.0.1:9000"),
                            QString region = QStringLiteral("eu-west-1"),
                            std::optional<QString> domain = {}) {
    CloudConfiguration c;
    c.bucket = QStringLiteral("shots");
    c.region = region;
    c.endpoint = endpoint;
    c.customDomain = domain;
    return c;
}

// The file is closed when the local QFile is destroyed, so the provider later opens it by path
// with its full size in place. The directory must outlive the upload, because QTemporaryDir
// removes its contents on destruction.
QString makeFile(const QTemporaryDir& dir, const QString& name, qint64 size) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.resize(size); // sparse: large files cost nothing
    return file.fileName();
}

} // namespace

TEST(S3CloudProvider, ObjectKeysFollowTheNamingScheme) {
    // The name is lower-cased and its spaces become hyphens, but the extension keeps its case:
    // "Screen Shot 1.PNG" ends up as "screen-shot-1.PNG", after the timestamp and eight hex
    // digits.
    const QString key = S3CloudProvider::generateObjectKey(QStringLiteral("Screen Shot 1.PNG"), 1700000000);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^zurivedizoduvu/1700000000-[0-9a-f]{8}-screen-shot-1\\.PNG$"))
            .match(key)
            .hasMatch())
        << key.toStdString();
    // The dot before the extension is written even when there is no extension, so "notes" ends in
    // "notes.". A leading dot does not start an extension either, hence ".hidden" becomes
    // ".hidden.".
    EXPECT_TRUE(
        S3CloudProvider::generateObjectKey(QStringLiteral("notes"), 1).endsWith(QStringLiteral("-notes.")));
    EXPECT_TRUE(S3CloudProvider::generateObjectKey(QStringLiteral(".hidden"), 1)
                    .endsWith(QStringLiteral("-.hidden.")));
    // Same name and same timestamp must still give different keys. Only the hex part can differ
    // here, and it keeps two uploads within one second from overwriting each other.
    EXPECT_NE(S3CloudProvider::generateObjectKey(QStringLiteral("a.png"), 1),
              S3CloudProvider::generateObjectKey(QStringLiteral("a.png"), 1));
}

TEST(S3CloudProvider, EndpointRegionAndPublicLinks) {
    FakeURLSession session;
    // An empty region falls back to us-east-1, and the missing endpoint is then built from that
    // region, not from the empty string.
    S3CloudProvider aws(s3Config(std::nullopt, QString()), QStringLiteral("AK"), QStringLiteral("SK"),
                        session);
    EXPECT_EQ(aws.region(), QStringLiteral("us-east-1"));
    EXPECT_EQ(aws.endpoint(), QUrl(QStringLiteral("https://s3.us-east-1.amazonaws.com")));
    // The "#" has to be percent-encoded, otherwise the rest of the key would be read as a URL
    // fragment. The slash inside the key stays a path separator.
    EXPECT_EQ(aws.generatePublicURL(QStringLiteral("zurivedizoduvu/a b#c.png")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://s3.us-east-1.amazonaws.com/shots/zurivedizoduvu/a%20b%23c.png"));

    struct Case {
        std::optional<QString> endpoint, domain;
        const char* link;
    };
    const Case cases[] = {
        {QStringLiteral("https://e.example"), QStringLiteral("cdn.example"),
         "https://cdn.example/zurivedizoduvu/k.png"},
        {QStringLiteral("https://e.example"), QStringLiteral("http://cdn.example"),
         "http://cdn.example/zurivedizoduvu/k.png"},
        {QStringLiteral("https://e.example"), QStringLiteral("cdn.example/"),
         "https://cdn.example//zurivedizoduvu/k.png"},
        {QStringLiteral("https://e.example"), QString(), "https://e.example/shots/zurivedizoduvu/k.png"},
        {QStringLiteral("https://e.example/"), std::nullopt, "https://e.example//shots/zurivedizoduvu/k.png"},
        {QStringLiteral("https://e.example/base"), std::nullopt,
         "https://e.example/base/shots/zurivedizoduvu/k.png"},
    };
    // An endpoint that is no URL fails the operation instead of sending anything.
    S3CloudProvider broken(s3Config(QStringLiteral("http://exa mple:port")), QStringLiteral("AK"),
                           QStringLiteral("SK"), session);
    auto invalid = QCoro::waitFor(broken.validate());
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().kind(), CloudError::Kind::signingFailed);
    EXPECT_TRUE(session.exchanges().empty());

    for (const Case& c : cases) {
        S3CloudProvider p(s3Config(c.endpoint, QStringLiteral("r"), c.domain), QStringLiteral("AK"),
                          QStringLiteral("SK"), session);
        EXPECT_EQ(p.generatePublicURL(QStringLiteral("zurivedizoduvu/k.png"))
                      .toString(QUrl::FullyEncoded)
                      .toStdString(),
                  c.link);
    }
}

TEST(S3CloudProvider, SingleUploadSendsOneSignedPutWithItsHeaders) {
    RecordingLogger logger;
    FakeURLSession session;
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("shot.png"), 1000);
    S3CloudProvider provider(s3Config(), QStringLiteral("AKID"), QStringLiteral("SK"), session);

    std::vector<double> fractions;
    auto result = QCoro::waitFor(provider.upload(
        QUrl::fromLocalFile(path), QStringLiteral("image/png"), CloudExpireTime::day7,
        QStringLiteral("zurivedizoduvu/old key.png"), [&](double f) { fractions.push_back(f); }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->key, QStringLiteral("zurivedizoduvu/old key.png"));
    EXPECT_EQ(result->fileSize, 1000);
    // Exact comparison of doubles works here because 0.5 and 1.0 have exact binary forms. The list
    // also pins the number of callbacks and that the last one reports completion.
    EXPECT_EQ(fractions, (std::vector<double>{0.5, 1.0}));
    // A copy taken now, so the reference into it below does not depend on what the session records
    // during the second upload.
    const auto exchanges = session.exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    const URLRequest& r = exchanges[0].request;
    EXPECT_EQ(r.httpMethod, "PUT");
    EXPECT_EQ(r.url.toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9000/shots/zurivedizoduvu/old%20key.png"));
    EXPECT_EQ(r.value("Host"), "127.0.0.1:9000");
    // Seven days in seconds: 7 * 24 * 3600 = 604800.
    EXPECT_EQ(r.value("Cache-Control"), "public, max-age=604800");
    EXPECT_EQ(r.value("Content-Length"), "1000");
    // Signature Version 4 wants the signed header names in lower case and sorted, so a new header
    // on the upload changes this list as well as the request.
    EXPECT_TRUE(r.value("Authorization")
                    ->contains("SignedHeaders=cache-control;content-length;content-type;host;x-amz-content-"
                               "sha256;x-amz-date"));
    EXPECT_TRUE(r.value("Authorization")->contains("/eu-west-1/s3/aws4_request"));
    EXPECT_EQ(exchanges[0].body.size(), 1000);
    EXPECT_TRUE(logger.contains(QStringLiteral("S3 upload succeeded: zurivedizoduvu/old key.png → "
                                               "http://127.0.0.1:9000/shots/zurivedizoduvu/old%20key.png")));

    // A permanent object has no expiry to turn into a max-age, so the header must be left out
    // altogether. With no existing key passed, this call makes up its own.
    auto permanent = QCoro::waitFor(provider.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                                    CloudExpireTime::permanent, std::nullopt, {}));
    ASSERT_TRUE(permanent);
    EXPECT_FALSE(session.exchanges().back().request.value("Cache-Control"));
}

TEST(S3CloudProvider, UploadFailures) {
    FakeURLSession session;
    QTemporaryDir dir;
    S3CloudProvider provider(s3Config(), QStringLiteral("AKID"), QStringLiteral("SK"), session);
    // The parent directory does not exist either. The error names only the last path component,
    // "b.png", and must arise before any request is sent.
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone/b.png")));
    auto notFound =
        QCoro::waitFor(provider.upload(missing, QStringLiteral("image/png"), CloudExpireTime::day1, {}, {}));
    ASSERT_FALSE(notFound);
    EXPECT_EQ(notFound.error().kind(), CloudError::Kind::fileNotFound);
    EXPECT_EQ(notFound.error().localizedDescription(), QStringLiteral("File not found: b.png"));
    EXPECT_TRUE(session.exchanges().empty());

    const QUrl file = QUrl::fromLocalFile(makeFile(dir, QStringLiteral("a.png"), 10));
    struct Case {
        URLSessionResult answer;
        CloudError::Kind kind;
        int status;
        QString message;
    };
    const QByteArray xml = "<Error><Code>AccessDenied</Code></Error>";
    // The body becomes the error message when it is valid UTF-8, and an empty body gives an empty
    // message. The bytes ff fe cannot be decoded, so that case gets the fallback text. The last
    // two cases have no HTTP status to report, which leaves it at 0: one is a transport failure,
    // the other a default-constructed response that is not accepted as an HTTP answer.
    const Case cases[] = {
        {FakeURLSession::http(403, xml), CloudError::Kind::uploadFailed, 403, QString::fromUtf8(xml)},
        {FakeURLSession::http(500), CloudError::Kind::uploadFailed, 500, QString()},
        {FakeURLSession::http(500, "\xff\xfe"), CloudError::Kind::uploadFailed, 500,
         QStringLiteral("No response body")},
        {FakeURLSession::failure(URLError::Code::timedOut), CloudError::Kind::networkError, 0, QString()},
        {std::pair{QByteArray(), URLResponse{}}, CloudError::Kind::invalidResponse, 0, QString()},
    };
    for (const Case& c : cases) {
        // Capturing the case by reference is fine because the upload finishes inside the same
        // iteration, and the next one installs a new handler.
        session.setHandler([&](const FakeURLSession::Exchange&) { return c.answer; });
        auto result =
            QCoro::waitFor(provider.upload(file, QStringLiteral("image/png"), CloudExpireTime::day1, {}, {}));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_EQ(result.error().statusCode(), c.status);
        EXPECT_EQ(result.error().message(), c.message);
    }
}

TEST(S3CloudProvider, ErrorBodiesLoseEchoedSecretsAndAreCutShort) {
    RecordingLogger logger;
    FakeURLSession session;
    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(makeFile(dir, QStringLiteral("a.png"), 10));
    S3CloudProvider provider(s3Config(), QStringLiteral("AKIAVERYSECRETID"), QStringLiteral("SK"), session);
    // The key id occurs twice, once in its own element and once in free text, since the two are
    // handled differently. The 2000 filler bytes push the body well past the length limit.
    const QByteArray body =
        "<Error><Code>SignatureDoesNotMatch</Code><AWSAccessKeyId>AKIAVERYSECRETID</AWSAccessKeyId>"
        "<StringToSign>AWS4-HMAC-SHA256\n20240101T000000Z\nscope\nabc</StringToSign>"
        "<CanonicalRequest>PUT\n/x</CanonicalRequest><Message>key AKIAVERYSECRETID</Message>" +
        QByteArray(2000, 'z') + "</Error>";
    session.setHandler([&](const FakeURLSession::Exchange&) { return FakeURLSession::http(403, body); });
    auto result =
        QCoro::waitFor(provider.upload(file, QStringLiteral("image/png"), CloudExpireTime::day1, {}, {}));
    ASSERT_FALSE(result);
    const QString message = result.error().message();
    // The elements for the key id, string to sign and canonical request vanish whole, so Message
    // follows Code directly. The id left in the message text is replaced with "(access key)".
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("<Error><Code>SignatureDoesNotMatch</Code><Message>key (access key)")));
    EXPECT_FALSE(message.contains(QStringLiteral("AKIAVERYSECRETID")));
    EXPECT_FALSE(message.contains(QStringLiteral("AWS4-HMAC-SHA256")));
    EXPECT_LE(message.size(), 501);
    // Without this guard the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(logger.entries().empty());
    for (const auto& entry : logger.entries())
        EXPECT_FALSE(entry.message.contains(QStringLiteral("AKIAVERYSECRETID")));
}

TEST(S3CloudProvider, LargeFilesGoToTheMultipartUploaderWithTheSameKey) {
    FakeURLSession session;
    // Only the initiate request has the bare query "uploads". The other requests get an ETag,
    // which the uploader needs from each part in order to list it in the completing request.
    session.setHandler([](const FakeURLSession::Exchange& e) {
        if (e.request.url.query() == QLatin1String("uploads"))
            return FakeURLSession::http(
                200,
                "<InitiateMultipartUploadResult><UploadId>U1</UploadId></InitiateMultipartUploadResult>");
        return FakeURLSession::http(200, {}, {{"ETag", "\"tag\""}});
    });
    QTemporaryDir dir;
    S3CloudProvider provider(s3Config(), QStringLiteral("AK"), QStringLiteral("SK"), session);

    // A file of exactly the threshold size still goes out as one PUT; the switch to multipart
    // needs at least one byte more.
    const QUrl atThreshold =
        QUrl::fromLocalFile(makeFile(dir, QStringLiteral("a.mov"), S3CloudProvider::multipartThreshold));
    ASSERT_TRUE(
        QCoro::waitFor(provider.upload(atThreshold, QStringLiteral("video/quicktime"), CloudExpireTime::day1,
                                       QStringLiteral("zurivedizoduvu/a.mov"), {})));
    EXPECT_EQ(session.exchanges().size(), 1u);

    const QUrl over =
        QUrl::fromLocalFile(makeFile(dir, QStringLiteral("b.mov"), S3CloudProvider::multipartThreshold + 1));
    auto result =
        QCoro::waitFor(provider.upload(over, QStringLiteral("video/quicktime"), CloudExpireTime::day1,
                                       QStringLiteral("zurivedizoduvu/b.mov"), {}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->key, QStringLiteral("zurivedizoduvu/b.mov"));
    EXPECT_EQ(result->fileSize, S3CloudProvider::multipartThreshold + 1);
    // initiate, six parts (five full, one of a single byte), complete
    const auto exchanges = session.exchanges();
    // The first exchange is the single PUT from above, followed by 1 initiate + 6 parts + 1
    // complete = 8. Index 0 is that PUT, 1 the initiate, 2 to 7 the parts and 8 the completion, so
    // index 7 is the one-byte remainder.
    ASSERT_EQ(exchanges.size(), 1u + 8u);
    EXPECT_EQ(exchanges[1].request.url.query(), QStringLiteral("uploads"));
    EXPECT_EQ(exchanges[7].body.size(), 1);
}

TEST(S3CloudProvider, ValidationAcceptsOnlyARealSuccess) {
    RecordingLogger logger;
    FakeURLSession session;
    S3CloudProvider provider(s3Config(), QStringLiteral("AK"), QStringLiteral("SK"), session);
    struct Case {
        int status;
        std::optional<CloudError::Kind> failure;
    };
    // Only 2xx passes. A redirect, a missing bucket and a refused method are all failures, and 403
    // alone is reported as bad credentials instead of a failed upload.
    const Case cases[] = {{200, {}},
                          {204, {}},
                          {301, CloudError::Kind::uploadFailed},
                          {400, CloudError::Kind::uploadFailed},
                          {403, CloudError::Kind::invalidCredentials},
                          {404, CloudError::Kind::uploadFailed},
                          {405, CloudError::Kind::uploadFailed},
                          {500, CloudError::Kind::uploadFailed}};
    for (const Case& c : cases) {
        // The log is emptied for each status, because the success line from the 200 and 204 cases
        // would otherwise still be there when the failing ones check that it is absent.
        logger.clear();
        session.setHandler([&](const FakeURLSession::Exchange&) { return FakeURLSession::http(c.status); });
        auto result = QCoro::waitFor(provider.validate());
        EXPECT_EQ(session.exchanges().back().request.httpMethod, "HEAD");
        EXPECT_EQ(session.exchanges().back().request.url.path(), QStringLiteral("/shots"));
        if (!c.failure) {
            EXPECT_TRUE(result) << c.status;
            EXPECT_TRUE(logger.contains(QStringLiteral("S3 credentials validated successfully")));
            continue;
        }
        ASSERT_FALSE(result) << c.status;
        EXPECT_EQ(result.error().kind(), *c.failure) << c.status;
        // The status is part of the text, so 404 reads "Upload failed (HTTP 404): Bucket
        // validation failed". Invalid credentials are left out of this check, as they do not use
        // that wording.
        if (*c.failure == CloudError::Kind::uploadFailed) {
            EXPECT_EQ(result.error().localizedDescription(),
                      QStringLiteral("Upload failed (HTTP %1): Bucket validation failed").arg(c.status));
        }
        EXPECT_FALSE(logger.contains(QStringLiteral("S3 credentials validated successfully")));
    }
    session.setHandler([](const FakeURLSession::Exchange&) {
        return FakeURLSession::failure(URLError::Code::cannotFindHost);
    });
    // Unlike upload, which wraps a transport failure as networkError, validate passes it on, so
    // the caller can still read the URL error code.
    auto offline = QCoro::waitFor(provider.validate());
    ASSERT_FALSE(offline);
    EXPECT_EQ(offline.error().kind(), CloudError::Kind::platform); // the session's error, unchanged
    EXPECT_EQ(offline.error().urlError()->code, URLError::Code::cannotFindHost);
}

TEST(S3CloudProvider, DeletionTreatsAMissingObjectAsDone) {
    FakeURLSession session;
    S3CloudProvider provider(s3Config(), QStringLiteral("AK"), QStringLiteral("SK"), session);
    // Accepting 404 makes deletion repeatable: a second delete of the same key succeeds as well.
    for (int status : {200, 204, 404}) {
        session.setHandler([&](const FakeURLSession::Exchange&) { return FakeURLSession::http(status); });
        EXPECT_TRUE(QCoro::waitFor(provider.deleteObject(QStringLiteral("zurivedizoduvu/a+b.png"))))
            << status;
    }
    // The plus sign goes out as %2B, since some servers read a bare "+" in a URL as a space and
    // would then look for another key.
    EXPECT_EQ(session.exchanges().back().request.url.toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9000/shots/zurivedizoduvu/a%2Bb.png"));
    session.setHandler([](const FakeURLSession::Exchange&) { return FakeURLSession::http(403, "denied"); });
    auto denied = QCoro::waitFor(provider.deleteObject(QStringLiteral("k")));
    ASSERT_FALSE(denied);
    // Deletion has no error kind of its own here: the text keeps the upload prefix and adds
    // "Delete failed: " before the response body.
    EXPECT_EQ(denied.error().localizedDescription(),
              QStringLiteral("Upload failed (HTTP 403): Delete failed: denied"));
}
