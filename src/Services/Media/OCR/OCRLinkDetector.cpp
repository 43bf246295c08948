/*
 * Scans text once from left to right for links and offers the matches in several forms.
 * linkMatches does the scanning: at each possible start it tries a scheme, then a mail address,
 * then a bare domain, and jumps past whatever it took. allLinks drops the positions, and
 * detectWebLinks filters those links to http and https and removes repeats up to a limit. The
 * background variant runs the same detection on a pool thread and shares no state with its caller
 * beyond constant tables.
 */
#include "OCRLinkDetector.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrentRun>

namespace OCRLinkDetector {

namespace {

// Top-level domains a bare domain may end in; anything else ("file.txt", "v1.2") is not a link
// unless it starts with "www.".
const QSet<QString>& knownTopLevelDomains() {
    static const QSet<QString> domains{
        "com", "org", "net", "io",  "dev",  "app",  "edu",    "gov",  "mil",   "int",  "info", "biz",  "co",
        "ai",  "me",  "tv",  "xyz", "tech", "site", "online", "page", "cloud", "blog", "shop", "news", "uk",
        "us",  "ca",  "au",  "de",  "fr",   "es",   "it",     "nl",   "be",    "ch",   "at",   "se",   "no",
        "dk",  "fi",  "pl",  "cz",  "pt",   "br",   "ru",     "ua",   "jp",    "cn",   "kr",   "tw",   "hk",
        "sg",  "in",  "id",  "vn",  "th",   "my",   "ph",     "nz",   "ie",    "eu",   "ly",   "gg",   "gl",
        "so",  "to",  "sh",  "fm",  "ws",   "cc",   "mx",     "ar",   "cl",    "tr",   "il",   "ir",   "za"};
    return domains;
}

// Letters and digits of any script count, so a link cannot start in the middle of a non-Latin word
// either.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// A URL ends at white space or at a character no URL carries unescaped.
bool isURLCharacter(QChar c) {
    if (c.isSpace() || c.unicode() < 0x21)
        return false;
    static const QString excluded = QStringLiteral("<>\"`{}|\\^");
    return !excluded.contains(c);
}

// Drops trailing punctuation and unbalanced closing brackets.
QString trimmedCandidate(QString candidate) {
    static const QString trailing = QStringLiteral(".,;:!?'\"");
    while (!candidate.isEmpty()) {
        const QChar last = candidate.back();
        if (trailing.contains(last)) {
            candidate.chop(1);
            continue;
        }
        const auto closing = QStringLiteral(")]}").indexOf(last);
        if (closing >= 0) {
            const QChar opening = QStringLiteral("([{").at(closing);
            if (candidate.count(opening) < candidate.count(last)) {
                candidate.chop(1);
                continue;
            }
        }
        break;
    }
    return candidate;
}

// Follows the DNS limits of 1 to 63 characters with no hyphen at either end, but takes letters of
// any script.
bool isHostLabel(QStringView label) {
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (QChar c : label)
        if (!(c.isLetterOrNumber() || c == u'-'))
            return false;
    return true;
}

// A bare domain at the start of `candidate`: the length of its host, or 0.
qsizetype bareHostLength(const QString& candidate) {
    qsizetype end = 0;
    while (end < candidate.size() &&
           (candidate[end].isLetterOrNumber() || candidate[end] == u'-' || candidate[end] == u'.'))
        ++end;
    QString host = candidate.left(end);
    // A sentence's full stop is not part of the host: "example.com." gives 11, not 12.
    while (host.endsWith(u'.'))
        host.chop(1);
    const auto labels = QStringView(host).split(u'.');
    // One label alone, such as "localhost", is not a link. An empty label, as in "a..com", fails
    // the check below.
    if (labels.size() < 2)
        return 0;
    for (const auto& label : labels)
        if (!isHostLabel(label))
            return 0;
    const QString top = labels.back().toString().toLower();
    bool alphabetic = true;
    for (QChar c : top)
        alphabetic = alphabetic && c.isLetter();
    const bool www = host.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) && labels.size() >= 3;
    if (!alphabetic || top.size() < 2 || (!knownTopLevelDomains().contains(top) && !www))
        return 0;
    return host.size();
}

// Tolerant mode comes second because it repairs the text, for instance a stray "%", and a URL that
// is already correct should be taken as written.
QUrl parsed(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl(text, QUrl::TolerantMode);
    return url.isValid() ? url : QUrl();
}

} // namespace

QList<QUrl> allLinks(const QString& text) {
    QList<QUrl> links;
    for (const LinkMatch& match : linkMatches(text))
        links.append(match.url);
    return links;
}

QList<LinkMatch> linkMatches(const QString& text) {
    QList<LinkMatch> links;
    // "scheme://", a mail address's "@", or a letter or digit that starts a bare domain. The patterns
    // only ever see the head of a run, so that no start reads the whole rest of a long run again.
    static const QRegularExpression schemePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]{0,31}://"));
    static const QRegularExpression mailPattern(
        QStringLiteral("^[A-Za-z0-9._%+-]{1,64}@([A-Za-z0-9-]{1,63}\\.){1,126}[A-Za-z]{2,63}"));
    // The longest scheme match is 1 + 31 + 3 = 35 characters, so this head never cuts one short.
    constexpr qsizetype schemeHead = 40;
    // Local part, "@" and the longest domain name: 318 characters.
    constexpr qsizetype mailHead = 64 + 1 + 253;
    // Where the run of URL characters that holds `i` ends: found once per run, not once per start.
    qsizetype runEnd = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Besides word characters, a preceding ".", "@", "/" or "-" rules out a start. Otherwise
        // the tail of something already rejected would be tried again, such as "example.com"
        // inside "/tmp/example.com".
        if (!c.isLetterOrNumber() ||
            (i > 0 && (isWordCharacter(text[i - 1]) || text[i - 1] == u'.' || text[i - 1] == u'@' ||
                       text[i - 1] == u'/' || text[i - 1] == u'-'))) {
            ++i;
            continue;
        }
        // i only moves forward, so a run end ahead of it still holds. A new run is measured once i
        // has reached the old end.
        if (runEnd <= i) {
            runEnd = i;
            while (runEnd < text.size() && isURLCharacter(text[runEnd]))
                ++runEnd;
        }
        const qsizetype end = runEnd;
        const QStringView run = QStringView(text).mid(i, end - i);
        const bool fits = run.size() <= maximumLinkLength;

        const auto scheme = schemePattern.match(run.left(schemeHead));
        if (scheme.hasMatch()) {
            if (fits) {
                const QString candidate = trimmedCandidate(run.toString());
                const QUrl url = parsed(candidate);
                if (candidate.size() > scheme.capturedLength() && url.isValid() && !url.host().isEmpty()) {
                    links.append({url, i, candidate.size()});
                    i += candidate.size();
                    continue;
                }
            }
            // Skips the whole run, so that no part of a refused or overlong URL is picked up as a
            // bare domain.
            i = end;
            continue;
        }
        const auto mail = mailPattern.match(run.left(mailHead));
        if (mail.hasMatch()) {
            links.append({QUrl(QStringLiteral("mailto:") + mail.captured(0)), i, mail.capturedLength()});
            i += mail.capturedLength();
            continue;
        }
        if (const qsizetype hostLength = bareHostLength(run.left(maximumLinkLength).toString());
            hostLength > 0) {
            // After the host only a port, a path, a query or a fragment may follow.
            const bool tail = run.size() > hostLength && QStringLiteral(":/?#").contains(run[hostLength]);
            // Only a tail needs the whole run. In "example.com,aaa…" the host alone is taken,
            // however long the run is.
            if (!tail || fits) {
                const QString candidate =
                    trimmedCandidate(run.left(tail ? run.size() : hostLength).toString());
                const QUrl url = parsed(QStringLiteral("http://") + candidate);
                if (url.isValid() && !url.host().isEmpty()) {
                    links.append({url, i, candidate.size()});
                    i += candidate.size();
                    continue;
                }
            }
        }
        // Skip the rest of this word.
        while (i < text.size() && isWordCharacter(text[i]))
            ++i;
    }
    return links;
}

// The worker owns its copy of the text, so the caller's string may change or go away during
// detection.
QCoro::Task<QList<QUrl>> detectWebLinksInBackground(QString text, int limit) {
    auto detection =
        QtConcurrent::run([text = std::move(text), limit] { return detectWebLinks(text, limit); });
    co_return co_await detection;
}

namespace {

std::optional<QUrl> webURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

QString dedupeKey(const QUrl& url) {
    QString key = url.toString(QUrl::FullyEncoded);
    QUrl components(key, QUrl::StrictMode);
    if (components.isValid()) {
        components.setScheme(components.scheme().toLower());
        components.setHost(components.host().toLower());
        if (components.isValid())
            key = components.toString(QUrl::FullyEncoded);
    }
    if (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

} // namespace

QList<QUrl> detectWebLinks(const QString& text, int limit) {
    QList<QUrl> result;
    // A limit of 0 or less must stop here: the equality test in the loop would never be met, and
    // all links would be returned.
    if (limit <= 0 || text.isEmpty())
        return result;
    QSet<QString> seen;
    for (const QUrl& link : allLinks(text)) {
        // Mail and ftp links are dropped before counting, so they use up none of the limit.
        const auto web = webURL(link);
        if (!web)
            continue;
        const QString key = dedupeKey(*web);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The first spelling found is the one returned, not its key.
        result.append(*web);
        if (result.size() == limit)
            break;
    }
    return result;
}

QString displayString(const QUrl& url) {
    QString text = url.toString(QUrl::FullyEncoded);
    // Used for the comparison only, so the shown text keeps its case. The encoded text is ASCII,
    // so both have the same length and the prefix size fits.
    const QString lower = text.toLower();
    for (const QString& prefix : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (lower.startsWith(prefix)) {
            text.remove(0, prefix.size());
            break;
        }
    }
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace OCRLinkDetector
