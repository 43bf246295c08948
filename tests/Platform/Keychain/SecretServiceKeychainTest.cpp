/*
 * Checks the keychain against a live Secret Service: saving, reading, updating and deleting, a
 * locked collection, and a bus address where nothing listens. The fixture skips its tests unless
 * the test keyring is there. Some tests put an OCRKeychainStore on top of the same keychain, to
 * see which values and errors it passes on. The test without a service starts this same binary
 * again as a child with a changed environment.
 */
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Services/Security/OCRKeychainStore.h"
#include "support/TestKeyring.h"

#include "support/PeerSkip.h"
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <gtest/gtest.h>

// Runs against the gnome-keyring that scripts/test starts on a private session bus.
namespace {

const QString service = QStringLiteral("com.zelk.screenshot.test");

class SecretServiceKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTestKeyring())
            ZR_SKIP_WITHOUT_PEER("needs the test keyring of scripts/test");
    }
    SecretServiceKeychain keychain;
    // GoogleTest builds a new fixture for each test, so the account is fresh every time and an
    // item left by an earlier run can't be taken for this test's own.
    QString account = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
};

TEST_F(SecretServiceKeychainTest, RoundTripUpdateAndDelete) {
    // Nothing can be stored under the random account yet, and a missing item has to come back as
    // an error of its own, not as an empty password.
    EXPECT_EQ(keychain.readPassword(service, account).error().code, KeychainError::Code::notFound);
    ASSERT_TRUE(keychain.savePassword(service, account, "first"));
    EXPECT_EQ(keychain.readPassword(service, account).value(), "first");
    ASSERT_TRUE(keychain.savePassword(service, account, "second"));
    EXPECT_EQ(keychain.readPassword(service, account).value(), "second");
    // One item per account: the update was in place.
    EXPECT_TRUE(keychain.deletePassword(service, account));
    EXPECT_EQ(keychain.readPassword(service, account).error().code, KeychainError::Code::notFound);
    // Deleting an item that is already gone counts as success, so a caller need not look first.
    EXPECT_TRUE(keychain.deletePassword(service, account));
}

TEST_F(SecretServiceKeychainTest, TheStoreKeepsKeysOfModels) {
    OCRKeychainStore store(keychain);
    const QUuid model = QUuid::createUuid();
    // Unlike the keychain, which reports notFound, the store gives a missing key as a successful
    // nullopt.
    EXPECT_EQ(store.readKey(model).value(), std::nullopt);
    // The umlauts take two bytes each in UTF-8, so a lossy conversion on the way in or out would
    // show here and in the raw read below.
    ASSERT_TRUE(store.saveKey(QStringLiteral("sk-ÄÖÜ-123"), model));
    EXPECT_EQ(store.readKey(model).value(), QStringLiteral("sk-ÄÖÜ-123"));
    // The item is the keyring's own generic password of the service and upper-case account.
    EXPECT_EQ(
        keychain.readPassword(QStringLiteral("com.zelk.screenshot.ocr"), OCRKeychainStore::account(model))
            .value(),
        QByteArray("sk-ÄÖÜ-123"));
    ASSERT_TRUE(store.saveKey(QString(), model));
    // A key saved without text is still a stored key: it reads back as a string, and nullopt
    // returns only after the delete.
    EXPECT_EQ(store.readKey(model).value(), QString());
    store.deleteKey(model);
    EXPECT_EQ(store.readKey(model).value(), std::nullopt);
}

TEST_F(SecretServiceKeychainTest, ALockedKeyringIsNotANotFound) {
    ASSERT_TRUE(keychain.savePassword(service, account, "kept"));
    lockDefaultCollection();
    // Only EXPECT checks stand between the lock and the unlock: one that fails lets the test go
    // on, so the collection isn't left locked for later tests.
    EXPECT_EQ(keychain.readPassword(service, account).error().code, KeychainError::Code::locked);
    EXPECT_EQ(keychain.savePassword(service, account, "new").error().code, KeychainError::Code::locked);
    // The save above would update an item, this one would create one; both have to report the
    // lock.
    EXPECT_EQ(keychain.savePassword(service, QStringLiteral("other-") + account, "new").error().code,
              KeychainError::Code::locked);
    OCRKeychainStore store(keychain);
    EXPECT_EQ(store.saveKey(QStringLiteral("k"), QUuid::createUuid()).error().kind,
              OCRKeychainError::Kind::keychainLocked);
    unlockDefaultCollection();
    // The refused save of "new" must have left the old password alone.
    EXPECT_EQ(keychain.readPassword(service, account).value(), "kept");
    EXPECT_TRUE(keychain.deletePassword(service, account));
}

// A plain TEST without the fixture, so it doesn't depend on the test keyring.
TEST(SecretServiceKeychainNoServiceTest, WithoutASecretServiceEveryCallSaysSo) {
    // The variable is set for the child alone. It picks the half that makes the checks and, by
    // returning early, keeps the child from starting a child itself.
    if (qEnvironmentVariableIsSet("ZR_KEYCHAIN_NO_SERVICE_CHILD")) {
        SecretServiceKeychain keychain;
        EXPECT_EQ(keychain.readPassword(service, QStringLiteral("a")).error().code,
                  KeychainError::Code::serviceUnavailable);
        EXPECT_EQ(keychain.savePassword(service, QStringLiteral("a"), "x").error().code,
                  KeychainError::Code::serviceUnavailable);
        OCRKeychainStore store(keychain);
        EXPECT_EQ(store.readKey(QUuid::createUuid()).error().kind,
                  OCRKeychainError::Kind::keychainUnavailable);
        return;
    }
    // The bus connection is made once per process, so the case without a service runs in a child.
    QProcess child;
    // The child gets exactly the environment set here, so it starts from a copy of the parent's;
    // with only the two new variables it would lose the rest, such as PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZR_KEYCHAIN_NO_SERVICE_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/zr-bus"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SecretServiceKeychainNoServiceTest.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A failed check in the child makes GoogleTest exit with a code other than 0; the child's
    // output is then shown as the reason.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

} // namespace
