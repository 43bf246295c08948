#pragma once

#include "Keychain.h"

// libsecret, and libgcrypt behind it, live in a module of their own that is loaded with the first
// secret read or written, so that an idle application maps none of them.

// The module's one exported symbol: its keychain, alive for the life of the process.
#define ZR_KEYCHAIN_SYMBOL "zrSecretServiceKeychain"

// The Secret Service keychain, reached through the module.
class SecretServiceModuleKeychain final : public Keychain {
public:
    std::expected<QByteArray, KeychainError> readPassword(const QString& service,
                                                          const QString& account) override;
    std::expected<void, KeychainError> savePassword(const QString& service, const QString& account,
                                                    const QByteArray& secret) override;
    std::expected<void, KeychainError> deletePassword(const QString& service,
                                                      const QString& account) override;

    // Whether the module is mapped, for the idle-memory check.
    static bool isLoaded();
};
