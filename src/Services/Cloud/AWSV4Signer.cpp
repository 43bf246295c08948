/*
 * Signs HTTP requests with AWS Signature Version 4. signAt does the work: it adds the signing
 * headers, reduces method, path, query and headers to one canonical text, hashes that into a
 * string to sign, and signs it with a key derived for the day, region and service. sign calls it
 * with the current time, and signS3Request first attaches the body and hashes it. The server
 * rebuilds the same text from what it receives, so a byte that differs between the signed and the
 * sent form makes it reject the request.
 */
#include "AWSV4Signer.h"

#include "Platform/Crypto/Crypto.h"

#include <QLocale>
#include <algorithm>

namespace AWSV4Signer {
namespace {

// Compares ASCII ranges directly, so the locale has no influence and the bytes of a multi-byte
// UTF-8 character are all escaped.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Trimmed, with each inner run of spaces and tabs made one space, as SigV4 canonical headers are.
QByteArray trimmedHeaderValue(const QByteArray& value) {
    QByteArray out;
    bool pendingSpace = false;
    for (const char c : value) {
        if (c == ' ' || c == '\t') {
            // A run before the first character leaves this false, and a run at the end is never
            // followed by a character that would write it, so "  a \t b " becomes "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

} // namespace

QString uriEncode(const QString& text, bool keepSlash) {
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // The worst case is three characters for each byte.
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (char c : utf8) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out += QLatin1Char(c);
        } else {
            // Where char is signed, a byte such as 0xC3 is negative and would give a negative
            // index into the digits. As unsigned it splits into 12 and 3, so "é" (C3 A9) becomes
            // "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QString hostHeader(const QUrl& url) {
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6 literal
    const int port = url.port();
    // Other schemes have no default here, so a port named in their URL is kept.
    const int defaultPort = url.scheme() == QLatin1String("https")  ? 443
                            : url.scheme() == QLatin1String("http") ? 80
                                                                    : -1;
    if (port != -1 && port != defaultPort)
        host += QLatin1Char(':') + QString::number(port);
    return host;
}

QString canonicalURI(const QUrl& url) {
    // Decoded first so that existing escapes are not escaped again: "/a%20b" becomes "/a b" and
    // then "/a%20b", not "/a%2520b".
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return QStringLiteral("/");
    return uriEncode(path, true);
}

QString canonicalQueryString(const QUrl& url) {
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    if (query.isEmpty())
        return {};
    std::vector<std::pair<QString, QString>> items;
    // Split while still encoded, so a "%26" inside a value does not end the item. "b=2&a" becomes
    // "a=&b=2": a name without "=" gets an empty value, and later "=" signs belong to the value.
    for (const QByteArray& item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        const QByteArray name = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        items.emplace_back(uriEncode(QString::fromUtf8(QByteArray::fromPercentEncoding(name))),
                           uriEncode(QString::fromUtf8(QByteArray::fromPercentEncoding(value))));
    }
    // By name, then by value, as S3 orders them; a name that begins another name sorts first.
    std::sort(items.begin(), items.end());
    QStringList joined;
    for (const auto& [name, value] : items)
        joined << name + QLatin1Char('=') + value;
    return joined.join(QLatin1Char('&'));
}

// The "Z" is literal text, so the conversion to UTC is what makes it true. The C locale keeps the
// digits ASCII.
QString amzDateString(const QDateTime& instant) {
    return QLocale::c().toString(instant.toUTC(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString dateStampString(const QDateTime& instant) {
    return QLocale::c().toString(instant.toUTC(), QStringLiteral("yyyyMMdd"));
}

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(Crypto::sha256(data).toHex());
}
QString sha256Hex(const QString& text) {
    return sha256Hex(text.toUtf8());
}
QByteArray hmacSHA256(const QByteArray& key, const QString& data) {
    return Crypto::hmacSha256(key, data.toUtf8());
}
QString hmacSHA256Hex(const QByteArray& key, const QString& data) {
    return QString::fromLatin1(hmacSHA256(key, data).toHex());
}

// Each digest is the key of the next step and is passed on as raw bytes, not hex. The result fits
// just one day, region and service.
QByteArray deriveSigningKey(const QString& secretKey, const QString& dateStamp, const QString& region,
                            const QString& service) {
    const QByteArray kDate = hmacSHA256(QByteArray("AWS4") + secretKey.toUtf8(), dateStamp);
    const QByteArray kRegion = hmacSHA256(kDate, region);
    const QByteArray kService = hmacSHA256(kRegion, service);
    return hmacSHA256(kService, QStringLiteral("aws4_request"));
}

QString md5Base64(const QByteArray& data) {
    return QString::fromLatin1(Crypto::md5(data).toBase64());
}

CloudResult<URLRequest> sign(const URLRequest& request, const QString& accessKey, const QString& secretKey,
                             const QString& region, const QString& service, const QString& payloadHash) {
    auto signing =
        signAt(request, accessKey, secretKey, region, service, payloadHash, QDateTime::currentDateTimeUtc());
    if (!signing)
        return std::unexpected(signing.error());
    return std::move(signing->request);
}

CloudResult<URLRequest> signS3Request(URLRequest request, const QByteArray& body, const QString& accessKey,
                                      const QString& secretKey, const QString& region) {
    request.timeoutInterval = std::chrono::seconds(60);
    // The body sent and the body hashed must be the same, so a change to it after this call breaks
    // the signature.
    request.httpBody = body;
    return sign(request, accessKey, secretKey, region, QStringLiteral("s3"), sha256Hex(body));
}

CloudResult<Signing> signAt(const URLRequest& request, const QString& accessKey, const QString& secretKey,
                            const QString& region, const QString& service, const QString& payloadHash,
                            const QDateTime& instant) {
    // Host and method are part of the signed text, so a request without them is refused before
    // anything is computed.
    if (!request.url.isValid() || request.url.host().isEmpty() || request.httpMethod.isEmpty())
        return std::unexpected(CloudError::signingFailed(CloudOperationText::invalidRequestURLOrMethod()));

    Signing out;
    out.request = request;
    // Both strings come from the same instant, so the day in the scope matches x-amz-date even
    // around midnight.
    const QString amzDate = amzDateString(instant);
    const QString dateStamp = dateStampString(instant);
    const QString scope =
        dateStamp + QLatin1Char('/') + region + QLatin1Char('/') + service + QStringLiteral("/aws4_request");

    // Set before the headers are gathered, so that these three are signed as well.
    out.request.setValue(hostHeader(request.url).toUtf8(), "Host");
    out.request.setValue(amzDate.toUtf8(), "x-amz-date");
    out.request.setValue(payloadHash.toUtf8(), "x-amz-content-sha256");

    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Every header on the request is signed, so changing or removing one afterwards makes the
    // signature invalid.
    for (const auto& [name, value] : out.request.allHTTPHeaderFields())
        headers.emplace_back(name.toLower(), trimmedHeaderValue(value));
    // Names are lower-cased before sorting, and the stable sort keeps equal names in their given
    // order.
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray canonicalHeaders;
    QByteArrayList signedNames;
    for (const auto& [name, value] : headers) {
        canonicalHeaders += name + ':' + value + '\n';
        signedNames << name;
    }
    const QString signedHeaders = QString::fromLatin1(signedNames.join(';'));

    // Each header line already ends in a newline, so the one added after them makes the empty line
    // the format requires before the list of signed names.
    out.canonicalRequest = QString::fromUtf8(request.httpMethod).toUpper() + QLatin1Char('\n') +
                           canonicalURI(request.url) + QLatin1Char('\n') + canonicalQueryString(request.url) +
                           QLatin1Char('\n') + QString::fromUtf8(canonicalHeaders) + QLatin1Char('\n') +
                           signedHeaders + QLatin1Char('\n') + payloadHash;
    out.stringToSign = QStringLiteral("AWS4-HMAC-SHA256\n") + amzDate + QLatin1Char('\n') + scope +
                       QLatin1Char('\n') + sha256Hex(out.canonicalRequest);
    out.signature = hmacSHA256Hex(deriveSigningKey(secretKey, dateStamp, region, service), out.stringToSign);
    const QString authorization = QStringLiteral("AWS4-HMAC-SHA256 Credential=") + accessKey +
                                  QLatin1Char('/') + scope + QStringLiteral(", SignedHeaders=") +
                                  signedHeaders + QStringLiteral(", Signature=") + out.signature;
    // Added last, because it carries the signature computed over the other headers.
    out.request.setValue(authorization.toUtf8(), "Authorization");
    return out;
}

} // namespace AWSV4Signer
