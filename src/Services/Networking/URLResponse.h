#pragma once

#include "URLRequest.h"

#include <QString>

// What came back: an HTTP answer carries its status code and headers; any other kind of answer
// (a file URL, for instance) carries neither.
struct URLResponse {
    QUrl url;
    std::optional<int> statusCode;
    HTTPHeaderList headers;

    bool isHTTP() const { return statusCode.has_value(); }
    std::optional<QByteArray> value(const QByteArray& field) const { return headerValue(headers, field); }

    static URLResponse http(int status, HTTPHeaderList headers = {}, QUrl url = {});
    // The short lower-case text of an HTTP status ("not found"), "server error" or the like for codes
    // without one of their own.
    static QString localizedString(int statusCode);
};
