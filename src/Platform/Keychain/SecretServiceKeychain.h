#pragma once

#include "Keychain.h"

// The freedesktop Secret Service (gnome-keyring, KWallet) through libsecret. Never prompts:
// a locked keyring is reported as locked, and nothing falls back to a file.
class SecretServiceKeychain : public Keychain {
public:
    std::expected<QByteArray, KeychainError> readPassword(const QString& service,
                                                          const QString& account) override;
    std::expected<void, KeychainError> savePassword(const QString& service, const QString& account,
                                                    const QByteArray& secret) override;
    std::expected<void, KeychainError> deletePassword(const QString& service,
                                                      const QString& account) override;
};
