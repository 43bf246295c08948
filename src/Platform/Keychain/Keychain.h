#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

struct KeychainError {
    // notFound, locked and serviceUnavailable are told apart so that callers never read a
    // locked keyring as "no secret".
    enum class Code { notFound, locked, serviceUnavailable, failed };
    Code code = Code::failed;
    int status = 0; // the keyring's own error code, for failed
    QString message;

    bool operator==(const KeychainError&) const = default;
};

// Generic passwords, one per (service, account). Secrets never leave this layer except to the caller.
class Keychain {
public:
    virtual ~Keychain() = default;
    virtual std::expected<QByteArray, KeychainError> readPassword(const QString& service,
                                                                  const QString& account) = 0;
    // Updates the item of (service, account) in place, or adds it to the default keyring.
    virtual std::expected<void, KeychainError> savePassword(const QString& service, const QString& account,
                                                            const QByteArray& secret) = 0;
    // Deleting what is not there succeeds.
    virtual std::expected<void, KeychainError> deletePassword(const QString& service,
                                                              const QString& account) = 0;

    // The keychain the application installed; until then one that reports no secret service.
    static Keychain& shared();
    static void setShared(Keychain* keychain);
};
