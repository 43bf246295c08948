#pragma once

#include "Services/Networking/URLError.h"
#include "Services/Security/OCRKeychainStoring.h"

// A failure of a custom remote recognition model.
struct RemoteOCRError {
    enum class Kind {
        httpStatus,
        unreachable,
        invalidBaseURL,
        imageEncodingFailed,
        unauthorized,
        invalidResponse,
        insecureEndpoint, // a key stored for an http:// endpoint not on this machine: it would travel in
                          // clear text
        keychainFailed,   // the key could not be read (locked or absent keyring)
    };
    Kind kind = Kind::invalidResponse;
    int statusCode = 0;             // httpStatus
    QString snippet;                // httpStatus: the start of the body, scrubbed of credentials
    URLError urlError;              // unreachable
    OCRKeychainError keychainError; // keychainFailed

    static RemoteOCRError httpStatus(int status, QString snippet) {
        RemoteOCRError e;
        e.kind = Kind::httpStatus;
        e.statusCode = status;
        e.snippet = std::move(snippet);
        return e;
    }
    static RemoteOCRError unreachable(URLError error) {
        RemoteOCRError e;
        e.kind = Kind::unreachable;
        e.urlError = std::move(error);
        return e;
    }
    static RemoteOCRError keychainFailed(OCRKeychainError error) {
        RemoteOCRError e;
        e.kind = Kind::keychainFailed;
        e.keychainError = error;
        return e;
    }
    static RemoteOCRError of(Kind kind) {
        RemoteOCRError e;
        e.kind = kind;
        return e;
    }

    QString localizedDescription() const;
    bool operator==(const RemoteOCRError& other) const;
};
