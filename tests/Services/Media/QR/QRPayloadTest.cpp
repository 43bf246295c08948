/*
 * Covers two steps for scanned QR payloads: sorting a payload into web address, other scheme or
 * plain text, and joining recognised text with payloads into one clipboard string. Both tests are
 * tables, and a failing row prints its payload or name.
 */
#include "Services/Media/QR/OCRQRPayloadComposer.h"
#include "Services/Media/QR/QRPayloadClassifier.h"

#include <gtest/gtest.h>

using C = QRPayloadClassification;

TEST(QRPayloadClassifierTest, Kinds) {
    struct Case {
        const char* payload;
        C classification;
    };
    // Surrounding spaces are ignored, and scheme and host come out in lower case. "http:relative"
    // is still a web address, just without a host. A colon is not enough to make a scheme: "WIFI:"
    // and "MECARD:" count as one, while "BEGIN:VCARD" is plain text.
    const Case cases[] = {
        {"HTTPS://EXAMPLE.COM/Path", C::webURL("https", QStringLiteral("example.com"))},
        {"  http://example.com  ", C::webURL("http", QStringLiteral("example.com"))},
        {"http:relative", C::webURL("http", std::nullopt)},
        {"WIFI:S:Office;T:WPA;P:secret;;", C::urlScheme("wifi")},
        {"MECARD:N:Doe,John;TEL:123;;", C::urlScheme("mecard")},
        {"zurivedizoduvu://capture/area", C::urlScheme("zurivedizoduvu")},
        {"mailto:a@example.com", C::urlScheme("mailto")},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:John Doe\nEND:VCARD", C::plainText()},
        {"just some words", C::plainText()},
        {"hello", C::plainText()},
        {"", C::plainText()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QRPayloadClassifier::classify(QString::fromUtf8(c.payload)), c.classification) << c.payload;
    // The name carries the scheme but no host.
    EXPECT_EQ(C::webURL("https", {}).diagnosticName(), QStringLiteral("web-url-https"));
    EXPECT_EQ(C::urlScheme("wifi").diagnosticName(), QStringLiteral("scheme-wifi"));
    EXPECT_EQ(C::plainText().diagnosticName(), QStringLiteral("plain-text"));
}

TEST(OCRQRPayloadComposerTest, ClipboardText) {
    auto d = [](const char* payload) {
        return QRCodeDetection{QString::fromUtf8(payload), QRectF(), C::plainText()};
    };
    const QString title = QStringLiteral("QR Codes");
    struct Case {
        const char* name;
        std::optional<QString> text;
        QList<QRCodeDetection> detections;
        std::optional<QString> result;
    };
    // A payload already contained in the text is not added again, and a lone payload without text
    // gets no title. Blank text with blank payloads gives no result. For a, b, a the repeat is
    // dropped, leaving the title line, a and b. Recognised text is trimmed, but " a " keeps its
    // spaces in the list.
    const Case cases[] = {
        {"text holds the payload",
         QStringLiteral(" see https://x.org \n"),
         {d("https://x.org")},
         QStringLiteral("see https://x.org")},
        {"payload alone", std::nullopt, {d("https://x.org")}, QStringLiteral("https://x.org")},
        {"nothing", QStringLiteral("  "), {d("   ")}, std::nullopt},
        {"two payloads, no text", std::nullopt, {d("a"), d("b"), d("a")}, QStringLiteral("QR Codes:\na\nb")},
        {"text and payloads",
         QStringLiteral("Menu"),
         {d(" a "), d("b")},
         QStringLiteral("Menu\n\nQR Codes:\n a \nb")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OCRQRPayloadComposer::compose(c.text, c.detections, title), c.result) << c.name;
}
