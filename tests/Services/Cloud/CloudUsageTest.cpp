// Bucket usage: the worker's listing and readers, the service's cache and cost, and the whole road
// through the manager against the signature-checking S3 test server.
#include "Shared/Localization/Texts/CloudUsage.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/AWSV4Signer.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/CloudUploadHistoryStore.h"
#include "Services/Cloud/CloudUsageService.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/Cloud/ZelkCloudProvider.h"
#include "Services/History/DatabaseManager.h"
#include "Services/Networking/URLSession.h"
#include "support/FakeMediaFrameReader.h"
#include "support/FakeURLSession.h"
#include "support/InMemoryKeychain.h"
#include "support/LocalHTTPServer.h"
#include "support/MemoryDeviceTokens.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Leaves region and expiry at their defaults. The endpoint is a loopback address for use with fake
// sessions; tests that talk to a server put its address in its place.
CloudConfiguration bucket(CloudProviderType type = CloudProviderType::awsS3) {
    CloudConfiguration c;
    c.providerType = type;
    c.bucket = QStringLiteral("shots");
    c.endpoint = QStringLiteral("http://127.0.0.1:9");
    return c;
}

// Sizes are given as text so that malformed ones can be written too. All entries have the same
// key, so objects are counted per entry and not per distinct key. A token alone announces another
// page; the reply carries no separate flag for it.
QByteArray page(std::initializer_list<const char*> sizes, const char* token = nullptr) {
    QByteArray xml =
        "<?xml version=\"1.0\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">";
    for (const char* size : sizes)
        xml += QByteArray("<Contents><Key>zurivedizoduvu/x</Key><Size>") + size + "</Size></Contents>";
    if (token)
        xml += QByteArray("<NextContinuationToken>") + token + "</NextContinuationToken>";
    return xml + "</ListBucketResult>";
}

// All rules get the same prefix, so a reader can tell them apart by id, status and days but not by
// their filter.
QByteArray rule(const char* id, const char* days, const char* status = "Enabled") {
    return QByteArray("<Rule><ID>") + id + "</ID><Status>" + status +
           "</Status><Filter><Prefix>zurivedizoduvu/</Prefix>"
           "</Filter><Expiration><Days>" +
           days + "</Days></Expiration></Rule>";
}

QByteArray lifecycle(std::initializer_list<QByteArray> rules) {
    QByteArray xml = "<LifecycleConfiguration>";
    for (const auto& r : rules)
        xml += r;
    return xml + "</LifecycleConfiguration>";
}

} // namespace

TEST(CloudUsageWorker, ListsEveryPageWithTheTokenEncodedAsSigned) {
    FakeURLSession session([](const FakeURLSession::Exchange& e) {
        const QString query = e.request.url.query(QUrl::FullyEncoded);
        // The foreign rule stands first with 3 days, so the 7 expected below shows that the rule
        // is chosen by its id and not by its position.
        if (query == QLatin1String("lifecycle"))
            return FakeURLSession::http(
                200, lifecycle({rule("other", "3"), rule("zurivedizoduvu-auto-expire", "7")}));
        // Answers the second page. " 42\n" counts as 42 once trimmed, while "1.5" and the empty
        // text are no whole numbers and add neither bytes nor an object.
        if (query.contains(QLatin1String("continuation-token")))
            return FakeURLSession::http(200, page({" 42\n", "1.5", ""}));
        // Negative sizes are no sizes: neither counted nor summed.
        return FakeURLSession::http(200, page({"10", "-9223372036854775808", "+5", "-1"}, " a+b/c= "));
    });
    CloudUsageWorker worker(session);
    auto info = QCoro::waitFor(worker.fetchUsage(bucket(), QStringLiteral("k"), QStringLiteral("s")));
    ASSERT_TRUE(info) << info.error().localizedDescription().toStdString();
    // 10 + 5 + 42 = 57: three of the seven entries on the two pages have a usable size, and "+5"
    // is one of them.
    EXPECT_EQ(info->totalStorageBytes, 57);
    EXPECT_EQ(info->objectCount, 3);
    EXPECT_EQ(info->lifecycleRuleDays, 7);
    const auto exchanges = session.exchanges();
    // Two listing pages and one request for the lifecycle rules.
    ASSERT_EQ(exchanges.size(), 3u);
    EXPECT_EQ(exchanges[0].request.url.toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:9/shots?list-type=2&prefix=zurivedizoduvu/&max-keys=1000"));
    // The token arrives with spaces around it and is trimmed, then "+", "/" and "=" are
    // percent-encoded. A plain "+" in a query may be read as a space, and the signature is
    // computed over the encoded form, so the address sent must match it.
    EXPECT_TRUE(exchanges[1]
                    .request.url.query(QUrl::FullyEncoded)
                    .endsWith(QLatin1String("&continuation-token=a%2Bb%2Fc%3D")));
    EXPECT_TRUE(exchanges[1].request.value("Authorization")->startsWith("AWS4-HMAC-SHA256 Credential=k/"));
}

TEST(CloudUsageWorker, FailuresAreWordedAndAMissingBucketIsNoEmptyBucket) {
    // A first status of 200 sends a page with a token, and the second status then answers the
    // request that carries it. Where the first request already fails, no token is handed out and
    // the second status stays 0.
    struct Case {
        const char* name;
        int firstStatus;
        int secondStatus;
        QByteArray body;
        CloudProviderType type;
        QString message;
    };
    // Status 403 and a signature error get a sentence of their own and drop the server's body; the
    // latter comes with status 400 and is told by its code in the body. Other failures keep the
    // body behind the name of the call. A 404 is an error on the first page as on a later one, so
    // a missing bucket is not shown as one holding zero objects.
    const std::vector<Case> cases{
        {"404 on a later page", 200, 404, "<Error><Code>NoSuchBucket</Code></Error>",
         CloudProviderType::awsS3,
         QStringLiteral("ListObjectsV2 failed: <Error><Code>NoSuchBucket</Code></Error>")},
        {"missing bucket", 404, 0, "<Error><Code>NoSuchBucket</Code></Error>", CloudProviderType::awsS3,
         QStringLiteral("ListObjectsV2 failed: <Error><Code>NoSuchBucket</Code></Error>")},
        {"403", 403, 0, "whatever", CloudProviderType::awsS3,
         QStringLiteral("Cloud status check failed: missing bucket list permission (e.g. s3:ListBucket).")},
        {"signature", 400, 0, "<Code>SignatureDoesNotMatch</Code>", CloudProviderType::cloudflareR2,
         QStringLiteral("Cloud status check failed: unauthorized. Verify R2 endpoint and API credentials.")},
        {"500", 500, 0, "oops", CloudProviderType::awsS3, QStringLiteral("ListObjectsV2 failed: oops")},
    };
    for (const auto& c : cases) {
        FakeURLSession session([&](const FakeURLSession::Exchange& e) {
            // Asked before the first status, because in the case of a failing later page both
            // requests reach this handler.
            if (e.request.url.query().contains(QLatin1String("continuation-token")))
                return FakeURLSession::http(c.secondStatus, c.body);
            if (c.firstStatus == 200)
                return FakeURLSession::http(200, page({"1"}, "next"));
            return FakeURLSession::http(c.firstStatus, c.body);
        });
        CloudUsageWorker worker(session);
        auto info =
            QCoro::waitFor(worker.fetchUsage(bucket(c.type), QStringLiteral("k"), QStringLiteral("s")));
        ASSERT_FALSE(info) << c.name;
        EXPECT_EQ(info.error().message(), c.message) << c.name;
    }
}

TEST(CloudUsageWorker, OnlyOurEnabledRuleGivesDays) {
    // A rule counts when its id is ours and it is enabled, and its days have to be a number. The
    // last document breaks off inside the days and gives nothing, not the 5 that was already
    // readable.
    const std::vector<std::pair<QByteArray, std::optional<int>>> cases{
        {lifecycle({rule("zurivedizoduvu-auto-expire", "7"), rule("other", "3")}), 7},
        {lifecycle({rule("zurivedizoduvu-auto-expire", "7", "Disabled")}), std::nullopt},
        {lifecycle({rule("zurivedizoduvu-auto-expire", "")}), std::nullopt},
        {lifecycle({rule("other", "3")}), std::nullopt},
        {"<LifecycleConfiguration><Rule><ID>zurivedizoduvu-auto-expire</ID><Expiration><Days>5",
         std::nullopt},
    };
    for (const auto& [xml, days] : cases)
        EXPECT_EQ(LifecycleRuleParser::parseZuriVedizoduvuExpireDays(xml), days) << xml.toStdString();
    // An endpoint without a scheme gets https, and all its trailing slashes go.
    EXPECT_EQ(CloudUsageWorker::normalizeEndpoint(QStringLiteral("minio.local//")),
              QStringLiteral("https://minio.local"));
    EXPECT_EQ(CloudUsageWorker::normalizeEndpoint(QStringLiteral("HTTP://Minio")),
              QStringLiteral("HTTP://Minio"));
    CloudConfiguration spaces = bucket();
    // Blank text counts as unset for both fields: the region falls back to us-east-1, and the
    // endpoint is then built from that region.
    spaces.region = QStringLiteral("   ");
    spaces.endpoint = QStringLiteral("  ");
    EXPECT_EQ(CloudUsageWorker::makeRequestContext(spaces).region, QStringLiteral("us-east-1"));
    EXPECT_EQ(CloudUsageWorker::makeRequestContext(spaces).endpoint,
              QStringLiteral("https://s3.us-east-1.amazonaws.com"));
}

namespace {

// The manager and the usage service over one keyring, database and session.
class CloudUsageServiceTest : public ::testing::Test {
protected:
    // Opens the database and the history before a test's own body. A fatal failure here keeps the
    // body from running, so tests may use the pool and the history without checking them. The
    // local handle goes at the end, while the pool lives on through shared ownership.
    void SetUp() override {
        auto opened = DatabaseManager::open(home.filePath(QStringLiteral("db/zurivedizoduvu.db")));
        ASSERT_TRUE(opened);
        pool = (*opened)->dbPool();
        history = std::make_unique<CloudUploadHistoryStore>(
            [p = pool]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
                return p;
            });
    }
    // Wires the manager and the usage service to the session a test chose, and replaces those of
    // an earlier call. The session is handed over by address, so it has to be alive whenever these
    // services send something.
    void makeServices(URLSessionProtocol& session) {
        CloudManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.keychain = &store;
        deps.password = &password;
        deps.session = &session;
        deps.history = history.get();
        deps.identity = &identity;
        deps.frameReader = &frames;
        deps.thumbnailsDirectory = home.filePath(QStringLiteral("thumbnails"));
        // The two services need each other: usage reads through the manager, and the manager
        // clears the usage cache. The callback therefore looks up the member when it is called,
        // which also finds a service that a test puts in later, and it does nothing while none
        // exists yet.
        deps.invalidateUsage = [this] {
            if (usage)
                usage->invalidateCache();
        };
        manager = std::make_unique<CloudManager>(std::move(deps));
        // The last dependency, which makes the provider for the hosted cloud, is left empty; the
        // test that reads hosted usage builds its own service with one.
        usage = std::make_unique<CloudUsageService>(
            CloudUsageService::Dependencies{&defaults, manager.get(), &session, {}});
    }

    // Members are built in this order and destroyed in reverse, so each stands after those it
    // refers to: the home before the paths taken from it, the keyring before its store, the store
    // and defaults before the password service.
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemoryKeychain keychain;
    CloudKeychainStore store{keychain};
    CloudPasswordService password{store, defaults};
    // Satisfies the identity's need for a session, separately from the one that a test passes to
    // makeServices.
    FakeURLSession unused;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{QUrl(QStringLiteral("http://127.0.0.1:9/")), unused, tokens};
    FakeMediaFrameReader frames;
    std::shared_ptr<DatabasePool> pool;
    std::unique_ptr<CloudUploadHistoryStore> history;
    std::unique_ptr<CloudManager> manager;
    // Declared after the manager it points to, so it is destroyed first.
    std::unique_ptr<CloudUsageService> usage;
};

} // namespace

TEST_F(CloudUsageServiceTest, CachedFiguresServeUntilStaleAndOneListingServesJoinedCalls) {
    int listings = 0;
    // The server reads this on each request, so changing it later in the test makes the same
    // server start refusing.
    int status = 200;
    LocalHTTPServer bucketServer([&](const LocalHTTPServer::Request& r) -> LocalHTTPServer::Response {
        // Counts bucket listings alone; the request for lifecycle rules goes to the same server
        // and must not raise the number.
        if (r.url().query().contains(QLatin1String("list-type")))
            ++listings;
        if (status != 200)
            return {status, "denied", {}};
        // The lifecycle reply is an empty body, which yields no rule and does not spoil the
        // figures of the listing.
        return {200, r.url().query() == QLatin1String("lifecycle") ? QByteArray() : page({"100"}), {}};
    });
    URLSession session;
    makeServices(session);
    // Nothing is saved yet, so the call ends with the "not configured" error. The listing count of
    // 1 further down confirms that the server was not asked here.
    QCoro::waitFor(usage->fetchUsage(false));
    EXPECT_EQ(usage->error(), L10n::CloudUsage::notConfigured());
    CloudConfiguration local = bucket();
    local.endpoint = bucketServer.baseURL().toString();
    ASSERT_TRUE(manager->saveConfiguration(local, QStringLiteral("key"), QStringLiteral("secret")));

    // A QCoro task starts running when it is called, not when it is awaited, so the first fetch is
    // already under way when the second call is made. Waiting for the first before making the
    // second would test the cache instead.
    auto first = usage->fetchUsage(false);
    auto second = usage->fetchUsage(true); // joins the running one
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    // Even the forced call did not list again, because it joined the running one.
    EXPECT_EQ(listings, 1);
    ASSERT_TRUE(usage->usageInfo());
    EXPECT_EQ(usage->usageInfo()->totalStorageBytes, 100);
    EXPECT_FALSE(usage->isLoading());

    QCoro::waitFor(usage->fetchUsage(false)); // fresh: from the cache
    EXPECT_EQ(listings, 1);

    // A cache entry of 601 seconds ago is shown at once and refreshed.
    CloudUsageInfo old = *usage->usageInfo();
    old.fetchedAt = QDateTime::currentDateTimeUtc().addSecs(-601);
    // Differs from the server's 100, so the value shown tells whether it came from the cache or
    // from a new listing.
    old.totalStorageBytes = 7;
    // Writes the entry as the service stores it. The fingerprint is taken from the configuration
    // saved above, so the entry belongs to the bucket that is about to be read.
    QJsonObject entry{{"schemaVersion", 1},
                      {"configFingerprint", CloudUsageService::makeConfigFingerprint(local)},
                      {"info", old.toJson()}};
    defaults.set(CloudUsageService::cacheKey, QJsonDocument(entry).toJson());
    // A second service over the same defaults holds no figures in memory, as after a restart, so
    // what it shows first has to come from the stored entry.
    CloudUsageService reopened(CloudUsageService::Dependencies{&defaults, manager.get(), &session, {}});
    reopened.hydrateCachedUsageIfAvailable();
    // Hydrating shows the stale 7 without a request; the fetch after it raises the listing count
    // to 2 and brings 100.
    EXPECT_EQ(reopened.usageInfo()->totalStorageBytes, 7);
    QCoro::waitFor(reopened.fetchUsage(false));
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(reopened.usageInfo()->totalStorageBytes, 100);

    // A failed refresh keeps the figures shown.
    status = 403;
    // Forced, because the entry was refreshed a moment ago and an unforced call would be served
    // from it without meeting the refusal.
    QCoro::waitFor(reopened.fetchUsage(true));
    // The error says that older figures are on show, so text and numbers have to be kept together:
    // the 100 stays while the error is set.
    EXPECT_EQ(reopened.error(), L10n::CloudUsage::couldntRefreshShowingCached());
    EXPECT_EQ(reopened.usageInfo()->totalStorageBytes, 100);

    // Replaces the version in the same entry, leaving the rest valid, so the version alone is the
    // reason for dropping it.
    entry.insert("schemaVersion", 2);
    defaults.set(CloudUsageService::cacheKey, QJsonDocument(entry).toJson());
    CloudUsageService discarded(CloudUsageService::Dependencies{&defaults, manager.get(), &session, {}});
    // Nothing was called on the new service: constructing it is enough to remove an entry of
    // another version.
    EXPECT_FALSE(defaults.hasStoredValue(CloudUsageService::cacheKey));
}

// No service answers at the hosted cloud's address: the usage read says that it could not read the
// usage, not the upload's "nothing was uploaded".
TEST_F(CloudUsageServiceTest, AHostedCloudThatDoesNotAnswerFailsTheUsageReadInItsOwnWords) {
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:1/"));
    URLSession session;
    // The fixture's identity is tied to another address and to the fake session, so this test
    // needs one that uses the real session and the same unanswered address as the provider.
    ZelkCloudDeviceIdentity absentIdentity(nowhere, session, tokens);
    makeServices(session);
    // Takes the place of the service from makeServices, which has no way to make a hosted
    // provider. The factory refers to locals of this test, so it must not be called after the test
    // ends.
    usage = std::make_unique<CloudUsageService>(CloudUsageService::Dependencies{
        &defaults, manager.get(), &session,
        [&] { return std::make_unique<ZelkCloudProvider>(nowhere, session, absentIdentity); }});
    QCoro::waitFor(usage->fetchZelkCloudUsage());
    ASSERT_TRUE(usage->zelkCloudUsageError());
    const QString text = *usage->zelkCloudUsageError();
    // Compares the beginning alone, since the rest is the network's own message.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Zelk Cloud cannot be reached, so its usage could not be read: ")))
        << text.toStdString();
    // After the failure there are no figures, and the loading flag is down again; a flag left up
    // would keep the display waiting.
    EXPECT_FALSE(usage->zelkCloudUsage());
    EXPECT_FALSE(usage->isLoadingZelkCloudUsage());
}

TEST_F(CloudUsageServiceTest, FingerprintsAndCostEstimates) {
    CloudConfiguration spaced = bucket();
    spaced.bucket = QStringLiteral(" Shots ");
    spaced.endpoint.reset();
    // The bucket name is trimmed and lower-cased, and an unset endpoint leaves the last field
    // empty but keeps its separator.
    EXPECT_EQ(CloudUsageService::makeConfigFingerprint(spaced), QStringLiteral("aws_s3|shots|us-east-1|"));
    CloudConfiguration r2 = bucket(CloudProviderType::cloudflareR2);
    // For R2 the configured region does not matter: the fingerprint says "auto". The expiry set on
    // the next line does not appear in it either, so changing the expiry alone leaves the
    // fingerprint as it was.
    r2.region = QStringLiteral("weur");
    r2.expireTime = CloudExpireTime::day1;
    EXPECT_EQ(CloudUsageService::makeConfigFingerprint(r2),
              QStringLiteral("cloudflare_r2|shots|auto|http://127.0.0.1:9"));

    const qint64 gib = 1LL << 30;
    struct Case {
        CloudProviderType type;
        qint64 bytes;
        QString cost;
    };
    // The first 5 GiB on S3 are free, and one byte more already counts as a cost below a cent. 5.4
    // GiB gives 0.4 * 0.023 = 0.0092, still below it; 15 GiB gives (15 - 5) * 0.023 = 0.23. For
    // R2, (110 - 10) * 0.015 = 1.50.
    const std::vector<Case> cases{{CloudProviderType::awsS3, 5 * gib, L10n::CloudUsage::freeTier()},
                                  {CloudProviderType::awsS3, 5 * gib + 1, QStringLiteral("< $0.01")},
                                  {CloudProviderType::awsS3, qint64(5.4 * gib), QStringLiteral("< $0.01")},
                                  {CloudProviderType::awsS3, 15 * gib, QStringLiteral("$0.23")},
                                  {CloudProviderType::cloudflareR2, 110 * gib, QStringLiteral("$1.50")}};
    for (const auto& c : cases) {
        int calls = 0;
        FakeURLSession session([&](const FakeURLSession::Exchange& e) {
            ++calls;
            // A bucket without lifecycle rules answers 404 here; the usage read has to succeed all
            // the same, or no cost could be shown.
            if (e.request.url.query() == QLatin1String("lifecycle"))
                return FakeURLSession::http(404);
            // The number's text is a temporary that lives until the end of this statement, and
            // page copies it before then.
            return FakeURLSession::http(200, page({QByteArray::number(c.bytes).constData()}));
        });
        makeServices(session);
        // A new service shows a dash until it has figures, in later rounds too, although the
        // defaults are shared between the rounds.
        EXPECT_EQ(usage->estimatedMonthlyCost(), QStringLiteral("—"));
        ASSERT_TRUE(
            manager->saveConfiguration(bucket(c.type), QStringLiteral("key"), QStringLiteral("secret")));
        // Forced, so that figures stored by an earlier round cannot stand in for this round's
        // size.
        QCoro::waitFor(usage->fetchUsage(true));
        EXPECT_EQ(usage->estimatedMonthlyCost(), c.cost) << c.bytes;
    }
}

namespace {

// Hands every exchange to the real session and keeps what was asked and answered, so that a test
// sees the continuation tokens the server produced and the queries that carried them back.
class RecordingSession final : public URLSessionProtocol {
public:
    // Keeps a reference, so the inner session has to outlive this one.
    explicit RecordingSession(URLSessionProtocol& inner) : m_inner(inner) {}
    QCoro::Task<URLSessionResult> data(URLRequest request, URLSessionTaskDelegate* delegate,
                                       std::stop_token stop) override {
        // Copied first, because the request is moved into the inner call on the next line.
        const QUrl url = request.url;
        auto sending = m_inner.data(std::move(request), delegate, stop);
        auto result = co_await sending;
        // Recorded once the answer is there. A failed request is kept with an empty body, so it
        // still has its place in the order, and the result goes on to the caller unchanged.
        exchanges.push_back({url, result ? result->first : QByteArray()});
        co_return result;
    }
    // Passes through without a record, so the list holds data requests and no uploads.
    QCoro::Task<URLSessionResult> upload(URLRequest request, QString filePath,
                                         URLSessionTaskDelegate* delegate, std::stop_token stop) override {
        auto sending = m_inner.upload(std::move(request), std::move(filePath), delegate, stop);
        co_return co_await sending;
    }

    struct Exchange {
        QUrl url;
        QByteArray body;
    };
    std::vector<Exchange> exchanges;

private:
    URLSessionProtocol& m_inner;
};

// Reads the token as it stands in the XML, without decoding entities; base64 has no characters
// that XML would escape. Without a match the result is empty, which marks a last page or a reply
// that is no listing.
QString nextToken(const QByteArray& body) {
    static const QRegularExpression pattern(
        QStringLiteral("<NextContinuationToken>([^<]*)</NextContinuationToken>"));
    return pattern.match(QString::fromUtf8(body)).captured(1);
}

} // namespace

// Against the S3 test server: uploads, usage over several pages and deletion, all through the manager.
TEST_F(CloudUsageServiceTest, TheWholeRoadAgainstTheS3TestServer) {
    const QString endpoint = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
    if (endpoint.isEmpty())
        ZR_SKIP_WITHOUT_PEER(
            "ZR_TEST_S3_ENDPOINT is not set: run through scripts/test, which starts the S3 test server");
    // The real session is declared before the one that refers to it.
    URLSession real;
    RecordingSession session(real);
    makeServices(session);
    CloudConfiguration config;
    config.providerType = CloudProviderType::awsS3;
    // A bucket of its own: the other tests upload to theirs while this one counts.
    config.bucket = QStringLiteral("zr-test-usage");
    config.region = QStringLiteral("us-east-1");
    config.endpoint = endpoint;
    ASSERT_TRUE(QCoro::waitFor(
        manager->validateCredentials(config, qEnvironmentVariable("ZR_TEST_S3_ACCESS_KEY"),
                                     qEnvironmentVariable("ZR_TEST_S3_SECRET_KEY"), std::nullopt)));
    ASSERT_TRUE(manager->saveConfiguration(config, qEnvironmentVariable("ZR_TEST_S3_ACCESS_KEY"),
                                           qEnvironmentVariable("ZR_TEST_S3_SECRET_KEY")));
    // Sends the uploads below to the configured bucket, the same one whose usage is counted.
    manager->setStorageMode(CloudStorageMode::custom);
    QCoro::waitFor(usage->fetchUsage(true));
    ASSERT_TRUE(usage->usageInfo()) << usage->error().value_or(QString()).toStdString();
    // The bucket may hold objects from an earlier run, so the checks below compare with this
    // starting point and not with zero.
    const qint64 before = usage->usageInfo()->objectCount;
    const qint64 bytesBefore = usage->usageInfo()->totalStorageBytes;

    QList<CloudUploadResult> uploaded;
    // The two long names make keys whose sealed form is not a multiple of three bytes long.
    for (const QString& name :
         {QStringLiteral("~~~ a.png"), QStringLiteral("??? b.png"), QStringLiteral("c.png"),
          QStringLiteral("a-longer-name.png"), QStringLiteral("another-long-name.png")}) {
        // Five files of 1,000 bytes each account for the 5,000 added bytes expected below.
        writeTestFile(home.filePath(name), QByteArray(1000, 'p'));
        auto result = QCoro::waitFor(manager->upload(QUrl::fromLocalFile(home.filePath(name))));
        ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
        uploaded.append(*result);
    }

    // The server's tokens are the key sealed under a random IV in 8-byte blocks, base64-encoded: "+"
    // and "/" turn up by chance, "=" by the key's length. One key per page makes several tokens a
    // listing; listings go on until a token held all three. Every listing must still add up.
    usage->worker().setMaxKeys(1);
    QString tellingToken;
    // Stops at the first token that shows all three characters, and after 20 listings at the
    // latest, so bad luck ends in a failed check and not in an endless loop.
    for (int listing = 0; listing < 20 && tellingToken.isEmpty(); ++listing) {
        // Drops the exchanges of the previous listing, so that a token is compared with the
        // request that followed it in the same listing.
        session.exchanges.clear();
        QCoro::waitFor(usage->fetchUsage(true));
        ASSERT_TRUE(usage->usageInfo()) << usage->error().value_or(QString()).toStdString();
        EXPECT_EQ(usage->error(), std::nullopt);
        EXPECT_EQ(usage->usageInfo()->objectCount, before + 5);
        EXPECT_EQ(usage->usageInfo()->totalStorageBytes, bytesBefore + 5000);
        // Written as i + 1 < size because size() - 1 would wrap around on an empty list. The last
        // exchange has no follower to compare with.
        for (size_t i = 0; i + 1 < session.exchanges.size(); ++i) {
            const QString token = nextToken(session.exchanges[i].body);
            if (token.isEmpty())
                continue;
            // The next request carries it back encoded as the signer encodes it.
            EXPECT_TRUE(session.exchanges[i + 1]
                            .url.query(QUrl::FullyEncoded)
                            .contains(QStringLiteral("continuation-token=") + AWSV4Signer::uriEncode(token)))
                << token.toStdString();
            // These are the base64 characters that encoding changes, to %2B, %2F and %3D. A token
            // without them would look the same encoded or not and prove little.
            if (token.contains(QLatin1Char('+')) && token.contains(QLatin1Char('/')) &&
                token.contains(QLatin1Char('=')))
                tellingToken = token;
        }
    }
    EXPECT_FALSE(tellingToken.isEmpty()) << "no continuation token held \"+\", \"/\" and \"=\"";

    // The records appear after the uploads with a delay, and the deletion is given this list;
    // without the wait some objects could be left in the bucket.
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 5; }));
    ASSERT_TRUE(QCoro::waitFor(manager->deleteAllFromCloud(history->records())));
    ASSERT_TRUE(waitUntil([&] { return history->records().isEmpty(); }));
    // Forced, so that the count comes from the bucket after the deletion and not from the last
    // listing.
    QCoro::waitFor(usage->fetchUsage(true));
    // Back to the starting count, so the deletion took away the five new objects and left the
    // earlier ones.
    EXPECT_EQ(usage->usageInfo()->objectCount, before);
}
