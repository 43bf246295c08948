/*
 * Runs whole multipart uploads against a peer held in memory and checks the requests that result.
 * Fixture ties the pieces together: the uploader sends through a fake session, the session passes
 * each exchange to MultipartPeer for an answer and keeps it, and the tests filter the kept
 * exchanges by HTTP method. A normal run is a POST that opens the upload, one PUT per part and a
 * POST that completes it; after a failure or a cancel in between, a DELETE aborts it. Tests script
 * trouble through the peer's fields or by replacing the session's handler, and must do so before
 * they call upload().
 */
#include "Services/Cloud/S3MultipartUploader.h"
#include "support/FakeURLSession.h"
#include "support/RecordingLogger.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// 10 × 1024 × 1024 bytes. Fixture gives this to the uploader as its part size, and the tests
// choose file sizes around multiples of it.
constexpr qint64 MiB10 = 10'485'760;

// A scripted S3 multipart peer: initiate answers an upload id, parts answer a tag unless
// `partFailures` says the attempt fails, complete answers 200.
struct MultipartPeer {
    // The characters +, / and = have meanings of their own in a query, so an id that is not
    // escaped shows up in the URL checks as something other than id%2B%2F%3D1.
    QString uploadId = QStringLiteral("id+/=1");
    // Replaces the regular answer to the opening request. The test is for null, so an empty but
    // non-null array would be sent as an empty body.
    QByteArray initiateBody;
    std::map<int, int> partFailures; // part number -> attempts that fail before one succeeds
    int completeStatus = 200;
    // Counts the PUTs seen per part number, successful ones included.
    std::map<int, int> attempts;

    URLSessionResult answer(const FakeURLSession::Exchange& e) {
        const QString query = e.request.url.query(QUrl::FullyDecoded);
        // The opening request is told from the completing one by its query, which is the bare word
        // "uploads". It has to be tested first, because the later POST branch takes any other
        // query.
        if (e.request.httpMethod == "POST" && query == QLatin1String("uploads")) {
            if (!initiateBody.isNull())
                return FakeURLSession::http(200, initiateBody);
            return FakeURLSession::http(200, "<InitiateMultipartUploadResult><UploadId>" + uploadId.toUtf8() +
                                                 "</UploadId></InitiateMultipartUploadResult>");
        }
        if (e.request.httpMethod == "PUT") {
            // For partNumber=3&uploadId=… the first section is partNumber=3 and the second cut
            // leaves 3. The id may contain = or + without harm, since it comes after the first &.
            const int part = query.section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1).toInt();
            // The old count is compared, then raised. With 2 failures set, counts 0 and 1 answer
            // 500 and count 2 succeeds. Parts not listed get 0 from operator[] and so succeed at
            // once.
            if (attempts[part]++ < partFailures[part])
                return FakeURLSession::http(500, "<Error>busy</Error>");
            return FakeURLSession::http(200, {}, {{"etag", "\"etag-" + QByteArray::number(part) + "\""}});
        }
        if (e.request.httpMethod == "POST")
            return FakeURLSession::http(completeStatus);
        return FakeURLSession::http(204); // abort
    }
};

// Member order matters: the session's handler uses `peer` and the uploader is given `session`, so
// each is declared after what it needs. The handler also captures `this`, which ties it to this
// one object.
struct Fixture {
    QTemporaryDir dir;
    MultipartPeer peer;
    FakeURLSession session{[this](const FakeURLSession::Exchange& e) { return peer.answer(e); }};
    S3MultipartUploader uploader{QStringLiteral("AK"),
                                 QStringLiteral("SK"),
                                 QStringLiteral("auto"),
                                 QUrl(QStringLiteral("http://127.0.0.1:9000")),
                                 QStringLiteral("b"),
                                 session,
                                 MiB10};
    // Shortens the pause between attempts so that the retry tests finish in milliseconds.
    Fixture() { uploader.setRetryUnit(std::chrono::milliseconds(5)); }

    // The size is set without writing data, which keeps large files cheap. A second call truncates
    // and reuses the same movie.mp4, so a fixture has one source file at a time.
    QUrl file(qint64 size) {
        QFile f(dir.filePath(QStringLiteral("movie.mp4")));
        f.open(QIODevice::WriteOnly);
        f.resize(size);
        return QUrl::fromLocalFile(f.fileName());
    }
    // The fixed object key contains a space and a #, both of which must be percent-encoded. A raw
    // # would start the URL fragment and cut the key short.
    CloudResult<CloudUploadResult> upload(qint64 size, CloudProgressHandler progress = {},
                                          CloudExpireTime expire = CloudExpireTime::day7,
                                          std::stop_token stop = {}) {
        return QCoro::waitFor(uploader.upload(file(size), QStringLiteral("zurivedizoduvu/my movie#1.mp4"),
                                              QStringLiteral("video/mp4"), expire, std::move(progress),
                                              stop));
    }
    // Returns copies in the order of sending, so an index into the result is also the position in
    // time among requests of that method.
    std::vector<FakeURLSession::Exchange> requests(const QByteArray& method) const {
        std::vector<FakeURLSession::Exchange> out;
        for (auto& e : session.exchanges())
            if (e.request.httpMethod == method)
                out.push_back(e);
        return out;
    }
};

} // namespace

TEST(S3MultipartUploader, SendsTenMebibytePartsAndCompletesInOrder) {
    Fixture f;
    // 5 × 10,485,760 + 1 = 52,428,801, so five full parts are followed by a sixth of a single
    // byte.
    auto result = f.upload(52'428'801);
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    const auto parts = f.requests("PUT");
    ASSERT_EQ(parts.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parts[size_t(i)].body.size(), MiB10);
    EXPECT_EQ(parts[5].body.size(), 1);
    // The key and the upload id are encoded in the path and query exactly as the signature has them.
    EXPECT_EQ(
        parts[0].request.url.toString(QUrl::FullyEncoded),
        QStringLiteral(
            "http://127.0.0.1:9000/b/zurivedizoduvu/my%20movie%231.mp4?partNumber=1&uploadId=id%2B%2F%3D1"));

    const auto posts = f.requests("POST");
    ASSERT_EQ(posts.size(), 2u);
    // The default expiry is seven days: 7 × 86,400 = 604,800 seconds.
    EXPECT_EQ(posts[0].request.value("Cache-Control"), "public, max-age=604800");
    EXPECT_EQ(posts[0].request.value("Content-Type"), "video/mp4");
    // The tags are expected back with the quotes they had in the ETag header, and the parts in
    // ascending number, as S3 requires for completion.
    QByteArray expected("<CompleteMultipartUpload>");
    for (int n = 1; n <= 6; ++n)
        expected += "<Part><PartNumber>" + QByteArray::number(n) + "</PartNumber><ETag>\"etag-" +
                    QByteArray::number(n) + "\"</ETag></Part>";
    expected += "</CompleteMultipartUpload>";
    EXPECT_EQ(posts[1].body, expected);
    EXPECT_EQ(posts[1].request.value("Content-Length"), QByteArray::number(expected.size()));
    EXPECT_EQ(result->publicURL.toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9000/b/zurivedizoduvu/my%20movie%231.mp4"));

    // An exact multiple of the part size must not produce an empty seventh part. A permanent
    // object also goes out without a Cache-Control header.
    Fixture exact;
    ASSERT_TRUE(exact.upload(6 * MiB10, {}, CloudExpireTime::permanent));
    EXPECT_EQ(exact.requests("PUT").size(), 6u);
    EXPECT_FALSE(exact.requests("POST")[0].request.value("Cache-Control"));
}

TEST(S3MultipartUploader, ProgressStaysBelowOneUntilComplete) {
    Fixture f;
    // One failure on part 2 forces its bytes to be sent again, so the reported fraction has to
    // fall back at that point.
    f.peer.partFailures[2] = 1;
    std::vector<double> fractions;
    ASSERT_TRUE(f.upload(3 * MiB10, [&](double v) { fractions.push_back(v); }));
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    bool wentDown = false;
    // Leaves out the last value, which is the 1.0 reported on completion. The earlier ones are
    // capped at 0.99 so that no listener takes the end of the transfer for a finished upload.
    for (size_t i = 0; i + 1 < fractions.size(); ++i) {
        EXPECT_LE(fractions[i], 0.99);
        if (i > 0 && fractions[i] < fractions[i - 1])
            wentDown = true;
    }
    EXPECT_TRUE(wentDown); // the retried part started its share afresh
}

TEST(S3MultipartUploader, RetriesAPartTwiceThenSucceedsWithoutAbort) {
    RecordingLogger logger;
    Fixture f;
    // Part 1 takes two failures and a success, part 2 with its single byte takes one attempt: 3 +
    // 1 = 4 PUTs. Only the failed attempts are logged, hence two lines.
    f.peer.partFailures[1] = 2;
    ASSERT_TRUE(f.upload(MiB10 + 1));
    EXPECT_EQ(f.requests("PUT").size(), 4u);
    EXPECT_TRUE(f.requests("DELETE").empty());
    const auto errors = logger.entries();
    int attemptLines = 0;
    for (const auto& e : errors)
        if (e.message.startsWith(QStringLiteral("Failed to upload part 1 (attempt ")))
            ++attemptLines;
    EXPECT_EQ(attemptLines, 2);
    EXPECT_FALSE(
        logger
            .entries(QStringLiteral("Failed to upload part 1 (attempt 1/3): Upload failed (HTTP 500): "
                                    "<Error>busy</Error>"))
            .empty());
}

TEST(S3MultipartUploader, AbortsAfterTheThirdFailedAttemptAndReportsThePartError) {
    RecordingLogger logger;
    Fixture f;
    // Three failures use up the attempts a part is given. Part 1 is already stored by then, which
    // is why the upload must be aborted and not just left.
    f.peer.partFailures[2] = 3;
    auto result = f.upload(2 * MiB10);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), CloudError::Kind::uploadFailed);
    EXPECT_EQ(result.error().statusCode(), 500);
    const auto aborts = f.requests("DELETE");
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].request.url.query(QUrl::FullyEncoded), QStringLiteral("uploadId=id%2B%2F%3D1"));
    EXPECT_TRUE(
        logger.contains(QStringLiteral("Failed to upload part 2 (attempt 3/3): Upload failed (HTTP 500): "
                                       "<Error>busy</Error>")));
}

TEST(S3MultipartUploader, FailedCompleteAndAFailingAbortStillReportTheFirstError) {
    Fixture f;
    f.peer.completeStatus = 400;
    // Only the abort is overridden; the rest still goes to the peer, where the completion answers
    // 400. The caller must see that 400 and not the lost connection of the cleanup, and the abort
    // is not repeated.
    f.session.setHandler([&](const FakeURLSession::Exchange& e) {
        if (e.request.httpMethod == "DELETE")
            return FakeURLSession::failure(URLError::Code::networkConnectionLost);
        return f.peer.answer(e);
    });
    auto result = f.upload(100);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().statusCode(), 400);
    EXPECT_EQ(f.requests("DELETE").size(), 1u);
}

TEST(S3MultipartUploader, StopsAndAbortsWhenCancelled) {
    Fixture f;
    std::stop_source stop;
    QObject scope; // the timer goes with the test
    f.peer.partFailures[1] = 1;
    // The 200 ms unit is ten times the 20 ms timer below, so the stop request arrives while the
    // uploader is still waiting and not during a transfer.
    f.uploader.setRetryUnit(std::chrono::milliseconds(200));
    // Cancel while the uploader waits to retry part 1.
    f.session.setHandler([&](const FakeURLSession::Exchange& e) {
        auto answer = f.peer.answer(e);
        // The timer starts when the failing PUT is answered and fires in the event loop that
        // waitFor keeps running. One PUT in the end means that neither the retry nor part 2 was
        // sent, while the abort still went out after the cancel.
        if (e.request.httpMethod == "PUT")
            QTimer::singleShot(20, &scope, [&] { stop.request_stop(); });
        return answer;
    });
    auto result = f.upload(2 * MiB10, {}, CloudExpireTime::day1, stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().urlError()->code, URLError::Code::cancelled);
    EXPECT_EQ(f.requests("PUT").size(), 1u);
    EXPECT_EQ(f.requests("DELETE").size(), 1u);
}

TEST(S3MultipartUploader, FailuresBeforeTheUploadOpensSendNoAbort) {
    {
        Fixture f;
        // An empty file is refused locally with a 400 of the uploader's own, before a request is
        // made.
        auto empty = f.upload(0);
        ASSERT_FALSE(empty);
        EXPECT_EQ(empty.error().localizedDescription(),
                  QStringLiteral("Upload failed (HTTP 400): File is empty"));
        EXPECT_TRUE(f.session.exchanges().empty());
    }
    {
        Fixture f;
        // The server says 200 but names no upload id. The upload fails with status 500, and
        // without an id there is nothing an abort could refer to.
        f.peer.initiateBody = "<Result>no id</Result>";
        auto result = f.upload(10);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().statusCode(), 500);
        EXPECT_EQ(result.error().message(),
                  QStringLiteral("Failed to parse UploadId from response: <Result>no id</Result>"));
        EXPECT_TRUE(f.requests("DELETE").empty());
    }
    {
        Fixture f;
        auto missing = QCoro::waitFor(
            f.uploader.upload(QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("none.mp4"))),
                              QStringLiteral("k"), QStringLiteral("video/mp4"), CloudExpireTime::day1, {}));
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().kind(), CloudError::Kind::fileNotFound);
    }
}

TEST(S3MultipartUploader, PublicLinkUsesTheManagersCustomDomain) {
    Fixture f;
    CloudConfiguration cached;
    cached.customDomain = QStringLiteral("media.example");
    // The reader is static and so shared by uploaders beyond this fixture. It captures `cached` by
    // reference, which lets the change below take effect without setting the reader again.
    S3MultipartUploader::setCachedConfigurationReader(
        [&] { return std::optional<CloudConfiguration>(cached); });
    auto withDomain = f.upload(10);
    cached.customDomain = QString();
    auto emptyDomain = f.upload(10);
    // Reset before the assertions: a failing ASSERT returns at once and would leave a reader that
    // refers to a destroyed local.
    S3MultipartUploader::setCachedConfigurationReader({});
    ASSERT_TRUE(withDomain);
    ASSERT_TRUE(emptyDomain);
    // With a custom domain the link uses https and drops the bucket from the path. An empty domain
    // counts as none and gives the endpoint followed by the bucket.
    EXPECT_EQ(withDomain->publicURL.toString(QUrl::FullyEncoded),
              QStringLiteral("https://media.example/zurivedizoduvu/my%20movie%231.mp4"));
    EXPECT_EQ(emptyDomain->publicURL.toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9000/b/zurivedizoduvu/my%20movie%231.mp4"));
}
