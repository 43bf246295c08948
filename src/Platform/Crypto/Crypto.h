#pragma once

#include <QByteArray>
#include <expected>
#include <optional>

// Digests, MACs, key derivation, authenticated encryption and random bytes. Pure functions over
// byte buffers, safe on any thread.
namespace Crypto {

QByteArray sha256(const QByteArray& data);
QByteArray md5(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);

// PBKDF2 with HMAC-SHA256; `length` bytes of key.
QByteArray pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

// Compares in time that depends on the lengths only, so a secret is not guessed byte by byte.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// `count` bytes from the system's secure random source; empty only if that source fails.
QByteArray randomBytes(int count);

// AES-GCM with a 16-byte tag. The key selects AES-128/192/256 by its length (16, 24 or 32 bytes).
struct SealedBox {
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;
};
enum class CryptoError { invalidKey, invalidNonce, authenticationFailed, failed };

std::expected<SealedBox, CryptoError> aesGcmSeal(const QByteArray& key, const QByteArray& nonce,
                                                 const QByteArray& plaintext, const QByteArray& aad = {});
std::expected<QByteArray, CryptoError> aesGcmOpen(const QByteArray& key, const SealedBox& box,
                                                  const QByteArray& aad = {});

} // namespace Crypto
