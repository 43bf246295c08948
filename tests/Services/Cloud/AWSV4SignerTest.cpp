#include "Services/Cloud/AWSV4Signer.h"
#include "Services/Cloud/S3Addressing.h"

#include "support/PeerSkip.h"
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QString exampleAccessKey = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
const QString exampleSecretKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
const QDateTime exampleInstant(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);
const QString emptyHash = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

AWSV4Signer::Signing signExample(const QString& method, const QString& url, const HTTPHeaderList& headers,
                                 const QString& payloadHash) {
    URLRequest request{QUrl(url)};
    request.httpMethod = method.toUtf8();
    for (const auto& [name, value] : headers)
        request.setValue(value, name);
    auto signing =
        AWSV4Signer::signAt(request, exampleAccessKey, exampleSecretKey, QStringLiteral("us-east-1"),
                            QStringLiteral("s3"), payloadHash, exampleInstant);
    EXPECT_TRUE(signing);
    return signing.value_or(AWSV4Signer::Signing{});
}

} // namespace

// The examples of the S3 documentation on signing with the Authorization header.
TEST(AWSV4Signer, PublishedExamplesGiveTheirPublishedSignatures) {
    const auto get =
        signExample(QStringLiteral("GET"), QStringLiteral("https://examplebucket.s3.amazonaws.com/test.txt"),
                    {{"Range", "bytes=0-9"}}, emptyHash);
    EXPECT_EQ(get.canonicalRequest.toStdString(),
              "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
              "x-amz-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
              "x-amz-date:20130524T000000Z\n\nhost;range;x-amz-content-sha256;x-amz-date\n"
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(get.stringToSign.toStdString(),
              "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
    EXPECT_EQ(get.signature,
              QStringLiteral("f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"));
    EXPECT_EQ(get.request.value("Authorization"),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
              "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");

    const QString body = QStringLiteral("Welcome to Amazon S3.");
    const auto put = signExample(
        QStringLiteral("PUT"), QStringLiteral("https://examplebucket.s3.amazonaws.com/test$file.text"),
        {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
        AWSV4Signer::sha256Hex(body));
    EXPECT_EQ(AWSV4Signer::sha256Hex(body),
              QStringLiteral("44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072"));
    EXPECT_EQ(put.signature,
              QStringLiteral("98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"));

    const auto lifecycle =
        signExample(QStringLiteral("GET"),
                    QStringLiteral("https://examplebucket.s3.amazonaws.com/?lifecycle"), {}, emptyHash);
    EXPECT_EQ(lifecycle.signature,
              QStringLiteral("fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"));

    const auto list = signExample(
        QStringLiteral("GET"), QStringLiteral("https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J"),
        {}, emptyHash);
    EXPECT_EQ(list.signature,
              QStringLiteral("34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"));
}

TEST(AWSV4Signer, CanonicalFormsOfPathsQueriesAndHosts) {
    auto uri = [](const char* url) {
        return AWSV4Signer::canonicalURI(QUrl(QString::fromUtf8(url))).toStdString();
    };
    auto query = [](const char* url) {
        return AWSV4Signer::canonicalQueryString(QUrl(QString::fromUtf8(url))).toStdString();
    };
    EXPECT_EQ(uri("https://h"), "/");
    EXPECT_EQ(uri("https://h/bucket/zurivedizoduvu/1700000000-0a1b2c3d-shot-(2).png"),
              "/bucket/zurivedizoduvu/1700000000-0a1b2c3d-shot-%282%29.png");
    EXPECT_EQ(uri("https://h/a%20b+c"), "/a%20b%2Bc");
    EXPECT_EQ(query("https://h/b?lifecycle"), "lifecycle=");
    EXPECT_EQ(query("https://h/b?uploads"), "uploads=");
    EXPECT_EQ(query("https://h/b?partNumber=3&uploadId=abc"), "partNumber=3&uploadId=abc");
    EXPECT_EQ(query("https://h/b?list-type=2&prefix=zurivedizoduvu/&max-keys=1000"),
              "list-type=2&max-keys=1000&prefix=zurivedizoduvu%2F");
    EXPECT_EQ(query("https://h/b?v=a%20b%3Dc%2Fd"), "v=a%20b%3Dc%2Fd");
    EXPECT_EQ(query("https://h/b?a-b=1&a=2"), "a=2&a-b=1"); // by name first, as S3 sorts

    EXPECT_EQ(AWSV4Signer::hostHeader(QUrl(QStringLiteral("http://127.0.0.1:4568/b"))),
              QStringLiteral("127.0.0.1:4568"));
    EXPECT_EQ(AWSV4Signer::hostHeader(QUrl(QStringLiteral("https://h.example:443/b"))),
              QStringLiteral("h.example"));
    EXPECT_EQ(AWSV4Signer::hostHeader(QUrl(QStringLiteral("http://user:pw@h.example/b"))),
              QStringLiteral("h.example"));
    EXPECT_EQ(AWSV4Signer::hostHeader(QUrl(QStringLiteral("http://[::1]:9000/"))),
              QStringLiteral("[::1]:9000"));
}

TEST(AWSV4Signer, SignsHeadersTrimmedAndDatesInUtcWhateverTheLocale) {
    URLRequest request{QUrl(QStringLiteral("https://h.example/b/k"))};
    request.httpMethod = "put";
    request.setValue(" image/png ", "Content-Type");
    request.setValue("\ta  b \t c ", "x-amz-meta-note");
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime lastSecond(QDate(2024, 12, 31), QTime(23, 59, 59),
                               QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    auto a = AWSV4Signer::signAt(request, QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("r"),
                                 QStringLiteral("s3"), emptyHash, lastSecond);
    QLocale::setDefault(saved);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->canonicalRequest.startsWith(QStringLiteral("PUT\n")));
    EXPECT_TRUE(a->canonicalRequest.contains(QStringLiteral("\ncontent-type:image/png\n")));
    EXPECT_TRUE(a->canonicalRequest.contains(QStringLiteral("\nx-amz-meta-note:a b c\n")));
    EXPECT_EQ(a->request.value("x-amz-date"), "20241231T145959Z");
    EXPECT_EQ(a->signature.size(), 64);
    EXPECT_EQ(a->signature, a->signature.toLower());

    const QDateTime utcMidnight(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(AWSV4Signer::dateStampString(utcMidnight.addSecs(-1)), QStringLiteral("20241231"));
    EXPECT_EQ(AWSV4Signer::dateStampString(utcMidnight), QStringLiteral("20250101"));

    auto again = AWSV4Signer::signAt(request, QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("r"),
                                     QStringLiteral("s3"), emptyHash, lastSecond);
    EXPECT_EQ(again->signature, a->signature);

    URLRequest noHost{QUrl(QStringLiteral("file:///tmp/x"))};
    auto failed = AWSV4Signer::sign(noHost, QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("r"),
                                    QStringLiteral("s3"), emptyHash);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription(),
              QStringLiteral("Request signing failed: Invalid request URL or method"));

    EXPECT_EQ(AWSV4Signer::md5Base64({}), QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg=="));
}

// Requests as the providers build them, signed by us and by botocore, which must agree.
TEST(AWSV4Signer, AgreesWithBotocoreOnGeneratedRequests) {
    const QString script = QString::fromLocal8Bit(qgetenv("ZR_SOURCE_DIR")) +
                           QStringLiteral("/tests/Services/Cloud/botocore_sign.py");
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")) || !QFileInfo::exists(script))
        ZR_SKIP_WITHOUT_PEER(
            "needs /usr/bin/python3 with python3-botocore (scripts/install-deps) and ZR_SOURCE_DIR");

    struct Case {
        QString method, endpoint, key, query;
        HTTPHeaderList headers;
        QByteArray body;
        QString region;
    };
    const std::vector<Case> cases{
        {"PUT",
         "https://s3.eu-west-1.amazonaws.com",
         "zurivedizoduvu/1700000000-0a1b2c3d-screen shot 1.PNG",
         "",
         {{"Content-Type", "image/png"},
          {"Cache-Control", "public, max-age=604800"},
          {"Content-Length", "3"}},
         "png",
         "eu-west-1"},
        {"PUT",
         "http://127.0.0.1:4568",
         "zurivedizoduvu/1-2-a+b#c?d.png",
         "",
         {{"Content-Type", "image/png"}},
         "x",
         "auto"},
        {"DELETE",
         "http://localhost:9000",
         QString::fromUtf8("zurivedizoduvu/1-2-über café 日本.mov"),
         "",
         {},
         "",
         "us-east-1"},
        {"PUT",
         "https://acct.r2.cloudflarestorage.com",
         "zurivedizoduvu/k (2)!*'.gif",
         "partNumber=2&uploadId=" + AWSV4Signer::uriEncode("a+b/c=d~e"),
         {{"Content-Length", "4"}},
         "part",
         "auto"},
        {"GET",
         "https://s3.us-west-2.amazonaws.com:8443",
         "",
         "list-type=2&prefix=zurivedizoduvu%2F&max-keys=1000",
         {},
         "",
         "us-west-2"},
        {"PUT",
         "http://[::1]:9000",
         "",
         "lifecycle",
         {{"Content-Type", "application/xml"}, {"Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg=="}},
         "<LifecycleConfiguration/>",
         "auto"},
        {"delete",
         "http://127.0.0.1:4568",
         "zurivedizoduvu/spaced.png",
         "",
         {{"x-amz-meta-title", "  two   inner\t\truns  "}},
         "",
         "auto"},
        {"POST",
         "https://s3.amazonaws.com",
         "k%25literal~tilde",
         "uploads",
         {{"Content-Type", "video/mp4"}},
         "",
         "us-east-1"},
    };

    const QDateTime instant(QDate(2024, 3, 9), QTime(16, 5, 7), Qt::UTC);
    QJsonArray input;
    std::vector<AWSV4Signer::Signing> ours;
    for (const Case& c : cases) {
        const QUrl url =
            c.key.isEmpty()
                ? S3Addressing::bucketURL(QUrl(c.endpoint), QStringLiteral("bucket"), c.query)
                : S3Addressing::objectURL(QUrl(c.endpoint), QStringLiteral("bucket"), c.key, c.query);
        URLRequest request(url);
        request.httpMethod = c.method.toUtf8();
        for (const auto& [name, value] : c.headers)
            request.setValue(value, name);
        auto signing =
            AWSV4Signer::signAt(request, QStringLiteral("AKIDEXAMPLE"), QStringLiteral("secret/with+chars"),
                                c.region, QStringLiteral("s3"), AWSV4Signer::sha256Hex(c.body), instant);
        ASSERT_TRUE(signing);
        // The path and query on the wire are those the signature covers.
        EXPECT_EQ(url.path(QUrl::FullyEncoded), AWSV4Signer::canonicalURI(url)) << "case " << ours.size();
        ours.push_back(*signing);
        QJsonObject headers;
        for (const auto& [name, value] : c.headers)
            headers.insert(QString::fromUtf8(name), QString::fromUtf8(value));
        input.append(QJsonObject{{"method", c.method},
                                 {"url", QString::fromUtf8(url.toEncoded())},
                                 {"headers", headers},
                                 {"body", QString::fromLatin1(c.body.toBase64())},
                                 {"accessKey", "AKIDEXAMPLE"},
                                 {"secretKey", "secret/with+chars"},
                                 {"region", c.region},
                                 {"timestamp", "20240309T160507Z"}});
    }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QJsonDocument(input).toJson());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60'000));
    const QByteArray stderrText = python.readAllStandardError();
    if (stderrText.contains("No module named 'botocore'"))
        ZR_SKIP_WITHOUT_PEER("python3-botocore is not installed");
    ASSERT_EQ(python.exitCode(), 0) << stderrText.constData();
    const QJsonArray output = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(output.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const QJsonObject theirs = output[qsizetype(i)].toObject();
        EXPECT_EQ(ours[i].canonicalRequest.toStdString(),
                  theirs.value("canonicalRequest").toString().toStdString())
            << "case " << i;
        EXPECT_EQ(
            QString::fromUtf8(ours[i].request.value("Authorization").value_or(QByteArray())).toStdString(),
            theirs.value("authorization").toString().toStdString())
            << "case " << i;
    }
}
