/*
 * Seals a storage configuration and its secrets into a passphrase-protected JSON archive and opens
 * such archives again. Export turns the payload into compact JSON, encrypts it under a key derived
 * from the passphrase and a fresh salt, and wraps the result in an envelope holding what import
 * needs to derive the same key. Import checks the envelope from the outside in before it decrypts
 * and validates the payload. The overloads taking a URL add file access and logging around the
 * in-memory ones, and the coroutines run those on a worker thread. No state is kept between calls.
 */
#include "CloudCredentialTransferService.h"

#include "CloudLog.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Foundation/FileOperations.h"
#include "Shared/Localization/Texts/CloudTransfer.h"

#include <QCoroFuture>
#include <QFile>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QtConcurrentRun>

namespace {

constexpr auto transferCategory = DiagnosticLogCategory::cloud;
// Both names are written into the envelope and compared exactly on import, so changing either
// makes existing archives fail as an unsupported format.
const QString algorithmName = QStringLiteral("AES.GCM.256");
const QString kdfName = QStringLiteral("PBKDF2-SHA256");

using Error = CloudCredentialTransferError;

// Leaves fileMessage empty; errors of Kind::file are built in place because they carry a text
// instead of a number.
CloudCredentialTransferError error(Error::Kind kind, qint64 value = 0) {
    return {kind, value, {}};
}

// Counts characters as a reader sees them, not UTF-16 units: an "e" followed by a combining accent
// is two units but counts once. The finder returns -1 when no boundary is left, so an empty text
// gives 0.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Logs the rejection itself, so callers return the error without logging it again. The entry holds
// the required length and nothing about the passphrase.
bool passphraseTooShort(const QString& passphrase) {
    if (graphemeCount(passphrase) >= CloudCredentialTransferService::minimumPassphraseLength)
        return false;
    logWarning(transferCategory,
               QStringLiteral("Cloud credential archive export rejected; passphrase too short"),
               LogContext{{QStringLiteral("minimumLength"),
                           QString::number(CloudCredentialTransferService::minimumPassphraseLength)}});
    return true;
}

// The range is tested on the 64-bit count before it is narrowed to int; the upper bound fits in an
// int, so the cast can't change the value. A count of 0 or 10,000,001 gives nullopt without any
// derivation.
std::optional<QByteArray> deriveKey(const QString& passphrase, const QByteArray& salt, qint64 iterations) {
    if (iterations < 1 || iterations > CloudCredentialTransferService::maximumIterations)
        return std::nullopt;
    QByteArray key = Crypto::pbkdf2HmacSha256(passphrase.toUtf8(), salt, int(iterations), 32);
    // AES-256 needs exactly 32 bytes, so a result of another size counts as a failed derivation.
    if (key.size() != 32)
        return std::nullopt;
    return key;
}

// A result of the wrong length is refused outright, so a partly filled salt or nonce is never
// used. The -1 is a fixed marker, not a code reported by the system.
CloudTransferResult<QByteArray> randomData(int count) {
    QByteArray bytes = Crypto::randomBytes(count);
    if (bytes.size() != count) {
        logErrorMessage(transferCategory,
                        QStringLiteral("Cloud credential archive random data generation failed"),
                        LogContext{{QStringLiteral("status"), QStringLiteral("-1")},
                                   {QStringLiteral("bytes"), QString::number(count)}});
        return std::unexpected(error(Error::Kind::randomizationFailed, -1));
    }
    return bytes;
}

// The numeric code is the enumerator's position, for example 3 for invalidArchive, so inserting or
// reordering kinds changes the codes that appear in logs.
DiagnosticError diagnostic(const CloudCredentialTransferError& e) {
    return DiagnosticError(QStringLiteral("CloudCredentialTransferError"), qint64(e.kind),
                           e.localizedDescription());
}

// Absent and null both mean "not set"; any other non-string value raises the flag. The flag is
// never cleared here, so one flag can be shared by several calls and tested once at the end.
std::optional<QString> optionalString(const QJsonObject& json, const QString& key, bool* bad) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        *bad = true;
        return std::nullopt;
    }
    return v.toString();
}

} // namespace

// The number in value is read for two kinds only: the minimum length and the schema version. The
// file kind shows the stored message as it is.
QString CloudCredentialTransferError::localizedDescription() const {
    namespace T = L10n::CloudTransfer;
    switch (kind) {
    case Kind::passphraseTooShort:
        return T::exportPassphraseTooShort(value);
    case Kind::unsupportedSchemaVersion:
        return T::unsupportedSchemaVersion(value);
    case Kind::randomizationFailed:
        return T::randomizationFailed();
    case Kind::invalidArchive:
        return T::invalidArchive();
    case Kind::unsupportedArchiveFormat:
        return T::unsupportedArchiveFormat();
    case Kind::unlockFailed:
        return T::unlockFailed();
    case Kind::file:
        return fileMessage;
    }
    return {};
}

QString CloudCredentialTransferPayload::providerDisplayName() const {
    return CloudProviders::displayName(configuration.providerType);
}

// The result contains the secrets in clear text, so it must be sealed before it is stored.
// Optional Google fields are left out when unset, which fromJson reads back as unset.
QJsonObject CloudCredentialTransferPayload::toJson() const {
    QJsonObject json{{QStringLiteral("configuration"), configuration.toJson()},
                     {QStringLiteral("accessKey"), accessKey},
                     {QStringLiteral("secretKey"), secretKey}};
    // The test is for presence, not content: a set but empty string is still written and comes
    // back as set.
    if (googleClientId)
        json.insert(QStringLiteral("googleClientId"), *googleClientId);
    if (googleClientSecret)
        json.insert(QStringLiteral("googleClientSecret"), *googleClientSecret);
    if (googleRefreshToken)
        json.insert(QStringLiteral("googleRefreshToken"), *googleRefreshToken);
    return json;
}

// The reasons returned are short untranslated texts. importArchive tests only whether this failed
// and reports invalidArchive in every such case.
std::expected<CloudCredentialTransferPayload, QString>
CloudCredentialTransferPayload::fromJson(const QJsonObject& json) {
    const QJsonValue configuration = json.value(QStringLiteral("configuration"));
    if (!configuration.isObject())
        return std::unexpected(QStringLiteral("configuration is missing"));
    auto config = CloudConfiguration::fromJson(configuration.toObject());
    if (!config)
        return std::unexpected(config.error());
    const QJsonValue access = json.value(QStringLiteral("accessKey"));
    const QJsonValue secret = json.value(QStringLiteral("secretKey"));
    // Only the type is checked, so empty strings pass here; importArchive rejects blank keys
    // later.
    if (!access.isString() || !secret.isString())
        return std::unexpected(QStringLiteral("accessKey or secretKey is missing"));
    CloudCredentialTransferPayload payload;
    payload.configuration = *config;
    payload.accessKey = access.toString();
    payload.secretKey = secret.toString();
    bool bad = false;
    payload.googleClientId = optionalString(json, QStringLiteral("googleClientId"), &bad);
    payload.googleClientSecret = optionalString(json, QStringLiteral("googleClientSecret"), &bad);
    payload.googleRefreshToken = optionalString(json, QStringLiteral("googleRefreshToken"), &bad);
    if (bad)
        return std::unexpected(QStringLiteral("a Google field is not a string"));
    return payload;
}

namespace CloudCredentialTransferService {

// Exporting the same payload twice gives different archives, because salt and nonce are drawn anew
// each time. GCM loses its protection if a nonce repeats under one key, so neither may be cached
// or reused.
CloudTransferResult<QByteArray> exportArchive(const CloudCredentialTransferPayload& payload,
                                              const QString& passphrase) {
    if (passphraseTooShort(passphrase))
        return std::unexpected(error(Error::Kind::passphraseTooShort, minimumPassphraseLength));
    const QString provider = toRaw(payload.configuration.providerType);
    logDebug(transferCategory, QStringLiteral("Cloud credential archive envelope encoding started"),
             LogContext{{QStringLiteral("provider"), provider},
                        {QStringLiteral("schemaVersion"), QStringLiteral("1")},
                        {QStringLiteral("algorithm"), algorithmName}});
    // These bytes hold the secrets unencrypted; only their size may reach the log.
    const QByteArray plaintext = QJsonDocument(payload.toJson()).toJson(QJsonDocument::Compact);
    auto salt = randomData(16);
    if (!salt)
        return std::unexpected(salt.error());
    auto nonce = randomData(12);
    if (!nonce)
        return std::unexpected(nonce.error());
    // Export has no error kind of its own for a failed derivation or sealing, so both are reported
    // as unlockFailed.
    const auto key = deriveKey(passphrase, *salt, iterations);
    if (!key)
        return std::unexpected(error(Error::Kind::unlockFailed));
    auto box = Crypto::aesGcmSeal(*key, *nonce, plaintext);
    if (!box)
        return std::unexpected(error(Error::Kind::unlockFailed));
    // QJsonObject keeps its keys sorted, so the envelope is written in sorted order.
    const QJsonObject envelope{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("algorithm"), algorithmName},
        {QStringLiteral("kdf"), kdfName},
        {QStringLiteral("salt"), QString::fromLatin1(salt->toBase64())},
        {QStringLiteral("iterations"), iterations},
        {QStringLiteral("nonce"), QString::fromLatin1(box->nonce.toBase64())},
        {QStringLiteral("ciphertext"), QString::fromLatin1(box->ciphertext.toBase64())},
        {QStringLiteral("tag"), QString::fromLatin1(box->tag.toBase64())}};
    // Indentation affects only how the envelope looks; import parses it as JSON and ignores the
    // spacing.
    QByteArray archive = QJsonDocument(envelope).toJson(QJsonDocument::Indented);
    logDebug(transferCategory, QStringLiteral("Cloud credential archive envelope encoded"),
             LogContext{{QStringLiteral("payloadBytes"), QString::number(plaintext.size())},
                        {QStringLiteral("archiveBytes"), QString::number(archive.size())}});
    return archive;
}

// The passphrase is checked before the start is logged, so a rejected one leaves just the warning
// from passphraseTooShort. The in-memory overload repeats the check because it can also be called
// directly.
CloudTransferResult<void> exportArchive(const CloudCredentialTransferPayload& payload,
                                        const QUrl& destination, const QString& passphrase) {
    if (passphraseTooShort(passphrase))
        return std::unexpected(error(Error::Kind::passphraseTooShort, minimumPassphraseLength));
    // Only the file name goes into the log, not the folder path.
    const LogContext ctx{{QStringLiteral("provider"), toRaw(payload.configuration.providerType)},
                         {QStringLiteral("destination"), destination.fileName()}};
    logInfo(transferCategory, QStringLiteral("Cloud credential archive export started"), ctx);
    // Later failures pass through here, so each is logged with provider and destination before it
    // is returned.
    auto fail = [&](const CloudCredentialTransferError& e) -> CloudTransferResult<void> {
        DiagnosticLogger::shared().logError(transferCategory, diagnostic(e),
                                            QStringLiteral("Cloud credential archive export failed"), ctx);
        return std::unexpected(e);
    };
    auto archive = exportArchive(payload, passphrase);
    if (!archive)
        return fail(archive.error());
    // Nothing is written until sealing has succeeded, so a failed encryption leaves an existing
    // file at the destination untouched.
    if (auto written = FileOperations::writeAtomically(destination.toLocalFile(), *archive); !written)
        return fail({Error::Kind::file, 0, written.error().message});
    LogContext done = ctx;
    done.insert(QStringLiteral("bytes"), QString::number(archive->size()));
    logInfo(transferCategory, QStringLiteral("Cloud credential archive exported"), done);
    return {};
}

// The checks run in a fixed order: envelope shape, schema version, algorithm names, base64,
// decryption, payload. The slow key derivation therefore starts only for an envelope that has
// passed the cheap tests. The minimum passphrase length is not enforced here; it applies to
// export.
CloudTransferResult<CloudCredentialTransferPayload> importArchive(const QByteArray& archive,
                                                                  const QString& passphrase) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(archive, &parseError);
    // Bytes that don't parse, or parse to an array, give an empty object here, so the checks below
    // need no separate path for them.
    const QJsonObject envelope = document.object();
    static const QStringList keys{QStringLiteral("schemaVersion"), QStringLiteral("algorithm"),
                                  QStringLiteral("kdf"),           QStringLiteral("salt"),
                                  QStringLiteral("iterations"),    QStringLiteral("nonce"),
                                  QStringLiteral("ciphertext"),    QStringLiteral("tag")};
    // All eight keys must be present with the right type before the version is looked at. A
    // version 2 envelope lacking one of them is thus reported as invalid, not as an unsupported
    // version.
    bool complete = document.isObject();
    for (const QString& key : keys)
        complete = complete && envelope.contains(key);
    // JSON numbers may have fractions. toInteger gives 0 for a value that isn't whole, so 1.5 is
    // compared with 0 and refused, while 300000 equals itself and passes.
    const auto isInteger = [](const QJsonValue& v) {
        return v.isDouble() && v.toDouble() == double(v.toInteger());
    };
    complete = complete && isInteger(envelope.value(QStringLiteral("schemaVersion"))) &&
               isInteger(envelope.value(QStringLiteral("iterations")));
    // toString turns a value of another type into an empty string, so a wrong type has to be
    // caught here to be reported as a damaged envelope.
    for (const char* key : {"algorithm", "kdf", "salt", "nonce", "ciphertext", "tag"})
        complete = complete && envelope.value(QLatin1String(key)).isString();
    if (!complete) {
        const Error e = error(Error::Kind::invalidArchive);
        DiagnosticLogger::shared().logError(
            transferCategory, diagnostic(e),
            QStringLiteral("Cloud credential archive envelope decode failed"),
            LogContext{{QStringLiteral("archiveBytes"), QString::number(archive.size())}});
        return std::unexpected(e);
    }
    const qint64 schemaVersion = envelope.value(QStringLiteral("schemaVersion")).toInteger();
    // Tested before the algorithm names, so an archive with another schema is reported with its
    // version number even if its algorithms differ too.
    if (schemaVersion != 1) {
        logWarning(transferCategory, QStringLiteral("Cloud credential archive schema unsupported"),
                   LogContext{{QStringLiteral("schemaVersion"), QString::number(schemaVersion)}});
        return std::unexpected(error(Error::Kind::unsupportedSchemaVersion, schemaVersion));
    }
    const QString algorithm = envelope.value(QStringLiteral("algorithm")).toString();
    const QString kdf = envelope.value(QStringLiteral("kdf")).toString();
    if (algorithm != algorithmName || kdf != kdfName) {
        logWarning(transferCategory, QStringLiteral("Cloud credential archive format unsupported"),
                   LogContext{{QStringLiteral("algorithm"), algorithm}, {QStringLiteral("kdf"), kdf}});
        return std::unexpected(error(Error::Kind::unsupportedArchiveFormat));
    }
    std::array<QByteArray, 4> fields;
    // The order here must match the structured binding below, which unpacks the decoded fields by
    // position.
    const std::array<const char*, 4> names{"salt", "nonce", "ciphertext", "tag"};
    for (size_t i = 0; i < names.size(); ++i) {
        // By default Qt skips characters that aren't base64; aborting makes a damaged field an
        // invalidArchive error instead of silently decoding to other bytes.
        auto decoded =
            QByteArray::fromBase64Encoding(envelope.value(QLatin1String(names[i])).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            logWarning(transferCategory,
                       QStringLiteral("Cloud credential archive contains invalid base64 fields"));
            return std::unexpected(error(Error::Kind::invalidArchive));
        }
        fields[i] = *decoded;
    }
    const auto& [salt, nonce, ciphertext, tag] = fields;
    // The count comes from the file: a bound keeps a crafted archive from asking for hours of work.
    const auto key = deriveKey(passphrase, salt, envelope.value(QStringLiteral("iterations")).toInteger());
    if (!key)
        return std::unexpected(error(Error::Kind::unlockFailed));
    // Export writes a 12-byte nonce, and a full GCM tag has 16 bytes. Other sizes skip decryption
    // and take the same failure path as a wrong passphrase.
    auto opened = nonce.size() == 12 && tag.size() == 16
                      ? Crypto::aesGcmOpen(*key, Crypto::SealedBox{nonce, ciphertext, tag})
                      : std::expected<QByteArray, Crypto::CryptoError>(
                            std::unexpected(Crypto::CryptoError::invalidNonce));
    // GCM fails in the same way for a wrong passphrase and for altered ciphertext, so the two
    // can't be told apart and share one error.
    if (!opened) {
        const Error e = error(Error::Kind::unlockFailed);
        DiagnosticLogger::shared().logError(transferCategory, diagnostic(e),
                                            QStringLiteral("Cloud credential archive unlock failed"));
        return std::unexpected(e);
    }
    // Successful decryption proves that the content matches the passphrase, not that it is a
    // usable payload, so its structure is still checked.
    const QJsonDocument payloadDocument = QJsonDocument::fromJson(*opened);
    auto payload = payloadDocument.isObject()
                       ? CloudCredentialTransferPayload::fromJson(payloadDocument.object())
                       : std::unexpected(QStringLiteral("not a JSON object"));
    if (!payload) {
        const Error e = error(Error::Kind::invalidArchive);
        DiagnosticLogger::shared().logError(transferCategory, diagnostic(e),
                                            QStringLiteral("Cloud credential archive payload decode failed"));
        return std::unexpected(e);
    }
    // Whitespace-only keys count as empty: an access key of three spaces is a string, so fromJson
    // accepted it, but it is refused here.
    if (!payload->configuration.isValid() || payload->accessKey.trimmed().isEmpty() ||
        payload->secretKey.trimmed().isEmpty()) {
        logWarning(transferCategory, QStringLiteral("Cloud credential archive payload validation failed"));
        return std::unexpected(error(Error::Kind::invalidArchive));
    }
    logDebug(transferCategory, QStringLiteral("Cloud credential archive payload validated"),
             LogContext{{QStringLiteral("provider"), toRaw(payload->configuration.providerType)}});
    return std::move(*payload);
}

// A failure inside the in-memory overload has usually been logged there already; the entry added
// here ties it to the source file name.
CloudTransferResult<CloudCredentialTransferPayload> importArchive(const QUrl& source,
                                                                  const QString& passphrase) {
    const LogContext ctx{{QStringLiteral("source"), source.fileName()}};
    logInfo(transferCategory, QStringLiteral("Cloud credential archive import started"), ctx);
    auto fail =
        [&](const CloudCredentialTransferError& e) -> CloudTransferResult<CloudCredentialTransferPayload> {
        DiagnosticLogger::shared().logError(transferCategory, diagnostic(e),
                                            QStringLiteral("Cloud credential archive import failed"), ctx);
        return std::unexpected(e);
    };
    QFile file(source.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return fail({Error::Kind::file, 0, file.errorString()});
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it managed to read, even after an error. Without this test a
    // partial read would be reported as an invalid archive instead of a file problem.
    if (file.error() != QFileDevice::NoError)
        return fail({Error::Kind::file, 0, file.errorString()});
    auto payload = importArchive(bytes, passphrase);
    if (!payload)
        return fail(payload.error());
    LogContext done = ctx;
    done.insert(QStringLiteral("provider"), toRaw(payload->configuration.providerType));
    done.insert(QStringLiteral("bytes"), QString::number(bytes.size()));
    logInfo(transferCategory, QStringLiteral("Cloud credential archive imported"), done);
    return payload;
}

// Parameters are taken by value so that they live in the coroutine while the job runs, even if the
// caller's objects are gone. The job has its own copies and calls the overload that writes to a
// file.
QCoro::Task<CloudTransferResult<void>> exportArchiveInBackground(CloudCredentialTransferPayload payload,
                                                                 QUrl destination, QString passphrase) {
    auto job = QtConcurrent::run([payload = std::move(payload), destination, passphrase] {
        return exportArchive(payload, destination, passphrase);
    });
    co_return co_await job;
}

// Passing a QUrl selects the overload that opens the file, so both reading and key derivation
// happen on the worker thread.
QCoro::Task<CloudTransferResult<CloudCredentialTransferPayload>>
importArchiveInBackground(QUrl source, QString passphrase) {
    auto job = QtConcurrent::run([source, passphrase] { return importArchive(source, passphrase); });
    co_return co_await job;
}

// Reduces a text to letters, digits, combining marks and hyphens for use in a file name. The
// result is never empty and neither starts nor ends with a hyphen.
QString sanitizedFileNameComponent(const QString& text) {
    QString out;
    // Works on whole code points, so a character stored as a surrogate pair is judged once and
    // gives at most one hyphen.
    for (const char32_t c : text.trimmed().toUcs4()) {
        const bool keep = QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-';
        if (keep)
            out.append(QString::fromUcs4(&c, 1));
        else
            out.append(QLatin1Char('-'));
    }
    // One pass over non-overlapping pairs, as the name has always been built.
    QString collapsed;
    // Each pair of hyphens becomes one, and the merged hyphen isn't compared with what follows. So
    // "my..logs" becomes "my--logs" and then "my-logs", while three dots leave two hyphens:
    // "my--logs".
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == QLatin1Char('-') && i + 1 < out.size() && out[i + 1] == QLatin1Char('-')) {
            collapsed.append(QLatin1Char('-'));
            ++i;
        } else {
            collapsed.append(out[i]);
        }
    }
    while (collapsed.startsWith(QLatin1Char('-')))
        collapsed.remove(0, 1);
    while (collapsed.endsWith(QLatin1Char('-')))
        collapsed.chop(1);
    // A text with nothing to keep ends up here empty: "..." becomes "---", then "--", and the
    // trimming removes the rest.
    return collapsed.isEmpty() ? QStringLiteral("bucket") : collapsed;
}

// Underscores in the provider's raw name become hyphens to match the rest of the name. A bucket
// called "my.logs" contributes "my-logs", and a blank one contributes "bucket".
QString suggestedArchiveFileName(const CloudCredentialTransferPayload& payload) {
    return QStringLiteral("zurivedizoduvu-cloud-") +
           toRaw(payload.configuration.providerType).replace(QLatin1Char('_'), QLatin1Char('-')) +
           QLatin1Char('-') + sanitizedFileNameComponent(payload.configuration.bucket) + QLatin1Char('.') +
           archiveExtension;
}

} // namespace CloudCredentialTransferService
