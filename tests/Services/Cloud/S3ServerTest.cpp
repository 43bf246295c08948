// Against the signature-checking S3 test server that scripts/test starts (ZR_TEST_S3_ENDPOINT).
#include "Services/Cloud/AWSV4Signer.h"
#include "Services/Cloud/R2CloudProvider.h"
#include "Services/Cloud/S3Addressing.h"
#include "Services/Cloud/S3CloudProvider.h"
#include "Services/Cloud/S3ResponseText.h"
#include "Services/Networking/URLSession.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ServerAccess {
    QString endpoint, accessKey, secretKey;
};

// The endpoint alone decides whether a server is present. Key variables that are not set become
// empty strings and would show up later as rejected signatures.
std::optional<ServerAccess> serverAccess() {
    const QString endpoint = QString::fromLocal8Bit(qgetenv("ZR_TEST_S3_ENDPOINT"));
    if (endpoint.isEmpty())
        return std::nullopt;
    return ServerAccess{endpoint, QString::fromLocal8Bit(qgetenv("ZR_TEST_S3_ACCESS_KEY")),
                        QString::fromLocal8Bit(qgetenv("ZR_TEST_S3_SECRET_KEY"))};
}

// Declares `access` in the test's own scope, where the code after it uses it. For that reason it
// cannot be wrapped in a block, and it fits once per scope, as a statement directly in the test
// body.
#define REQUIRE_S3_SERVER()                                                                                  \
    const auto access = serverAccess();                                                                      \
    if (!access)                                                                                             \
    ZR_SKIP_WITHOUT_PEER(                                                                                    \
        "ZR_TEST_S3_ENDPOINT is not set: run through scripts/test, which starts the S3 test server")

// The explicit endpoint sends both provider types to the test server, whatever host they would
// otherwise derive from type and region.
CloudConfiguration configuration(const ServerAccess& access, CloudProviderType type, const QString& bucket,
                                 const QString& region) {
    CloudConfiguration c;
    c.providerType = type;
    c.bucket = bucket;
    c.region = region;
    c.endpoint = access.endpoint;
    c.expireTime = CloudExpireTime::day7;
    return c;
}

// The file is closed on return, so its bytes are on disk before an upload reads it. Writing to the
// same name again replaces the earlier content.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The fixed seed gives the same bytes on each run, and their variety makes swapped or repeated
// parts visible, which a file of zeros would hide. The size must be a multiple of 4, since whole
// 32-bit words are filled: 20,000,000 bytes are 5,000,000 words. A remainder would stay
// uninitialized.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Reads an object back with a signed GET; no value when the server has none.
std::optional<QByteArray> download(URLSession& session, const ServerAccess& access, const QString& bucket,
                                   const QString& key, const QString& region) {
    URLRequest request(S3Addressing::objectURL(QUrl(access.endpoint), bucket, key));
    // A GET has no body, so the payload hash that is signed is the SHA-256 of zero bytes. The
    // signature is made for the region passed in, separately from the provider under test.
    auto signedReq = AWSV4Signer::sign(request, access.accessKey, access.secretKey, region,
                                       QStringLiteral("s3"), AWSV4Signer::sha256Hex(QByteArray()));
    auto result = QCoro::waitFor(session.data(*signedReq));
    // Transport errors and all statuses other than 200 end up as no value. A missing value after
    // an upload can thus also mean a rejected signature, not just an absent object.
    if (!result || result->second.statusCode != 200)
        return std::nullopt;
    return result->first;
}

// Takes one object through upload, overwrite and two deletions, then validates the credentials.
// The steps build on each other through first->key. A failed ASSERT leaves this helper but not the
// test that called it, so checks after the call still run.
void exerciseProvider(CloudProvider& provider, const ServerAccess& access, const QString& bucket,
                      const QString& region) {
    URLSession session;
    QTemporaryDir dir;
    // A name with every character that used to cut the key or break the signature.
    const QString name = QString::fromUtf8("Shot #1 + a?b & café (2).png");
    const QString path = writeFile(dir, name, "first version");

    std::vector<double> fractions;
    // No key is passed, so the provider makes one up, and the overwrite and delete steps use what
    // it returns.
    auto first = QCoro::waitFor(provider.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                                CloudExpireTime::day7, std::nullopt,
                                                [&](double f) { fractions.push_back(f); }));
    ASSERT_TRUE(first) << first.error().localizedDescription().toStdString();
    // The file name is lowered in case and its spaces become dashes, while #, +, ?, & and é stay
    // as they are. Only the end is compared, because the provider puts a part of its own in front.
    EXPECT_TRUE(first->key.endsWith(QString::fromUtf8("-shot-#1-+-a?b-&-café-(2).png")))
        << first->key.toStdString();
    // "first version" is 5 + 1 + 7 = 13 bytes.
    EXPECT_EQ(first->fileSize, 13);
    EXPECT_EQ(download(session, access, bucket, first->key, region), QByteArray("first version"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // The public link addresses the same object.
    EXPECT_EQ(first->publicURL, S3Addressing::objectURL(QUrl(access.endpoint), bucket, first->key));

    writeFile(dir, name, "second, longer version");
    // Passing the existing key makes this an overwrite: the key must come back unchanged, so links
    // already given out now lead to the new content. The new text differs in length too, so a
    // leftover of the old one cannot pass.
    auto second = QCoro::waitFor(provider.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                                 CloudExpireTime::permanent, first->key, {}));
    ASSERT_TRUE(second) << second.error().localizedDescription().toStdString();
    EXPECT_EQ(second->key, first->key);
    EXPECT_EQ(download(session, access, bucket, first->key, region), QByteArray("second, longer version"));

    auto deleted = QCoro::waitFor(provider.deleteObject(first->key));
    ASSERT_TRUE(deleted) << deleted.error().localizedDescription().toStdString();
    EXPECT_EQ(download(session, access, bucket, first->key, region), std::nullopt);
    // Deleting what is already gone succeeds.
    EXPECT_TRUE(QCoro::waitFor(provider.deleteObject(first->key)));

    EXPECT_TRUE(QCoro::waitFor(provider.validate()));
}

} // namespace

TEST(S3Server, UploadOverwriteDeleteAndValidate) {
    REQUIRE_S3_SERVER();
    S3CloudProvider provider(configuration(*access, CloudProviderType::awsS3, QStringLiteral("zr-test"),
                                           QStringLiteral("eu-central-1")),
                             access->accessKey, access->secretKey, URLSession::shared());
    // Bucket and region repeat the provider's configuration, because the helper reads the object
    // back with a request it signs itself.
    exerciseProvider(provider, *access, QStringLiteral("zr-test"), QStringLiteral("eu-central-1"));
}

TEST(S3Server, ValidationFailsForAMissingBucketAndForAWrongSecret) {
    REQUIRE_S3_SERVER();
    // The credentials are right and only the bucket is absent, so the failure has to carry the
    // server's 404 and must not be reported as a credentials problem.
    S3CloudProvider missing(configuration(*access, CloudProviderType::awsS3, QStringLiteral("no-such-bucket"),
                                          QStringLiteral("us-east-1")),
                            access->accessKey, access->secretKey, URLSession::shared());
    auto result = QCoro::waitFor(missing.validate());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), CloudError::Kind::uploadFailed);
    EXPECT_EQ(result.error().statusCode(), 404);

    // The same bucket works in the other tests, which leaves the secret as the one cause.
    // validate() turns the rejection into its own error kind, while the upload below keeps the
    // plain status 403.
    S3CloudProvider wrongSecret(configuration(*access, CloudProviderType::awsS3, QStringLiteral("zr-test"),
                                              QStringLiteral("us-east-1")),
                                access->accessKey, QStringLiteral("not-the-secret"), URLSession::shared());
    auto rejected = QCoro::waitFor(wrongSecret.validate());
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error().kind(), CloudError::Kind::invalidCredentials);

    // The server's answer to a bad signature echoes the string to sign and the key id; neither may
    // reach the error text.
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.png"), "x");
    auto upload = QCoro::waitFor(wrongSecret.upload(QUrl::fromLocalFile(path), QStringLiteral("image/png"),
                                                    CloudExpireTime::day1, std::nullopt, {}));
    ASSERT_FALSE(upload);
    EXPECT_EQ(upload.error().statusCode(), 403);
    const QString text = upload.error().localizedDescription();
    // The short error code has to survive the shortening, since it tells the user what went wrong.
    EXPECT_TRUE(text.contains(QStringLiteral("SignatureDoesNotMatch"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("AWS4-HMAC-SHA256"))) << text.toStdString();
    EXPECT_FALSE(text.contains(access->accessKey)) << text.toStdString();
    // The limit applies to message(), not to localizedDescription(), which adds a prefix with the
    // HTTP status. One character beyond maximumLength is allowed for.
    EXPECT_LE(upload.error().message().size(), S3ResponseText::maximumLength + 1);
}

TEST(S3Server, MultipartUploadOfTwentyMegabytesDownloadsIdentical) {
    REQUIRE_S3_SERVER();
    URLSession session;
    QTemporaryDir dir;
    const QByteArray bytes = randomBytes(20'000'000);
    const QString path = writeFile(dir, QStringLiteral("movie.mp4"), bytes);
    // The uploader is built directly, so the multipart route is taken without depending on how a
    // provider chooses between its ways to upload.
    S3MultipartUploader uploader(access->accessKey, access->secretKey, QStringLiteral("us-east-1"),
                                 QUrl(access->endpoint), QStringLiteral("zr-test"), session,
                                 S3CloudProvider::partSize);
    // The space and the + must be encoded alike in the opening, part and completing requests, or
    // the server would compute a different signature or store another key.
    const QString key = QStringLiteral("zurivedizoduvu/1700000000-0a1b2c3d-big movie+1.mp4");
    std::vector<double> fractions;
    auto result =
        QCoro::waitFor(uploader.upload(QUrl::fromLocalFile(path), key, QStringLiteral("video/mp4"),
                                       CloudExpireTime::day7, [&](double f) { fractions.push_back(f); }));
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result->fileSize, bytes.size());
    // Comparing the whole content proves that the parts were joined in the right order and without
    // gaps, which the size alone would not.
    EXPECT_EQ(download(session, *access, QStringLiteral("zr-test"), key, QStringLiteral("us-east-1")), bytes);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    for (size_t i = 0; i + 1 < fractions.size(); ++i)
        EXPECT_LE(fractions[i], 0.99);
}

TEST(S3Server, R2ProviderSignsWithAutoRegionAgainstTheSameServer) {
    REQUIRE_S3_SERVER();
    RecordingLogger logger;
    // The configured region is deliberately a different one: the provider has to ignore it and
    // sign with "auto", as the check on s3Provider() confirms.
    R2CloudProvider provider(configuration(*access, CloudProviderType::cloudflareR2, QStringLiteral("zr-r2"),
                                           QStringLiteral("eu-west-3")),
                             access->accessKey, access->secretKey, URLSession::shared());
    EXPECT_EQ(provider.providerType(), CloudProviderType::cloudflareR2);
    EXPECT_EQ(provider.s3Provider().region(), QStringLiteral("auto"));
    exerciseProvider(provider, *access, QStringLiteral("zr-r2"), QStringLiteral("auto"));
    // The helper validates once, so one entry is expected. The same count after the failed
    // validation below shows that the success line is not written for a bucket that does not
    // exist.
    EXPECT_EQ(logger.entries(QStringLiteral("R2 credentials validated successfully")).size(), 1u);

    R2CloudProvider missing(
        configuration(*access, CloudProviderType::cloudflareR2, QStringLiteral("absent"), {}),
        access->accessKey, access->secretKey, URLSession::shared());
    EXPECT_FALSE(QCoro::waitFor(missing.validate()));
    EXPECT_EQ(logger.entries(QStringLiteral("R2 credentials validated successfully")).size(), 1u);

    QTemporaryDir dir;
    const QByteArray bytes = randomBytes(12'000'000);
    const QString path = writeFile(dir, QStringLiteral("clip.mov"), bytes);
    // Here the region goes straight to the uploader, so "auto" is also exercised in the signatures
    // of the multipart requests. The read-back below signs with the same region.
    S3MultipartUploader uploader(access->accessKey, access->secretKey, QStringLiteral("auto"),
                                 QUrl(access->endpoint), QStringLiteral("zr-r2"), URLSession::shared(),
                                 S3CloudProvider::partSize);
    auto big =
        QCoro::waitFor(uploader.upload(QUrl::fromLocalFile(path), QStringLiteral("zurivedizoduvu/clip.mov"),
                                       QStringLiteral("video/quicktime"), CloudExpireTime::permanent, {}));
    ASSERT_TRUE(big) << big.error().localizedDescription().toStdString();
    URLSession session;
    EXPECT_EQ(download(session, *access, QStringLiteral("zr-r2"), QStringLiteral("zurivedizoduvu/clip.mov"),
                       QStringLiteral("auto")),
              bytes);
}
