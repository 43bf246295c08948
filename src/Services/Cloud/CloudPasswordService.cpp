/*
 * Turns a password into a one-line keyring record and checks later entries against it, while a
 * settings flag remembers that a record exists. The edit check, saving and verifying are each
 * split in two: the first half works on the keyring and derives keys, the second updates the flag,
 * and the one-call forms run both in turn. What the keyring reports corrects the flag, so the two
 * come back together if they ever differ.
 */
#include "CloudPasswordService.h"

#include "CloudKeychainStore.h"
#include "CloudLog.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/CloudPassword.h"

#include <QRegularExpression>

namespace {

constexpr auto passwordCategory = DiagnosticLogCategory::cloud;
// Written by makeRecord and compared by matches; changing it makes stored salted records fail to
// match.
const QString recordPrefix = QStringLiteral("pbkdf2-sha256");

QString statusText(qint32 status) {
    return QString::number(status);
}

} // namespace

CloudPasswordService& CloudPasswordService::shared() {
    static CloudPasswordService service(CloudKeychainStore::shared(), UserDefaults::standard());
    return service;
}

// A true flag settles the edit check without a keyring read; a false one is not trusted there and
// leads to the read.
bool CloudPasswordService::hasPasswordConfigured() const {
    return m_defaults.boolValue(passwordEnabledKey);
}

void CloudPasswordService::setPasswordConfigured(bool configured) {
    m_defaults.set(passwordEnabledKey, configured);
}

// Hashes the UTF-8 bytes; the 32-byte digest becomes 64 lower-case hex characters, the exact form
// isLegacyRecord looks for.
QString CloudPasswordService::sha256(const QString& password) {
    return QString::fromLatin1(Crypto::sha256(password.toUtf8()).toHex());
}

// Tells the two record forms apart by shape alone. A salted record contains dollar signs and so
// cannot match.
bool CloudPasswordService::isLegacyRecord(const QString& record) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(record).hasMatch();
}

// Makes a record with a fresh random salt, so the same password gives a different record each
// time. The round count is stored inside, which lets the default change without breaking older
// records. Returns nullopt when the salt or the digest does not have its full length.
std::optional<QString> CloudPasswordService::makeRecord(const QString& password, int rounds) {
    const QByteArray salt = Crypto::randomBytes(16);
    if (salt.size() != 16)
        return std::nullopt;
    const QByteArray digest = Crypto::pbkdf2HmacSha256(password.toUtf8(), salt, rounds, 32);
    if (digest.size() != 32)
        return std::nullopt;
    // Base64 has no dollar sign, so splitting on it gives exactly four parts. With 300000 rounds
    // they are the prefix, 300000, 24 characters of salt (16 bytes) and 44 of digest (32 bytes).
    return recordPrefix + QLatin1Char('$') + QString::number(rounds) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

// Checks a password against either record form. A malformed record counts as a mismatch, not as a
// separate error.
bool CloudPasswordService::matches(const QString& record, const QString& password) {
    if (isLegacyRecord(record))
        return Crypto::constantTimeEquals(record.toLatin1(), sha256(password).toLatin1());
    const QStringList parts = record.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != recordPrefix)
        return false;
    // The range check refuses "abc", "0" and "10000001" alike. It bounds the time a stored record
    // can cost and makes the later narrowing to int lossless.
    bool ok = false;
    const qint64 rounds = parts[1].toLongLong(&ok);
    if (!ok || rounds < 1 || rounds > maximumIterations)
        return false;
    // By default Qt skips invalid characters while decoding; with this option a damaged salt or
    // digest is refused instead of being read as other bytes.
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || digest.decoded.size() != 32)
        return false;
    // Derives with the record's own salt and rounds, not the current defaults. The comparison
    // takes constant time, so its duration does not tell how many leading bytes agree.
    const QByteArray derived = Crypto::pbkdf2HmacSha256(password.toUtf8(), salt.decoded, int(rounds), 32);
    return Crypto::constantTimeEquals(derived, digest.decoded);
}

bool CloudPasswordService::shouldRequirePasswordForEdit() {
    if (hasPasswordConfigured())
        return true;
    return finishRequiresPassword(requiresPasswordOffMain());
}

CloudKeychainReadOutcome CloudPasswordService::requiresPasswordOffMain() {
    return m_keychain.read(CloudKeychainItem::passwordHash, QStringLiteral("shouldRequirePasswordForEdit"));
}

// Answers from a keyring read made earlier. Only a definite notFound gives no; an unreadable
// keyring gives yes, because a password may exist there.
bool CloudPasswordService::finishRequiresPassword(const CloudKeychainReadOutcome& outcome) {
    // Asked again because the flag may have been set between the two halves, for instance by a
    // password save.
    if (hasPasswordConfigured())
        return true;
    using Kind = CloudKeychainReadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::value:
        // The record exists although the flag was off; setting it spares later checks the keyring
        // read.
        setPasswordConfigured(true);
        logDebug(passwordCategory, QStringLiteral("Cloud credential password required for edit"));
        return true;
    case Kind::notFound:
        return false;
    case Kind::authRequired:
        logWarning(passwordCategory,
                   QStringLiteral("Cloud credential password check requires keychain authentication"),
                   LogContext{{QStringLiteral("status"), statusText(outcome.status)}});
        return true;
    case Kind::interactionNotAllowed:
        logWarning(passwordCategory,
                   QStringLiteral("Cloud credential password check interaction not allowed"));
        return true;
    case Kind::failed:
        logErrorMessage(passwordCategory, QStringLiteral("Cloud credential password check failed"),
                        LogContext{{QStringLiteral("status"), statusText(outcome.status)}});
        return true;
    }
    return true;
}

CloudResult<void> CloudPasswordService::savePassword(const QString& password) {
    // The flag follows the stored record. Set first, it would announce a password even when the
    // write failed.
    if (auto stored = storePasswordRecord(password); !stored)
        return stored;
    finishPasswordSave();
    return {};
}

CloudResult<void> CloudPasswordService::storePasswordRecord(const QString& password) {
    auto fail = [](const CloudError& error) -> CloudResult<void> {
        DiagnosticLogger::shared().logError(passwordCategory, cloudDiagnostic(error),
                                            QStringLiteral("Cloud credential password save failed"));
        return std::unexpected(error);
    };
    // Missing when random bytes or the derivation failed; nothing has been written then, so an
    // earlier record stays as it was.
    const auto record = makeRecord(password);
    if (!record)
        return fail(CloudError::keychainError(L10n::CloudPassword::couldntReadSavedPassword()));
    if (auto stored = m_keychain.upsert(CloudKeychainItem::passwordHash, *record); !stored)
        return fail(stored.error());
    return {};
}

void CloudPasswordService::finishPasswordSave() {
    setPasswordConfigured(true);
    logInfo(passwordCategory, QStringLiteral("Cloud credential password saved"));
}

CloudPasswordVerificationResult CloudPasswordService::verifyPassword(const QString& password) {
    return finishVerification(checkRecord(password));
}

// Does the slow part of verifying and changes no setting. The password travels along because
// finishVerification needs it to replace an older record.
CloudPasswordService::CheckedRecord CloudPasswordService::checkRecord(const QString& password) {
    CheckedRecord checked;
    checked.outcome = m_keychain.read(CloudKeychainItem::passwordHash, QStringLiteral("verifyPassword"));
    checked.password = password;
    // Without a value the comparison is not run and matched stays false, so the outcome's kind
    // must be looked at before matched is taken as a wrong password.
    checked.matched = checked.outcome.hasValue() && matches(checked.outcome.value, password);
    return checked;
}

CloudPasswordVerificationResult CloudPasswordService::finishVerification(const CheckedRecord& checked) {
    using Result = CloudPasswordVerificationResult;
    const CloudKeychainReadOutcome& outcome = checked.outcome;
    const QString& password = checked.password;
    using Kind = CloudKeychainReadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::value: {
        // Set even for a wrong password, since finding a record already proves that one is
        // configured.
        setPasswordConfigured(true);
        const bool verified = checked.matched;
        DiagnosticLogger::shared().log(
            verified ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning, passwordCategory,
            QStringLiteral("Cloud credential password verification completed"),
            LogContext{
                {QStringLiteral("verified"), verified ? QStringLiteral("true") : QStringLiteral("false")}});
        if (!verified)
            return {Result::Kind::incorrect, {}};
        // The unsalted digest of earlier versions gives way to the salted record once it is known good.
        if (isLegacyRecord(outcome.value))
            if (const auto record = makeRecord(password))
                if (m_keychain.upsert(CloudKeychainItem::passwordHash, *record))
                    logInfo(passwordCategory, QStringLiteral("Cloud credential password record upgraded"));
        // The upgrade does not affect the answer: if it fails, the old record remains and the next
        // successful verification tries again.
        return {Result::Kind::verified, {}};
    }
    case Kind::notFound:
        // The keyring is certain that no record exists, so a flag left on is cleared; otherwise
        // the edit check would keep asking for a password that nothing can match.
        setPasswordConfigured(false);
        logWarning(passwordCategory,
                   QStringLiteral("Cloud credential password verification skipped; hash missing"));
        return {Result::Kind::failure, L10n::CloudPassword::notConfigured()};
    // In this and the next two cases the read says nothing about whether a record exists, so the
    // flag is left alone.
    case Kind::authRequired:
        logWarning(passwordCategory,
                   QStringLiteral("Cloud credential password verification requires keychain authentication"));
        return {Result::Kind::failure, L10n::CloudPassword::keychainAccessDenied()};
    case Kind::interactionNotAllowed:
        logWarning(passwordCategory,
                   QStringLiteral("Cloud credential password verification keychain interaction unavailable"));
        return {Result::Kind::failure, L10n::CloudPassword::keychainInteractionUnavailable()};
    case Kind::failed:
        logErrorMessage(passwordCategory,
                        QStringLiteral("Cloud credential password verification failed to read saved hash"));
        return {Result::Kind::failure, L10n::CloudPassword::couldntReadSavedPassword()};
    }
    return {Result::Kind::incorrect, {}};
}

// Clears the flag even when the keyring reports issues, which are just counted in the log. A
// record that survived would be found by the next edit check, which sets the flag again.
void CloudPasswordService::removePassword() {
    const auto issues = m_keychain.deleteItem(CloudKeychainItem::passwordHash);
    setPasswordConfigured(false);
    DiagnosticLogger::shared().log(
        issues.isEmpty() ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning, passwordCategory,
        QStringLiteral("Cloud credential password removed"),
        LogContext{{QStringLiteral("deleteIssueCount"), QString::number(issues.size())}});
}
