#pragma once

#include "CloudError.h"
#include "Services/Networking/URLSessionProtocol.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

class QThread;
class GoogleDriveLoopbackListener;

struct GoogleDriveTokens {
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 0; // seconds
    bool operator==(const GoogleDriveTokens&) const = default;
};

// Google's OAuth endpoints: the consent page, the token endpoint and the account e-mail.
struct GoogleOAuthEndpoints {
    QUrl authorization{QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
    QUrl token{QStringLiteral("https://oauth2.googleapis.com/token")};
    QUrl userInfo{QStringLiteral("https://www.googleapis.com/oauth2/v2/userinfo")};
};

// The Google account consent for Drive: OAuth 2.0 for installed applications with PKCE and a
// `state` value, the browser's redirect received on a one-shot listener on 127.0.0.1 (its own
// thread, a port the system picks), and the token refresh and account e-mail lookups after it.
// Tokens are returned to the caller, never kept here, and never logged.
class GoogleDriveOAuthService : public QObject {
    Q_OBJECT
public:
    using Endpoints = GoogleOAuthEndpoints;
    // Opens the consent page; the desktop's browser by default.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    GoogleDriveOAuthService(URLSessionProtocol& session, Endpoints endpoints = Endpoints(),
                            BrowserOpener opener = {}, QObject* parent = nullptr);
    ~GoogleDriveOAuthService() override;
    static GoogleDriveOAuthService& shared();

    QCoro::Task<CloudResult<GoogleDriveTokens>> startAuthorization(QString clientId, QString clientSecret);
    QCoro::Task<CloudResult<GoogleDriveTokens>> refreshAccessToken(QString refreshToken, QString clientId,
                                                                   QString clientSecret);
    QCoro::Task<CloudResult<QString>> fetchUserEmail(QString accessToken);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    struct PKCE {
        QString verifier;
        QString challenge;
    };
    static PKCE generatePKCE();
    static QString challenge(const QString& verifier);
    QUrl consentURL(const QString& clientId, const QString& redirectUri, const QString& challenge,
                    const QString& state) const;

    // The page the browser is shown after the redirect.
    static QByteArray successPage();
    static QByteArray failurePage(const QString& error);
    static QByteArray httpResponse(int statusCode, const QByteArray& body);
    // The token endpoint's answer; an absent or empty refresh token reads as empty.
    static std::optional<GoogleDriveTokens> tokensFromAnswer(const QByteArray& body);

private:
    class Attempt;
    QCoro::Task<CloudResult<GoogleDriveTokens>> postToken(QList<std::pair<QString, QString>> fields,
                                                          QString failurePrefix,
                                                          std::optional<QString> fallbackRefresh);
    void stopListener();

    URLSessionProtocol& m_session;
    Endpoints m_endpoints;
    BrowserOpener m_opener;
    std::chrono::milliseconds m_timeout{120'000};
    QThread* m_thread = nullptr;
    GoogleDriveLoopbackListener* m_listener = nullptr; // lives on m_thread
    QPointer<Attempt> m_attempt;
};
