#pragma once

#include "Services/Networking/URLSessionProtocol.h"

#include <QMutex>
#include <functional>
#include <vector>

// A URL session that answers from a script and records every exchange. Before answering a request
// with a body it reports the body's progress to the delegate in `progressSteps` even steps.
class FakeURLSession final : public URLSessionProtocol {
public:
    struct Exchange {
        URLRequest request;
        QByteArray body; // the request's body, or the file's bytes for an upload from a file
        bool fromFile = false;
    };
    using Handler = std::function<URLSessionResult(const Exchange&)>;

    explicit FakeURLSession(Handler handler = {}) : m_handler(std::move(handler)) {}

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    std::vector<Exchange> exchanges() const;
    int progressSteps = 2;

    QCoro::Task<URLSessionResult> data(URLRequest request, URLSessionTaskDelegate* delegate = nullptr,
                                       std::stop_token stop = {}) override;
    QCoro::Task<URLSessionResult> upload(URLRequest request, QString filePath,
                                         URLSessionTaskDelegate* delegate = nullptr,
                                         std::stop_token stop = {}) override;

    // An HTTP answer.
    static URLSessionResult http(int status, QByteArray body = {}, HTTPHeaderList headers = {});
    static URLSessionResult failure(URLError::Code code);

private:
    URLSessionResult answer(Exchange exchange, URLSessionTaskDelegate* delegate);

    Handler m_handler;
    mutable QMutex m_mutex;
    std::vector<Exchange> m_exchanges;
};
