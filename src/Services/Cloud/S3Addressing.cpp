/*
 * Builds bucket, object and public addresses as text from parts that are already encoded and only
 * then parses them. Signed requests and links thus share one encoding of the key.
 */
#include "S3Addressing.h"

#include "AWSV4Signer.h"

namespace S3Addressing {
namespace {

// Strict mode yields an invalid QUrl for malformed text, where tolerant mode would alter it and
// the path could differ from the signed one.
QUrl parse(const QString& text) {
    return QUrl(text, QUrl::StrictMode);
}

QString withQuery(QString text, const QString& query) {
    if (!query.isEmpty())
        text += QLatin1Char('?') + query;
    return text;
}

} // namespace

QUrl bucketURL(const QUrl& endpoint, const QString& bucket, const QString& query) {
    return parse(withQuery(endpoint.toString(QUrl::FullyEncoded) + QLatin1Char('/') +
                               AWSV4Signer::uriEncode(bucket, true),
                           query));
}

QUrl objectURL(const QUrl& endpoint, const QString& bucket, const QString& key, const QString& query) {
    return parse(withQuery(endpoint.toString(QUrl::FullyEncoded) + QLatin1Char('/') +
                               AWSV4Signer::uriEncode(bucket, true) + QLatin1Char('/') +
                               AWSV4Signer::uriEncode(key, true),
                           query));
}

QUrl publicURL(const std::optional<QString>& customDomain, const QUrl& endpoint, const QString& bucket,
               const QString& key) {
    // An empty custom domain counts as none. One that already has a scheme is kept, so plain http
    // stays http.
    if (customDomain && !customDomain->isEmpty()) {
        const QString base = customDomain->startsWith(QLatin1String("http"))
                                 ? *customDomain
                                 : QStringLiteral("https://") + *customDomain;
        return QUrl(base + QLatin1Char('/') + AWSV4Signer::uriEncode(key, true), QUrl::TolerantMode);
    }
    return objectURL(endpoint, bucket, key);
}

} // namespace S3Addressing
