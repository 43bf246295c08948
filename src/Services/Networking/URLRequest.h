#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

using HTTPHeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Value of one HTTP request: what a URL session sends. Header names compare without regard to case.
struct URLRequest {
    QUrl url;
    QByteArray httpMethod = "GET";
    QByteArray httpBody;
    // Longest quiet spell (no bytes moving either way) before the exchange fails as timed out.
    std::chrono::milliseconds timeoutInterval{60'000};
    // False hands a redirect back as the 3xx answer it is, with nothing sent to its target.
    bool followsRedirects = true;
    // Most bytes of the answer's body to accept; beyond them the exchange fails. None: no limit.
    std::optional<qint64> maximumResponseLength;

    URLRequest() = default;
    explicit URLRequest(QUrl u) : url(std::move(u)) {}

    // Replaces any value the field had, keeping the field's first position.
    void setValue(const QByteArray& value, const QByteArray& field);
    std::optional<QByteArray> value(const QByteArray& field) const;
    void removeValue(const QByteArray& field);
    const HTTPHeaderList& allHTTPHeaderFields() const { return m_headers; }

private:
    HTTPHeaderList m_headers;
};

std::optional<QByteArray> headerValue(const HTTPHeaderList& headers, const QByteArray& field);
