/*
 * Forwards each keychain call to the implementation that a loadable module offers. An operation
 * first asks keychain() for it; if that fails, the caller gets serviceUnavailable with the
 * loader's text, and otherwise arguments and result pass through unchanged.
 */
#include "KeychainModule.h"

#include "Platform/Foundation/ModuleLoader.h"

namespace {

// The pointer is borrowed for the one call that follows and must not be deleted here. Nothing is
// cached in this file, so each operation asks the loader again.
std::expected<Keychain*, KeychainError> keychain() {
    const auto loaded = module().offer<Keychain>();
    if (!loaded)
        return std::unexpected(KeychainError{KeychainError::Code::serviceUnavailable, 0, loaded.error()});
    return *loaded;
}

} // namespace

std::expected<QByteArray, KeychainError> SecretServiceModuleKeychain::readPassword(const QString& service,
                                                                                   const QString& account) {
    const auto k = keychain();
    if (!k)
        return std::unexpected(k.error());
    return (*k)->readPassword(service, account);
}

std::expected<void, KeychainError> SecretServiceModuleKeychain::savePassword(const QString& service,
                                                                             const QString& account,
                                                                             const QByteArray& secret) {
    const auto k = keychain();
    if (!k)
        return std::unexpected(k.error());
    return (*k)->savePassword(service, account, secret);
}

std::expected<void, KeychainError> SecretServiceModuleKeychain::deletePassword(const QString& service,
                                                                               const QString& account) {
    const auto k = keychain();
    if (!k)
        return std::unexpected(k.error());
    return (*k)->deletePassword(service, account);
}

// Asks the loader for its state without going through offer().
bool SecretServiceModuleKeychain::isLoaded() {
    return module().isLoaded();
}
