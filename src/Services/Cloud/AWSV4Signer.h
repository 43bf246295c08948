#pragma once

#include "CloudError.h"
#include "Services/Networking/URLRequest.h"

#include <QDateTime>

// AWS Signature Version 4 in its header form, and the digests S3 requests need. Stateless; any thread.
namespace AWSV4Signer {

// Everything one signing produced; the request carries Host, x-amz-date, x-amz-content-sha256 and
// Authorization on top of the caller's headers.
struct Signing {
    URLRequest request;
    QString canonicalRequest;
    QString stringToSign;
    QString signature;
};

CloudResult<URLRequest> sign(const URLRequest& request, const QString& accessKey, const QString& secretKey,
                             const QString& region, const QString& service, const QString& payloadHash);
// The same at a given instant.
CloudResult<Signing> signAt(const URLRequest& request, const QString& accessKey, const QString& secretKey,
                            const QString& region, const QString& service, const QString& payloadHash,
                            const QDateTime& instant);

// An S3 request as the providers send it: the body attached, a 60-second time-out, signed for the
// service "s3" with the body's SHA-256 as payload hash.
CloudResult<URLRequest> signS3Request(URLRequest request, const QByteArray& body, const QString& accessKey,
                                      const QString& secretKey, const QString& region);

QString sha256Hex(const QByteArray& data);
QString sha256Hex(const QString& text);
QByteArray hmacSHA256(const QByteArray& key, const QString& data);
QString hmacSHA256Hex(const QByteArray& key, const QString& data);
QByteArray deriveSigningKey(const QString& secretKey, const QString& dateStamp, const QString& region,
                            const QString& service);
QString md5Base64(const QByteArray& data);

QString amzDateString(const QDateTime& instant);   // yyyyMMdd'T'HHmmss'Z' in UTC
QString dateStampString(const QDateTime& instant); // yyyyMMdd in UTC

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex); with `keepSlash`, "/" stays too.
// Paths built with it are sent exactly as they are signed.
QString uriEncode(const QString& text, bool keepSlash = false);
// The Host header as the transport sends it: the host, and the port when it is not the scheme's default.
QString hostHeader(const QUrl& url);
QString canonicalURI(const QUrl& url);
QString canonicalQueryString(const QUrl& url);

} // namespace AWSV4Signer
