#pragma once

#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

struct OCRKeychainError {
    enum class Kind { saveFailed, encodingFailed, keychainLocked, keychainUnavailable, readFailed };
    Kind kind = Kind::saveFailed;
    int status = 0; // the keyring's error code, for saveFailed and readFailed

    // Fixed English texts.
    QString localizedDescription() const;
    bool operator==(const OCRKeychainError&) const = default;
};

// Where the API keys of custom text-recognition models live, one per model identifier.
class OCRKeychainStoring {
public:
    virtual ~OCRKeychainStoring() = default;
    // Nothing when the model has no key; an error when the keyring is locked or absent, so
    // that a locked keyring is never mistaken for a missing key.
    virtual std::expected<std::optional<QString>, OCRKeychainError> readKey(const QUuid& identifier) = 0;
    virtual std::expected<void, OCRKeychainError> saveKey(const QString& key, const QUuid& identifier) = 0;
    virtual void deleteKey(const QUuid& identifier) = 0;
};
