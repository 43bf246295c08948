#pragma once

#include "Crypto.h"

// OpenSSL's libcrypto lives in a module of its own that is loaded with the first use, so that an
// idle application maps neither its code nor its relocated tables.

// The module's one exported symbol: its functions, in the order of Crypto.h.
#define ZR_CRYPTO_SYMBOL "zrCryptoFunctions"
struct CryptoFunctions {
    QByteArray (*sha256)(const QByteArray& data);
    QByteArray (*md5)(const QByteArray& data);
    QByteArray (*hmacSha256)(const QByteArray& key, const QByteArray& data);
    QByteArray (*pbkdf2HmacSha256)(const QByteArray& password, const QByteArray& salt, int iterations,
                                   int length);
    bool (*constantTimeEquals)(const QByteArray& a, const QByteArray& b);
    QByteArray (*randomBytes)(int count);
    std::expected<Crypto::SealedBox, Crypto::CryptoError> (*aesGcmSeal)(const QByteArray& key,
                                                                        const QByteArray& nonce,
                                                                        const QByteArray& plaintext,
                                                                        const QByteArray& aad);
    std::expected<QByteArray, Crypto::CryptoError> (*aesGcmOpen)(const QByteArray& key,
                                                                 const Crypto::SealedBox& box,
                                                                 const QByteArray& aad);
};

namespace CryptoModule {
// Whether the module is mapped, for the idle-memory check.
bool isLoaded();
} // namespace CryptoModule
