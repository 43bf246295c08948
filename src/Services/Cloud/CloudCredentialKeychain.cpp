/*
 * Turns the outcomes of a keyring store into plain values or snapshots and logs the reads, writes
 * and deletes that fail. A single read goes through load, which interprets and logs at once, while
 * read only collects raw outcomes that can be passed to value afterwards. Around a save, snapshot
 * has to run before the item is overwritten, because restore can put back only what was captured
 * then. The object's sole state is a reference to the store, which must outlive it.
 */
#include "CloudCredentialKeychain.h"

#include "CloudLog.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace {

constexpr auto credentialLog = DiagnosticLogCategory::cloud;

} // namespace

// Four of the five outcomes collapse into nullopt, so a caller can't tell an absent item from an
// unreadable one; use snapshot where that difference matters.
std::optional<QString> CloudCredentialKeychain::value(const CloudKeychainReadOutcome& outcome,
                                                      const QString& context) {
    using Kind = CloudKeychainReadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::value:
        return outcome.value;
    // Absence is a normal answer, so it leaves no log entry.
    case Kind::notFound:
        return std::nullopt;
    case Kind::interactionNotAllowed:
        logWarning(credentialLog, QStringLiteral("Cloud keychain interaction not allowed"),
                   LogContext{{QStringLiteral("operation"), context}});
        return std::nullopt;
    case Kind::authRequired:
        logWarning(credentialLog, QStringLiteral("Cloud keychain read requires authentication"),
                   LogContext{{QStringLiteral("operation"), context},
                              {QStringLiteral("status"), QString::number(outcome.status)}});
        return std::nullopt;
    // Logged as an error, whereas the locked and refused cases above are warnings.
    case Kind::failed:
        logErrorMessage(credentialLog, QStringLiteral("Cloud keychain read failed"),
                        LogContext{{QStringLiteral("operation"), context},
                                   {QStringLiteral("status"), QString::number(outcome.status)}});
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> CloudCredentialKeychain::load(CloudKeychainItem item, const QString& context) {
    return value(m_store.read(item, context), context);
}

// The secret is read even when the access key could not be, so each outcome can be judged
// separately. Every read gets its own context suffix: "save" becomes "save.accessKey" and
// "save.secretKey". An empty token means it was not requested, which differs from a token outcome
// of notFound.
CloudCredentialKeychain::Reads
CloudCredentialKeychain::read(std::pair<CloudKeychainItem, CloudKeychainItem> items, bool withToken,
                              const QString& context) {
    Reads reads;
    reads.access = m_store.read(items.first, context + QStringLiteral(".accessKey"));
    reads.secret = m_store.read(items.second, context + QStringLiteral(".secretKey"));
    if (withToken)
        reads.token = m_store.read(CloudKeychainItem::googleRefreshToken,
                                   context + QStringLiteral(".googleRefreshToken"));
    return reads;
}

// Keeps "missing" apart from "unavailable", since restore deletes the item for the first and must
// not touch it for the second.
CloudCredentialKeychain::Snapshot CloudCredentialKeychain::snapshot(CloudKeychainItem item,
                                                                    const QString& context) {
    const CloudKeychainReadOutcome outcome = m_store.read(item, context);
    using Kind = CloudKeychainReadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::value:
        return {SnapshotState::value, outcome.value};
    case Kind::notFound:
        return {SnapshotState::missing, {}};
    case Kind::interactionNotAllowed:
        logWarning(credentialLog, QStringLiteral("Cloud keychain snapshot interaction not allowed"),
                   LogContext{{QStringLiteral("operation"), context}});
        break;
    case Kind::authRequired:
        logWarning(credentialLog, QStringLiteral("Cloud keychain snapshot requires authentication"),
                   LogContext{{QStringLiteral("operation"), context},
                              {QStringLiteral("status"), QString::number(outcome.status)}});
        break;
    case Kind::failed:
        logErrorMessage(credentialLog, QStringLiteral("Cloud keychain snapshot read failed"),
                        LogContext{{QStringLiteral("operation"), context},
                                   {QStringLiteral("status"), QString::number(outcome.status)}});
        break;
    }
    // Shared exit for the three unreadable cases, which break out of the switch after logging.
    return {SnapshotState::unavailable, {}};
}

void CloudCredentialKeychain::restore(CloudKeychainItem item, const Snapshot& snapshot,
                                      const QString& context) {
    switch (snapshot.state) {
    // Nothing existed at snapshot time, so undoing the save means deleting whatever was stored
    // since.
    case SnapshotState::missing:
        remove(item, context);
        return;
    // The earlier content is unknown here; deleting or writing could destroy a credential that
    // still exists.
    case SnapshotState::unavailable:
        logWarning(credentialLog, QStringLiteral("Cloud keychain rollback skipped due unavailable snapshot"),
                   LogContext{{QStringLiteral("operation"), context},
                              {QStringLiteral("item"), CloudKeychainItems::diagnosticName(item)}});
        return;
    // A failed write is logged but not returned, so the caller isn't told that the roll-back was
    // incomplete.
    case SnapshotState::value:
        if (auto written = m_store.upsert(item, snapshot.value); !written)
            DiagnosticLogger::shared().logError(
                credentialLog, cloudDiagnostic(written.error()),
                QStringLiteral("Cloud keychain rollback write failed"),
                LogContext{{QStringLiteral("operation"), context},
                           {QStringLiteral("item"), CloudKeychainItems::diagnosticName(item)}});
        return;
    }
}

// One delete can yield several issues, each logged with its own status and location; an empty list
// logs nothing. Without a context the entries are filed under "clearConfiguration".
void CloudCredentialKeychain::remove(CloudKeychainItem item, const std::optional<QString>& context) {
    const QString operation = context.value_or(QStringLiteral("clearConfiguration"));
    for (const auto& issue : m_store.deleteItem(item))
        logErrorMessage(credentialLog, QStringLiteral("Cloud keychain delete failed"),
                        LogContext{{QStringLiteral("operation"), operation},
                                   {QStringLiteral("item"), CloudKeychainItems::diagnosticName(item)},
                                   {QStringLiteral("status"), QString::number(issue.status)},
                                   {QStringLiteral("location"), issue.locationDescription}});
}
