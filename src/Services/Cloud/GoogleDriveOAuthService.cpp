/*
 * Signs the user in to Google Drive through the browser and turns the outcome into tokens.
 * startAuthorization makes a PKCE pair and a state value, starts a listener on the service's own
 * thread, opens the consent page and suspends until its Attempt is finished; the code then goes to
 * postToken, which the refresh path shares. m_attempt and m_listener describe the current attempt,
 * so a new one first goes through stopListener, which finishes the earlier one as cancelled. The
 * listener's start and stop run on its thread, and its signals come back queued.
 */
#include "GoogleDriveOAuthService.h"

#include "AWSV4Signer.h"
#include "CloudLog.h"
#include "GoogleDriveLoopbackListener.h"
#include "Platform/Crypto/Crypto.h"
#include "Services/Networking/URLSession.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

namespace {

const CloudLog& oauthLog() {
    static const CloudLog instance(QStringLiteral("GoogleDriveOAuthService"));
    return instance;
}

const QString pkceAlphabet =
    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~");

// Base64 in the URL alphabet without "=" padding, the form PKCE asks for in an S256 challenge: 32
// bytes become 43 characters, 24 bytes become 32.
QString base64url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Uniform draws from the alphabet: bytes beyond the largest multiple of its size are thrown away.
QString randomFromAlphabet(int length) {
    QString out;
    const int size = int(pkceAlphabet.size());
    // With 66 characters the limit is 256 - 58 = 198. Byte 197 maps to index 65, the last
    // character, while 198 to 255 are dropped; keeping them would make the first 58 characters
    // more likely than the rest.
    const int limit = 256 - 256 % size;
    while (out.size() < length) {
        const QByteArray bytes = Crypto::randomBytes(length * 2);
        // No random source (the cryptography module did not load): an empty answer, not an endless loop.
        if (bytes.isEmpty())
            return QString();
        for (const char byte : bytes) {
            // char may be signed: 0xC8 would then read as -56, pass the limit test and give a
            // negative index. As quint8 it is 200 and is dropped.
            const int value = quint8(byte);
            if (value < limit && out.size() < length)
                out.append(pkceAlphabet[value % size]);
        }
    }
    return out;
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Fills the HTML template that both result pages share. The arguments go in unescaped, so a caller
// has to escape text that comes from outside. This form of arg() replaces the markers in a single
// pass, so a "%2" inside an error text stays as it is. redirectDelay is in milliseconds, as
// setTimeout expects.
QByteArray page(const QString& title, const QString& icon, const QString& iconColor, const QString& heading,
                const QString& text, bool translucentButton, int redirectDelay) {
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
            "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
            "background:#0d0e12;color:#f3f4f6;font-family:system-ui,-apple-system,sans-serif}"
            ".card{max-width:400px;padding:40px;border-radius:20px;text-align:center;"
            "background:rgba(255,255,255,0.04);border:1px solid rgba(255,255,255,0.08);"
            "box-shadow:0 20px 60px rgba(0,0,0,0.4)}"
            ".icon{font-size:64px;color:%3;animation:pop .5s ease-out}"
            "@keyframes pop{from{transform:scale(0)}to{transform:scale(1)}}"
            "h1{font-size:24px;font-weight:bold}p{color:#9ca3af;font-size:14px}"
            "a.button{display:inline-block;margin-top:16px;padding:12px 24px;border-radius:8px;color:#fff;"
            "font-size:14px;font-weight:600;text-decoration:none;background:%6;transition:transform .2s}"
            "a.button:hover{transform:translateY(-1px)}</style></head><body><div class=\"card\">"
            "<div class=\"icon\">%2</div><h1>%4</h1><p>%5</p>"
            "<a class=\"button\" href=\"zurivedizoduvu://settings/cloud\">Return to Zelk Rovozizoro</a></div>"
            "<script>setTimeout(function(){window.location.href='zurivedizoduvu://settings/cloud';},%7);</"
            "script>"
            "</body></html>")
            .arg(title, icon, iconColor, heading, text,
                 translucentButton ? QStringLiteral("rgba(99,102,241,0.35)")
                                   : QStringLiteral("linear-gradient(135deg,#6366f1,#4f46e5)"),
                 QString::number(redirectDelay));
    return html.toUtf8();
}

QByteArray formBody(const QList<std::pair<QString, QString>>& fields) {
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts.append(name + QLatin1Char('=') + AWSV4Signer::uriEncode(value));
    return parts.join(QLatin1Char('&')).toUtf8();
}

} // namespace

// One consent attempt on the main thread: finished once, by the browser's redirect, the time-out or
// a newer attempt, whichever comes first.
class GoogleDriveOAuthService::Attempt : public QObject {
    Q_OBJECT
public:
    // Empty while the attempt is open, then the authorization code or the error. finish() sets it
    // before it emits done(), so whoever wakes on the signal finds it filled.
    std::optional<CloudResult<QString>> result;
    GoogleDriveLoopbackListener* listener = nullptr;

    // The first outcome wins. A redirect that arrives after the time-out, for example, changes
    // nothing and emits no second signal.
    void finish(CloudResult<QString> r) {
        if (result)
            return;
        result = std::move(r);
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

GoogleDriveOAuthService::GoogleDriveOAuthService(URLSessionProtocol& session, Endpoints endpoints,
                                                 BrowserOpener opener, QObject* parent)
    : QObject(parent), m_session(session), m_endpoints(std::move(endpoints)), m_opener(std::move(opener)) {
    // Calling an empty std::function throws, so a missing opener is replaced here and
    // startAuthorization can use m_opener without a check.
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

GoogleDriveOAuthService::~GoogleDriveOAuthService() {
    stopListener();
    if (m_thread) {
        m_thread->quit();
        // m_thread is a child of this object and is deleted with it; Qt aborts the program when a
        // QThread is destroyed while still running, so its end is awaited here.
        m_thread->wait();
    }
}

GoogleDriveOAuthService& GoogleDriveOAuthService::shared() {
    static GoogleDriveOAuthService* service = new GoogleDriveOAuthService(URLSession::shared());
    return *service;
}

// A verifier of 64 characters lies within the 43 to 128 that PKCE allows. Without a random source
// the verifier is empty but the challenge is still a hash, so a caller must test the verifier.
GoogleDriveOAuthService::PKCE GoogleDriveOAuthService::generatePKCE() {
    PKCE pkce;
    pkce.verifier = randomFromAlphabet(64);
    pkce.challenge = challenge(pkce.verifier);
    return pkce;
}

QString GoogleDriveOAuthService::challenge(const QString& verifier) {
    return base64url(Crypto::sha256(verifier.toUtf8()));
}

// access_type=offline asks for a refresh token, and prompt=consent makes Google show the consent
// page again, as it may otherwise leave that token out for an account that has already agreed.
// postToken treats its absence as an error after a sign-in.
QUrl GoogleDriveOAuthService::consentURL(const QString& clientId, const QString& redirectUri,
                                         const QString& challengeText, const QString& state) const {
    QUrl url = m_endpoints.authorization;
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("scope"), QStringLiteral("https://www.googleapis.com/auth/drive.file "
                                                 "https://www.googleapis.com/auth/userinfo.email")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("code_challenge"), challengeText},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state}};
    QStringList parts;
    for (const auto& [name, value] : items)
        parts.append(name + QLatin1Char('=') + AWSV4Signer::uriEncode(value));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QByteArray GoogleDriveOAuthService::successPage() {
    return page(
        QStringLiteral("Zelk Rovozizoro Authorization Successful"), QStringLiteral("✓"),
        QStringLiteral("#34d399"), QStringLiteral("Zelk Rovozizoro Authorized!"),
        QStringLiteral("Google Drive authorization was successful. You can close this browser window and "
                       "return to Zelk Rovozizoro to complete your setup."),
        false, 1000);
}

// The error text is escaped because it lands inside markup: a "<" in it is shown as a character
// and opens no tag. The strong tags around it are added afterwards and stay markup.
QByteArray GoogleDriveOAuthService::failurePage(const QString& error) {
    return page(QStringLiteral("Zelk Rovozizoro Authorization Failed"), QStringLiteral("✕"),
                QStringLiteral("#ef4444"), QStringLiteral("Authorization Failed"),
                QStringLiteral("Google Drive authorization failed with error: <strong>") +
                    htmlEscaped(error) +
                    QStringLiteral("</strong>. Please return to Zelk Rovozizoro and try again."),
                true, 1500);
}

// Content-Length counts bytes, not characters, so the body must already be encoded; the check mark
// alone takes three bytes in UTF-8. A status other than 200 gets the reason "Bad Request".
QByteArray GoogleDriveOAuthService::httpResponse(int statusCode, const QByteArray& body) {
    const QByteArray reason = statusCode == 200 ? "OK" : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(statusCode) + ' ' + reason +
           "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Ends the sign-in in progress, if there is one. With no attempt and no listener it does nothing,
// so repeated calls are harmless.
void GoogleDriveOAuthService::stopListener() {
    if (m_attempt) {
        // A newer attempt or the service's end: the earlier caller is not left waiting.
        m_attempt->finish(
            std::unexpected(CloudError::signInFailed(QStringLiteral("Authorization was cancelled"))));
        m_attempt.clear();
    }
    if (m_listener) {
        // The member is cleared before the stop is queued, so a second call cannot queue it again.
        // The lambda keeps its own pointer and runs on the listener's thread, where an object
        // moved to that thread has to be stopped.
        GoogleDriveLoopbackListener* listener = m_listener;
        m_listener = nullptr;
        QMetaObject::invokeMethod(
            listener,
            [listener] {
                listener->stop();
                listener->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

QCoro::Task<CloudResult<GoogleDriveTokens>>
GoogleDriveOAuthService::startAuthorization(QString clientId, QString clientSecret) {
    const PKCE pkce = generatePKCE();
    const QString state = base64url(Crypto::randomBytes(24));
    if (pkce.verifier.isEmpty() || state.isEmpty())
        co_return std::unexpected(
            CloudError::signInFailed(QStringLiteral("No random source for the sign-in")));
    // Comes after the random checks, so a call that fails on them leaves a sign-in already in
    // progress alone.
    stopListener();
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("com.zelk.screenshot.oauth"));
        m_thread->start();
    }
    auto* listener = new GoogleDriveLoopbackListener(state);
    listener->moveToThread(m_thread);
    quint16 port = 0;
    // start() runs on the listener's thread while this one blocks, so the lambda may write to port
    // by reference and the value is ready on the next line. Run from m_thread itself, this would
    // deadlock.
    QMetaObject::invokeMethod(
        listener, [&] { port = listener->start(); }, Qt::BlockingQueuedConnection);
    // Stored before the port is checked, so that stopListener also disposes of a listener that
    // failed to start.
    m_listener = listener;
    if (port == 0) {
        oauthLog().error(QStringLiteral("Local OAuth server failed: could not listen on 127.0.0.1"));
        stopListener();
        co_return std::unexpected(CloudError::signInFailed(QStringLiteral("Could not determine local port")));
    }
    oauthLog().info(QStringLiteral("Local OAuth server ready on port %1").arg(port));
    // The same string goes into the consent URL and the token exchange, because the token endpoint
    // refuses a code whose redirect_uri differs.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(port);

    auto* attempt = new Attempt;
    attempt->listener = listener;
    m_attempt = attempt;
    // Keeps the attempt alive as long as the coroutine needs it. It uses deleteLater instead of
    // delete because the coroutine may be resumed from inside done(), with the attempt still on
    // the call stack.
    std::shared_ptr<Attempt> owner(attempt, [](Attempt* a) { a->deleteLater(); });
    // The listener lives on another thread; queued delivery makes finish() run on the attempt's
    // own thread, where result is read.
    connect(
        listener, &GoogleDriveLoopbackListener::codeReceived, attempt,
        [attempt](const QString& code) { attempt->finish(code); }, Qt::QueuedConnection);
    connect(
        listener, &GoogleDriveLoopbackListener::errorReceived, attempt,
        [attempt](const QString& error) {
            attempt->finish(
                std::unexpected(CloudError::signInFailed(QStringLiteral("Google OAuth error: ") + error)));
        },
        Qt::QueuedConnection);
    const int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(m_timeout).count());
    // With attempt as the context object, a timer still pending when the attempt is destroyed does
    // not call into it.
    QTimer::singleShot(m_timeout, attempt, [attempt, seconds] {
        attempt->finish(std::unexpected(CloudError::signInTimedOut(seconds)));
    });

    const QUrl url = consentURL(clientId, redirectUri, pkce.challenge, state);
    // RemoveQuery keeps the client id, the state and the challenge out of the log.
    oauthLog().info(QStringLiteral("Opening authorization URL: %1").arg(url.toString(QUrl::RemoveQuery)));
    m_opener(url);

    // The attempt may already be finished if events ran while the browser was being opened. done()
    // is emitted just once, so waiting for it then would never end.
    if (!attempt->result) {
        auto signalled = qCoro(attempt, &Attempt::done);
        co_await signalled;
    }
    CloudResult<QString> code = *attempt->result;
    // False once a newer attempt has taken this one's place. m_attempt and m_listener then belong
    // to the newer one and have to stay as they are.
    const bool current = m_attempt == attempt;
    if (current)
        m_attempt.clear();
    if (!code) {
        if (current && m_listener == listener)
            stopListener();
        co_return std::unexpected(code.error());
    }
    // The browser still loads the page's assets for a moment.
    QPointer<GoogleDriveOAuthService> self(this);
    // The pointer comparison keeps this timer from closing the listener of another attempt started
    // within that second.
    QTimer::singleShot(1000, this, [self, listener] {
        if (self && self->m_listener == listener)
            self->stopListener();
    });
    // The verifier itself leaves the program only here; the consent page was given its hash.
    // Passing nullopt as the fallback means that the answer must bring a refresh token.
    auto exchanging = postToken({{QStringLiteral("code"), *code},
                                 {QStringLiteral("client_id"), clientId},
                                 {QStringLiteral("client_secret"), clientSecret},
                                 {QStringLiteral("redirect_uri"), redirectUri},
                                 {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                 {QStringLiteral("code_verifier"), pkce.verifier}},
                                QStringLiteral("Token exchange failed"), std::nullopt);
    co_return co_await exchanging;
}

QCoro::Task<CloudResult<GoogleDriveTokens>>
GoogleDriveOAuthService::refreshAccessToken(QString refreshToken, QString clientId, QString clientSecret) {
    // Google usually leaves the refresh token out of a refresh answer, so the one in use is passed
    // as the fallback and returned with the new access token.
    auto refreshing = postToken({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                 {QStringLiteral("refresh_token"), refreshToken},
                                 {QStringLiteral("client_id"), clientId},
                                 {QStringLiteral("client_secret"), clientSecret}},
                                QStringLiteral("Token refresh failed"), refreshToken);
    co_return co_await refreshing;
}

// Posts one form to the token endpoint. A failed exchange becomes a transport error, a status
// other than 200 an uploadFailed with the body's text, and an unreadable body an invalidResponse.
// The parameters are taken by value because a reference could dangle once the coroutine is
// suspended.
QCoro::Task<CloudResult<GoogleDriveTokens>>
GoogleDriveOAuthService::postToken(QList<std::pair<QString, QString>> fields, QString failurePrefix,
                                   std::optional<QString> fallbackRefresh) {
    URLRequest request(m_endpoints.token);
    request.httpMethod = "POST";
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.httpBody = formBody(fields);
    auto sent = m_session.data(request);
    URLSessionResult result = co_await sent;
    if (!result)
        co_return std::unexpected(CloudError::transport(result.error()));
    const auto& [body, response] = *result;
    if (!response.isHTTP())
        co_return std::unexpected(CloudError::invalidResponse());
    const int status = *response.statusCode;
    if (status != 200) {
        const QString text = QString::fromUtf8(body);
        oauthLog().error(
            QStringLiteral("%1: %2, body: %3").arg(failurePrefix, QString::number(status), text));
        co_return std::unexpected(
            CloudError::uploadFailed(status, failurePrefix + QStringLiteral(": ") + text));
    }
    const auto answered = tokensFromAnswer(body);
    if (!answered)
        co_return std::unexpected(CloudError::invalidResponse());
    GoogleDriveTokens tokens = *answered;
    // Covers an absent, null and empty refresh token alike, since tokensFromAnswer turns the first
    // two into an empty string.
    if (tokens.refreshToken.isEmpty()) {
        if (!fallbackRefresh)
            co_return std::unexpected(CloudError::signInFailed(QStringLiteral(
                "No refresh token received. Ensure prompt=consent or access_type=offline is set.")));
        tokens.refreshToken = *fallbackRefresh;
    }
    co_return tokens;
}

// Malformed JSON or a top-level array yields an empty object, which the type checks below refuse
// without a separate test. expires_in has to be a JSON number: 3599 passes, "3599" in quotes does
// not.
std::optional<GoogleDriveTokens> GoogleDriveOAuthService::tokensFromAnswer(const QByteArray& body) {
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    const QJsonValue access = json.value(QStringLiteral("access_token"));
    const QJsonValue expires = json.value(QStringLiteral("expires_in"));
    const QJsonValue type = json.value(QStringLiteral("token_type"));
    const QJsonValue refresh = json.value(QStringLiteral("refresh_token"));
    // token_type is required as a string although it is not returned. The refresh token may be
    // absent or null, but any other type than a string rejects the whole answer.
    if (!access.isString() || !expires.isDouble() || !type.isString() ||
        !(refresh.isUndefined() || refresh.isNull() || refresh.isString()))
        return std::nullopt;
    // An empty token would be sent as a bare "Bearer" and fail every request after it.
    if (access.toString().isEmpty())
        return std::nullopt;
    return GoogleDriveTokens{access.toString(), refresh.isString() ? refresh.toString() : QString(),
                             expires.toInteger()};
}

QCoro::Task<CloudResult<QString>> GoogleDriveOAuthService::fetchUserEmail(QString accessToken) {
    URLRequest request(m_endpoints.userInfo);
    request.setValue("Bearer " + accessToken.toUtf8(), "Authorization");
    auto sent = m_session.data(request);
    URLSessionResult result = co_await sent;
    if (!result)
        co_return std::unexpected(CloudError::transport(result.error()));
    // statusCode is optional, and an empty one also compares unequal to 200, so an answer without
    // a status ends here too.
    if (result->second.statusCode != 200)
        co_return std::unexpected(CloudError::invalidResponse());
    const QJsonValue email = QJsonDocument::fromJson(result->first).object().value(QStringLiteral("email"));
    if (!email.isString())
        co_return std::unexpected(CloudError::invalidResponse());
    co_return email.toString();
}

#include "GoogleDriveOAuthService.moc"
