#pragma once

#include "URLError.h"
#include "URLRequest.h"
#include "URLResponse.h"
#include "URLSessionTaskDelegate.h"

#include <QCoroTask>
#include <expected>
#include <stop_token>
#include <utility>

using URLSessionResult = std::expected<std::pair<QByteArray, URLResponse>, URLError>;

// The URL session a network client is given, so that tests can hand it another one. It judges no
// status code and retries nothing: that is the client's business.
class URLSessionProtocol {
public:
    virtual ~URLSessionProtocol() = default;

    // Sends the request with its body; a delegate, when given, hears the body's progress. A stop
    // request aborts the exchange, which then fails as cancelled.
    virtual QCoro::Task<URLSessionResult> data(URLRequest request, URLSessionTaskDelegate* delegate = nullptr,
                                               std::stop_token stop = {}) = 0;
    // Sends the request with the bytes of the local file as its body, streamed from the file. A stop
    // request aborts the exchange, which then fails as cancelled.
    virtual QCoro::Task<URLSessionResult> upload(URLRequest request, QString filePath,
                                                 URLSessionTaskDelegate* delegate = nullptr,
                                                 std::stop_token stop = {}) = 0;
};
