/*
 * Compares the digest, MAC, key derivation and AES-GCM functions with known answers, written in
 * hex. Where random input rules out a fixed answer, it checks properties instead: what was sealed
 * opens again, altered data is refused, and random bytes have the right length and differ.
 */
#include "Platform/Crypto/Crypto.h"

#include <gtest/gtest.h>

namespace {
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}
} // namespace

TEST(Crypto, DigestsMatchPublishedVectors) {
    EXPECT_EQ(Crypto::sha256("abc").toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Crypto::sha256({}).toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::md5({}).toHex(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::md5("The quick brown fox jumps over the lazy dog").toHex(),
              "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Crypto, HmacSha256MatchesRfc4231) {
    // Test cases 1 and 2 of RFC 4231.
    EXPECT_EQ(Crypto::hmacSha256(QByteArray(20, '\x0b'), "Hi There").toHex(),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(Crypto::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An empty key and message are accepted and still give a MAC of full length.
    EXPECT_EQ(Crypto::hmacSha256({}, {}).size(), 32);
}

TEST(Crypto, Pbkdf2MatchesKnownVectors) {
    EXPECT_EQ(Crypto::pbkdf2HmacSha256("password", "salt", 1, 32).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    // The same input with 4096 rounds instead of 1 gives another key, so the iteration count must
    // really take effect.
    EXPECT_EQ(Crypto::pbkdf2HmacSha256("password", "salt", 4096, 32).toHex(),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // Zero iterations are refused with an empty result, which callers have to check for.
    EXPECT_TRUE(Crypto::pbkdf2HmacSha256("password", "salt", 0, 32).isEmpty());
}

TEST(Crypto, AesGcmMatchesNistVectorAndDetectsTampering) {
    // NIST GCM test case 2: zero key and nonce, one zero block.
    const QByteArray key(16, '\0');
    auto box = Crypto::aesGcmSeal(key, QByteArray(12, '\0'), QByteArray(16, '\0'));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->ciphertext.toHex(), "0388dace60b6a392f328c2b971b2fe78");
    EXPECT_EQ(box->tag.toHex(), "ab6e47d42cec13bdf53a67b21257bddf");

    const QByteArray key256 = Crypto::randomBytes(32);
    const QByteArray nonce = Crypto::randomBytes(12);
    // "header" is additional authenticated data: it is not part of the ciphertext, but opening
    // needs the same bytes again.
    auto sealed = Crypto::aesGcmSeal(key256, nonce, "secret archive", "header");
    ASSERT_TRUE(sealed);
    auto opened = Crypto::aesGcmOpen(key256, *sealed, "header");
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, "secret archive");

    auto tampered = *sealed;
    // Flipping a single bit of the ciphertext is enough for the tag check to fail, and no
    // plaintext comes back.
    tampered.ciphertext[0] = char(tampered.ciphertext[0] ^ 1);
    EXPECT_EQ(Crypto::aesGcmOpen(key256, tampered, "header").error(),
              Crypto::CryptoError::authenticationFailed);
    // Nothing in the box is altered here; the differing header alone makes it fail.
    EXPECT_EQ(Crypto::aesGcmOpen(key256, *sealed, "other").error(),
              Crypto::CryptoError::authenticationFailed);
    // One byte is no AES key length, so sealing stops with its own error before any encryption.
    EXPECT_EQ(Crypto::aesGcmSeal(hex("00"), nonce, "x").error(), Crypto::CryptoError::invalidKey);
}

TEST(Crypto, RandomBytesHaveTheRequestedLengthAndDiffer) {
    const QByteArray a = Crypto::randomBytes(32);
    const QByteArray b = Crypto::randomBytes(32);
    EXPECT_EQ(a.size(), 32);
    // Two equal results of 32 random bytes would have a chance of 1 in 2^256.
    EXPECT_NE(a, b);
    EXPECT_TRUE(Crypto::randomBytes(0).isEmpty());
}
