/*
 * Obtains the hosted cloud's device token, keeps it in memory and in a token store, and replaces
 * it when the service rejects it. token() looks in memory, then in the store, and registers this
 * computer only when both are empty. The registration runs detached in run(), while its callers
 * wait on a shared Registration object that run() fills and then signals. Members are changed
 * without locks, so calls have to stay on one thread.
 */
#include "ZelkCloudDeviceIdentity.h"

#include "CloudKeychainStore.h"
#include "CloudLog.h"
#include "Services/Networking/URLSession.h"
#include "Shared/Localization/Texts/CloudPassword.h"
#include "ZelkCloudAPI.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr auto identityCategory = DiagnosticLogCategory::cloud;

} // namespace

// One registration in flight; every caller that needs its token waits for `finished`.
class ZelkCloudDeviceIdentity::Registration : public QObject {
    Q_OBJECT
public:
    // Empty while the request is under way; run() sets it once, before it emits finished.
    std::optional<CloudResult<QString>> result;
Q_SIGNALS:
    void finished();
};

CloudResult<std::optional<QString>> ZelkCloudKeychainTokenStore::loadToken() {
    const CloudKeychainReadOutcome outcome =
        m_keychain.read(CloudKeychainItem::zelkCloudDeviceToken, QStringLiteral("zelkCloud.loadToken"));
    using Kind = CloudKeychainReadOutcome::Kind;
    switch (outcome.kind) {
    case Kind::value:
        return std::optional<QString>(outcome.value);
    case Kind::notFound:
        // No stored token is a success without a value, which makes token() register. The cases
        // below are errors instead, so a keyring that denies access does not lead to another
        // registration.
        return std::optional<QString>();
    case Kind::authRequired:
        return std::unexpected(CloudError::keychainError(L10n::CloudPassword::keychainAccessDenied()));
    case Kind::interactionNotAllowed:
        return std::unexpected(
            CloudError::keychainError(L10n::CloudPassword::keychainInteractionUnavailable()));
    case Kind::failed:
        break;
    }
    return std::unexpected(CloudError::keychainError(QString::number(outcome.status)));
}

CloudResult<void> ZelkCloudKeychainTokenStore::saveToken(const QString& token) {
    auto saved = m_keychain.upsert(CloudKeychainItem::zelkCloudDeviceToken, token);
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

void ZelkCloudKeychainTokenStore::deleteToken() {
    // Issues are only logged and never returned, so renewToken() goes on to register even when the
    // old item could not be removed.
    for (const auto& issue : m_keychain.deleteItem(CloudKeychainItem::zelkCloudDeviceToken))
        logErrorMessage(identityCategory, QStringLiteral("Zelk Cloud device token delete failed"),
                        LogContext{{QStringLiteral("status"), QString::number(issue.status)},
                                   {QStringLiteral("location"), issue.locationDescription}});
}

// The session and the token store are held by reference and must outlive this object.
ZelkCloudDeviceIdentity::ZelkCloudDeviceIdentity(QUrl baseURL, URLSessionProtocol& session,
                                                 ZelkCloudTokenStoring& tokenStore,
                                                 std::optional<QString> appVersion, QObject* parent)
    : QObject(parent), m_baseURL(std::move(baseURL)), m_session(session), m_tokenStore(tokenStore),
      m_appVersion(std::move(appVersion)) {}

ZelkCloudDeviceIdentity::~ZelkCloudDeviceIdentity() = default;

ZelkCloudDeviceIdentity& ZelkCloudDeviceIdentity::shared() {
    static ZelkCloudKeychainTokenStore store(CloudKeychainStore::shared());
    // Created on the first call and never deleted, so no destructor runs for it at program exit.
    // The base address is read at that moment too; a later change of the setting does not reach
    // this object.
    static ZelkCloudDeviceIdentity* identity =
        new ZelkCloudDeviceIdentity(ZelkCloudAPI::baseURL(), URLSession::shared(), store);
    return *identity;
}

std::optional<QString> ZelkCloudDeviceIdentity::defaultAppVersion() {
    const QString version = QStringLiteral(ZR_VERSION);
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

CloudResult<std::optional<QString>> ZelkCloudDeviceIdentity::existingToken() {
    if (m_cachedToken)
        return m_cachedToken;
    auto loaded = m_tokenStore.loadToken();
    if (!loaded)
        return std::unexpected(loaded.error());
    // If the store holds no token the cache stays empty, and the next call reads the store again.
    m_cachedToken = *loaded;
    return m_cachedToken;
}

QCoro::Task<CloudResult<QString>> ZelkCloudDeviceIdentity::token() {
    auto existing = existingToken();
    if (!existing)
        co_return std::unexpected(existing.error());
    if (*existing)
        co_return **existing;
    auto registering = registerDevice();
    co_return co_await registering;
}

QCoro::Task<CloudResult<QString>> ZelkCloudDeviceIdentity::renewToken(QString rejected) {
    // A registration under way already yields a replacement, so its result is awaited and nothing
    // is deleted.
    if (m_registration) {
        auto waiting = wait(m_registration);
        co_return co_await waiting;
    }
    if (m_cachedToken && *m_cachedToken != rejected) {
        // Another request renewed it meanwhile. A copy: QCoro moves from any lvalue it returns.
        QString cached = *m_cachedToken;
        co_return cached;
    }
    logWarning(identityCategory, QStringLiteral("Zelk Cloud device token rejected; registering again"));
    // Both copies have to go. If only memory were cleared and the registration failed,
    // existingToken() would load the rejected token from the store again.
    m_cachedToken.reset();
    m_tokenStore.deleteToken();
    auto registering = registerDevice();
    co_return co_await registering;
}

QCoro::Task<CloudResult<QString>> ZelkCloudDeviceIdentity::wait(std::shared_ptr<Registration> registration) {
    // finished is emitted only once, so a waiter that arrives after the result was stored must not
    // wait for it.
    if (!registration->result) {
        auto signalled = qCoro(registration.get(), &Registration::finished);
        co_await signalled;
    }
    // Every waiter gets its own copy; QCoro would move the shared result out of the first one.
    CloudResult<QString> result = *registration->result;
    co_return result;
}

QCoro::Task<CloudResult<QString>> ZelkCloudDeviceIdentity::registerDevice() {
    if (!m_registration) {
        m_registration = std::make_shared<Registration>();
        // Detached: the registration finishes even when every caller that waits for it goes away.
        run(QPointer<ZelkCloudDeviceIdentity>(this), m_registration);
    }
    auto waiting = wait(m_registration);
    co_return co_await waiting;
}

// `self` must be alive at the start but may be gone after the await, hence the check there. The
// shared pointer keeps the registration alive, so its waiters get an answer even then.
QCoro::Task<void> ZelkCloudDeviceIdentity::run(QPointer<ZelkCloudDeviceIdentity> self,
                                               std::shared_ptr<Registration> registration) {
    auto request = self->requestRegistration();
    CloudResult<QString> result = co_await request;
    if (self) {
        if (result) {
            self->m_cachedToken = *result;
            // A failed save does not fail the registration: the token works from memory for as
            // long as this object lives, and a later run that finds none in the store registers
            // anew.
            if (auto saved = self->m_tokenStore.saveToken(*result); !saved)
                DiagnosticLogger::shared().logError(
                    identityCategory, cloudDiagnostic(saved.error()),
                    QStringLiteral("Zelk Cloud device token could not be saved to Keychain"));
            logInfo(identityCategory, QStringLiteral("Zelk Cloud device registered"));
        }
        // Cleared before the signal, so a waiter that resumes and calls renewToken() starts a new
        // registration instead of being handed this finished result.
        if (self->m_registration == registration)
            self->m_registration.reset();
    }
    // Must be stored before the signal, because wait() reads it without a check once it resumes.
    registration->result = std::move(result);
    Q_EMIT registration->finished();
}

QCoro::Task<CloudResult<QString>> ZelkCloudDeviceIdentity::requestRegistration() {
    URLRequest request(m_baseURL.resolved(QUrl(QStringLiteral("v1/devices"))));
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    // Without a version the POST goes out with no body set.
    if (m_appVersion)
        request.httpBody = QJsonDocument(QJsonObject{{QStringLiteral("appVersion"), *m_appVersion}})
                               .toJson(QJsonDocument::Compact);
    auto sending = ZelkCloudAPI::perform(m_session.data(request));
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(answer.error());
    const auto& [body, response] = *answer;
    const int status = *response.statusCode;
    if (status < 200 || status > 299)
        co_return std::unexpected(ZelkCloudAPI::error(status, body));
    const std::optional<QString> token = tokenFromAnswer(body);
    if (!token)
        co_return std::unexpected(CloudError::invalidResponse());
    co_return *token;
}

std::optional<QString> ZelkCloudDeviceIdentity::tokenFromAnswer(const QByteArray& body) {
    // Malformed JSON, a document that is not an object and a missing key all end in a value that
    // is not a string, so the one check below covers them.
    const QJsonValue token = QJsonDocument::fromJson(body).object().value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    return token.toString();
}

#include "ZelkCloudDeviceIdentity.moc"
