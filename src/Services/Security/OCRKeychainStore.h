#pragma once

#include "OCRKeychainStoring.h"

class Keychain;

// Keeps each key as a generic password of service "com.zelk.screenshot.ocr" whose account is
// the model identifier in upper-case hyphenated form. There is one keyring on Linux (the
// Secret Service) and no file fallback: a key is never written to a plain file.
class OCRKeychainStore : public OCRKeychainStoring {
public:
    static inline const QString service = QStringLiteral("com.zelk.screenshot.ocr");

    OCRKeychainStore();                            // the installed keychain
    explicit OCRKeychainStore(Keychain& keychain); // another keychain (tests)

    std::expected<std::optional<QString>, OCRKeychainError> readKey(const QUuid& identifier) override;
    std::expected<void, OCRKeychainError> saveKey(const QString& key, const QUuid& identifier) override;
    void deleteKey(const QUuid& identifier) override;

    static QString account(const QUuid& identifier);

private:
    Keychain& m_keychain;
};
