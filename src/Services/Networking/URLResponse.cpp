/*
 * Builds HTTP responses and gives status codes a short English text. The text comes from an exact
 * table first and from the code's hundred-range after that, so every integer gets some wording.
 */
#include "URLResponse.h"

// Sets the status code whatever its value, which is what makes isHTTP() true. An answer that is
// not HTTP has to be built without this function, leaving the status empty. Headers keep their
// order and any duplicates, and value() then finds the first of them.
URLResponse URLResponse::http(int status, HTTPHeaderList headers, QUrl url) {
    URLResponse r;
    r.url = std::move(url);
    r.statusCode = status;
    r.headers = std::move(headers);
    return r;
}

// The wording is fixed and does not pass through the localized texts that URLError uses.
QString URLResponse::localizedString(int statusCode) {
    switch (statusCode) {
    case 100:
        return QStringLiteral("continue");
    case 101:
        return QStringLiteral("switching protocols");
    case 200:
        return QStringLiteral("no error");
    case 201:
        return QStringLiteral("created");
    case 202:
        return QStringLiteral("accepted");
    case 203:
        return QStringLiteral("non-authoritative information");
    case 204:
        return QStringLiteral("no content");
    case 205:
        return QStringLiteral("reset content");
    case 206:
        return QStringLiteral("partial content");
    case 300:
        return QStringLiteral("multiple choices");
    case 301:
        return QStringLiteral("moved permanently");
    case 302:
        return QStringLiteral("found");
    case 303:
        return QStringLiteral("see other");
    case 304:
        return QStringLiteral("not modified");
    case 305:
        return QStringLiteral("needs proxy");
    case 307:
        return QStringLiteral("temporarily redirected");
    case 308:
        return QStringLiteral("permanent redirect");
    case 400:
        return QStringLiteral("bad request");
    case 401:
        return QStringLiteral("unauthorized");
    case 402:
        return QStringLiteral("payment required");
    case 403:
        return QStringLiteral("forbidden");
    case 404:
        return QStringLiteral("not found");
    case 405:
        return QStringLiteral("method not allowed");
    case 406:
        return QStringLiteral("unacceptable");
    case 407:
        return QStringLiteral("proxy authentication required");
    case 408:
        return QStringLiteral("request timed out");
    case 409:
        return QStringLiteral("conflict");
    case 410:
        return QStringLiteral("no longer exists");
    case 411:
        return QStringLiteral("length required");
    case 412:
        return QStringLiteral("precondition failed");
    case 413:
        return QStringLiteral("request too large");
    case 414:
        return QStringLiteral("requested URL too long");
    case 415:
        return QStringLiteral("unsupported media type");
    case 416:
        return QStringLiteral("requested range not satisfiable");
    case 417:
        return QStringLiteral("expectation failed");
    case 422:
        return QStringLiteral("unprocessable entity");
    case 429:
        return QStringLiteral("too many requests");
    case 500:
        return QStringLiteral("internal server error");
    case 501:
        return QStringLiteral("unimplemented");
    case 502:
        return QStringLiteral("bad gateway");
    case 503:
        return QStringLiteral("service unavailable");
    case 504:
        return QStringLiteral("gateway timed out");
    case 505:
        return QStringLiteral("unsupported version");
    // A code without its own case leaves the switch and is named by its range below: 306 becomes
    // "redirected" and 418 becomes "client error".
    default:
        break;
    }
    // Each range includes its lower bound and excludes its upper one, so 199 is "informational"
    // and 299 is "success".
    if (statusCode >= 100 && statusCode < 200)
        return QStringLiteral("informational");
    if (statusCode >= 200 && statusCode < 300)
        return QStringLiteral("success");
    if (statusCode >= 300 && statusCode < 400)
        return QStringLiteral("redirected");
    if (statusCode >= 400 && statusCode < 500)
        return QStringLiteral("client error");
    // Takes whatever the ranges left over: not just 5xx codes such as 599, but also values outside
    // the HTTP classes, such as 0, 99 or 600.
    return QStringLiteral("server error");
}
