#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Path-style addresses of a bucket and its objects. The key goes into the path percent-encoded the
// way the signature encodes it, so that "#", "?" or "+" in a file name stay part of the key and the
// path on the wire is the one that was signed.
namespace S3Addressing {

// `query` is appended after "?" as given (already encoded); empty means none.
QUrl bucketURL(const QUrl& endpoint, const QString& bucket, const QString& query = {});
QUrl objectURL(const QUrl& endpoint, const QString& bucket, const QString& key, const QString& query = {});
// The custom domain (with "https://" in front unless it begins with "http") and the key; without a
// custom domain, the object's own address.
QUrl publicURL(const std::optional<QString>& customDomain, const QUrl& endpoint, const QString& bucket,
               const QString& key);

} // namespace S3Addressing
