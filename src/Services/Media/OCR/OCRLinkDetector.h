#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

// Finds links in recognized text. What counts as a link:
// - a scheme followed by "://" and a host ("https://example.com/a", "ftp://host");
// - a bare domain: dot-separated labels ending in a known top-level domain, or beginning with
//   "www.", with an optional port, path, query and fragment ("example.com/docs"); it reads as http;
// - a mail address ("name@example.com"), as a mailto link.
// A link never starts inside a word, and loses trailing sentence punctuation (".", ",", ";", ":",
// "!", "?", quotes) and closing brackets that it does not open itself, so "(see example.com)."
// gives "http://example.com" while "https://en.wikipedia.org/wiki/Qt_(software)" keeps its ")".
namespace OCRLinkDetector {

// One link and where it stands in the text, in UTF-16 code units.
struct LinkMatch {
    QUrl url;
    qsizetype location = 0;
    qsizetype length = 0;
};

// A link longer than this is not taken: the scan stays linear in the text however long its runs.
constexpr qsizetype maximumLinkLength = 2048;

// Every link of the text in text order, repeats included.
QList<LinkMatch> linkMatches(const QString& text);
QList<QUrl> allLinks(const QString& text);

// At most `limit` distinct http and https links with a host, in text order. Links that differ
// only in the letter case of scheme or host, or in one trailing slash, count as one.
QList<QUrl> detectWebLinks(const QString& text, int limit);
// The same on the shared thread pool, for callers on the main thread.
QCoro::Task<QList<QUrl>> detectWebLinksInBackground(QString text, int limit);

// The link as shown on screen: without its "https://" or "http://" prefix (any letter case) and
// without one trailing slash.
QString displayString(const QUrl& url);

} // namespace OCRLinkDetector
