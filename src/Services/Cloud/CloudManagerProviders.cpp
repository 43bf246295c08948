// CloudManager's providers: the one a configuration uploads with, and checking and preparing a bucket.
#include "CloudManager.h"

#include "CloudLog.h"
#include "CloudManagerShared.h"
#include "GoogleDriveCloudProvider.h"
#include "GoogleDriveOAuthService.h"
#include "R2CloudProvider.h"
#include "S3CloudProvider.h"
#include "ZelkCloudProvider.h"

#include <QPointer>

namespace {

using CloudManagerShared::category;
using CloudManagerShared::managerLog;

} // namespace

// Makes the provider for a configuration, which need not be the saved one. The caller owns the
// result. A factory in the dependencies replaces the whole switch, so with one set no built-in
// provider is made here.
std::unique_ptr<CloudProvider>
CloudManager::createProvider(const CloudConfiguration& config, const QString& accessKey,
                             const QString& secretKey, const std::optional<QString>& googleRefreshToken) {
    // Resolved before the factory is consulted, so a factory receives the same token as the
    // built-in provider. A token passed in wins even when empty; nullopt means the stored one, or
    // an empty string if none is stored. Other provider types leave it empty and never read the
    // store.
    QString token;
    if (config.providerType == CloudProviderType::googleDrive)
        token = googleRefreshToken ? *googleRefreshToken : loadGoogleRefreshToken().value_or(QString());
    if (m_deps.providerFactory)
        return m_deps.providerFactory(config, accessKey, secretKey, token);
    switch (config.providerType) {
    case CloudProviderType::awsS3:
        return std::make_unique<S3CloudProvider>(config, accessKey, secretKey, *m_deps.session);
    case CloudProviderType::cloudflareR2:
        return std::make_unique<R2CloudProvider>(config, accessKey, secretKey, *m_deps.session);
    case CloudProviderType::googleDrive: {
        // The provider belongs to the caller and may outlive this manager. QPointer turns null
        // when the manager is destroyed, so a late token renewal is then dropped instead of
        // reaching a dead object.
        QPointer<CloudManager> self(this);
        return std::make_unique<GoogleDriveCloudProvider>(accessKey, secretKey, token, config.bucket,
                                                          *m_deps.session, GoogleDriveOAuthService::shared(),
                                                          *m_deps.defaults, [self](const QString& renewed) {
                                                              // The result of saving is discarded on purpose of
                                                              // the cast, so a failed save is not reported back to
                                                              // the provider.
                                                              if (self)
                                                                  (void)self->saveGoogleRefreshToken(renewed);
                                                          });
    }
    case CloudProviderType::zelkCloud:
        return std::make_unique<ZelkCloudProvider>(m_deps.zelkCloudBaseURL, *m_deps.session, *m_deps.identity,
                                                   m_deps.zelkCloudRefusedAddress);
    }
    // Reached just for a value outside the listed enumerators.
    return nullptr;
}

// Builds the provider from the saved configuration and credentials. Returns nullopt when either is
// missing or no provider results, so a returned value always holds a non-null provider together
// with the configuration it was made from.
std::optional<CloudManager::CustomProvider> CloudManager::createCustomProvider() {
    auto config = loadConfiguration();
    if (!config) {
        logWarning(category, QStringLiteral("Cloud provider creation skipped; configuration missing"));
        return std::nullopt;
    }
    auto credentials = loadCredentialPair(QStringLiteral("createProvider"));
    if (!credentials) {
        logWarning(category, QStringLiteral("Cloud provider creation skipped; credentials unavailable"),
                   cloudContext(*config));
        return std::nullopt;
    }
    // With nullopt as the token, a Google Drive configuration falls back to the stored refresh
    // token.
    auto provider = createProvider(*config, credentials->accessKey, credentials->secretKey, std::nullopt);
    if (!provider)
        return std::nullopt;
    return CustomProvider{std::move(provider), *config};
}

// Chooses the provider for a deletion: the hosted one, or the one of the saved configuration.
// Callers must check for null, which stands for a provider that could not be made.
std::unique_ptr<CloudProvider> CloudManager::deletionProvider(bool forZelkCloud) {
    if (forZelkCloud) {
        // The hosted provider takes its address and identity from the dependencies, so a
        // configuration with just the type set is enough and hosted objects can be deleted without
        // any saved configuration or keys.
        CloudConfiguration hosted;
        hosted.providerType = CloudProviderType::zelkCloud;
        return createProvider(hosted, {}, {}, std::nullopt);
    }
    auto custom = createCustomProvider();
    if (!custom)
        return nullptr;
    // The move is needed: a member of a local is not moved implicitly on return, and a unique_ptr
    // cannot be copied.
    return std::move(custom->provider);
}

// Tries out settings by making a provider from the arguments and awaiting its check, without
// saving those settings itself. The arguments are taken by value because they are used again for
// the log after the suspension.
QCoro::Task<CloudResult<void>> CloudManager::validateCredentials(CloudConfiguration config, QString accessKey,
                                                                 QString secretKey,
                                                                 std::optional<QString> googleRefreshToken) {
    auto provider = createProvider(config, accessKey, secretKey, googleRefreshToken);
    logInfo(category, QStringLiteral("Cloud credential validation started"), cloudContext(config));
    auto validation = provider->validate();
    auto result = co_await validation;
    if (!result) {
        DiagnosticLogger::shared().logError(category, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud credential validation failed"),
                                            cloudContext(config));
        co_return result;
    }
    logInfo(category, QStringLiteral("Cloud credential validation succeeded"), cloudContext(config));
    co_return result;
}

// Brings the bucket's expiry in line with the configured expire time: a time with a day count sets
// the rule, one without removes it. Success is logged after the provider confirmed the change, and
// a failure is logged and handed back unchanged.
QCoro::Task<CloudResult<void>> CloudManager::applyLifecycleRule(CloudConfiguration config, QString accessKey,
                                                                QString secretKey) {
    // Empty for a permanent expire time, which selects the removal branch; dereferencing it is
    // valid just below that branch.
    const auto days = CloudExpire::days(config.expireTime);
    auto provider = createProvider(config, accessKey, secretKey, std::nullopt);
    if (!days) {
        // Permanent files need our own rule gone, or one set earlier keeps deleting them; rules of
        // others stay.
        auto removing = provider->removeExpiration();
        auto removed = co_await removing;
        if (!removed) {
            DiagnosticLogger::shared().logError(category, cloudDiagnostic(removed.error()),
                                                QStringLiteral("Cloud lifecycle rule removal failed"),
                                                cloudContext(config));
            co_return removed;
        }
        logInfo(category, QStringLiteral("Cloud lifecycle rule removed"), cloudContext(config));
        co_return removed;
    }
    // Reached with a day count present, since the branch above returns on both of its paths.
    auto applying = provider->setExpiration(*days);
    auto result = co_await applying;
    if (!result) {
        DiagnosticLogger::shared().logError(category, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud lifecycle rule update failed"),
                                            cloudContext(config));
        co_return result;
    }
    managerLog().info(QStringLiteral("Lifecycle rule applied: %1 days").arg(*days));
    logInfo(category, QStringLiteral("Cloud lifecycle rule applied"),
            cloudContext(config, LogContext{{QStringLiteral("days"), QString::number(*days)}}));
    co_return result;
}
