// CloudManager's credentials: saving a configuration with its keys, clearing and exporting it, and
// reading the keyring.
#include "CloudManager.h"

#include "CloudLog.h"
#include "CloudManagerShared.h"
#include "CloudPasswordService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/CloudPassword.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace {

using CloudManagerShared::category;
using CloudManagerShared::managerLog;
namespace Keys = CloudManagerShared::Keys;

} // namespace

// Chooses by the provider type stored in the settings, not by m_providerType, so after the
// settings change underneath the object the items follow the settings even before the state is
// reloaded. With no stored type the comparison is false and the general access and secret items
// are returned.
std::pair<CloudKeychainItem, CloudKeychainItem> CloudManager::credentialItems() const {
    const bool drive =
        m_deps.defaults->optionalString(Keys::providerType) == toRaw(CloudProviderType::googleDrive);
    if (drive)
        return {CloudKeychainItem::googleClientId, CloudKeychainItem::googleClientSecret};
    return {CloudKeychainItem::accessKey, CloudKeychainItem::secretKey};
}

// The keyring comes first and the settings second. When storing fails, the error is returned
// before commitConfiguration runs, so the settings and the published state still describe the
// earlier configuration.
CloudResult<void> CloudManager::saveConfiguration(const CloudConfiguration& config, const QString& accessKey,
                                                  const QString& secretKey,
                                                  const std::optional<QString>& googleRefreshToken) {
    if (auto stored = storeCredentials(config, accessKey, secretKey, googleRefreshToken); !stored)
        return stored;
    commitConfiguration(config, accessKey);
    return {};
}

// The parameters are taken by value because the coroutine uses them again after it suspends, when
// references to the caller's arguments could be dangling.
QCoro::Task<CloudResult<void>>
CloudManager::saveConfigurationInBackground(CloudConfiguration config, QString accessKey, QString secretKey,
                                            std::optional<QString> googleRefreshToken) {
    // The job gets copies of its own and runs just the keyring half, which changes no member of
    // this object. It does reach the keyring through `this`, so the manager must stay alive until
    // the job ends.
    auto job = QtConcurrent::run([this, config, accessKey, secretKey, googleRefreshToken] {
        return storeCredentials(config, accessKey, secretKey, googleRefreshToken);
    });
    // Awaiting the future gives control back to the event loop while the keyring works, then
    // resumes on the awaiting thread. That lets commitConfiguration write members and emit
    // stateChanged without a lock.
    const CloudResult<void> stored = co_await job;
    if (!stored)
        co_return stored;
    commitConfiguration(config, accessKey);
    co_return CloudResult<void>{};
}

// Makes several keyring writes behave as one: take snapshots, write in sequence, and on the first
// failure put the snapshots back. Drive's client id and secret go under items of their own, so
// saving Drive leaves another provider's access and secret keys in the keyring, and the reverse.
CloudResult<void> CloudManager::storeCredentials(const CloudConfiguration& config, const QString& accessKey,
                                                 const QString& secretKey,
                                                 const std::optional<QString>& googleRefreshToken) {
    logInfo(category, QStringLiteral("Cloud configuration save started"), cloudContext(config));
    const bool drive = config.providerType == CloudProviderType::googleDrive;
    const CloudKeychainItem accessItem =
        drive ? CloudKeychainItem::googleClientId : CloudKeychainItem::accessKey;
    const CloudKeychainItem secretItem =
        drive ? CloudKeychainItem::googleClientSecret : CloudKeychainItem::secretKey;

    // The snapshots have to be taken before the first upsert; afterwards the previous value would
    // already be overwritten and the rollback would have nothing to restore.
    const CloudCredentialKeychain::Snapshot accessSnapshot =
        credentials().snapshot(accessItem, QStringLiteral("saveConfiguration.snapshot.accessKey"));
    const CloudCredentialKeychain::Snapshot secretSnapshot =
        credentials().snapshot(secretItem, QStringLiteral("saveConfiguration.snapshot.secretKey"));
    // Stays empty for providers other than Drive, which tells the rollback to leave the refresh
    // token alone.
    std::optional<CloudCredentialKeychain::Snapshot> tokenSnapshot;
    if (drive)
        tokenSnapshot =
            credentials().snapshot(CloudKeychainItem::googleRefreshToken,
                                   QStringLiteral("saveConfiguration.snapshot.googleRefreshToken"));

    // The result is carried from write to write, so the first failure skips the rest. If the
    // access key is stored but the secret key fails, the token is not attempted, and `written`
    // holds the secret key's error.
    CloudResult<QString> written = m_deps.keychain->upsert(accessItem, accessKey);
    if (written)
        written = m_deps.keychain->upsert(secretItem, secretKey);
    // Without a new token the stored one is kept, so Drive settings can be saved again without
    // signing in anew.
    if (written && drive && googleRefreshToken)
        written = m_deps.keychain->upsert(CloudKeychainItem::googleRefreshToken, *googleRefreshToken);
    if (!written) {
        // Both items are restored whichever write failed, so the code need not track how far it
        // got. An item not yet written is simply given its snapshot back.
        credentials().restore(accessItem, accessSnapshot,
                              QStringLiteral("saveConfiguration.rollback.accessKey"));
        credentials().restore(secretItem, secretSnapshot,
                              QStringLiteral("saveConfiguration.rollback.secretKey"));
        if (tokenSnapshot)
            credentials().restore(CloudKeychainItem::googleRefreshToken, *tokenSnapshot,
                                  QStringLiteral("saveConfiguration.rollback.googleRefreshToken"));
        DiagnosticLogger::shared().logError(
            category, cloudDiagnostic(written.error()),
            QStringLiteral("Cloud credential save failed; rollback attempted"), cloudContext(config));
        // The caller gets the error of the failed write; the outcome of the rollback does not
        // replace it.
        return std::unexpected(written.error());
    }
    return {};
}

// Call this after the credentials are stored, because it marks the storage as configured. It
// writes the settings, mirrors them in the members and then announces the change.
void CloudManager::commitConfiguration(const CloudConfiguration& config, const QString& accessKey) {
    const bool drive = config.providerType == CloudProviderType::googleDrive;
    CloudConfiguration saved = config;
    // Drive settings are normalised before anything is stored: region, endpoint and custom domain
    // are emptied and the expiry becomes permanent, whatever the caller passed in.
    if (drive) {
        saved.region.clear();
        saved.endpoint.reset();
        saved.customDomain.reset();
        saved.expireTime = CloudExpireTime::permanent;
    }
    UserDefaults& d = *m_deps.defaults;
    d.set(Keys::providerType, toRaw(saved.providerType));
    d.set(Keys::bucket, saved.bucket);
    d.set(Keys::region, saved.region);
    // An absent endpoint is written as an empty string rather than skipped; otherwise the value of
    // a previously saved provider would stay in the settings.
    d.set(Keys::endpoint, saved.endpoint.value_or(QString()));
    d.set(Keys::customDomain, saved.customDomain.value_or(QString()));
    d.set(Keys::expireTime, toRaw(saved.expireTime));
    d.set(Keys::configured, true);

    m_isCustomStorageConfigured = true;
    m_providerType = saved.providerType;
    // The cache takes the normalised copy, not the argument, so it agrees with what was just
    // written to the settings.
    m_cachedConfiguration = saved;
    m_cachedMaskedAccessKey = accessKeySummary(accessKey);
    // The callback is optional, and calling an empty std::function throws, hence the test.
    if (m_deps.invalidateUsage)
        m_deps.invalidateUsage();
    managerLog().info(
        QStringLiteral("Cloud configuration saved: %1").arg(CloudProviders::displayName(saved.providerType)));
    logInfo(category, QStringLiteral("Cloud configuration saved"), cloudContext(saved));
    // Emitted last, so that directly connected slots find the settings and the members already
    // updated.
    Q_EMIT stateChanged();
}

// ---- Clearing and export ----

void CloudManager::clearCustomState() {
    // Resets the settings and their mirror in the members, and touches neither the keyring nor the
    // chosen storage mode. Both the full clear and the stale clear end here.
    UserDefaults& d = *m_deps.defaults;
    for (const QString& key : {Keys::providerType, Keys::bucket, Keys::region, Keys::endpoint,
                               Keys::customDomain, Keys::expireTime})
        d.remove(key);
    d.set(Keys::configured, false);
    d.remove(Keys::passwordSkipped);
    m_isCustomStorageConfigured = false;
    m_providerType.reset();
    m_cachedConfiguration.reset();
    m_cachedMaskedAccessKey = eightBullets();
    if (m_deps.invalidateUsage)
        m_deps.invalidateUsage();
    Q_EMIT stateChanged();
}

void CloudManager::clearConfiguration() {
    // Goes through the items of both naming schemes, not just those of the current provider, since
    // switching provider leaves the earlier one's items behind.
    for (CloudKeychainItem item :
         {CloudKeychainItem::accessKey, CloudKeychainItem::secretKey, CloudKeychainItem::googleClientId,
          CloudKeychainItem::googleClientSecret, CloudKeychainItem::googleRefreshToken})
        credentials().remove(item, std::nullopt);
    // The password goes only with a deliberate clear; clearStaleConfiguration does not remove it.
    m_deps.password->removePassword();
    clearCustomState();
    managerLog().info(QStringLiteral("Cloud configuration cleared"));
    logInfo(category, QStringLiteral("Cloud configuration cleared"));
}

// The saved settings point at credentials that are gone. The settings are dropped, but no keyring
// item is deleted: after a settings import that switched provider, the items of the other provider
// are still the user's.
void CloudManager::clearStaleConfiguration() {
    clearCustomState();
    logInfo(category, QStringLiteral("Cloud configuration cleared"));
}

CloudResult<CloudCredentialTransferPayload> CloudManager::exportTransferPayload() {
    const auto config = loadConfiguration();
    // Stays empty when no configuration is saved. The keyring is then not read, and finishExport
    // reports that nothing is configured.
    std::optional<CredentialReads> reads;
    if (config)
        reads = credentials().read(credentialItems(), config->providerType == CloudProviderType::googleDrive,
                                   QStringLiteral("exportTransferPayload"));
    return finishExport(config, reads);
}

QCoro::Task<CloudResult<CloudCredentialTransferPayload>> CloudManager::exportTransferPayloadInBackground() {
    const auto config = loadConfiguration();
    std::optional<CredentialReads> reads;
    if (config) {
        // The items and the Drive flag are worked out in the capture list, on the calling thread,
        // so the worker does not read the settings.
        auto job = QtConcurrent::run([this, items = credentialItems(),
                                      drive = config->providerType == CloudProviderType::googleDrive] {
            return credentials().read(items, drive, QStringLiteral("exportTransferPayload"));
        });
        // The rest must run back on the calling thread: finishExport can clear the stale
        // configuration, which changes members and emits stateChanged.
        reads = co_await job;
    }
    co_return finishExport(config, reads);
}

// Turns the reads into a payload or an error, for both the blocking and the background export.
// Interpreting them can also clear the saved settings, through credentialPair.
CloudResult<CloudCredentialTransferPayload>
CloudManager::finishExport(const std::optional<CloudConfiguration>& config,
                           const std::optional<CredentialReads>& reads) {
    std::optional<CredentialPair> credentials;
    bool locked = false;
    if (config && reads)
        credentials = credentialPair(*reads, QStringLiteral("exportTransferPayload"), &locked);
    // A locked keyring is not a missing configuration: say so, and clear nothing.
    if (config && !credentials && locked) {
        logWarning(category, QStringLiteral("Cloud credential export failed because the keyring is locked"));
        return std::unexpected(CloudError::keychainError(L10n::CloudPassword::keyringLocked()));
    }
    if (!config || !credentials) {
        logWarning(category,
                   QStringLiteral("Cloud credential export failed because cloud is not configured"));
        return std::unexpected(CloudError::notConfigured());
    }
    logInfo(category, QStringLiteral("Cloud credential export payload prepared"), cloudContext(*config));
    // For Drive the client id and secret travel twice, in the general key fields here and in the
    // Google fields filled below.
    CloudCredentialTransferPayload payload{*config, credentials->accessKey, credentials->secretKey, {}, {},
                                           {}};
    if (config->providerType == CloudProviderType::googleDrive) {
        payload.googleClientId = credentials->accessKey;
        payload.googleClientSecret = credentials->secretKey;
        // A missing refresh token does not fail the export; the payload goes out without it.
        if (reads->token)
            payload.googleRefreshToken =
                CloudCredentialKeychain::value(*reads->token, QStringLiteral("loadGoogleRefreshToken"));
    }
    return payload;
}

// Does not go through credentialPair, so opening the form on missing credentials leaves the
// settings as they are, and one unreadable secret does not hide the other.
QCoro::Task<std::optional<CloudManager::SavedCredentials>> CloudManager::loadSavedCredentialsInBackground() {
    const auto config = loadConfiguration();
    if (!config)
        co_return std::nullopt;
    const bool drive = config->providerType == CloudProviderType::googleDrive;
    // The items of the saved provider: Drive keeps its client under names of its own.
    const std::pair items =
        drive ? std::pair{CloudKeychainItem::googleClientId, CloudKeychainItem::googleClientSecret}
              : std::pair{CloudKeychainItem::accessKey, CloudKeychainItem::secretKey};
    auto job = QtConcurrent::run([this, items, drive] {
        return credentials().read(items, drive, QStringLiteral("loadExistingConfig"));
    });
    const CredentialReads reads = co_await job;
    SavedCredentials saved{*config, {}, {}, std::nullopt};
    saved.accessKey =
        CloudCredentialKeychain::value(reads.access, QStringLiteral("loadExistingConfig.accessKey"))
            .value_or(QString());
    saved.secretKey =
        CloudCredentialKeychain::value(reads.secret, QStringLiteral("loadExistingConfig.secretKey"))
            .value_or(QString());
    if (reads.token)
        saved.googleRefreshToken = CloudCredentialKeychain::value(
            *reads.token, QStringLiteral("loadExistingConfig.googleRefreshToken"));
    co_return saved;
}

// ---- Credential access ----

QString CloudManager::loadAccessKey() {
    // Reads the general access item whatever provider is saved, so it does not return a Drive
    // client id. An empty string stands for a load that gave no value.
    return credentials()
        .load(CloudKeychainItem::accessKey, QStringLiteral("loadAccessKey"))
        .value_or(QString());
}

QString CloudManager::loadSecretKey() {
    return credentials()
        .load(CloudKeychainItem::secretKey, QStringLiteral("loadSecretKey"))
        .value_or(QString());
}

std::optional<QString> CloudManager::loadGoogleRefreshToken() {
    return credentials().load(CloudKeychainItem::googleRefreshToken,
                              QStringLiteral("loadGoogleRefreshToken"));
}

// Replaces the token alone, with no change to the settings and no stateChanged. The value that
// upsert returns on success is dropped, as callers need just success or the error.
CloudResult<void> CloudManager::saveGoogleRefreshToken(const QString& token) {
    auto saved = m_deps.keychain->upsert(CloudKeychainItem::googleRefreshToken, token);
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

std::optional<CloudManager::CredentialPair> CloudManager::loadCredentialPair(const QString& context,
                                                                             bool* locked) {
    // Passes false for the token, because a pair is made of the access and secret reads. This call
    // too can clear a stale configuration.
    return credentialPair(credentials().read(credentialItems(), false, context), context, locked);
}

// Judges reads already made, so the keyring access may happen on a worker while this part, which
// can change the published state, runs on the main thread.
std::optional<CloudManager::CredentialPair>
CloudManager::credentialPair(const CredentialReads& reads, const QString& context, bool* locked) {
    const CloudKeychainReadOutcome& access = reads.access;
    const CloudKeychainReadOutcome& secret = reads.secret;
    const QString accessContext = context + QStringLiteral(".accessKey");
    const QString secretContext = context + QStringLiteral(".secretKey");
    using Kind = CloudKeychainReadOutcome::Kind;
    // Set before any return, so the caller can tell a locked keyring from missing credentials when
    // no pair comes back. With the access item not found and the secret item locked, it is true
    // and nothing is cleared.
    if (locked)
        *locked = access.kind == Kind::interactionNotAllowed || secret.kind == Kind::interactionNotAllowed;
    // Only a definite "not there" for both counts; a locked keyring never clears anything.
    if (access.kind == Kind::notFound && secret.kind == Kind::notFound && m_isCustomStorageConfigured) {
        logErrorMessage(
            category,
            QStringLiteral(
                "Cloud configuration references missing credentials; clearing stale configuration"),
            LogContext{{QStringLiteral("operation"), context}});
        // This resets m_isCustomStorageConfigured, which the condition above requires, so a
        // repeated call with the same reads does not clear or signal again.
        clearStaleConfiguration();
        return std::nullopt;
    }
    auto a = CloudCredentialKeychain::value(access, accessContext);
    auto s = CloudCredentialKeychain::value(secret, secretContext);
    // Half a pair counts as none: with an access key but no secret key, the result is empty and
    // the settings stay.
    if (!a || !s)
        return std::nullopt;
    return CredentialPair{*a, *s};
}
