#pragma once

#include "URLSessionProtocol.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <memory>

class QIODevice;

// The platform's URL session over Qt Network. Lives on the thread that made it, and must be used
// from there; exchanges run on that thread's event loop.
class URLSession final : public QObject, public URLSessionProtocol {
    Q_OBJECT
public:
    struct Configuration {
        // Longest wait for the connection (and the TLS handshake) before the request goes out.
        std::chrono::milliseconds connectTimeout{30'000};
    };

    URLSession();
    explicit URLSession(Configuration configuration, QObject* parent = nullptr);
    ~URLSession() override;

    static URLSession& shared();

    QCoro::Task<URLSessionResult> data(URLRequest request, URLSessionTaskDelegate* delegate = nullptr,
                                       std::stop_token stop = {}) override;
    QCoro::Task<URLSessionResult> upload(URLRequest request, QString filePath,
                                         URLSessionTaskDelegate* delegate = nullptr,
                                         std::stop_token stop = {}) override;

    // Most redirects followed for one request before it fails.
    static constexpr int maximumRedirects = 10;

private:
    struct Body {
        QByteArray bytes;
        QString filePath; // streamed from this file when set
    };
    // Follows redirects by hand, so that each hop is judged before anything goes to it.
    QCoro::Task<URLSessionResult> send(URLRequest request, std::optional<Body> body,
                                       URLSessionTaskDelegate* delegate, std::stop_token stop);
    QCoro::Task<URLSessionResult> exchange(const URLRequest& request, QIODevice* body,
                                           URLSessionTaskDelegate* delegate, std::stop_token stop,
                                           qint64& reportedBytes);

    Configuration m_configuration;
    QNetworkAccessManager m_manager;
};
