// The upload manager: its configuration and credentials, the upload road and deletions, over
// fake providers, an in-memory keyring and a real database in a temporary home.
#include "Services/Cloud/CloudManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/CloudUploadHistoryStore.h"
#include "Services/Cloud/ZelkCloudAPI.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/History/DatabaseManager.h"
#include "Shared/Localization/Texts/CloudOperation.h"
#include "support/FakeCloudProvider.h"
#include "support/FakeMediaFrameReader.h"
#include "support/FakeURLSession.h"
#include "support/InMemoryKeychain.h"
#include "support/MemoryDeviceTokens.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

CloudConfiguration s3(QString bucket = QStringLiteral("shots")) {
    CloudConfiguration c;
    c.providerType = CloudProviderType::awsS3;
    c.bucket = std::move(bucket);
    c.region = QStringLiteral("eu-west-1");
    c.expireTime = CloudExpireTime::day14;
    return c;
}

class CloudManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = DatabaseManager::open(home.filePath(QStringLiteral("db/zurivedizoduvu.db")));
        ASSERT_TRUE(opened);
        pool = (*opened)->dbPool();
        history = std::make_unique<CloudUploadHistoryStore>(
            [pool = pool]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
                return pool;
            });
        CloudManager::Dependencies deps = dependencies(defaults);
        deps.thumbnailsDirectory = home.filePath(QStringLiteral("thumbnails"));
        deps.providerFactory = [backend = backend](const CloudConfiguration& config, const QString&,
                                                   const QString&,
                                                   const QString& token) -> std::unique_ptr<CloudProvider> {
            backend->calls.push_back({QStringLiteral("create"), token, {}, config.expireTime, 0});
            return std::make_unique<FakeCloudProvider>(config.providerType, backend);
        };
        deps.invalidateUsage = [this] { ++usageInvalidations; };
        manager = std::make_unique<CloudManager>(std::move(deps));
    }
    // A manager's collaborators over the fixture's doubles, reading `settings`.
    CloudManager::Dependencies dependencies(UserDefaults& settings) {
        CloudManager::Dependencies deps;
        deps.defaults = &settings;
        deps.keychain = &store;
        deps.password = &password;
        deps.session = &session;
        deps.history = history.get();
        deps.identity = &identity;
        deps.frameReader = &frames;
        return deps;
    }
    void TearDown() override {
        if (manager)
            manager->waitForPendingThumbnails();
    }

    QString imageFile(const QString& name, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = home.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString plainFile(const QString& name) {
        writeTestFile(home.filePath(name), "bytes");
        return home.filePath(name);
    }
    std::vector<FakeCloudBackend::Call> calls(const QString& operation) const {
        std::vector<FakeCloudBackend::Call> out;
        for (const auto& c : backend->calls)
            if (c.operation == operation)
                out.push_back(c);
        return out;
    }
    CloudUploadRecord record(const QString& key, CloudProviderType type) {
        CloudUploadRecord r;
        r.id = QUuid::createUuid();
        r.fileName = key + QStringLiteral(".png");
        r.publicURL = QUrl(QStringLiteral("https://cdn.example/") + key);
        r.key = key;
        r.fileSize = 5;
        r.uploadedAt = QDateTime::currentDateTimeUtc();
        r.providerType = type;
        r.contentType = QStringLiteral("image/png");
        return r;
    }
    QByteArray item(CloudKeychainItem i) const {
        return keychain.items.value({CloudKeychainItems::service, CloudKeychainItems::account(i)});
    }
    bool hasItem(CloudKeychainItem i) const {
        return keychain.items.contains({CloudKeychainItems::service, CloudKeychainItems::account(i)});
    }

    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemoryKeychain keychain;
    CloudKeychainStore store{keychain};
    CloudPasswordService password{store, defaults};
    FakeURLSession session;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{QUrl(QStringLiteral("http://127.0.0.1:9/")), session, tokens};
    FakeMediaFrameReader frames;
    std::shared_ptr<FakeCloudBackend> backend = std::make_shared<FakeCloudBackend>();
    std::shared_ptr<DatabasePool> pool;
    std::unique_ptr<CloudUploadHistoryStore> history;
    std::unique_ptr<CloudManager> manager;
    int usageInvalidations = 0;
};

} // namespace

TEST_F(CloudManagerTest, FreshInstallationUsesTheHostedCloud) {
    EXPECT_EQ(manager->storageMode(), CloudStorageMode::zelkCloud);
    EXPECT_TRUE(manager->isConfigured());
    EXPECT_EQ(manager->zelkCloudExpireTime(), CloudExpireTime::day7);
    EXPECT_EQ(defaults.string(QStringLiteral("cloud.storageMode")), QStringLiteral("zelk_cloud"));
    manager->setZelkCloudExpireTime(CloudExpireTime::day90);
    EXPECT_EQ(manager->zelkCloudExpireTime(), CloudExpireTime::day7);
}

TEST_F(CloudManagerTest, AnUploadCanWorkOnlyWhereAStorageAnswers) {
    // The hosted cloud at its default address has no service: it is never asked.
    EXPECT_FALSE(manager->canUpload());
    EXPECT_FALSE(QCoro::waitFor(manager->probeHostedCloud()));
    EXPECT_TRUE(calls("validate").empty());
    // At the user's own address it counts once it answered the probe, and only while it does.
    UserDefaults own(home.filePath(QStringLiteral("own.json")));
    own.set(ZelkCloudAPI::baseURLDefaultsKey, QStringLiteral("https://cloud.example.org/"));
    CloudManager::Dependencies deps = dependencies(own);
    deps.providerFactory = [backend = backend](const CloudConfiguration& config, const QString&,
                                               const QString&, const QString&) {
        return std::make_unique<FakeCloudProvider>(config.providerType, backend);
    };
    CloudManager hosted(std::move(deps));
    EXPECT_FALSE(hosted.canUpload()) << "not before it answered";
    QSignalSpy changes(&hosted, &CloudManager::stateChanged);
    EXPECT_TRUE(QCoro::waitFor(hosted.probeHostedCloud()));
    EXPECT_TRUE(hosted.canUpload());
    EXPECT_EQ(changes.count(), 1);
    backend->validateError = CloudError::hostedCloudUnreachable(URLError{});
    EXPECT_FALSE(QCoro::waitFor(hosted.probeHostedCloud()));
    EXPECT_FALSE(hosted.canUpload());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(calls("validate").size(), 2u);
    EXPECT_FALSE(logger.entries(QStringLiteral("Hosted cloud not ready")).empty());
    // A service that redirects its check away is there but refused: the upload stays offered, so
    // that it fails with that reason where the user asked.
    backend->validateError =
        CloudError::transport(URLError{URLError::Code::redirectRefused, QStringLiteral("127.0.0.2:9")});
    EXPECT_FALSE(QCoro::waitFor(hosted.probeHostedCloud()));
    EXPECT_TRUE(hosted.canUpload());
    EXPECT_FALSE(hosted.isHostedCloudReady());
    EXPECT_EQ(changes.count(), 3);

    // An address set but unusable, plain http to another machine or no web address, is refused
    // before anything is sent: the upload stays offered and fails saying which address and why.
    for (const char* address : {"http://cloud.example.org/", "file:///srv/zelk/"}) {
        SCOPED_TRACE(address);
        UserDefaults unusable(home.filePath(QStringLiteral("unusable.json")));
        unusable.set(ZelkCloudAPI::baseURLDefaultsKey, QString::fromLatin1(address));
        CloudManager refusing(dependencies(unusable)); // the real hosted-cloud provider
        EXPECT_FALSE(QCoro::waitFor(refusing.probeHostedCloud()));
        EXPECT_TRUE(refusing.canUpload());
        const auto upload =
            QCoro::waitFor(refusing.upload(QUrl::fromLocalFile(imageFile(QStringLiteral("a.png"), {8, 8}))));
        ASSERT_FALSE(upload);
        EXPECT_EQ(upload.error().localizedDescription(),
                  L10n::CloudOperation::hostedCloudAddressUnusable(QString::fromLatin1(address)));
        EXPECT_TRUE(session.exchanges().empty()) << "something was sent";
        refusing.waitForPendingThumbnails();
    }

    // Custom storage: only once configured.
    manager->setStorageMode(CloudStorageMode::custom);
    EXPECT_FALSE(manager->canUpload());
    ASSERT_TRUE(manager->saveConfiguration(s3(), QStringLiteral("key"), QStringLiteral("secret")));
    EXPECT_TRUE(manager->canUpload());
}

TEST_F(CloudManagerTest, UploadsRecordTheirFilesWithThumbnailsByContentType) {
    const auto png = QCoro::waitFor(
        manager->upload(QUrl::fromLocalFile(imageFile(QStringLiteral("Wide.PNG"), {400, 100}))));
    ASSERT_TRUE(png);
    frames.frame = QImage(QSize(1000, 2000), QImage::Format_RGB32);
    ASSERT_TRUE(QCoro::waitFor(manager->upload(QUrl::fromLocalFile(plainFile(QStringLiteral("clip.mov"))))));
    ASSERT_TRUE(QCoro::waitFor(manager->upload(QUrl::fromLocalFile(plainFile(QStringLiteral("notes.pdf"))))));
    manager->waitForPendingThumbnails();

    const auto uploads = calls(QStringLiteral("upload"));
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].contentType, QStringLiteral("image/png"));
    EXPECT_EQ(uploads[1].contentType, QStringLiteral("video/quicktime"));
    EXPECT_EQ(uploads[2].contentType, QStringLiteral("application/octet-stream"));

    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 3; }));
    std::map<QString, CloudUploadRecord> byName;
    for (const auto& r : history->records())
        byName[r.fileName] = r;
    EXPECT_EQ(byName[QStringLiteral("Wide.PNG")].providerType, CloudProviderType::zelkCloud);
    EXPECT_EQ(byName[QStringLiteral("Wide.PNG")].key, png->key);
    EXPECT_EQ(QImageReader(manager->thumbnailPath(byName[QStringLiteral("Wide.PNG")].id)).size(),
              QSize(200, 50));
    EXPECT_EQ(QImageReader(manager->thumbnailPath(byName[QStringLiteral("clip.mov")].id)).size(),
              QSize(100, 200));
    EXPECT_FALSE(QFileInfo::exists(manager->thumbnailPath(byName[QStringLiteral("notes.pdf")].id)));

    EXPECT_FALSE(manager->isUploading());
    ASSERT_TRUE(waitUntil([&] { return manager->uploadProgress() == 1.0; }));
    const auto completed = logger.entries(QStringLiteral("Cloud upload completed"));
    ASSERT_EQ(completed.size(), 3u);
    EXPECT_EQ(completed[0].context->value(QStringLiteral("hasExistingKey")), QStringLiteral("false"));
    EXPECT_EQ(completed[0].context->value(QStringLiteral("expireTime")), QStringLiteral("7d"));
}

TEST_F(CloudManagerTest, AnEarlierKeyIsOverwrittenOnItsProviderAndReplacedElsewhere) {
    // The S3 object can only go through the saved S3 storage, while uploads go to the hosted cloud.
    ASSERT_TRUE(manager->saveConfiguration(s3(), QStringLiteral("key"), QStringLiteral("secret")));
    history->add(record(QStringLiteral("old-s3"), CloudProviderType::awsS3));
    history->add(record(QStringLiteral("old-hosted"), CloudProviderType::zelkCloud));
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 2; }));
    const QUrl file = QUrl::fromLocalFile(plainFile(QStringLiteral("a.png")));

    // Stored by S3 while the hosted cloud is active: a new object, then the old one goes.
    auto replaced = QCoro::waitFor(manager->upload(file, QStringLiteral("old-s3")));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(calls(QStringLiteral("upload")).back().key, QString());
    ASSERT_TRUE(waitUntil([&] { return !calls(QStringLiteral("delete")).empty(); }));
    EXPECT_EQ(calls(QStringLiteral("delete")).back().key, QStringLiteral("old-s3"));
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(history->records().begin(), history->records().end(),
                            [](const CloudUploadRecord& r) { return r.key == QLatin1String("old-s3"); });
    }));

    // Same provider, or a key no record knows: overwritten in place.
    ASSERT_TRUE(QCoro::waitFor(manager->upload(file, QStringLiteral("old-hosted"))));
    ASSERT_TRUE(QCoro::waitFor(manager->upload(file, QStringLiteral("unknown"))));
    EXPECT_EQ(calls(QStringLiteral("upload"))[1].key, QStringLiteral("old-hosted"));
    EXPECT_EQ(calls(QStringLiteral("upload"))[2].key, QStringLiteral("unknown"));
    EXPECT_EQ(calls(QStringLiteral("delete")).size(), 1u);
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(
                   history->records().begin(), history->records().end(),
                   [](const CloudUploadRecord& r) { return r.key == QLatin1String("old-hosted"); }) == 2;
    }));
}

TEST_F(CloudManagerTest, OverlappingUploadsKeepTheFlagUpUntilBothEnd) {
    const QUrl file = QUrl::fromLocalFile(plainFile(QStringLiteral("a.png")));
    backend->uploadDelay = std::chrono::milliseconds(30);
    auto first = manager->upload(file);
    backend->uploadDelay = std::chrono::milliseconds(200);
    auto second = manager->upload(file);
    EXPECT_TRUE(manager->isUploading());
    ASSERT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_TRUE(manager->isUploading());
    ASSERT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_FALSE(manager->isUploading());
}

TEST_F(CloudManagerTest, FailuresLeaveTheHistoryAloneAndCustomModeNeedsAConfiguration) {
    backend->uploadError = CloudError::quotaExceeded();
    auto failed = QCoro::waitFor(manager->upload(QUrl::fromLocalFile(plainFile(QStringLiteral("a.png")))));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), CloudError::Kind::quotaExceeded);
    EXPECT_FALSE(manager->isUploading());
    QCoreApplication::processEvents();
    EXPECT_TRUE(history->records().isEmpty());

    manager->setStorageMode(CloudStorageMode::custom);
    EXPECT_FALSE(manager->isConfigured());
    const int before = int(backend->calls.size());
    auto notConfigured =
        QCoro::waitFor(manager->upload(QUrl::fromLocalFile(plainFile(QStringLiteral("b.png")))));
    EXPECT_EQ(notConfigured.error().kind(), CloudError::Kind::notConfigured);
    EXPECT_EQ(int(backend->calls.size()), before);
}

TEST_F(CloudManagerTest, SavingWritesTheKeyringBeforeTheDefaultsAndRollsBack) {
    keychain.items.insert(
        {CloudKeychainItems::service, CloudKeychainItems::account(CloudKeychainItem::accessKey)}, "AKIA-OLD");
    keychain.failingSaveAccounts.insert(CloudKeychainItems::account(CloudKeychainItem::secretKey));
    auto failed = manager->saveConfiguration(s3(), QStringLiteral("AKIA-NEW"), QStringLiteral("secret"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), CloudError::Kind::keychainError);
    EXPECT_EQ(item(CloudKeychainItem::accessKey), "AKIA-OLD");
    EXPECT_FALSE(hasItem(CloudKeychainItem::secretKey));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("cloud.configured")));
    EXPECT_FALSE(manager->isCustomStorageConfigured());

    // Drive: the two client items it created are removed again when the token write fails.
    keychain.failingSaveAccounts = {CloudKeychainItems::account(CloudKeychainItem::googleRefreshToken)};
    CloudConfiguration drive;
    drive.providerType = CloudProviderType::googleDrive;
    ASSERT_FALSE(manager->saveConfiguration(drive, QStringLiteral("id"), QStringLiteral("secret"),
                                            QStringLiteral("refresh")));
    EXPECT_FALSE(hasItem(CloudKeychainItem::googleClientId));
    EXPECT_FALSE(hasItem(CloudKeychainItem::googleClientSecret));

    keychain.failingSaveAccounts.clear();
    drive.region = QStringLiteral("eu");
    drive.endpoint = QStringLiteral("https://x");
    drive.expireTime = CloudExpireTime::day30;
    ASSERT_TRUE(
        manager->saveConfiguration(drive, QStringLiteral("id"), QStringLiteral("secret"), std::nullopt));
    EXPECT_EQ(defaults.string(QStringLiteral("cloud.expireTime")), QStringLiteral("permanent"));
    EXPECT_EQ(defaults.string(QStringLiteral("cloud.region")), QString());
    EXPECT_EQ(manager->cachedConfiguration()->endpoint, std::nullopt);
    EXPECT_EQ(usageInvalidations, 1);
}

// The settings pane's roads: the keyring is read and written on a worker thread, the settings and
// the published summary change here once the keyring answered.
TEST_F(CloudManagerTest, TheBackgroundRoadsKeepTheKeyringOffTheMainThread) {
    keychain.mainThreadCalls = 0;
    ASSERT_TRUE(QCoro::waitFor(manager->saveConfigurationInBackground(
        s3(), QStringLiteral("AKIAIOSFODNN7EXAMPLE"), QStringLiteral("secret"), std::nullopt)));
    EXPECT_EQ(item(CloudKeychainItem::accessKey), "AKIAIOSFODNN7EXAMPLE");
    EXPECT_TRUE(manager->isCustomStorageConfigured());
    EXPECT_EQ(defaults.string(QStringLiteral("cloud.bucket")), QStringLiteral("shots"));
    EXPECT_EQ(manager->cachedMaskedAccessKey(),
              CloudManager::accessKeySummary(QStringLiteral("AKIAIOSFODNN7EXAMPLE")));

    // A refused write rolls the keyring back and changes no setting.
    keychain.failingSaveAccounts = {CloudKeychainItems::account(CloudKeychainItem::secretKey)};
    EXPECT_FALSE(QCoro::waitFor(manager->saveConfigurationInBackground(
        s3(QStringLiteral("other")), QStringLiteral("AKIA-NEW"), QStringLiteral("s2"), std::nullopt)));
    EXPECT_EQ(defaults.string(QStringLiteral("cloud.bucket")), QStringLiteral("shots"));
    EXPECT_EQ(item(CloudKeychainItem::accessKey), "AKIAIOSFODNN7EXAMPLE");
    keychain.failingSaveAccounts.clear();

    const auto exported = QCoro::waitFor(manager->exportTransferPayloadInBackground());
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->secretKey, QStringLiteral("secret"));
    keychain.state = InMemoryKeychain::State::locked;
    const auto locked = QCoro::waitFor(manager->exportTransferPayloadInBackground());
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind(), CloudError::Kind::keychainError);
    EXPECT_TRUE(manager->isCustomStorageConfigured());
    keychain.state = InMemoryKeychain::State::unlocked;

    // The edit form's pre-fill takes Drive's client from Drive's own items.
    CloudConfiguration drive;
    drive.providerType = CloudProviderType::googleDrive;
    drive.bucket = QStringLiteral("Shots");
    ASSERT_TRUE(QCoro::waitFor(manager->saveConfigurationInBackground(
        drive, QStringLiteral("client-id"), QStringLiteral("client-secret"), QStringLiteral("refresh"))));
    const auto saved = QCoro::waitFor(manager->loadSavedCredentialsInBackground());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->configuration.bucket, QStringLiteral("Shots"));
    EXPECT_EQ(saved->accessKey, QStringLiteral("client-id"));
    EXPECT_EQ(saved->secretKey, QStringLiteral("client-secret"));
    EXPECT_EQ(saved->googleRefreshToken, QStringLiteral("refresh"));
    const auto payload = QCoro::waitFor(manager->exportTransferPayloadInBackground());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->googleRefreshToken, QStringLiteral("refresh"));
    EXPECT_EQ(keychain.mainThreadCalls, 0);
}

TEST_F(CloudManagerTest, ALockedKeyringOrAProviderSwitchNeverWipesCredentials) {
    ASSERT_TRUE(
        manager->saveConfiguration(s3(), QStringLiteral("AKIAIOSFODNN7EXAMPLE"), QStringLiteral("secret")));
    manager->setStorageMode(CloudStorageMode::custom);
    keychain.state = InMemoryKeychain::State::locked;
    EXPECT_EQ(QCoro::waitFor(manager->upload(QUrl::fromLocalFile(plainFile(QStringLiteral("a.png")))))
                  .error()
                  .kind(),
              CloudError::Kind::notConfigured);
    // Export says the keyring is locked, not that nothing is set up.
    const auto exported = manager->exportTransferPayload();
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().kind(), CloudError::Kind::keychainError);
    EXPECT_TRUE(exported.error().localizedDescription().contains("The keyring is locked"));
    keychain.state = InMemoryKeychain::State::unlocked;
    EXPECT_TRUE(manager->isCustomStorageConfigured());
    EXPECT_EQ(item(CloudKeychainItem::secretKey), "secret");
    ASSERT_TRUE(QCoro::waitFor(manager->upload(QUrl::fromLocalFile(plainFile(QStringLiteral("a.png"))))));

    // A settings import switches the provider to one whose credentials were never stored: the stale
    // settings go, the Drive consent of the user stays.
    keychain.items.insert(
        {CloudKeychainItems::service, CloudKeychainItems::account(CloudKeychainItem::googleRefreshToken)},
        "refresh");
    keychain.items.remove(
        {CloudKeychainItems::service, CloudKeychainItems::account(CloudKeychainItem::accessKey)});
    keychain.items.remove(
        {CloudKeychainItems::service, CloudKeychainItems::account(CloudKeychainItem::secretKey)});
    EXPECT_FALSE(manager->createCustomProvider());
    EXPECT_FALSE(manager->isCustomStorageConfigured());
    EXPECT_EQ(item(CloudKeychainItem::googleRefreshToken), "refresh");
    EXPECT_TRUE(logger.contains(
        QStringLiteral("Cloud configuration references missing credentials; clearing stale configuration")));
}

TEST_F(CloudManagerTest, MaskedTextsHideMostOfTheSecret) {
    const std::vector<std::pair<QString, QString>> keys{
        {QStringLiteral("AKIA1234"), CloudManager::storedSecurely()},
        {QStringLiteral("AKIA12345"), CloudManager::storedSecurely()},
        {QStringLiteral("AKIAIOSFODNN7EXAMPLE"), QStringLiteral("AKIA••••MPLE")},
    };
    for (const auto& [key, shown] : keys)
        EXPECT_EQ(CloudManager::accessKeySummary(key), shown) << key.toStdString();

    const std::vector<std::pair<QString, QString>> endpoints{
        {QStringLiteral("https://0123456789abcdef.r2.cloudflarestorage.com:443/path"),
         QStringLiteral("https://0123••••cdef.r2.cloudflarestorage.com")},
        {QStringLiteral("http://minio.local"), QStringLiteral("http://••••••••.local")},
        {QStringLiteral("http://storagebox"), QStringLiteral("http://storagebox")},
        {QStringLiteral("not a url at all!"), QStringLiteral("not a ur••••all!")},
    };
    for (const auto& [endpoint, shown] : endpoints) {
        CloudConfiguration c = s3();
        c.endpoint = endpoint;
        ASSERT_TRUE(manager->saveConfiguration(c, QStringLiteral("k"), QStringLiteral("s")));
        EXPECT_EQ(manager->maskedEndpoint(), shown) << endpoint.toStdString();
    }
}

TEST_F(CloudManagerTest, BulkDeletionKeepsTheRowsOfObjectsStillStored) {
    ASSERT_TRUE(manager->saveConfiguration(s3(), QStringLiteral("key"), QStringLiteral("secret")));
    const QList<CloudUploadRecord> records{record(QStringLiteral("a"), CloudProviderType::awsS3),
                                           record(QStringLiteral("b"), CloudProviderType::awsS3),
                                           record(QStringLiteral("c"), CloudProviderType::zelkCloud)};
    for (const auto& r : records)
        history->add(r);
    writeTestFile(manager->thumbnailPath(records[0].id), "jpeg");
    backend->failingDeletes = {QStringLiteral("b")};
    auto result = QCoro::waitFor(manager->deleteAllFromCloud(records));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), QStringLiteral("delete of b failed"));
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 1; }));
    EXPECT_EQ(history->records()[0].key, QStringLiteral("b"));
    EXPECT_FALSE(QFileInfo::exists(manager->thumbnailPath(records[0].id)));
    const auto done = logger.entries(QStringLiteral("Bulk cloud delete completed"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].level, DiagnosticLogLevel::warning);
    EXPECT_EQ(done[0].context->value(QStringLiteral("failedCount")), QStringLiteral("1"));

    // Without a custom storage the custom record is skipped and stays; the hosted one goes.
    manager->clearConfiguration();
    history->add(record(QStringLiteral("d"), CloudProviderType::zelkCloud));
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 2; }));
    auto skipped = QCoro::waitFor(manager->deleteAllFromCloud(history->records()));
    EXPECT_EQ(skipped.error().kind(), CloudError::Kind::notConfigured);
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 1; }));
    EXPECT_EQ(history->records()[0].key, QStringLiteral("b"));
}

TEST_F(CloudManagerTest, DeleteByKeyFollowsTheRecordsProviderAndRemovesEveryRow) {
    ASSERT_TRUE(manager->saveConfiguration(s3(), QStringLiteral("key"), QStringLiteral("secret")));
    manager->setStorageMode(CloudStorageMode::custom);
    history->add(record(QStringLiteral("k"), CloudProviderType::zelkCloud));
    history->add(record(QStringLiteral("k"), CloudProviderType::zelkCloud));
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 2; }));
    ASSERT_TRUE(QCoro::waitFor(manager->deleteByKey(QStringLiteral("k"))));
    EXPECT_EQ(calls(QStringLiteral("create")).back().expireTime,
              CloudExpireTime::day7); // the hosted provider
    ASSERT_TRUE(waitUntil([&] { return history->records().isEmpty(); }));
}

TEST_F(CloudManagerTest, LifecycleRulesFollowTheExpiry) {
    CloudConfiguration permanent = s3();
    permanent.expireTime = CloudExpireTime::permanent;
    ASSERT_TRUE(
        QCoro::waitFor(manager->applyLifecycleRule(permanent, QStringLiteral("k"), QStringLiteral("s"))));
    EXPECT_TRUE(calls(QStringLiteral("setExpiration")).empty());
    EXPECT_EQ(calls(QStringLiteral("removeExpiration")).size(), 1u); // our old rule would keep deleting
    ASSERT_TRUE(QCoro::waitFor(manager->applyLifecycleRule(s3(), QStringLiteral("k"), QStringLiteral("s"))));
    EXPECT_EQ(calls(QStringLiteral("setExpiration")).back().days, 14);

    backend->validateError = CloudError::invalidCredentials();
    EXPECT_EQ(QCoro::waitFor(
                  manager->validateCredentials(s3(), QStringLiteral("k"), QStringLiteral("s"), std::nullopt))
                  .error()
                  .kind(),
              CloudError::Kind::invalidCredentials);
    EXPECT_FALSE(manager->isCustomStorageConfigured());
}
