/*
 * Turns the raw body of a failed S3 request into a short text: the bytes are checked first, then
 * the echoed request parts and the key are taken out, and the rest is cut to length.
 */
#include "S3ResponseText.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace S3ResponseText {

bool isValidUtf8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    return !decoder.hasError();
}

QString fromBody(const QByteArray& body, const QString& accessKey, const QString& fallback) {
    if (!isValidUtf8(body))
        return fallback;
    QString text = QString::fromUtf8(body);
    static const QRegularExpression echoed(
        QStringLiteral(
            "<(StringToSign|StringToSignBytes|CanonicalRequest|CanonicalRequestBytes|AWSAccessKeyId|"
            "SignatureProvided)>.*?</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    // Has to come before the cut: an element that lost its closing tag to truncation would no
    // longer match.
    text.remove(echoed);
    if (!accessKey.isEmpty())
        text.replace(accessKey, QStringLiteral("(access key)"));
    if (text.size() > maximumLength) {
        text.truncate(maximumLength);
        text += QChar(0x2026);
    }
    return text;
}

} // namespace S3ResponseText
