#pragma once

#include "Services/Networking/URLError.h"

#include <QString>
#include <QUrl>
#include <expected>

// An error of another layer that a cloud operation passes on as it came (a file that cannot be read,
// a transport failure the operation does not wrap).
struct PlatformError {
    QString domain;
    qint64 code = 0;
    QString description;
};

// The one error of every cloud operation.
class CloudError {
public:
    enum class Kind {
        uploadFailed,
        networkError,
        fileNotFound,
        signingFailed,
        // The Google consent did not end with tokens (refused, cancelled, no listener).
        signInFailed,
        // The browser never came back to the consent's listener.
        signInTimedOut,
        keychainError,
        notConfigured,
        invalidCredentials,
        invalidResponse,
        fileTooLarge,
        unsupportedFileType,
        quotaExceeded,
        rateLimited,
        // The hosted cloud's service did not answer at all: no such host, refused, timed out.
        hostedCloudUnreachable,
        // Not one of the cloud failures: another layer's error, passed on unchanged.
        platform,
    };

    static CloudError uploadFailed(int statusCode, QString message);
    static CloudError networkError(URLError underlying);
    static CloudError hostedCloudUnreachable(URLError underlying);
    static CloudError fileNotFound(QUrl fileURL);
    static CloudError signingFailed(QString reason);
    static CloudError signInFailed(QString reason);
    static CloudError signInTimedOut(int seconds);
    static CloudError keychainError(QString reason);
    static CloudError notConfigured() { return CloudError(Kind::notConfigured); }
    static CloudError invalidCredentials() { return CloudError(Kind::invalidCredentials); }
    static CloudError invalidResponse() { return CloudError(Kind::invalidResponse); }
    static CloudError fileTooLarge() { return CloudError(Kind::fileTooLarge); }
    static CloudError unsupportedFileType() { return CloudError(Kind::unsupportedFileType); }
    static CloudError quotaExceeded() { return CloudError(Kind::quotaExceeded); }
    static CloudError rateLimited() { return CloudError(Kind::rateLimited); }
    static CloudError platform(PlatformError error);
    // A transport failure passed on as the session reported it.
    static CloudError transport(const URLError& error);

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    // uploadFailed: the message; signingFailed, signInFailed, keychainError: the reason;
    // signInTimedOut: the wait in seconds, as text.
    const QString& message() const { return m_text; }
    const QUrl& fileURL() const { return m_url; }
    // networkError, hostedCloudUnreachable, and a transport failure passed on unchanged.
    const std::optional<URLError>& urlError() const { return m_urlError; }
    const std::optional<PlatformError>& platformError() const { return m_platform; }

    // The text alerts and toasts show.
    QString localizedDescription() const;

private:
    explicit CloudError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int m_statusCode = 0;
    QString m_text;
    QUrl m_url;
    std::optional<URLError> m_urlError;
    std::optional<PlatformError> m_platform;
};

template <typename T> using CloudResult = std::expected<T, CloudError>;

// Reason texts that throwers put into the payloads. English texts of the "cloud-operation.*" keys.
namespace CloudOperationText {
QString bucketValidationFailed();
QString deleteFailed(const QString& body);
QString getLifecycleConfigFailed(const QString& body);
QString setLifecycleConfigFailed(const QString& body);
QString deleteLifecycleConfigFailed(const QString& body);
QString invalidRequestURLOrMethod();
QString failedToEncodeKeychainValue();
QString secItemAddFailed(qint32 status);
QString secItemUpdateFailed(qint32 status);
} // namespace CloudOperationText
