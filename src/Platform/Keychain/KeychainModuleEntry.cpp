/*
 * Exports the module's keychain under an unmangled C name, building it on first call.
 */
#include "KeychainModule.h"
#include "SecretServiceKeychain.h"

extern "C" __attribute__((visibility("default"))) Keychain* zrSecretServiceKeychain() {
    static SecretServiceKeychain keychain;
    return &keychain;
}
