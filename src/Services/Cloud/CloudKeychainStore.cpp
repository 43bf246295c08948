/*
 * Reads, writes and deletes cloud secrets in the keyring, and moves copies from older accounts to
 * the current one. A read tries the current place first and turns to older places only when the
 * item is truly absent there; a value found in an older place is written to the current one. A
 * write removes older copies only after the new one is saved, so a failure on the way does not
 * lose the secret. Keyring errors are turned into status numbers for logs and error texts.
 */
#include "CloudKeychainStore.h"

#include "CloudLog.h"
#include "Platform/Keychain/Keychain.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QStringDecoder>

namespace {

constexpr auto keychainCategory = DiagnosticLogCategory::cloud;

// Known outcomes get fixed numbers, for example locked gives -25308. A general failure keeps the
// keyring's own status, except that 0 becomes the internal number, because 0 in a log would read
// as no error.
qint32 statusOf(const KeychainError& error) {
    switch (error.code) {
    case KeychainError::Code::notFound:
        return CloudKeychainStatus::itemNotFound;
    case KeychainError::Code::locked:
        return CloudKeychainStatus::interactionNotAllowed;
    case KeychainError::Code::serviceUnavailable:
        return CloudKeychainStatus::notAvailable;
    case KeychainError::Code::failed:
        break;
    }
    return error.status != 0 ? error.status : CloudKeychainStatus::internal;
}

// The decoder puts replacement characters in place of bad bytes and does not stop, so the error
// flag has to be checked afterwards. Without it a damaged secret would be returned as if it were
// the stored text. No bytes at all decode to an empty text, which counts as found.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

CloudKeychainStore& CloudKeychainStore::shared() {
    static CloudKeychainStore store(Keychain::shared());
    return store;
}

// Holds the place only and no secret, so it can go into logs and delete issues. The ending tells
// the current place (":dp") from an older one (":legacy").
QString CloudKeychainStore::Location::description() const {
    return service + QLatin1Char(':') + account +
           (primary ? QStringLiteral(":dp") : QStringLiteral(":legacy"));
}

CloudKeychainStore::Location CloudKeychainStore::primaryLocation(CloudKeychainItem item) {
    return {CloudKeychainItems::service, CloudKeychainItems::account(item), true};
}

// The keyring has one kind of store, so the places of earlier versions are the older service's
// accounts only.
QList<CloudKeychainStore::Location> CloudKeychainStore::legacyLocations(CloudKeychainItem item) {
    QList<Location> locations;
    for (const QString& account : CloudKeychainItems::legacyAccounts(item))
        locations.append({CloudKeychainItems::legacyService, account, false});
    return locations;
}

// Keeps absent, locked and failed apart, since read() falls back to older places only for an
// absent item. Bytes that are not UTF-8 are a failure with the decode status, not an absent item.
// An unreachable keyring service ends as failed with -25291.
CloudKeychainReadOutcome CloudKeychainStore::readValue(const Location& location) {
    auto read = m_keychain.readPassword(location.service, location.account);
    if (read) {
        if (auto text = decodeUtf8(*read))
            return CloudKeychainReadOutcome::found(std::move(*text));
        return {CloudKeychainReadOutcome::Kind::failed, {}, CloudKeychainStatus::decode};
    }
    switch (read.error().code) {
    case KeychainError::Code::notFound:
        return {CloudKeychainReadOutcome::Kind::notFound, {}, 0};
    case KeychainError::Code::locked:
        return {CloudKeychainReadOutcome::Kind::interactionNotAllowed, {}, 0};
    case KeychainError::Code::serviceUnavailable:
    case KeychainError::Code::failed:
        break;
    }
    return {CloudKeychainReadOutcome::Kind::failed, {}, statusOf(read.error())};
}

CloudKeychainReadOutcome CloudKeychainStore::read(CloudKeychainItem item, const QString& context) {
    CloudKeychainReadOutcome primary = readValue(primaryLocation(item));
    // Locked and failed reads return here too. Going on to the older places would risk returning
    // an old secret while a newer one exists but cannot be read at the moment.
    if (primary.kind != CloudKeychainReadOutcome::Kind::notFound)
        return primary;
    for (const Location& location : legacyLocations(item)) {
        CloudKeychainReadOutcome legacy = readValue(location);
        if (legacy.kind == CloudKeychainReadOutcome::Kind::notFound)
            continue;
        // An older place that is locked or failed skips the move but still ends the search, so the
        // caller learns of the problem and is not told that the item is absent.
        if (legacy.hasValue()) {
            const LogContext ctx{{QStringLiteral("operation"), context},
                                 {QStringLiteral("item"), CloudKeychainItems::diagnosticName(item)}};
            // The write cleans every legacy place, this one included.
            if (auto written = upsert(item, legacy.value); !written) {
                DiagnosticLogger::shared().logError(keychainCategory, cloudDiagnostic(written.error()),
                                                    QStringLiteral("Legacy keychain item migration failed"),
                                                    ctx);
            } else {
                logInfo(keychainCategory, QStringLiteral("Legacy keychain item migrated"), ctx);
            }
        }
        // The value is returned even when the move failed. The older copy is then still in place,
        // because upsert() cleans only after a successful save, and the next read tries the move
        // again.
        return legacy;
    }
    return primary;
}

CloudResult<QString> CloudKeychainStore::upsert(CloudKeychainItem item, const QString& value) {
    const Location location = primaryLocation(item);
    auto saved = m_keychain.savePassword(location.service, location.account, value.toUtf8());
    if (!saved) {
        // The keyring updates or adds in one call; which one failed follows from what was there.
        const qint32 status = statusOf(saved.error());
        // This extra read only picks the wording of the error. The status was taken from the
        // failed save before it, and an item that cannot be read counts as not there.
        const bool existed = readValue(location).hasValue();
        return std::unexpected(CloudError::keychainError(existed
                                                             ? CloudOperationText::secItemUpdateFailed(status)
                                                             : CloudOperationText::secItemAddFailed(status)));
    }
    // Must stay after the successful save: until then the older copy may be the only one. A failed
    // cleanup is logged and does not turn the write into an error.
    cleanupLegacyLocations(item);
    return location.description();
}

void CloudKeychainStore::cleanupLegacyLocations(CloudKeychainItem item) {
    for (const Location& location : legacyLocations(item)) {
        auto removed = m_keychain.deletePassword(location.service, location.account);
        if (!removed && removed.error().code != KeychainError::Code::notFound)
            logErrorMessage(
                keychainCategory, QStringLiteral("Legacy keychain cleanup failed"),
                LogContext{{QStringLiteral("item"), CloudKeychainItems::diagnosticName(item)},
                           {QStringLiteral("location"), location.description()},
                           {QStringLiteral("status"), QString::number(statusOf(removed.error()))}});
    }
}

// Goes through all places even when one fails, and counts an absent item as deleted. For accessKey
// there are two places, so a keyring that is locked throughout gives two issues with status
// -25308; for passwordHash there is one place. An empty list means that no place reported a
// failure.
QList<CloudKeychainDeleteIssue> CloudKeychainStore::deleteItem(CloudKeychainItem item) {
    QList<CloudKeychainDeleteIssue> issues;
    QList<Location> locations{primaryLocation(item)};
    locations.append(legacyLocations(item));
    for (const Location& location : locations) {
        auto removed = m_keychain.deletePassword(location.service, location.account);
        if (removed || removed.error().code == KeychainError::Code::notFound)
            continue;
        const qint32 status = statusOf(removed.error());
        logErrorMessage(keychainCategory, QStringLiteral("Cloud keychain delete issue collected"),
                        LogContext{{QStringLiteral("location"), location.description()},
                                   {QStringLiteral("status"), QString::number(status)}});
        issues.append({location.description(), status});
    }
    return issues;
}
