#include "KeychainModule.h"

#include "Platform/Foundation/OnDemandModule.h"

namespace {

OnDemandModule& module() {
    static OnDemandModule module(QStringLiteral("The keychain"),
                                 modulePath(QStringLiteral(ZR_BUILD_DIR), QStringLiteral(ZR_MODULE_BUILT),
                                            QStringLiteral(ZR_MODULE_INSTALLED)),
                                 ZR_KEYCHAIN_SYMBOL);
    return module;
}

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

bool SecretServiceModuleKeychain::isLoaded() {
    return module().isLoaded();
}
