/*
 * Fetches an image over the shared session and decodes it within fixed limits. load() refuses a
 * link that cannot be opened before any request is made, accepts only 2xx answers and passes the
 * body to decode(), which works without the session.
 */
#include "CloudUploadRemoteImageLoader.h"

#include "CloudUploadRecordDisplay.h"
#include "Services/Networking/URLSessionProtocol.h"
#include "Shared/Services/WebLinkOpener.h"

#include <QBuffer>
#include <QImageReader>

QCoro::Task<std::optional<QImage>> CloudUploadRemoteImageLoader::load(QUrl url) {
    if (!WebLinkOpener::isOpenable(url))
        co_return std::nullopt;
    URLRequest request(url);
    request.timeoutInterval = std::chrono::milliseconds(60'000);
    request.maximumResponseLength = maximumBytes;
    auto exchange = m_session.data(std::move(request));
    const URLSessionResult answer = co_await exchange;
    if (!answer || answer->second.statusCode < 200 || answer->second.statusCode >= 300)
        co_return std::nullopt;
    co_return decode(answer->first);
}

std::optional<QImage> CloudUploadRemoteImageLoader::decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // At 4 bytes a pixel, 4096 x 4096 is exactly 64 MiB and still passes. The product is taken in
    // qint64 because it could overflow an int.
    const QSize size = reader.size();
    // The header's size decides before a single pixel is allocated.
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > maximumDecodedBytes)
        return std::nullopt;
    // Only shrinks, and keeps the proportions: 4000 x 2000 is read as 1024 x 512.
    if (std::max(size.width(), size.height()) > longestSide)
        reader.setScaledSize(size.scaled(longestSide, longestSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
