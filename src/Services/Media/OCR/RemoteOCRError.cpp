/*
 * Words a remote recognition failure for display and compares two failures, both times letting the
 * kind decide which of the other fields count.
 */
#include "RemoteOCRError.h"

#include "Shared/Localization/Texts/OCR.h"

QString RemoteOCRError::localizedDescription() const {
    switch (kind) {
    case Kind::httpStatus: {
        const QString text = L10n::OCR::remoteErrorHTTPStatus(statusCode);
        // Without a snippet the status text stands alone, with no trailing colon.
        return snippet.isEmpty() ? text : text + QStringLiteral(": ") + snippet;
    }
    case Kind::unreachable:
        return L10n::OCR::remoteErrorUnreachable(urlError.localizedDescription());
    case Kind::invalidBaseURL:
        return L10n::OCR::remoteErrorInvalidBaseURL();
    case Kind::imageEncodingFailed:
        return L10n::OCR::remoteErrorImageEncodingFailed();
    case Kind::unauthorized:
        return L10n::OCR::remoteErrorUnauthorized();
    case Kind::invalidResponse:
        return L10n::OCR::remoteErrorInvalidResponse();
    case Kind::insecureEndpoint:
        return L10n::OCR::remoteErrorInsecureEndpoint();
    case Kind::keychainFailed:
        return keychainError.localizedDescription();
    }
    // Reached only if kind holds a value outside the enumeration.
    return {};
}

// Fields that do not belong to the kind are ignored, so leftovers in them cannot make two failures
// differ.
bool RemoteOCRError::operator==(const RemoteOCRError& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::httpStatus:
        return statusCode == other.statusCode && snippet == other.snippet;
    case Kind::unreachable:
        return urlError.code == other.urlError.code && urlError.detail == other.urlError.detail;
    case Kind::keychainFailed:
        return keychainError == other.keychainError;
    // The remaining kinds carry no data, so equal kinds are equal failures.
    default:
        return true;
    }
}
