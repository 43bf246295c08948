#pragma once

#include "CloudError.h"
#include "Services/Networking/URLSessionProtocol.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

class CloudKeychainStore;

// Where the hosted cloud's device token is kept between runs.
class ZelkCloudTokenStoring {
public:
    virtual ~ZelkCloudTokenStoring() = default;
    virtual CloudResult<std::optional<QString>> loadToken() = 0;
    virtual CloudResult<void> saveToken(const QString& token) = 0;
    virtual void deleteToken() = 0; // problems are logged
};

// The token in the keyring item zelkCloudDeviceToken.
class ZelkCloudKeychainTokenStore final : public ZelkCloudTokenStoring {
public:
    explicit ZelkCloudKeychainTokenStore(CloudKeychainStore& keychain) : m_keychain(keychain) {}
    CloudResult<std::optional<QString>> loadToken() override;
    CloudResult<void> saveToken(const QString& token) override;
    void deleteToken() override;

private:
    CloudKeychainStore& m_keychain;
};

// This computer's identity at the hosted cloud: the device token it registered for, in memory and in
// the keyring. Lives on the main thread, where its operations run one at a time; however many
// requests need a token at once, at most one registration is in flight and all of them share it.
class ZelkCloudDeviceIdentity : public QObject {
    Q_OBJECT
public:
    ZelkCloudDeviceIdentity(QUrl baseURL, URLSessionProtocol& session, ZelkCloudTokenStoring& tokenStore,
                            std::optional<QString> appVersion = defaultAppVersion(),
                            QObject* parent = nullptr);
    ~ZelkCloudDeviceIdentity() override;
    static ZelkCloudDeviceIdentity& shared();
    static std::optional<QString> defaultAppVersion();
    // The device token of the service's answer to a registration; none when it holds no usable one.
    static std::optional<QString> tokenFromAnswer(const QByteArray& body);

    // The known token, never registering.
    CloudResult<std::optional<QString>> existingToken();
    QCoro::Task<CloudResult<QString>> token();
    // After a 401 with `rejected`: the token to retry with.
    QCoro::Task<CloudResult<QString>> renewToken(QString rejected);

private:
    class Registration;
    QCoro::Task<CloudResult<QString>> registerDevice();
    QCoro::Task<CloudResult<QString>> requestRegistration();
    static QCoro::Task<void> run(QPointer<ZelkCloudDeviceIdentity> self,
                                 std::shared_ptr<Registration> registration);
    static QCoro::Task<CloudResult<QString>> wait(std::shared_ptr<Registration> registration);

    QUrl m_baseURL;
    URLSessionProtocol& m_session;
    ZelkCloudTokenStoring& m_tokenStore;
    std::optional<QString> m_appVersion;
    std::optional<QString> m_cachedToken;
    std::shared_ptr<Registration> m_registration;
};
