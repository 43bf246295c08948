/*
 * Answers keychain calls where no real store is installed: each operation ignores its arguments
 * and returns the same serviceUnavailable error, so a caller can tell a missing store from a
 * missing item.
 */
#include "Keychain.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoKeychain final : public Keychain {
public:
    std::expected<QByteArray, KeychainError> readPassword(const QString&, const QString&) override {
        return std::unexpected(unavailable());
    }
    std::expected<void, KeychainError> savePassword(const QString&, const QString&,
                                                    const QByteArray&) override {
        return std::unexpected(unavailable());
    }
    std::expected<void, KeychainError> deletePassword(const QString&, const QString&) override {
        return std::unexpected(unavailable());
    }

private:
    // Status stays 0 because no keyring was asked, so there is no code to pass on.
    static KeychainError unavailable() {
        return {KeychainError::Code::serviceUnavailable, 0, QStringLiteral("No secret service is available")};
    }
};

} // namespace

ZR_INSTALLED_FACILITY(Keychain, NoKeychain, shared, setShared)
