/*
 * Stores API keys as UTF-8 bytes in the keychain and reads them back as text. Reading, saving and
 * deleting address an entry by the same service name and the account derived from the model
 * identifier. Keychain errors from reading and saving are translated into OCRKeychainError, so
 * callers can tell a locked or absent keyring from other failures.
 */
#include "OCRKeychainStore.h"

#include "Platform/Keychain/Keychain.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QStringDecoder>

QString OCRKeychainError::localizedDescription() const {
    switch (kind) {
    case Kind::saveFailed:
        return QStringLiteral("Failed to save the API key to the keyring (error %1)").arg(status);
    case Kind::encodingFailed:
        return QStringLiteral("Failed to encode the API key for keyring storage");
    case Kind::keychainLocked:
        return QStringLiteral("The keyring is locked; unlock it to use the API key");
    case Kind::keychainUnavailable:
        return QStringLiteral("No keyring service (Secret Service) is available for the API key");
    case Kind::readFailed:
        return QStringLiteral("Failed to read the API key from the keyring (error %1)").arg(status);
    }
    return {};
}

namespace {

// A locked or absent keyring keeps its own kind whatever the operation was; other codes become
// `otherwise`, which the caller sets to readFailed or saveFailed. The status is carried along in
// each case.
OCRKeychainError fromKeychainError(const KeychainError& error, OCRKeychainError::Kind otherwise) {
    switch (error.code) {
    case KeychainError::Code::locked:
        return {OCRKeychainError::Kind::keychainLocked, error.status};
    case KeychainError::Code::serviceUnavailable:
        return {OCRKeychainError::Kind::keychainUnavailable, error.status};
    default:
        return {otherwise, error.status};
    }
}

// Gives the log a word for the known conditions and the numeric status for a general failure.
QString statusText(const KeychainError& error) {
    switch (error.code) {
    case KeychainError::Code::locked:
        return QStringLiteral("locked");
    case KeychainError::Code::serviceUnavailable:
        return QStringLiteral("unavailable");
    case KeychainError::Code::notFound:
        return QStringLiteral("notFound");
    case KeychainError::Code::failed:
        break;
    }
    return QString::number(error.status);
}

} // namespace

OCRKeychainStore::OCRKeychainStore() : m_keychain(Keychain::shared()) {}

OCRKeychainStore::OCRKeychainStore(Keychain& keychain) : m_keychain(keychain) {}

// The spelling is part of the stored entry's address: changing the case or the hyphens here would
// make keys saved before unreachable.
QString OCRKeychainStore::account(const QUuid& identifier) {
    return identifier.toString(QUuid::WithoutBraces).toUpper();
}

std::expected<std::optional<QString>, OCRKeychainError> OCRKeychainStore::readKey(const QUuid& identifier) {
    const QString accountName = account(identifier);
    const auto read = m_keychain.readPassword(service, accountName);
    if (!read) {
        // A missing entry is a normal answer, returned as an empty optional and not logged.
        if (read.error().code == KeychainError::Code::notFound)
            return std::optional<QString>();
        // The log gets the account and the status, not the key.
        logErrorMessage(DiagnosticLogCategory::ocr, QStringLiteral("OCR keychain read failed"),
                        LogContext{{QStringLiteral("account"), accountName},
                                   {QStringLiteral("status"), statusText(read.error())}});
        return std::unexpected(fromKeychainError(read.error(), OCRKeychainError::Kind::readFailed));
    }
    // Bytes that are not UTF-8 are no key of ours.
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(*read);
    // The decoder reports bad bytes through this flag after decoding, so the test has to follow
    // the conversion.
    if (decoder.hasError())
        return std::optional<QString>();
    return std::optional<QString>(text);
}

// Text that cannot be encoded is refused before the keychain is touched, so an entry stored
// earlier stays as it was.
std::expected<void, OCRKeychainError> OCRKeychainStore::saveKey(const QString& key, const QUuid& identifier) {
    // A lone surrogate has no UTF-8 form; it would be replaced silently.
    if (!QStringView(key).isValidUtf16())
        return std::unexpected(OCRKeychainError{OCRKeychainError::Kind::encodingFailed, 0});
    const QByteArray data = key.toUtf8();
    // An empty key is stored as empty data: callers that mean "no key" call deleteKey.
    const auto saved = m_keychain.savePassword(service, account(identifier), data);
    if (!saved)
        return std::unexpected(fromKeychainError(saved.error(), OCRKeychainError::Kind::saveFailed));
    return {};
}

void OCRKeychainStore::deleteKey(const QUuid& identifier) {
    (void)m_keychain.deletePassword(service, account(identifier));
}
