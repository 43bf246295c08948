// Another machine's file imported where Google Drive is configured, against the private
// gnome-keyring of scripts/test: the storage stays as it is, its keyring items stay readable, and a
// recognition key never follows its model to another server.
#include "ConfigurationTestDomain.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Services/Cloud/CloudKeychainStore.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/ZelkCloudDeviceIdentity.h"
#include "Services/Security/OCRKeychainStore.h"
#include "support/FakeURLSession.h"
#include "support/MemoryDeviceTokens.h"
#include "support/PeerSkip.h"
#include "support/TestKeyring.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace keyring_test {

// The same id goes into the models JSON and the keyring item, so the importer can pair a model
// with its key, and clearItems() can find a key left behind by an earlier run.
const QUuid modelId = QUuid::fromString(QStringLiteral("8E3D9C5B-BC4F-4A3E-8D8A-3F4A5B6C7D8E"));

// Builds a stored list of one model. Both machines share its id and name and differ only in the
// server and the flag. The flag merely claims that a key exists; the key itself is saved
// separately in the keyring.
QByteArray models(const char* baseURL, bool hasKey) {
    return QStringLiteral(R"([{"id":"%1","name":"Desk LLM","baseURL":"%2","modelIdentifier":"m",)"
                          R"("hasAPIKey":%3,"createdAt":1000,"updatedAt":2000}])")
        .arg(modelId.toString(QUuid::WithoutBraces).toUpper(), QString::fromUtf8(baseURL),
             hasKey ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// The recognition keys in the real keyring; the cloud state reloaded into the real manager.
struct KeyringStores : FakeConfigurationStores {
    // Both pointers are borrowed from the fixture and are null until SetUp() fills them.
    // reloadCloudState() uses the manager without a check, so no import may run before that.
    OCRKeychainStore* ocr = nullptr;
    CloudManager* cloud = nullptr;
    OCRKeychainStoring* ocrKeychainStore() override { return ocr; }
    void reloadCloudState() override { cloud->reloadStateFromDefaults(); }
};

// Member order matters here: members are built from top to bottom and destroyed in reverse. The
// manager holds pointers to the defaults, the cloud store, the password service, the session and
// the identity, so it stands below them all and goes before them.
class ConfigurationKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown() asks the same question again because GoogleTest runs it even when SetUp() has
        // left early.
        if (!haveTestKeyring())
            ZR_SKIP_WITHOUT_PEER("needs the test keyring of scripts/test");
        // The keyring does not live in the temporary home, so items of an aborted run would still
        // be there. They go before the manager is built, which therefore starts without
        // credentials.
        clearItems();
        CloudManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.keychain = &cloudStore;
        deps.password = &passwordService;
        deps.session = &session;
        deps.identity = &identity;
        deps.thumbnailsDirectory = home.filePath(QStringLiteral("thumbnails"));
        manager = std::make_unique<CloudManager>(std::move(deps));
        stores.defaults = &defaults;
        stores.ocr = &ocrStore;
        stores.cloud = manager.get();
    }
    void TearDown() override {
        if (haveTestKeyring())
            clearItems();
    }
    // Removes each cloud item and the recognition key of the one test model. The results are
    // ignored, since on the first call there may be nothing to delete.
    void clearItems() {
        for (CloudKeychainItem item : CloudKeychainItems::allCases)
            cloudStore.deleteItem(item);
        ocrStore.deleteKey(modelId);
    }

    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SecretServiceKeychain keychain;
    CloudKeychainStore cloudStore{keychain};
    OCRKeychainStore ocrStore{keychain};
    CloudPasswordService passwordService{cloudStore, defaults};
    FakeURLSession session;
    MemoryDeviceTokens tokens;
    ZelkCloudDeviceIdentity identity{QUrl(QStringLiteral("http://127.0.0.1:9/")), session, tokens};
    std::unique_ptr<CloudManager> manager;
    KeyringStores stores;
};

// Sets up a local Drive storage and a model with a key, exports a conflicting file from a second
// domain, and imports it here. Afterwards the defaults, the manager and the keyring are checked
// separately, because a setting could survive while its secret is lost, or the other way round.
TEST_F(ConfigurationKeyringTest, AnotherMachinesFileKeepsTheDriveStorageAndDropsAMovedModelsKey) {
    // Here: Google Drive with its keyring items, and a model whose key is in the keyring.
    CloudConfiguration drive;
    drive.providerType = CloudProviderType::googleDrive;
    drive.bucket = QStringLiteral("Shots");
    ASSERT_TRUE(manager->saveConfiguration(drive, QStringLiteral("client-id"),
                                           QStringLiteral("client-secret"), QStringLiteral("refresh-token")));
    ASSERT_TRUE(manager->isCustomStorageConfigured());
    // The flag is true, so a matching key has to be saved in the keyring for the local state to be
    // consistent.
    defaults.set(QStringLiteral("ocr.customModels"), models("http://127.0.0.1:8080/v1", true));
    ASSERT_TRUE(ocrStore.saveKey(QStringLiteral("sk-local"), modelId));

    // There: no custom storage (so the S3 shape), and the same model on another host.
    ConfigurationTestDomain other;
    other.defaults.set(QStringLiteral("ocr.customModels"), models("https://llm.example.com/v1", false));
    other.defaults.set(QStringLiteral("annotate.closeAfterDrag"), false);
    const QString foreign = other.exported();
    // Guards the premise: if the export named no provider, or google_drive, the import would have
    // no storage difference to warn about.
    ASSERT_TRUE(foreign.contains(QStringLiteral("provider = \"aws_s3\"")));

    const auto result = ZelkConfigurationImporter::importTOML(foreign, defaults, stores);
    // Both conflicts are warnings. An error would refuse the whole file, and the unrelated setting
    // below could not be applied.
    EXPECT_FALSE(result.hasErrors());
    const QStringList warnings = issueMessages(result);
    EXPECT_TRUE(warnings.contains("cloud.provider differs from the configured google_drive storage; kept"))
        << warnings.join(" | ").toStdString();
    EXPECT_TRUE(warnings.contains(
        "capture.ocr.custom_models: the key of Desk LLM was removed because its server changed"))
        << warnings.join(" | ").toStdString();
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("annotate.closeAfterDrag"))); // the rest applied

    EXPECT_EQ(defaults.string(QStringLiteral("cloud.providerType")), QStringLiteral("google_drive"));
    EXPECT_EQ(defaults.string(QStringLiteral("cloud.bucket")), QStringLiteral("Shots"));
    EXPECT_TRUE(manager->isCustomStorageConfigured());
    EXPECT_EQ(manager->providerType(), CloudProviderType::googleDrive);
    EXPECT_EQ(manager->loadGoogleRefreshToken(), QStringLiteral("refresh-token"));
    // Read straight from the cloud store, past the manager, to show that the item itself is still
    // in the keyring.
    EXPECT_EQ(cloudStore.read(CloudKeychainItem::googleClientSecret, {}).value,
              QStringLiteral("client-secret"));

    // The result has two layers: the outer one says whether the keyring could be read, the inner
    // one whether it held a key. Asserting the outer one first keeps a failed read from passing as
    // a removed key.
    const auto key = ocrStore.readKey(modelId);
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->has_value());
    const QJsonObject model =
        QJsonDocument::fromJson(defaults.data(QStringLiteral("ocr.customModels"))).array().first().toObject();
    EXPECT_EQ(model.value(QStringLiteral("baseURL")).toString(),
              QStringLiteral("https://llm.example.com/v1"));
    // The flag has to follow the removal, or the model would claim a key that the keyring no
    // longer holds.
    EXPECT_FALSE(model.value(QStringLiteral("hasAPIKey")).toBool());
}

} // namespace keyring_test
