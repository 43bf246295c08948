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

    // Why a redirect, or an address a peer named, was not followed: what a person can act on.
    enum class Refusal {
        otherAddress,    // it pointed away from the request's origin
        plainHTTP,       // it would carry the request unencrypted
        droppedBody,     // it would send an upload again without its bytes
        movedSession,    // an upload session named another address part way through
        unusableAddress, // the hosted cloud's address as set: plain http to another machine, or no web
                         // address
    };

    Code code = Code::unknown;
    QString detail;                          // the transport's own words, when it gave any
    Refusal refusal = Refusal::otherAddress; // for redirectRefused

    QString localizedDescription() const;
};
