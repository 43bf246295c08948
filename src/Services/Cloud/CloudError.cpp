/*
 * Builds cloud errors through named factories and turns them into localized text on demand. Each
 * factory sets a kind and fills only the fields that kind needs, and localizedDescription later
 * picks the fields by kind, so the two sides have to be changed together. Wrapped network and
 * platform errors are kept whole, which lets their own wording appear in the final message.
 */
#include "CloudError.h"

#include "Shared/Localization/Texts/CloudOperation.h"

CloudError CloudError::uploadFailed(int statusCode, QString message) {
    CloudError e(Kind::uploadFailed);
    e.m_statusCode = statusCode;
    e.m_text = std::move(message);
    return e;
}

CloudError CloudError::hostedCloudUnreachable(URLError underlying) {
    CloudError e(Kind::hostedCloudUnreachable);
    e.m_urlError = std::move(underlying);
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

CloudError CloudError::signInFailed(QString reason) {
    CloudError e(Kind::signInFailed);
    e.m_text = std::move(reason);
    return e;
}

// The status code field is reused for the number of seconds, and that is what the description
// reads. A limit of 120 is stored both as the number 120 and as the text "120".
CloudError CloudError::signInTimedOut(int seconds) {
    CloudError e(Kind::signInTimedOut);
    e.m_statusCode = seconds;
    e.m_text = QString::number(seconds);
    return e;
}

CloudError CloudError::keychainError(QString reason) {
    CloudError e(Kind::keychainError);
    e.m_text = std::move(reason);
    return e;
}

// The description of this kind is the wrapped error's own text, with no cloud wording added.
CloudError CloudError::platform(PlatformError error) {
    CloudError e(Kind::platform);
    e.m_platform = std::move(error);
    return e;
}

// Has the same kind as platform, but also keeps the URLError, so code that needs the network error
// code still has it. The platform copy takes its text when the error is created.
CloudError CloudError::transport(const URLError& error) {
    CloudError e(Kind::platform);
    e.m_urlError = error;
    e.m_platform =
        PlatformError{QStringLiteral("URLError"), qint64(error.code), error.localizedDescription()};
    return e;
}

// The redirect test has to come before the switch, because a refused redirect can arrive under
// several kinds: networkError, hostedCloudUnreachable or platform. Its own explanation then
// replaces the general message for that kind.
QString CloudError::localizedDescription() const {
    namespace T = L10n::CloudOperation;
    // A refused redirect says why it was refused, in the networking layer's words.
    if (m_urlError && m_urlError->code == URLError::Code::redirectRefused)
        return m_urlError->localizedDescription();
    switch (m_kind) {
    case Kind::uploadFailed:
        return T::uploadFailed(m_statusCode, m_text);
    case Kind::networkError:
        // Without a stored URLError the message is still produced, with an empty detail.
        return T::networkError(m_urlError ? m_urlError->localizedDescription() : QString());
    case Kind::fileNotFound:
        // Shows only the last part of the path, not the folders leading to it.
        return T::fileNotFound(m_url.fileName());
    case Kind::signingFailed:
        return T::signingFailed(m_text);
    case Kind::signInFailed:
        return T::signInFailed(m_text);
    case Kind::signInTimedOut:
        return T::signInTimedOut(m_statusCode);
    case Kind::keychainError:
        return T::keychainError(m_text);
    case Kind::notConfigured:
        return T::notConfigured();
    case Kind::invalidCredentials:
        return T::invalidCredentials();
    case Kind::invalidResponse:
        return T::invalidResponse();
    case Kind::fileTooLarge:
        return T::fileTooLarge();
    case Kind::unsupportedFileType:
        return T::unsupportedFileType();
    case Kind::quotaExceeded:
        return T::quotaExceeded();
    case Kind::rateLimited:
        return T::rateLimited();
    case Kind::hostedCloudUnreachable:
        return T::hostedCloudUnreachable(m_urlError ? m_urlError->localizedDescription() : QString());
    case Kind::platform:
        return m_platform ? m_platform->description : QString();
    }
    return {};
}

namespace CloudOperationText {
// These functions return finished localized strings, not CloudError objects. A caller that needs
// an error can pass the string to a factory that takes a reason, such as keychainError.
QString bucketValidationFailed() {
    return L10n::CloudOperation::bucketValidationFailed();
}
QString deleteFailed(const QString& body) {
    return L10n::CloudOperation::deleteFailed(body);
}
QString getLifecycleConfigFailed(const QString& body) {
    return L10n::CloudOperation::getLifecycleConfigFailed(body);
}
QString setLifecycleConfigFailed(const QString& body) {
    return L10n::CloudOperation::setLifecycleConfigFailed(body);
}
QString deleteLifecycleConfigFailed(const QString& body) {
    return L10n::CloudOperation::deleteLifecycleConfigFailed(body);
}
QString invalidRequestURLOrMethod() {
    return L10n::CloudOperation::invalidRequestURLOrMethod();
}
QString failedToEncodeKeychainValue() {
    return L10n::CloudOperation::failedToEncodeKeychainValue();
}
// The raw status number is passed on as it is, so the localized text is what gives it context.
QString secItemAddFailed(qint32 status) {
    return L10n::CloudOperation::secItemAddFailed(status);
}
QString secItemUpdateFailed(qint32 status) {
    return L10n::CloudOperation::secItemUpdateFailed(status);
}
} // namespace CloudOperationText
