#include "Services/Security/OCRKeychainStore.h"
#include "support/InMemoryKeychain.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

namespace {

class OCRKeychainStoreTest : public ::testing::Test {
protected:
    RecordingLogger logger;
    InMemoryKeychain keychain;
    OCRKeychainStore store{keychain};
    QUuid model = QUuid::fromString(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
    QString account = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
};

TEST_F(OCRKeychainStoreTest, KeysLiveUnderTheServiceAndTheUpperCaseAccount) {
    EXPECT_EQ(OCRKeychainStore::account(model), account);
    ASSERT_TRUE(store.saveKey(QStringLiteral("secret"), model));
    EXPECT_EQ(keychain.items.value({QStringLiteral("com.zelk.screenshot.ocr"), account}), "secret");
    EXPECT_EQ(store.readKey(model).value(), QStringLiteral("secret"));
    store.deleteKey(model);
    EXPECT_TRUE(keychain.items.isEmpty());
    store.deleteKey(model);
    EXPECT_TRUE(logger.entries().empty());
}

TEST_F(OCRKeychainStoreTest, LockedAndMissingKeyringsAreErrorsNotMissingKeys) {
    keychain.items.insert({OCRKeychainStore::service, account}, "secret");
    keychain.state = InMemoryKeychain::State::locked;
    EXPECT_EQ(store.readKey(model).error().kind, OCRKeychainError::Kind::keychainLocked);
    EXPECT_EQ(store.saveKey(QStringLiteral("x"), model).error().kind, OCRKeychainError::Kind::keychainLocked);
    keychain.state = InMemoryKeychain::State::unavailable;
    EXPECT_EQ(store.readKey(model).error().kind, OCRKeychainError::Kind::keychainUnavailable);
    const auto failures = logger.entries(QStringLiteral("OCR keychain read failed"));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].context->value(QStringLiteral("account")), account);
    EXPECT_EQ(failures[0].context->value(QStringLiteral("status")), QStringLiteral("locked"));
    for (const auto& entry : logger.entries())
        EXPECT_FALSE(entry.toLogLine().contains(QStringLiteral("secret")));
}

TEST_F(OCRKeychainStoreTest, BytesThatAreNotUtf8ReadAsNoKey) {
    keychain.items.insert({OCRKeychainStore::service, account}, QByteArray("\xff\xfe", 2));
    EXPECT_EQ(store.readKey(model).value(), std::nullopt);
}

TEST_F(OCRKeychainStoreTest, AKeyThatCannotBeEncodedIsRefused) {
    const QString loneSurrogate(QChar(0xD800));
    EXPECT_EQ(store.saveKey(loneSurrogate, model).error(),
              (OCRKeychainError{OCRKeychainError::Kind::encodingFailed, 0}));
    EXPECT_EQ((OCRKeychainError{OCRKeychainError::Kind::saveFailed, -5}.localizedDescription()),
              QStringLiteral("Failed to save the API key to the keyring (error -5)"));
    EXPECT_EQ(OCRKeychainError{OCRKeychainError::Kind::encodingFailed}.localizedDescription(),
              QStringLiteral("Failed to encode the API key for keyring storage"));
}

} // namespace
