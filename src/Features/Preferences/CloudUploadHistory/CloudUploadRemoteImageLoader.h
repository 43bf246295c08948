#pragma once

#include <QCoroTask>
#include <QImage>
#include <QUrl>
#include <optional>

class URLSessionProtocol;

// Loads the uploaded image behind a public link for a card whose thumbnail is gone: web links only,
// a bounded download and a bounded decode, since the link and the answer come from outside.
class CloudUploadRemoteImageLoader {
public:
    static constexpr qint64 maximumBytes = 10 * 1024 * 1024;
    static constexpr qint64 maximumDecodedBytes = 64 * 1024 * 1024;
    static constexpr int longestSide = 1024; // more than a card ever shows

    explicit CloudUploadRemoteImageLoader(URLSessionProtocol& session) : m_session(session) {}

    // None for a link that is not http(s), a failed or refused exchange, or bytes that are no image.
    QCoro::Task<std::optional<QImage>> load(QUrl url);
    static std::optional<QImage> decode(const QByteArray& bytes);

private:
    URLSessionProtocol& m_session;
};
