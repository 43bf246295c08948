/*
 * Pins down which pieces of recognised text count as links and how they are listed and shown.
 * allLinks() keeps repeats and mail addresses in text order, detectWebLinks() narrows this to a
 * limited number of distinct web links, and displayString() shortens a URL for display.
 * OCRResult::detectedURLs() is checked to give the unfiltered list.
 */
#include "Services/Media/OCR/OCRLinkDetector.h"
#include "Services/Media/OCR/OCRResult.h"

#include <gtest/gtest.h>

using namespace OCRLinkDetector;

namespace {

QStringList strings(const QList<QUrl>& urls) {
    QStringList list;
    for (const auto& url : urls)
        list.append(url.toString());
    return list;
}

} // namespace

TEST(OCRLinkDetectorTest, WhatCountsAsALink) {
    struct Case {
        const char* text;
        QStringList links;
    };
    // Closing punctuation is dropped, but a bracket that was opened inside the link stays, as in
    // Qt_(software). A bare host gets http and an address gets mailto.
    const Case cases[] = {
        {"", {}},
        {"Visit https://example.com/docs today", {"https://example.com/docs"}},
        {"See example.com.", {"http://example.com"}},
        {"(see www.example.org/a?b=1#c), then", {"http://www.example.org/a?b=1#c"}},
        {"https://en.wikipedia.org/wiki/Qt_(software).", {"https://en.wikipedia.org/wiki/Qt_(software)"}},
        {"\"https://example.com/x\"!", {"https://example.com/x"}},
        {"docs.example.io:8080/api", {"http://docs.example.io:8080/api"}},
        {"mail me@example.com", {"mailto:me@example.com"}},
        {"ftp://files.example.com/a", {"ftp://files.example.com/a"}},
        {"file.txt, v1.2, e.g. 3.14 and https:// alone", {}},
        {"www.intranet", {}}, // www needs a further label
        {"abcexample.com" /* still a domain */, {"http://abcexample.com"}},
        {"config_example.com_x", {}}, // starts inside a word
        {"a https://x.org b https://x.org", {"https://x.org", "https://x.org"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings(allLinks(QString::fromUtf8(c.text))), c.links) << c.text;
}

// Long comma runs offer thousands of possible starts without a single space, so the link in the
// middle has to be found among many failed attempts.
TEST(OCRLinkDetectorTest, LongRunsOfURLCharacters) {
    // A run of URL characters without spaces; each "a" after a comma may start a link.
    const auto commas = [](int n) { return QStringLiteral("a,").repeated(n); };
    // Already as long as the longest allowed link, so any host put in front goes over the limit.
    const QString tail = QStringLiteral("x").repeated(maximumLinkLength);
    struct Case {
        QString text;
        QStringList links;
    };
    const Case cases[] = {
        {commas(16'000), {}},
        {commas(3'000) + QStringLiteral("example.com,") + commas(3'000), {"http://example.com"}},
        {commas(3'000) + QStringLiteral("me@example.com,") + commas(3'000), {"mailto:me@example.com"}},
        {QStringLiteral("https://example.com/") + commas(20),
         {"https://example.com/" + commas(20).chopped(1)}},
        // Longer than any link is taken: neither a truncated link nor the host of one.
        {QStringLiteral("https://example.com/") + tail, {}},
        {QStringLiteral("example.com/") + tail, {}},
        {QStringLiteral("https://example.com/") + tail.chopped(20),
         {"https://example.com/" + tail.chopped(20)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings(allLinks(c.text)), c.links) << c.text.left(60).toStdString();
}

TEST(OCRLinkDetectorTest, WebLinksAreDistinctAndLimited) {
    const QString five = QStringLiteral("a.com b.com https://c.com d.org e.net");
    EXPECT_TRUE(detectWebLinks(five, 0).isEmpty());
    EXPECT_EQ(strings(detectWebLinks(five, 3)),
              (QStringList{"http://a.com", "http://b.com", "https://c.com"}));
    // Scheme and host are compared without regard to case and a final slash is ignored, so the
    // second link repeats the first. The case of a path matters, so /path is a link of its own,
    // and the mail address is left out.
    const QString repeated = QStringLiteral("https://example.com/Path then HTTPS://EXAMPLE.COM/Path/ and "
                                            "https://example.com/path and me@example.com");
    EXPECT_EQ(strings(detectWebLinks(repeated, 3)),
              (QStringList{"https://example.com/Path", "https://example.com/path"}));
    EXPECT_TRUE(detectWebLinks(QString(), 3).isEmpty());
}

TEST(OCRLinkDetectorTest, DisplayString) {
    // Drops http or https and a single trailing slash: "/a//" becomes "/a/". Other schemes stay
    // visible.
    EXPECT_EQ(displayString(QUrl(QStringLiteral("https://example.com/"))), QStringLiteral("example.com"));
    EXPECT_EQ(displayString(QUrl(QStringLiteral("http://example.com/a//"))),
              QStringLiteral("example.com/a/"));
    EXPECT_EQ(displayString(QUrl(QStringLiteral("ftp://example.com/a"))),
              QStringLiteral("ftp://example.com/a"));
}

TEST(OCRResultTest, DetectedURLsKeepRepeatsAndMailLinks) {
    OCRResult result{OCREngine::vision,
                     QStringLiteral("default-interface"),
                     QStringLiteral("x.org and x.org, or a@b.com"),
                     {},
                     1};
    EXPECT_EQ(strings(result.detectedURLs()),
              (QStringList{"http://x.org", "http://x.org", "mailto:a@b.com"}));
    // The links follow the current text, so clearing it must empty the list as well.
    result.text.clear();
    EXPECT_TRUE(result.detectedURLs().isEmpty());
}
