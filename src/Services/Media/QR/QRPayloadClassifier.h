#pragma once

#include <QString>
#include <optional>
#include <variant>

// The kind of a QR payload: a web address, a URL of another scheme (Wi-Fi "WIFI:", contact
// "MECARD:", "mailto:", "tel:", …), or anything else.
struct QRPayloadClassification {
    enum class Kind { webURL, urlScheme, plainText };
    Kind kind = Kind::plainText;
    QString scheme;              // lower case; webURL and urlScheme
    std::optional<QString> host; // lower case; webURL only

    static QRPayloadClassification webURL(QString scheme, std::optional<QString> host) {
        return {Kind::webURL, std::move(scheme), std::move(host)};
    }
    static QRPayloadClassification urlScheme(QString scheme) {
        return {Kind::urlScheme, std::move(scheme), {}};
    }
    static QRPayloadClassification plainText() { return {}; }

    // "web-url-https", "scheme-wifi", "plain-text".
    QString diagnosticName() const;
    bool operator==(const QRPayloadClassification&) const = default;
};

namespace QRPayloadClassifier {

// The payload, trimmed, read as a URI reference: a scheme and only characters a URI may carry.
// A vCard ("BEGIN:VCARD" with its line breaks) or words with spaces are plain text.
QRPayloadClassification classify(const QString& payload);

} // namespace QRPayloadClassifier
