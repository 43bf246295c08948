/*
 * Implements the digests, key derivation, random bytes and AES-GCM on OpenSSL and exports them as
 * one table of pointers. Each function creates and frees its own OpenSSL context, so calls share
 * no mutable state of this code. Failures come back as values: an empty array, false or a
 * CryptoError. Sealing and opening mirror each other and follow the order GCM demands: cipher,
 * nonce length, key and nonce, additional data, text, tag.
 */
#include "CryptoModule.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace {

using Crypto::CryptoError;
using Crypto::SealedBox;

// The buffer has room for the largest digest OpenSSL knows; the length it reports decides how much
// is copied out.
QByteArray digest(const EVP_MD* md, const QByteArray& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &length, md, nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Null for any other key length, which both callers turn into invalidKey before they allocate a
// context.
const EVP_CIPHER* gcmCipher(qsizetype keyLength) {
    switch (keyLength) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
// Chosen for non-const arrays: data() detaches from shared copies first, so writing through the
// pointer leaves other holders of the same bytes unchanged.
unsigned char* bytes(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

QByteArray sha256(const QByteArray& data) {
    return digest(EVP_sha256(), data);
}
QByteArray md5(const QByteArray& data) {
    return digest(EVP_md5(), data);
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac)
        return {};
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    // A writable array, because the parameter constructor takes a non-const char pointer. The
    // length 0 passed with it makes OpenSSL measure the string itself.
    char digestName[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                           OSSL_PARAM_construct_end()};
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 0;
    // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
    static const unsigned char emptyKey = 0;
    // The chain stops at the first failure, beginning with a null context, and falls through to
    // the common cleanup below. Returning from inside it would leak the context and the fetched
    // algorithm.
    const bool ok =
        ctx && EVP_MAC_init(ctx, key.isEmpty() ? &emptyKey : bytes(key), size_t(key.size()), params) == 1 &&
        EVP_MAC_update(ctx, bytes(data), size_t(data.size())) == 1 &&
        EVP_MAC_final(ctx, bytes(out), &length, size_t(out.size())) == 1;
    // Freeing a null context does nothing, so this also serves the case where its creation failed.
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    if (!ok)
        return {};
    out.resize(qsizetype(length));
    return out;
}

QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    // Asking for zero bytes or zero rounds is treated as a failure, not as a key of length zero.
    if (iterations <= 0 || length <= 0)
        return {};
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()),
                          iterations, EVP_sha256(), length, bytes(out)) != 1)
        return {};
    return out;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // buffers. Unlike memcmp it does not stop at the first difference, and its result says only
    // equal or not.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray randomBytes(int count) {
    if (count <= 0)
        return {};
    QByteArray out(count, Qt::Uninitialized);
    // The buffer starts uninitialized, so on failure it is dropped instead of being returned with
    // leftover memory.
    if (RAND_bytes(bytes(out), count) != 1)
        return {};
    return out;
}

std::expected<SealedBox, CryptoError> aesGcmSeal(const QByteArray& key, const QByteArray& nonce,
                                                 const QByteArray& plaintext, const QByteArray& aad) {
    const EVP_CIPHER* cipher = gcmCipher(key.size());
    if (!cipher)
        return std::unexpected(CryptoError::invalidKey);
    // Only an empty nonce is refused here. A nonce must not repeat under the same key, or GCM
    // loses its protection; keeping it unique is up to the caller.
    if (nonce.isEmpty())
        return std::unexpected(CryptoError::invalidNonce);
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::unexpected(CryptoError::failed);
    SealedBox box{nonce, QByteArray(plaintext.size(), Qt::Uninitialized), QByteArray(16, Qt::Uninitialized)};
    int length = 0;
    int finalLength = 0;
    // Initialized in two steps: the cipher has to be set before the nonce length can be, and the
    // length before the nonce is read. With a single call OpenSSL would assume its default of 12
    // bytes.
    if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::unexpected(CryptoError::failed);
    // A null output pointer marks the input as additional data: authenticated but not encrypted.
    // It must come before the text. The length written here is overwritten by the next update.
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return std::unexpected(CryptoError::failed);
    // The tag exists only after the final step, so it is fetched last.
    if (EVP_EncryptUpdate(ctx.get(), bytes(box.ciphertext), &length, bytes(plaintext),
                          int(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes(box.ciphertext) + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, box.tag.data()) != 1)
        return std::unexpected(CryptoError::failed);
    // GCM adds no padding, so the ciphertext is as long as the plaintext: 5 bytes in, 5 bytes out,
    // with the 16-byte tag kept apart.
    box.ciphertext.resize(length + finalLength);
    return box;
}

std::expected<QByteArray, CryptoError> aesGcmOpen(const QByteArray& key, const SealedBox& box,
                                                  const QByteArray& aad) {
    const EVP_CIPHER* cipher = gcmCipher(key.size());
    if (!cipher)
        return std::unexpected(CryptoError::invalidKey);
    if (box.nonce.isEmpty())
        return std::unexpected(CryptoError::invalidNonce);
    // OpenSSL would also accept shorter tags, which are easier to forge, and the call below reads
    // 16 bytes whatever the array holds.
    if (box.tag.size() != 16)
        return std::unexpected(CryptoError::authenticationFailed);
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::unexpected(CryptoError::failed);
    QByteArray plain(box.ciphertext.size(), Qt::Uninitialized);
    // A copy, because the control call takes a non-const pointer and the box is const.
    QByteArray tag = box.tag;
    int length = 0;
    int finalLength = 0;
    if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(box.nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(box.nonce)) != 1)
        return std::unexpected(CryptoError::failed);
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return std::unexpected(CryptoError::failed);
    // The bytes decrypted here are not yet authenticated; they must not leave this function before
    // the final step has succeeded.
    if (EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(box.ciphertext),
                          int(box.ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1)
        return std::unexpected(CryptoError::failed);
    // The tag is compared here. A wrong key, nonce, tag or additional data and altered ciphertext
    // all end in this one error, and the decrypted bytes are discarded.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &finalLength) != 1)
        return std::unexpected(CryptoError::authenticationFailed);
    plain.resize(length + finalLength);
    return plain;
}

} // namespace

// C linkage keeps the name unmangled so that it matches ZR_CRYPTO_SYMBOL, and the visibility
// attribute exports it even if the module is built with hidden symbols. Renaming one means
// renaming the other.
extern "C" __attribute__((visibility("default"))) const CryptoFunctions* zrCryptoFunctions() {
    // The initializers must keep the order of the fields in CryptoFunctions. The table lives
    // inside the module, so the pointer is valid only while the module stays mapped.
    static const CryptoFunctions functions{
        .sha256 = sha256,
        .md5 = md5,
        .hmacSha256 = hmacSha256,
        .pbkdf2HmacSha256 = pbkdf2HmacSha256,
        .constantTimeEquals = constantTimeEquals,
        .randomBytes = randomBytes,
        .aesGcmSeal = aesGcmSeal,
        .aesGcmOpen = aesGcmOpen,
    };
    return &functions;
}
