// The keyring store of the cloud secrets, the protection password and the credential archive.
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Services/Cloud/CloudCredentialTransferService.h"
#include "Services/Cloud/CloudKeychainStore.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "support/FakeURLSession.h"
#include "support/InMemoryKeychain.h"
#include "support/MemoryDeviceTokens.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/TestKeyring.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString service = CloudKeychainItems::service;
const QString legacyService = CloudKeychainItems::legacyService;

QString account(CloudKeychainItem item) {
    return CloudKeychainItems::account(item);
}

using Kind = CloudKeychainReadOutcome::Kind;

} // namespace

TEST(CloudKeychainStore, LegacyCopiesMoveToTheCurrentPlaceOnRead) {
    RecordingLogger logger;
    InMemoryKeychain keychain;
    CloudKeychainStore store(keychain);
    keychain.items.insert({legacyService, QStringLiteral("com.zurivedizoduvu.cloud.accessKey")}, "AKIAOLD");

    const auto outcome = store.read(CloudKeychainItem::accessKey, QStringLiteral("test"));
    EXPECT_EQ(outcome.kind, Kind::value);
    EXPECT_EQ(outcome.value, QStringLiteral("AKIAOLD"));
    EXPECT_EQ(keychain.items.value({service, account(CloudKeychainItem::accessKey)}), "AKIAOLD");
    EXPECT_FALSE(
        keychain.items.contains({legacyService, QStringLiteral("com.zurivedizoduvu.cloud.accessKey")}));
    EXPECT_TRUE(logger.contains(QStringLiteral("Legacy keychain item migrated")));

    // Nowhere at all: not found, nothing written.
    const int saves = keychain.saveCount;
    EXPECT_EQ(store.read(CloudKeychainItem::passwordHash, QStringLiteral("test")).kind, Kind::notFound);
    EXPECT_EQ(keychain.saveCount, saves);
    EXPECT_TRUE(store.deleteItem(CloudKeychainItem::passwordHash).isEmpty());
}

TEST(CloudKeychainStore, OutcomesTellLockedAndBrokenApartFromMissing) {
    InMemoryKeychain keychain;
    CloudKeychainStore store(keychain);
    keychain.items.insert({legacyService, QStringLiteral("com.zurivedizoduvu.cloud.secretKey")}, "old");
    keychain.items.insert({service, account(CloudKeychainItem::googleRefreshToken)},
                          QByteArray("\xff\xfe", 2));

    EXPECT_EQ(store.read(CloudKeychainItem::googleRefreshToken, {}).kind, Kind::failed);
    EXPECT_EQ(store.read(CloudKeychainItem::googleRefreshToken, {}).status, CloudKeychainStatus::decode);

    keychain.state = InMemoryKeychain::State::locked;
    const auto locked = store.read(CloudKeychainItem::secretKey, {});
    EXPECT_EQ(locked.kind, Kind::interactionNotAllowed);
    keychain.state = InMemoryKeychain::State::unlocked;
    // The locked read did not move or drop the legacy copy.
    EXPECT_TRUE(
        keychain.items.contains({legacyService, QStringLiteral("com.zurivedizoduvu.cloud.secretKey")}));

    keychain.state = InMemoryKeychain::State::unavailable;
    EXPECT_EQ(store.read(CloudKeychainItem::secretKey, {}).kind, Kind::failed);
    EXPECT_EQ(store.read(CloudKeychainItem::secretKey, {}).status, CloudKeychainStatus::notAvailable);
}

TEST(CloudKeychainStore, WritesReportWhatFailedAndDeletesListWhatRemains) {
    InMemoryKeychain keychain;
    CloudKeychainStore store(keychain);
    ASSERT_EQ(store.upsert(CloudKeychainItem::accessKey, QStringLiteral("one")).value(),
              service + QLatin1Char(':') + account(CloudKeychainItem::accessKey) + QStringLiteral(":dp"));

    keychain.failingSaveAccounts.insert(account(CloudKeychainItem::accessKey));
    keychain.failingSaveAccounts.insert(account(CloudKeychainItem::secretKey));
    EXPECT_EQ(store.upsert(CloudKeychainItem::accessKey, QStringLiteral("two")).error().message(),
              QStringLiteral("Keyring update failed: 7"));
    EXPECT_EQ(store.upsert(CloudKeychainItem::secretKey, QStringLiteral("two")).error().message(),
              QStringLiteral("Keyring add failed: 7"));

    keychain.state = InMemoryKeychain::State::locked;
    const auto issues = store.deleteItem(CloudKeychainItem::accessKey);
    ASSERT_EQ(issues.size(), 2); // the current place and the older service's account
    EXPECT_EQ(issues[0].status, CloudKeychainStatus::interactionNotAllowed);
}

// MARK: - Protection password

class CloudPasswordServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    InMemoryKeychain keychain;
    CloudKeychainStore store{keychain};
    CloudPasswordService service{store, defaults};
    RecordingLogger logger;

    QByteArray record() const {
        return keychain.items.value({service_(), account(CloudKeychainItem::passwordHash)});
    }
    static QString service_() { return CloudKeychainItems::service; }
};

TEST_F(CloudPasswordServiceTest, SaltedRecordsVerifyAndDiffer) {
    EXPECT_FALSE(service.shouldRequirePasswordForEdit());
    ASSERT_TRUE(service.savePassword(QStringLiteral("hunter22")));
    const QByteArray first = record();
    ASSERT_TRUE(service.savePassword(QStringLiteral("hunter22")));
    EXPECT_NE(record(), first);
    EXPECT_FALSE(CloudPasswordService::isLegacyRecord(QString::fromUtf8(record())));
    EXPECT_TRUE(service.shouldRequirePasswordForEdit());
    EXPECT_EQ(service.verifyPassword(QStringLiteral("hunter22")).kind,
              CloudPasswordVerificationResult::Kind::verified);
    EXPECT_EQ(service.verifyPassword(QStringLiteral("hunter23")).kind,
              CloudPasswordVerificationResult::Kind::incorrect);
    EXPECT_TRUE(defaults.boolValue(CloudPasswordService::passwordEnabledKey));

    ASSERT_TRUE(service.savePassword(QString()));
    EXPECT_EQ(service.verifyPassword(QString()).kind, CloudPasswordVerificationResult::Kind::verified);
}

TEST_F(CloudPasswordServiceTest, LegacyDigestVerifiesOnceAndIsUpgraded) {
    const QString legacy = CloudPasswordService::sha256(QStringLiteral("old secret"));
    keychain.items.insert({service_(), account(CloudKeychainItem::passwordHash)}, legacy.toUtf8());
    EXPECT_EQ(service.verifyPassword(QStringLiteral("wrong")).kind,
              CloudPasswordVerificationResult::Kind::incorrect);
    EXPECT_EQ(record(), legacy.toUtf8());
    EXPECT_EQ(service.verifyPassword(QStringLiteral("old secret")).kind,
              CloudPasswordVerificationResult::Kind::verified);
    EXPECT_FALSE(CloudPasswordService::isLegacyRecord(QString::fromUtf8(record())));
    EXPECT_EQ(service.verifyPassword(QStringLiteral("old secret")).kind,
              CloudPasswordVerificationResult::Kind::verified);
    // Upper-case hex is no digest of ours, and a record asking for endless work is refused.
    EXPECT_FALSE(CloudPasswordService::matches(legacy.toUpper(), QStringLiteral("old secret")));
    EXPECT_FALSE(
        CloudPasswordService::matches(QStringLiteral("pbkdf2-sha256$2000000000$AAAA$AAAA"), QString()));
}

TEST_F(CloudPasswordServiceTest, KeyringProblemsKeepThePromptAndSayWhy) {
    keychain.state = InMemoryKeychain::State::locked;
    EXPECT_TRUE(service.shouldRequirePasswordForEdit());
    EXPECT_TRUE(logger.contains(QStringLiteral("Cloud credential password check interaction not allowed")));
    EXPECT_EQ(service.verifyPassword(QStringLiteral("x")),
              (CloudPasswordVerificationResult{
                  CloudPasswordVerificationResult::Kind::failure,
                  QStringLiteral("Keyring interaction is unavailable right now. Unlock "
                                 "your keyring and try again.")}));
    keychain.state = InMemoryKeychain::State::unlocked;
    defaults.set(CloudPasswordService::passwordEnabledKey, true);
    EXPECT_EQ(service.verifyPassword(QStringLiteral("x")).message,
              QStringLiteral("Protection password is not configured."));
    EXPECT_FALSE(defaults.boolValue(CloudPasswordService::passwordEnabledKey));
    service.removePassword();
    EXPECT_EQ(logger.entries(QStringLiteral("Cloud credential password removed"))
                  .back()
                  .context->value(QStringLiteral("deleteIssueCount")),
              QStringLiteral("0"));
}

// MARK: - Credential archive

namespace {

namespace Transfer = CloudCredentialTransferService;
using TransferKind = CloudCredentialTransferError::Kind;
const QString passphrase = QStringLiteral("correct horse battery");

CloudCredentialTransferPayload drivePayload() {
    CloudCredentialTransferPayload p;
    p.configuration.providerType = CloudProviderType::googleDrive;
    p.configuration.bucket = QStringLiteral("Shots");
    p.configuration.expireTime = CloudExpireTime::permanent;
    p.accessKey = QStringLiteral("client-id");
    p.secretKey = QStringLiteral("client-secret");
    p.googleClientId = p.accessKey;
    p.googleClientSecret = p.secretKey;
    p.googleRefreshToken = QStringLiteral("refresh");
    return p;
}

QJsonObject envelopeOf(const QByteArray& archive) {
    return QJsonDocument::fromJson(archive).object();
}

QByteArray withField(const QByteArray& archive, const QString& key, const QJsonValue& value) {
    QJsonObject envelope = envelopeOf(archive);
    envelope.insert(key, value);
    return QJsonDocument(envelope).toJson();
}

// Flips one bit of a base64 field's bytes.
QByteArray tampered(const QByteArray& archive, const QString& key) {
    QByteArray bytes = QByteArray::fromBase64(envelopeOf(archive).value(key).toString().toLatin1());
    bytes[0] = char(bytes[0] ^ 0x01);
    return withField(archive, key, QString::fromLatin1(bytes.toBase64()));
}

} // namespace

TEST(CloudCredentialArchive, RoundTripsThroughAFile) {
    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(dir.filePath(Transfer::suggestedArchiveFileName(drivePayload())));
    ASSERT_TRUE(Transfer::exportArchive(drivePayload(), file, passphrase));
    auto imported = Transfer::importArchive(file, passphrase);
    ASSERT_TRUE(imported) << imported.error().localizedDescription().toStdString();
    EXPECT_EQ(*imported, drivePayload());

    const QJsonObject envelope = envelopeOf(*Transfer::exportArchive(drivePayload(), passphrase));
    EXPECT_EQ(envelope.keys(), (QStringList{"algorithm", "ciphertext", "iterations", "kdf", "nonce", "salt",
                                            "schemaVersion", "tag"}));
    EXPECT_EQ(envelope.value(QStringLiteral("iterations")).toInt(), 300000);
    EXPECT_NE(envelope,
              envelopeOf(*Transfer::exportArchive(drivePayload(), passphrase))); // fresh salt and nonce
}

TEST(CloudCredentialArchive, RefusesTamperingWrongPassphrasesAndMalformedEnvelopes) {
    const QByteArray archive = *Transfer::exportArchive(drivePayload(), passphrase);
    struct Case {
        const char* name;
        QByteArray archive;
        QString passphrase;
        TransferKind expected;
    };
    QJsonObject missingTag = envelopeOf(archive);
    missingTag.remove(QStringLiteral("tag"));
    const std::vector<Case> cases{
        {"ciphertext", tampered(archive, QStringLiteral("ciphertext")), passphrase,
         TransferKind::unlockFailed},
        {"tag", tampered(archive, QStringLiteral("tag")), passphrase, TransferKind::unlockFailed},
        {"nonce", tampered(archive, QStringLiteral("nonce")), passphrase, TransferKind::unlockFailed},
        {"salt", tampered(archive, QStringLiteral("salt")), passphrase, TransferKind::unlockFailed},
        {"iterations", withField(archive, QStringLiteral("iterations"), 299999), passphrase,
         TransferKind::unlockFailed},
        {"short nonce", withField(archive, QStringLiteral("nonce"), QStringLiteral("AAAA")), passphrase,
         TransferKind::unlockFailed},
        {"wrong passphrase", archive, QStringLiteral("correct horse battery!"), TransferKind::unlockFailed},
        {"endless iterations", withField(archive, QStringLiteral("iterations"), 2'000'000'000), passphrase,
         TransferKind::unlockFailed},
        {"negative iterations", withField(archive, QStringLiteral("iterations"), -1), passphrase,
         TransferKind::unlockFailed},
        {"schema", withField(archive, QStringLiteral("schemaVersion"), 2), passphrase,
         TransferKind::unsupportedSchemaVersion},
        {"kdf", withField(archive, QStringLiteral("kdf"), QStringLiteral("scrypt")), passphrase,
         TransferKind::unsupportedArchiveFormat},
        {"bad base64", withField(archive, QStringLiteral("salt"), QStringLiteral("not base64!")), passphrase,
         TransferKind::invalidArchive},
        {"missing key", QJsonDocument(missingTag).toJson(), passphrase, TransferKind::invalidArchive},
        {"not JSON", QByteArray("zip"), passphrase, TransferKind::invalidArchive},
    };
    for (const auto& c : cases) {
        auto result = Transfer::importArchive(c.archive, c.passphrase);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.expected) << c.name;
    }
    EXPECT_EQ(Transfer::importArchive(withField(archive, QStringLiteral("schemaVersion"), 2), passphrase)
                  .error()
                  .localizedDescription(),
              QStringLiteral("This archive uses unsupported schema version 2."));
}

TEST(CloudCredentialArchive, PassphraseLengthAndPayloadRules) {
    EXPECT_EQ(Transfer::exportArchive(drivePayload(), QStringLiteral("elevenchars")).error().kind,
              TransferKind::passphraseTooShort);
    EXPECT_TRUE(Transfer::exportArchive(drivePayload(), QString::fromUtf8("🔒🔒🔒🔒🔒🔒🔒🔒🔒🔒🔒🔒")));

    CloudCredentialTransferPayload hosted = drivePayload();
    hosted.configuration.providerType = CloudProviderType::zelkCloud;
    CloudCredentialTransferPayload blankKey = drivePayload();
    blankKey.accessKey = QStringLiteral("   ");
    for (const auto& payload : {hosted, blankKey})
        EXPECT_EQ(
            Transfer::importArchive(*Transfer::exportArchive(payload, passphrase), passphrase).error().kind,
            TransferKind::invalidArchive);
}

TEST(CloudCredentialArchive, SuggestedFileNames) {
    CloudCredentialTransferPayload p = drivePayload();
    p.configuration.providerType = CloudProviderType::awsS3;
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("My Bucket.2024"),
         QStringLiteral("zurivedizoduvu-cloud-aws-s3-My-Bucket-2024.zurivedizoduvucloud")},
        {QStringLiteral(" - -- "), QStringLiteral("zurivedizoduvu-cloud-aws-s3-bucket.zurivedizoduvucloud")},
        {QString::fromUtf8("Снимки"),
         QString::fromUtf8("zurivedizoduvu-cloud-aws-s3-Снимки.zurivedizoduvucloud")},
    };
    for (const auto& [bucket, expected] : cases) {
        p.configuration.bucket = bucket;
        EXPECT_EQ(Transfer::suggestedArchiveFileName(p), expected);
    }
    EXPECT_EQ(Transfer::sanitizedFileNameComponent(QStringLiteral("a---b----c")), QStringLiteral("a--b--c"));
}

// MARK: - On the test keyring

namespace {

// The manager's credential routines over the real Secret Service. The items are the application's
// own, so the test home's keyring must be the private one of scripts/test.
class CloudKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTestKeyring())
            ZR_SKIP_WITHOUT_PEER("needs the test keyring of scripts/test");
        for (CloudKeychainItem item : CloudKeychainItems::allCases)
            store.deleteItem(item);
        CloudManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.keychain = &store;
        deps.password = &passwordService;
        deps.session = &session;
        deps.identity = &identity;
        deps.thumbnailsDirectory = home.filePath(QStringLiteral("thumbnails"));
        manager = std::make_unique<CloudManager>(std::move(deps));
    }
    void TearDown() override {
        if (haveTestKeyring())
            for (CloudKeychainItem item : CloudKeychainItems::allCases)
                store.deleteItem(item);
    }
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SecretServiceKeychain keychain;
    CloudKeychainStore store{keychain};
    CloudPasswordService passwordService{store, defaults};
    FakeURLSession session;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{QUrl(QStringLiteral("http://127.0.0.1:9/")), session, tokens};
    std::unique_ptr<CloudManager> manager;
};

CloudConfiguration r2() {
    CloudConfiguration c;
    c.providerType = CloudProviderType::cloudflareR2;
    c.bucket = QStringLiteral("shots");
    c.endpoint = QStringLiteral("https://abc.r2.cloudflarestorage.com");
    return c;
}

} // namespace

TEST_F(CloudKeyringTest, SaveRollBackAndClear) {
    ASSERT_TRUE(manager->saveConfiguration(r2(), QStringLiteral("access-1"), QStringLiteral("secret-1")));
    EXPECT_EQ(manager->loadAccessKey(), QStringLiteral("access-1"));
    EXPECT_EQ(manager->loadCredentialPair(QStringLiteral("test"))->secretKey, QStringLiteral("secret-1"));

    // The second write meets a locked keyring: nothing of the new pair stays, the old one is intact.
    lockDefaultCollection();
    auto refused = manager->saveConfiguration(r2(), QStringLiteral("access-2"), QStringLiteral("secret-2"));
    unlockDefaultCollection();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), CloudError::Kind::keychainError);
    EXPECT_EQ(manager->loadAccessKey(), QStringLiteral("access-1"));
    EXPECT_EQ(manager->loadSecretKey(), QStringLiteral("secret-1"));

    ASSERT_TRUE(passwordService.savePassword(QStringLiteral("guard")));
    manager->clearConfiguration();
    EXPECT_EQ(store.read(CloudKeychainItem::accessKey, {}).kind, CloudKeychainReadOutcome::Kind::notFound);
    EXPECT_EQ(store.read(CloudKeychainItem::passwordHash, {}).kind, CloudKeychainReadOutcome::Kind::notFound);
    EXPECT_FALSE(manager->isCustomStorageConfigured());
}

TEST_F(CloudKeyringTest, ALockedCollectionIsReportedAsLockedAndClearsNothing) {
    ASSERT_TRUE(manager->saveConfiguration(r2(), QStringLiteral("access-1"), QStringLiteral("secret-1")));
    ASSERT_TRUE(passwordService.savePassword(QStringLiteral("guard")));
    defaults.set(CloudPasswordService::passwordEnabledKey, false);
    lockDefaultCollection();
    EXPECT_EQ(store.read(CloudKeychainItem::accessKey, QStringLiteral("test")).kind,
              CloudKeychainReadOutcome::Kind::interactionNotAllowed);
    EXPECT_FALSE(manager->loadCredentialPair(QStringLiteral("test")));
    EXPECT_TRUE(passwordService.shouldRequirePasswordForEdit());
    EXPECT_EQ(passwordService.verifyPassword(QStringLiteral("guard")).kind,
              CloudPasswordVerificationResult::Kind::failure);
    unlockDefaultCollection();
    EXPECT_TRUE(manager->isCustomStorageConfigured());
    EXPECT_EQ(manager->loadAccessKey(), QStringLiteral("access-1"));
    EXPECT_EQ(passwordService.verifyPassword(QStringLiteral("guard")).kind,
              CloudPasswordVerificationResult::Kind::verified);
}
