/*
 * Forwards each call to a table of function pointers that comes from a separately loaded module.
 * Each wrapper asks for the table again through functions() and, when it gets null, answers with
 * its own failure value. The caller therefore sees no separate error for a module that did not
 * load: the reason goes only to the log.
 */
#include "Crypto.h"
#include "CryptoModule.h"

#include "Platform/Foundation/ModuleLoader.h"

#include <QDebug>

namespace {

// The module's functions, or null (said once) when it cannot be loaded: then every digest and
// key is empty and every seal or open fails, as each function reports its own failures.
const CryptoFunctions* functions() {
    const auto loaded = module().offer<const CryptoFunctions>();
    if (loaded)
        return *loaded;
    // Calls may arrive on several threads at once; the once flag keeps the warning to a single
    // line for the whole process.
    static std::once_flag said;
    std::call_once(said, [&] { qWarning().noquote() << loaded.error(); });
    return nullptr;
}

} // namespace

namespace Crypto {

QByteArray sha256(const QByteArray& data) {
    const CryptoFunctions* f = functions();
    return f ? f->sha256(data) : QByteArray();
}

QByteArray md5(const QByteArray& data) {
    const CryptoFunctions* f = functions();
    // An empty result means failure, as a real digest has 16 bytes even for empty input.
    return f ? f->md5(data) : QByteArray();
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    const CryptoFunctions* f = functions();
    return f ? f->hmacSha256(key, data) : QByteArray();
}

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    const CryptoFunctions* f = functions();
    return f ? f->pbkdf2HmacSha256(password, salt, iterations, length) : QByteArray();
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    const CryptoFunctions* f = functions();
    // Without the module even equal buffers compare as different, so a check built on this refuses
    // rather than accepts.
    return f && f->constantTimeEquals(a, b);
}

QByteArray randomBytes(int count) {
    const CryptoFunctions* f = functions();
    return f ? f->randomBytes(count) : QByteArray();
}

std::expected<SealedBox, CryptoError> aesGcmSeal(const QByteArray& key, const QByteArray& nonce,
                                                 const QByteArray& plaintext, const QByteArray& aad) {
    const CryptoFunctions* f = functions();
    // The same code as an internal cipher failure, so callers cannot tell the two apart.
    return f ? f->aesGcmSeal(key, nonce, plaintext, aad) : std::unexpected(CryptoError::failed);
}

std::expected<QByteArray, CryptoError> aesGcmOpen(const QByteArray& key, const SealedBox& box,
                                                  const QByteArray& aad) {
    const CryptoFunctions* f = functions();
    return f ? f->aesGcmOpen(key, box, aad) : std::unexpected(CryptoError::failed);
}

} // namespace Crypto

// Asks the module directly and not through functions(), so the question does not itself request
// the function table.
bool CryptoModule::isLoaded() {
    return module().isLoaded();
}
