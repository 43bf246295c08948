/*
 * Both request kinds are turned into an Exchange and passed to answer(), which records it, reports
 * body progress and then asks the handler for the result. Cancellation is looked at only on entry,
 * so a request that was already stopped leaves no recorded exchange.
 */
#include "FakeURLSession.h"

#include <QFile>

std::vector<FakeURLSession::Exchange> FakeURLSession::exchanges() const {
    QMutexLocker lock(&m_mutex);
    return m_exchanges;
}

URLSessionResult FakeURLSession::answer(Exchange exchange, URLSessionTaskDelegate* delegate) {
    {
        // The lock ends with this block, so a delegate or handler may call exchanges() without
        // deadlocking on the non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        m_exchanges.push_back(exchange);
    }
    const qint64 total = exchange.body.size();
    if (delegate && total > 0) {
        qint64 sent = 0;
        for (int i = 1; i <= progressSteps; ++i) {
            // Cumulative, so rounding never loses bytes: 5 bytes in 2 steps give totals of 2 and
            // 5, reported as 2 and then 3 sent.
            const qint64 now = total * i / progressSteps;
            delegate->didSendBodyData(now - sent, now, total);
            sent = now;
        }
    }
    if (!m_handler)
        return http(200);
    return m_handler(exchange);
}

QCoro::Task<URLSessionResult> FakeURLSession::data(URLRequest request, URLSessionTaskDelegate* delegate,
                                                   std::stop_token stop) {
    if (stop.stop_requested())
        co_return failure(URLError::Code::cancelled);
    Exchange exchange{request, request.httpBody, false};
    co_return answer(std::move(exchange), delegate);
}

QCoro::Task<URLSessionResult> FakeURLSession::upload(URLRequest request, QString filePath,
                                                     URLSessionTaskDelegate* delegate, std::stop_token stop) {
    if (stop.stop_requested())
        co_return failure(URLError::Code::cancelled);
    QFile file(filePath);
    // A file that cannot be opened fails before anything is recorded or the handler runs.
    if (!file.open(QIODevice::ReadOnly))
        co_return failure(URLError::Code::cannotOpenFile);
    Exchange exchange{request, file.readAll(), true};
    co_return answer(std::move(exchange), delegate);
}

URLSessionResult FakeURLSession::http(int status, QByteArray body, HTTPHeaderList headers) {
    return std::pair{std::move(body), URLResponse::http(status, std::move(headers))};
}

URLSessionResult FakeURLSession::failure(URLError::Code code) {
    return std::unexpected(URLError{code, {}});
}
