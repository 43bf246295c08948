#pragma once

#include <QString>

// A failure of the transport itself: the exchange did not produce an answer.
struct URLError {
    enum class Code {
        unknown,
        cancelled,
        badURL,
        unsupportedURL,
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        secureConnectionFailed,
        cannotOpenFile,
        dataLengthExceedsMaximum,
        redirectRefused, // detail: the host (and port) the answer pointed to
        httpTooManyRedirects,
    };

    Code code = Code::unknown;
    QString detail; // the transport's own words, when it gave any

    QString localizedDescription() const;
};
