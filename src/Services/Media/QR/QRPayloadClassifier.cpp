/*
 * Sorts a payload by its scheme prefix: it is trimmed, matched for a scheme and checked for URI
 * characters, and only http and https go on to a full URL parse for the host.
 */
#include "QRPayloadClassifier.h"

#include <QRegularExpression>
#include <QUrl>

QString QRPayloadClassification::diagnosticName() const {
    switch (kind) {
    case Kind::webURL:
        return QStringLiteral("web-url-") + scheme;
    case Kind::urlScheme:
        return QStringLiteral("scheme-") + scheme;
    case Kind::plainText:
        return QStringLiteral("plain-text");
    }
    return {};
}

namespace QRPayloadClassifier {

namespace {

// RFC 3986 characters, "%" only as the start of an escape.
bool isURIText(const QString& text) {
    static const QString allowed = QStringLiteral("-._~:/?#[]@!$&'()*+,;=");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The ASCII bound is needed because isLetterOrNumber also accepts letters such as "é".
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || allowed.contains(c)))
            continue;
        // The length test guards the look-ahead: "%4" at the end is refused, while "%41" passes
        // and is skipped whole.
        if (c == u'%' && i + 2 < text.size() && isxdigit(text[i + 1].toLatin1()) &&
            isxdigit(text[i + 2].toLatin1())) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

QRPayloadClassification classify(const QString& payload) {
    const QString text = payload.trimmed();
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = schemePattern.match(text);
    // "Note: buy milk" has a scheme-like start, but its spaces make it plain text.
    if (!match.hasMatch() || !isURIText(text))
        return QRPayloadClassification::plainText();
    const QString scheme = match.captured(1).toLower();
    if (scheme == u"https" || scheme == u"http") {
        const QUrl url(text, QUrl::StrictMode);
        std::optional<QString> host;
        // A web address without a usable host stays a webURL with no host.
        if (url.isValid() && !url.host().isEmpty())
            host = url.host().toLower();
        return QRPayloadClassification::webURL(scheme, host);
    }
    return QRPayloadClassification::urlScheme(scheme);
}

} // namespace QRPayloadClassifier
