// The credential archive reader. The first byte picks the layer: the envelope as a file holds it,
// or a payload sealed here with a known passphrase (a real key derivation would stop the fuzzer at
// the tag). A payload it accepts encodes and decodes back to itself.
#include "FuzzCheck.h"
#include "QuietLog.h"

#include "Platform/Crypto/Crypto.h"
#include "Services/Cloud/CloudCredentialTransferService.h"

#include <QJsonDocument>

namespace {

const QString passphrase = QStringLiteral("fuzzing passphrase");

QByteArray sealed(const QByteArray& plaintext) {
    static const QByteArray salt(16, 's');
    static const QByteArray key = Crypto::pbkdf2HmacSha256(passphrase.toUtf8(), salt, 1, 32);
    const auto box = Crypto::aesGcmSeal(key, QByteArray(12, 'n'), plaintext);
    FUZZ_CHECK(box.has_value());
    const QJsonObject envelope{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("algorithm"), QStringLiteral("AES.GCM.256")},
        {QStringLiteral("kdf"), QStringLiteral("PBKDF2-SHA256")},
        {QStringLiteral("salt"), QString::fromLatin1(salt.toBase64())},
        {QStringLiteral("iterations"), 1},
        {QStringLiteral("nonce"), QString::fromLatin1(box->nonce.toBase64())},
        {QStringLiteral("ciphertext"), QString::fromLatin1(box->ciphertext.toBase64())},
        {QStringLiteral("tag"), QString::fromLatin1(box->tag.toBase64())}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// Envelopes asking for much key derivation are legal but would make each run take seconds.
bool asksForLittleWork(const QByteArray& archive) {
    const QJsonValue iterations =
        QJsonDocument::fromJson(archive).object().value(QStringLiteral("iterations"));
    return !iterations.isDouble() || iterations.toDouble() <= 1000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietLog log;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QByteArray archive = data[0] & 1 ? sealed(rest) : rest;
    if (!asksForLittleWork(archive))
        return 0;
    const auto payload = CloudCredentialTransferService::importArchive(archive, passphrase);
    if (!payload)
        return 0;
    const auto again = CloudCredentialTransferPayload::fromJson(payload->toJson());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *payload);
    return 0;
}
