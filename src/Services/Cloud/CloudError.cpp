#include "CloudError.h"

CloudError CloudError::uploadFailed(int statusCode, QString message) {
    CloudError e(Kind::uploadFailed);
    e.m_statusCode = statusCode;
    e.m_text = std::move(message);
    return e;
}

CloudError CloudError::networkError(URLError underlying) {
    CloudError e(Kind::networkError);
    e.m_urlError = std::move(underlying);
    return e;
}

CloudError CloudError::fileNotFound(QUrl fileURL) {
    CloudError e(Kind::fileNotFound);
    e.m_url = std::move(fileURL);
    return e;
}

CloudError CloudError::signingFailed(QString reason) {
    CloudError e(Kind::signingFailed);
    e.m_text = std::move(reason);
    return e;
}

CloudError CloudError::keychainError(QString reason) {
    CloudError e(Kind::keychainError);
    e.m_text = std::move(reason);
    return e;
}

CloudError CloudError::platform(PlatformError error) {
    CloudError e(Kind::platform);
    e.m_platform = std::move(error);
    return e;
}

CloudError CloudError::transport(const URLError& error) {
    CloudError e(Kind::platform);
    e.m_urlError = error;
    e.m_platform =
        PlatformError{QStringLiteral("URLError"), qint64(error.code), error.localizedDescription()};
    return e;
}

// All user-facing texts of the cloud failures, in English as the string table gives them. This is
// the one function to switch to the localized accessors.
QString CloudError::localizedDescription() const {
    switch (m_kind) {
    case Kind::uploadFailed:
        return QStringLiteral("Upload failed (HTTP %1): %2").arg(QString::number(m_statusCode), m_text);
    case Kind::networkError:
        return QStringLiteral("Network error: %1")
            .arg(m_urlError ? m_urlError->localizedDescription() : QString());
    case Kind::fileNotFound:
        return QStringLiteral("File not found: %1").arg(m_url.fileName());
    case Kind::signingFailed:
        return QStringLiteral("Request signing failed: %1").arg(m_text);
    case Kind::keychainError:
        return QStringLiteral("Keychain error: %1").arg(m_text);
    case Kind::notConfigured:
        return QStringLiteral(
            "Cloud storage is not configured. Please set up your credentials in Preferences -> Cloud.");
    case Kind::invalidCredentials:
        return QStringLiteral("Invalid cloud credentials. Please verify your Access Key and Secret Key.");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from cloud provider.");
    case Kind::fileTooLarge:
        return QStringLiteral("This file is too large for Zelk Cloud.");
    case Kind::unsupportedFileType:
        return QStringLiteral("Zelk Cloud doesn't accept this file type.");
    case Kind::quotaExceeded:
        return QStringLiteral(
            "Your Zelk Cloud storage is full. Delete old uploads or wait for them to expire.");
    case Kind::rateLimited:
        return QStringLiteral("Zelk Cloud's daily limit has been reached. Please try again later.");
    case Kind::platform:
        return m_platform ? m_platform->description : QString();
    }
    return {};
}

namespace CloudOperationText {
QString bucketValidationFailed() {
    return QStringLiteral("Bucket validation failed");
}
QString deleteFailed(const QString& body) {
    return QStringLiteral("Delete failed: %1").arg(body);
}
QString getLifecycleConfigFailed(const QString& body) {
    return QStringLiteral("Failed to get lifecycle config: %1").arg(body);
}
QString setLifecycleConfigFailed(const QString& body) {
    return QStringLiteral("Failed to set lifecycle config: %1").arg(body);
}
QString deleteLifecycleConfigFailed(const QString& body) {
    return QStringLiteral("Failed to delete lifecycle config: %1").arg(body);
}
QString invalidRequestURLOrMethod() {
    return QStringLiteral("Invalid request URL or method");
}
QString failedToEncodeKeychainValue() {
    return QStringLiteral("Failed to encode keychain value");
}
QString secItemAddFailed(qint32 status) {
    return QStringLiteral("SecItemAdd failed: %1").arg(status);
}
QString secItemUpdateFailed(qint32 status) {
    return QStringLiteral("SecItemUpdate failed: %1").arg(status);
}
} // namespace CloudOperationText
