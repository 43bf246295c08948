/*
 * Holds the state of a cloud credential form and takes it through loading, importing, Google
 * sign-in and saving. Credential checks, storage and sign-in go through the Dependencies
 * functions, which standard() binds to the shared services. Loading, authorizing and saving share
 * one pattern: a plain method raises a busy flag, emits changed() and starts a coroutine, which
 * lowers the flag when it finishes or fails. A save passes from handleSave, with its password
 * checks, through saveAndTest into runSave. Google Drive has its own fields, while the other
 * providers share the key, bucket, region and endpoint fields.
 */
#include "CloudCredentialFormModel.h"
#include "CloudUsageFooter.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Services/Cloud/CloudUsageService.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/CloudSettings.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QtConcurrentRun>

namespace {

// QChar::isSpace also accepts these characters, so isHorizontalSpace needs this list to tell line
// ends from blanks and tabs.
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

bool isHorizontalSpace(QChar c) {
    return c.isSpace() && !isLineBreak(c);
}

// The timer is a local in the coroutine frame, so it outlives the suspension; the thread needs a
// running event loop for it to fire.
QCoro::Task<void> sleepFor(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    auto timeout = qCoro(timer).waitForTimeout();
    co_await timeout;
}

// Lets a blank optional field, such as the endpoint, be saved as absent instead of as an empty
// string.
std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

CloudCredentialFormModel::Dependencies CloudCredentialFormModel::standard() {
    Dependencies deps;
    deps.validate = [](CloudConfiguration config, QString accessKey, QString secretKey,
                       std::optional<QString> token) {
        return CloudManager::shared().validateCredentials(std::move(config), std::move(accessKey),
                                                          std::move(secretKey), std::move(token));
    };
    deps.save = [](CloudConfiguration config, QString accessKey, QString secretKey,
                   std::optional<QString> token) {
        return CloudManager::shared().saveConfigurationInBackground(std::move(config), std::move(accessKey),
                                                                    std::move(secretKey), std::move(token));
    };
    deps.applyLifecycleRule = [](CloudConfiguration config, QString accessKey, QString secretKey) {
        return CloudManager::shared().applyLifecycleRule(std::move(config), std::move(accessKey),
                                                         std::move(secretKey));
    };
    // The lambda captures nothing, which matters for a coroutine: captures would live in the
    // lambda object, while the password parameter is copied into the coroutine frame and survives
    // the wait.
    deps.savePassword = [](QString password) -> QCoro::Task<CloudResult<void>> {
        // PBKDF2 takes a noticeable moment: the form stays responsive meanwhile.
        auto job = QtConcurrent::run(
            [password] { return CloudPasswordService::shared().storePasswordRecord(password); });
        // The job works on its own copy of the password in a pool thread; finishPasswordSave runs
        // after the wait, and only when the record was stored.
        const CloudResult<void> stored = co_await job;
        if (stored)
            CloudPasswordService::shared().finishPasswordSave();
        co_return stored;
    };
    deps.hasPasswordConfigured = [] {
        return UserDefaults::standard().boolValue(CloudPasswordService::passwordEnabledKey);
    };
    deps.refreshUsage = [] { startUsageRefresh(CloudUsageService::shared()); };
    deps.authorize = [](QString clientId, QString clientSecret) {
        return GoogleDriveOAuthService::shared().startAuthorization(std::move(clientId),
                                                                    std::move(clientSecret));
    };
    deps.fetchUserEmail = [](QString accessToken) {
        return GoogleDriveOAuthService::shared().fetchUserEmail(std::move(accessToken));
    };
    deps.loadSaved = [] { return CloudManager::shared().loadSavedCredentialsInBackground(); };
    deps.defaults = &UserDefaults::standard();
    return deps;
}

// The model has to be owned by a shared_ptr, because loading, saving and authorizing call
// shared_from_this(), which throws on an object without such an owner.
std::shared_ptr<CloudCredentialFormModel> CloudCredentialFormModel::make(Dependencies deps) {
    return std::shared_ptr<CloudCredentialFormModel>(new CloudCredentialFormModel(std::move(deps)));
}

// Counts what a user sees as characters, not UTF-16 units: "e" followed by a combining accent is
// two units but counts as 1. The finder returns -1 past the last boundary, which ends the loop, so
// empty text gives 0.
int CloudCredentialFormModel::graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Stops at the first character that is not a blank, and a line break is not one: " key \n" becomes
// "key \n". Text of blanks only moves start up to end and gives an empty string.
QString CloudCredentialFormModel::trimmedHorizontal(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void CloudCredentialFormModel::refreshPasswordState() {
    hasExistingPassword = m_deps.hasPasswordConfigured && m_deps.hasPasswordConfigured();
    Q_EMIT changed();
}

void CloudCredentialFormModel::loadExistingConfig() {
    if (!m_deps.loadSaved || isLoadingSaved)
        return;
    // A QCoro task starts running inside the call, so the flag goes up first; raised afterwards,
    // it could stay up when the load finishes without suspending.
    isLoadingSaved = true;
    Q_EMIT changed();
    runLoad(shared_from_this());
}

// Taking the shared_ptr by value keeps the model alive across the wait. With nothing saved the
// fields stay as they are, but both signals are still emitted, so listeners learn that loading has
// ended.
QCoro::Task<void> CloudCredentialFormModel::runLoad(std::shared_ptr<CloudCredentialFormModel> self) {
    auto loading = self->m_deps.loadSaved();
    const std::optional<CloudManager::SavedCredentials> saved = co_await loading;
    if (saved)
        self->applySaved(*saved);
    self->isLoadingSaved = false;
    Q_EMIT self->changed();
    Q_EMIT self->savedValuesLoaded();
}

// Fills only the fields of the saved provider and leaves the other set alone. It emits nothing
// itself; runLoad does so once the loading flag is down.
void CloudCredentialFormModel::applySaved(const CloudManager::SavedCredentials& saved) {
    const CloudConfiguration& config = saved.configuration;
    providerType = config.providerType;
    if (providerType == CloudProviderType::googleDrive) {
        googleClientId = saved.accessKey;
        googleClientSecret = saved.secretKey;
        googleFolderName = config.bucket;
        googleRefreshToken = saved.googleRefreshToken.value_or(QString());
        // A stored refresh token counts as a completed sign-in, so isFormValid accepts a reloaded
        // Drive setup without a new authorization.
        authorizationSuccess = !googleRefreshToken.isEmpty();
    } else {
        accessKey = saved.accessKey;
        secretKey = saved.secretKey;
        bucket = config.bucket;
        region = config.region;
        endpoint = config.endpoint.value_or(QString());
        customDomain = config.customDomain.value_or(QString());
        expireTime = config.expireTime;
    }
}

// Unlike applySaved, this fills the shared fields for Drive too. The result of an earlier check is
// cleared because it belonged to the replaced values.
void CloudCredentialFormModel::applyImportedPayload(const CloudCredentialTransferPayload& payload) {
    const CloudConfiguration& config = payload.configuration;
    providerType = config.providerType;
    bucket = config.bucket;
    region = config.region;
    endpoint = config.endpoint.value_or(QString());
    customDomain = config.customDomain.value_or(QString());
    expireTime = config.expireTime;
    accessKey = payload.accessKey;
    secretKey = payload.secretKey;
    if (providerType == CloudProviderType::googleDrive) {
        // A payload without separate Google values falls back to its general key pair.
        googleClientId = payload.googleClientId.value_or(payload.accessKey);
        googleClientSecret = payload.googleClientSecret.value_or(payload.secretKey);
        googleFolderName = config.bucket;
        googleRefreshToken = payload.googleRefreshToken.value_or(QString());
        authorizationSuccess = !googleRefreshToken.isEmpty();
    }
    validationError.reset();
    validationSuccess = false;
    Q_EMIT changed();
}

bool CloudCredentialFormModel::canAuthorize() const {
    return !googleClientId.trimmed().isEmpty() && !googleClientSecret.trimmed().isEmpty() && !isAuthorizing;
}

bool CloudCredentialFormModel::isFormValid() const {
    if (providerType == CloudProviderType::googleDrive)
        return !googleClientId.trimmed().isEmpty() && !googleClientSecret.trimmed().isEmpty() &&
               authorizationSuccess;
    const auto filled = [](const QString& text) { return !trimmedHorizontal(text).isEmpty(); };
    if (!filled(accessKey) || !filled(secretKey) || !filled(bucket))
        return false;
    // S3 is identified by its region and needs no endpoint; the remaining providers need an
    // endpoint and may leave the region blank.
    return providerType == CloudProviderType::awsS3 ? filled(region) : filled(endpoint);
}

void CloudCredentialFormModel::handleSave() {
    if (!protectionPassword.isEmpty()) {
        if (protectionPassword != confirmProtectionPassword) {
            validationError = L10n::CloudSettings::protectionPasswordsDoNotMatch();
            Q_EMIT changed();
            return;
        }
        // The length is measured in visible characters, and only after the two entries match, so a
        // short and mismatched password reports the mismatch first.
        if (graphemeCount(protectionPassword) < minimumPasswordLength) {
            validationError = L10n::CloudSettings::protectionPasswordMinimumLength(minimumPasswordLength);
            Q_EMIT changed();
            return;
        }
    }
    // A new password, an existing one or a remembered skip goes straight to saving. Otherwise
    // nothing is saved until skipPasswordAndSave is called.
    if (!protectionPassword.isEmpty() || hasExistingPassword ||
        (m_deps.defaults && m_deps.defaults->boolValue(CloudSettings::passwordSkipped.name()))) {
        saveAndTest();
        return;
    }
    showSkipPasswordWarning = true;
    Q_EMIT changed();
}

void CloudCredentialFormModel::skipPasswordAndSave() {
    showSkipPasswordWarning = false;
    // The choice is remembered before the save runs, so a retry after a failed save does not bring
    // the warning back.
    if (m_deps.defaults)
        m_deps.defaults->set(CloudSettings::passwordSkipped.name(), true);
    saveAndTest();
}

CloudConfiguration CloudCredentialFormModel::configurationForSave() const {
    CloudConfiguration config;
    config.providerType = providerType;
    if (providerType == CloudProviderType::googleDrive) {
        // Drive carries its folder name in the bucket field, and applySaved reads it back from
        // there. The early return leaves region, endpoint and custom domain at their defaults.
        config.bucket = trimmedHorizontal(googleFolderName);
        config.expireTime = CloudExpireTime::permanent;
        return config;
    }
    config.bucket = trimmedHorizontal(bucket);
    config.region = trimmedHorizontal(region);
    config.endpoint = nonEmpty(trimmedHorizontal(endpoint));
    config.customDomain = nonEmpty(trimmedHorizontal(customDomain));
    config.expireTime = expireTime;
    return config;
}

// trimmed() also removes line breaks, unlike trimmedHorizontal, so a key pasted with a trailing
// newline is saved without it.
QString CloudCredentialFormModel::accessKeyForSave() const {
    return (providerType == CloudProviderType::googleDrive ? googleClientId : accessKey).trimmed();
}

QString CloudCredentialFormModel::secretKeyForSave() const {
    return (providerType == CloudProviderType::googleDrive ? googleClientSecret : secretKey).trimmed();
}

std::optional<QString> CloudCredentialFormModel::refreshTokenForSave() const {
    if (providerType != CloudProviderType::googleDrive)
        return std::nullopt;
    return googleRefreshToken;
}

void CloudCredentialFormModel::saveAndTest() {
    validationError.reset();
    validationSuccess = false;
    showLimitedPermissionWarning = false;
    isValidating = true;
    Q_EMIT changed();
    // The configuration is built here, and runSave copies the keys and token before its first
    // wait, so later edits to those fields do not reach a save already running.
    runSave(shared_from_this(), configurationForSave());
}

QCoro::Task<void> CloudCredentialFormModel::runSave(std::shared_ptr<CloudCredentialFormModel> self,
                                                    CloudConfiguration config) {
    const QString key = self->accessKeyForSave();
    const QString secret = self->secretKeyForSave();
    const std::optional<QString> token = self->refreshTokenForSave();
    // Capturing by reference works across the waits because self lives in the coroutine frame, as
    // does this lambda.
    const auto fail = [&](const QString& message) {
        self->validationError = message;
        self->isValidating = false;
        Q_EMIT self->changed();
    };

    // Validation comes before storing, so rejected credentials never replace the saved ones.
    auto validating = self->m_deps.validate(config, key, secret, token);
    const CloudResult<void> valid = co_await validating;
    if (!valid) {
        fail(valid.error().localizedDescription());
        co_return;
    }
    // The bucket is changed only once the configuration is stored, so a failed save leaves it as it was.
    auto saving = self->m_deps.save(config, key, secret, token);
    const CloudResult<void> saved = co_await saving;
    if (!saved) {
        fail(saved.error().localizedDescription());
        co_return;
    }
    if (config.providerType != CloudProviderType::googleDrive) {
        auto applying = self->m_deps.applyLifecycleRule(config, key, secret);
        const CloudResult<void> rule = co_await applying;
        // The configuration is already stored by now, so a refused rule only raises a warning flag
        // and the save continues.
        if (!rule) {
            self->showLimitedPermissionWarning = true;
            logWarning(
                DiagnosticLogCategory::cloud,
                QStringLiteral("Cloud lifecycle rule update failed during setup; continuing without it"),
                LogContext{{QStringLiteral("error"), rule.error().localizedDescription()}});
        }
    }
    if (!self->protectionPassword.isEmpty()) {
        auto storing = self->m_deps.savePassword(self->protectionPassword);
        const CloudResult<void> password = co_await storing;
        if (!password) {
            // The stored configuration is not rolled back, which is why the message reports both
            // outcomes. The usage refresh and onSave are skipped.
            fail(L10n::CloudSettings::configurationSavedButPasswordSetupFailed(
                password.error().localizedDescription()));
            co_return;
        }
        self->hasExistingPassword = true;
        // With a password in place the remembered skip no longer applies; later saves pass
        // handleSave through hasExistingPassword.
        if (self->m_deps.defaults)
            self->m_deps.defaults->remove(CloudSettings::passwordSkipped.name());
    }
    self->validationSuccess = true;
    self->isValidating = false;
    Q_EMIT self->changed();
    if (self->m_deps.refreshUsage)
        self->m_deps.refreshUsage();
    // Success is published before this pause, so the form can show it for onSaveDelayMs before
    // onSave runs.
    auto waiting = sleepFor(self->m_deps.onSaveDelayMs);
    co_await waiting;
    if (self->onSave)
        self->onSave();
}

void CloudCredentialFormModel::startGoogleAuthorization() {
    validationError.reset();
    isAuthorizing = true;
    // Dropping the earlier success makes a Drive form invalid until the new sign-in completes.
    authorizationSuccess = false;
    Q_EMIT changed();
    runAuthorization(shared_from_this());
}

QCoro::Task<void> CloudCredentialFormModel::runAuthorization(std::shared_ptr<CloudCredentialFormModel> self) {
    const auto fail = [&](const QString& message) {
        self->validationError = message;
        self->isAuthorizing = false;
        Q_EMIT self->changed();
    };
    auto authorizing =
        self->m_deps.authorize(self->googleClientId.trimmed(), self->googleClientSecret.trimmed());
    const CloudResult<GoogleDriveTokens> tokens = co_await authorizing;
    if (!tokens) {
        fail(tokens.error().localizedDescription());
        co_return;
    }
    // The refresh token is kept before the email lookup, but authorizationSuccess waits for both
    // steps, so a failed lookup leaves the form invalid. The access token serves only this lookup
    // and is not stored in the model.
    self->googleRefreshToken = tokens->refreshToken;
    auto asking = self->m_deps.fetchUserEmail(tokens->accessToken);
    const CloudResult<QString> email = co_await asking;
    if (!email) {
        fail(email.error().localizedDescription());
        co_return;
    }
    self->googleUserEmail = *email;
    self->authorizationSuccess = true;
    self->isAuthorizing = false;
    Q_EMIT self->changed();
}
