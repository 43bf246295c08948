/*
 * Scans a text for spans that look private and returns them as position, length, kind and
 * confidence. Regular expressions propose candidates, and for card and phone numbers further
 * checks on digit count, prefix, checksum or layout decide which ones stay. The stages run one
 * after another and feed a shared list in which an overlapping find either replaces an earlier
 * entry or is dropped. Positions count UTF-16 code units of the input, so they can be used
 * directly on the QString. The compiled patterns are the state shared between calls, built on
 * first use and only read afterwards.
 */
#include "Features/Annotate/Services/AnnotateSensitiveDataDetector.h"

#include "Services/Media/OCR/OCRLinkDetector.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using PatternPtr = std::unique_ptr<icu::RegexPattern>;

// Returns null when ICU rejects the pattern. findAll reads null as "no matches", so one rejected
// pattern silences its own rule and leaves the others working.
PatternPtr compile(const char16_t* pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    PatternPtr compiled(icu::RegexPattern::compile(
        icu::UnicodeString(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

// Compiled once; a RegexPattern is immutable and hands out one matcher per search, so every
// thread can share them.
struct Patterns {
    // The classes list capitals only; lower-case addresses match through the case-insensitive
    // flag.
    PatternPtr email = compile(uR"(\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)", true);
    // The separator after the last digit is optional too, so a match can end in a space when a
    // word follows the number.
    PatternPtr creditCard = compile(uR"(\b(?:\d[ -]?){13,19}\b)", false);
    // Separators are required here: three to five groups of four, so 12, 16 or 20 digits. Within
    // the 13 to 19 that detect admits, only 16 remains.
    PatternPtr groupedCard = compile(uR"(^\d{4}(?:[ -]\d{4}){2,4}$)", false);
    // Group 1 must stay the value, since findAll reports group 1; that is why the key names sit in
    // non-capturing groups. Values under six characters do not match.
    PatternPtr credentialValue = compile(
        uR"(\b(?:api[_-]?key|api[_-]?secret|access[_-]?token|auth[_-]?token|password|passwd|secret|client[_-]?secret|private[_-]?key)\b\s*[:=]\s*["']?([A-Za-z0-9_./+=:-]{6,}))",
        true);
    PatternPtr bearerToken = compile(uR"(\bAuthorization\s*:\s*Bearer\s+([A-Za-z0-9._~+/=-]{10,}))", true);
    // Filled by push_back because an initializer list would have to copy its elements, and a
    // unique_ptr can only be moved.
    std::vector<PatternPtr> accessTokens = [] {
        std::vector<PatternPtr> list;
        for (const char16_t* p : {
                 uR"(\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)",                // cloud access-key identifiers
                 uR"(\bgh[pousr]_[A-Za-z0-9_]{20,}\b)",              // code-hosting tokens
                 uR"(\bxox[baprs]-[A-Za-z0-9-]{10,}\b)",             // chat-workspace tokens
                 uR"(\b(?:sk|pk)_(?:live|test)_[A-Za-z0-9]{16,}\b)", // payment API keys
                 uR"(\bsk-[A-Za-z0-9]{20,}\b)",                      // AI service keys
                 uR"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\b)", // JSON Web Tokens
             })
            list.push_back(compile(p, false));
        return list;
    }();
    // Groups of digits joined by single separators, after an optional "+" country code and an
    // optional area code in brackets, or "+" and the whole number; never a piece of a longer run
    // of digits. phoneNumberMatches decides which of these are numbers.
    PatternPtr phone = compile(
        uR"((?<![\p{Nd}\w+]|\p{Nd}[ .\-:])(?:\+\p{Nd}{7,15}|(?:\+\p{Nd}{1,3}[ .\-]?)?(?:\(\p{Nd}{1,5}\)[ .\-]?)?\p{Nd}{1,8}(?:[ .\-]\p{Nd}{1,8}){0,6})(?![\p{Nd}\w]|[ .\-:]\p{Nd}))",
        false);
    // A number written without "+" or brackets: a national one with its trunk "0", or the
    // North American 3-3-4 and 3-4 forms.
    PatternPtr nationalPhone = compile(
        uR"(^(?:0\p{Nd}{0,7}(?:[ .\-]\p{Nd}{1,8}){1,6}|[2-9]\p{Nd}{2}([ .\-])\p{Nd}{3}\1\p{Nd}{4}|\p{Nd}{3}-\p{Nd}{4})$)",
        false);
    // A date at the start, as a date-time begins (day and month in range, so that "01.42.68.53.00"
    // stays a number).
    PatternPtr datePrefix = compile(
        uR"(^(?:[0-9]{4}[-/.](?:0?[1-9]|1[0-2])[-/.](?:0?[1-9]|[12][0-9]|3[01])|(?:0?[1-9]|[12][0-9]|3[01])[-/.](?:0?[1-9]|[12][0-9]|3[01])[-/.](?:[0-9]{4}|[0-9]{2}))(?:[ .\-]|$))",
        false);
    // Covers a candidate that is a date and nothing else, without checking ranges. "01-02-2024"
    // has eight digits and fits the national form with its leading 0, so it would otherwise pass
    // as a phone number.
    PatternPtr dateLike = compile(
        uR"(^(?:\p{Nd}{4}[-/.]\p{Nd}{1,2}[-/.]\p{Nd}{1,2}|\p{Nd}{1,2}[-/.]\p{Nd}{1,2}[-/.]\p{Nd}{2,4})$)",
        false);
    PatternPtr addressLike = compile(uR"(^\p{Nd}{1,3}(?:\.\p{Nd}{1,3}){3}$)", false);
};

// The function-local static is built on the first call, and the language guarantees that
// concurrent first callers wait for that one construction.
const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

// Offsets are UTF-16 code units and the ends are exclusive, so a length is end minus start.
struct Found {
    qint64 start;
    qint64 end;
    qint64 groupStart; // -1 when the group did not take part
    qint64 groupEnd;
};

// Returns the non-overlapping matches from left to right; a null pattern or an empty text gives an
// empty list. The UnicodeString only borrows the buffer of `text`, and the matcher refers to that
// string, so both must outlive the loop. Found holds plain offsets and may leave the function.
std::vector<Found> findAll(const icu::RegexPattern* pattern, const QString& text) {
    std::vector<Found> found;
    if (!pattern || text.isEmpty())
        return found;
    // The matcher reads the QString's own UTF-16 buffer, so its indices are our code units.
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status))
        return found;
    const bool hasGroup = matcher->groupCount() >= 1;
    while (matcher->find(status) && U_SUCCESS(status)) {
        Found f{matcher->start(status), matcher->end(status), -1, -1};
        if (hasGroup) {
            f.groupStart = matcher->start(1, status);
            f.groupEnd = matcher->end(1, status);
        }
        if (U_FAILURE(status))
            break;
        found.push_back(f);
    }
    return found;
}

// Searches rather than anchors, so "whole" holds only through the pattern's own ^ and $.
// datePrefix has no closing $ of that kind and therefore accepts a candidate that merely begins
// with a date.
bool matchesWhole(const icu::RegexPattern* pattern, const QString& text) {
    const auto found = findAll(pattern, text);
    return !found.empty();
}

// The code points of a text.
std::vector<char32_t> codePoints(const QString& text) {
    std::vector<char32_t> points;
    const QList<uint> ucs4 = text.toUcs4();
    points.reserve(ucs4.size());
    for (uint c : ucs4)
        points.push_back(char32_t(c));
    return points;
}

// Empty for characters without a numeric value and for fractions: "½" has the value 0.5, which
// differs from its floor.
std::optional<int> wholeNumberValue(char32_t c) {
    const double value = u_getNumericValue(UChar32(c));
    if (value == U_NO_NUMERIC_VALUE || value != std::floor(value))
        return std::nullopt;
    return int(value);
}

// The first `count` characters read as a base-10 number, or -1.
int leadingNumber(const std::vector<char32_t>& points, size_t count) {
    // A text shorter than `count` gives -1, which equals no prefix and lies in no range the caller
    // tests.
    if (points.size() < count)
        return -1;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto digit = u_charDigitValue(UChar32(points[i]));
        if (digit < 0 || digit > 9)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

// Spans that merely touch do not overlap: 0 to 5 and 5 to 8 give 5 - 5 = 0.
bool overlaps(const AnnotateSensitiveTextMatch& a, const AnnotateSensitiveTextMatch& b) {
    return std::min(a.location + a.length, b.location + b.length) - std::max(a.location, b.location) > 0;
}

} // namespace

// Keeps what Unicode classes as numeric, not just ASCII digits, and drops separators, signs and
// brackets. Walking code points keeps a digit stored as a surrogate pair in one piece.
QString AnnotateSensitiveDataDetector::numericCharacters(const QString& text) {
    QString digits;
    for (char32_t c : codePoints(text))
        if (u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
            digits.append(QString::fromUcs4(&c, 1));
    return digits;
}

bool AnnotateSensitiveDataDetector::hasPlausiblePaymentCardPrefix(const QString& digits) {
    const auto points = codePoints(digits);
    if (points.size() < 2)
        return false;
    const int p2 = leadingNumber(points, 2);
    const int p3 = leadingNumber(points, 3);
    const int p4 = leadingNumber(points, 4);
    const auto startsWith = [&](int prefix, size_t length) {
        return leadingNumber(points, length) == prefix;
    };
    return startsWith(4, 1) || (p2 >= 51 && p2 <= 55) || p2 == 34 || p2 == 37 || (p4 >= 2221 && p4 <= 2720) ||
           startsWith(6011, 4) || startsWith(65, 2) || (p3 >= 644 && p3 <= 649) || startsWith(35, 2) ||
           p2 == 30 || p2 == 36 || p2 == 38 || p2 == 39 || startsWith(62, 2);
}

// Luhn checksum, taken from the right with every second digit doubled. For "4111111111111111" the
// doubled digits give 8 + 7 × 2 = 22 and the others 8, so the sum is 30 and passes.
bool AnnotateSensitiveDataDetector::passesLuhn(const QString& digits) {
    const auto points = codePoints(digits);
    if (points.empty())
        return false;
    int sum = 0;
    bool doubled = false;
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const auto value = wholeNumberValue(*it);
        if (!value)
            return false;
        int v = *value;
        if (doubled) {
            // Subtracting 9 equals adding the two digits of the product: 7 doubles to 14, which
            // becomes 5.
            v *= 2;
            if (v >= 10)
                v -= 9;
        }
        sum += v;
        doubled = !doubled;
    }
    // Requiring a positive sum rejects a run of zeros, which would otherwise divide evenly by 10.
    return sum > 0 && sum % 10 == 0;
}

bool AnnotateSensitiveDataDetector::isGroupedPaymentCardNumber(const QString& text) {
    // The candidate may carry a trailing space from the card pattern, which would fail the
    // anchored grouped pattern.
    const QString trimmed = text.trimmed();
    return matchesWhole(patterns().groupedCard.get(), trimmed) &&
           hasPlausiblePaymentCardPrefix(numericCharacters(trimmed));
}

void AnnotateSensitiveDataDetector::appendUnique(const AnnotateSensitiveTextMatch& match,
                                                 QList<AnnotateSensitiveTextMatch>& matches) {
    for (AnnotateSensitiveTextMatch& existing : matches) {
        if (!overlaps(existing, match))
            continue;
        // Either higher confidence or greater length is enough to win, and the entry is replaced
        // as a whole, so kind, span and confidence stay together. With both equal the earlier find
        // stays.
        if (existing.confidence < match.confidence || existing.length < match.length)
            existing = match;
        return;
    }
    matches.append(match);
}

QList<AnnotateSensitiveTextMatch> AnnotateSensitiveDataDetector::phoneNumberMatches(const QString& text) {
    QList<AnnotateSensitiveTextMatch> matches;
    const Patterns& p = patterns();
    for (const Found& f : findAll(p.phone.get(), text)) {
        const QString candidate = text.mid(f.start, f.end - f.start);
        const qsizetype digits = numericCharacters(candidate).size();
        // datePrefix is needed beside dateLike for a date followed by a time: "01.02.2024 12.30"
        // is no bare date, yet it has twelve digits and fits the national form.
        if (digits < 7 || digits > 15 || matchesWhole(p.dateLike.get(), candidate) ||
            matchesWhole(p.addressLike.get(), candidate) || matchesWhole(p.datePrefix.get(), candidate))
            continue;
        // Without a country code or an area code in brackets, only the national forms count: grouped
        // amounts ("12 345 678") and screen modes ("1920 1080 60") are not numbers anyone dials.
        const bool marked = candidate.startsWith(u'+') || candidate.startsWith(u'(');
        if (!marked && !matchesWhole(p.nationalPhone.get(), candidate))
            continue;
        matches.append({AnnotateSensitiveDataKind::phoneNumber, f.start, f.end - f.start, 0.82f});
    }
    return matches;
}

QList<AnnotateSensitiveTextMatch> AnnotateSensitiveDataDetector::detect(const QString& text) const {
    QList<AnnotateSensitiveTextMatch> matches;
    if (text.isEmpty())
        return matches;
    const Patterns& p = patterns();
    using K = AnnotateSensitiveDataKind;

    // 1. Links and phone numbers, in text order as one detector reports them.
    QList<AnnotateSensitiveTextMatch> linked;
    for (const OCRLinkDetector::LinkMatch& link : OCRLinkDetector::linkMatches(text)) {
        const bool mail = link.url.scheme().toLower() == u"mailto" ||
                          QStringView(text).mid(link.location, link.length).contains(u'@');
        linked.append({mail ? K::email : K::url, link.location, link.length, mail ? 0.93f : 0.88f});
    }
    linked.append(phoneNumberMatches(text));
    // Sorting comes before merging because appendUnique depends on arrival order; being stable, it
    // keeps a link ahead of a phone number that starts at the same place.
    std::stable_sort(linked.begin(), linked.end(),
                     [](const auto& a, const auto& b) { return a.location < b.location; });
    for (const auto& match : linked)
        appendUnique(match, matches);

    // 2. E-mail addresses.
    for (const Found& f : findAll(p.email.get(), text))
        appendUnique({K::email, f.start, f.end - f.start, 0.94f}, matches);

    // 3. Payment-card numbers.
    for (const Found& f : findAll(p.creditCard.get(), text)) {
        const QString candidate = text.mid(f.start, f.end - f.start);
        const QString digits = numericCharacters(candidate);
        // Counted in code points, because a digit outside the basic plane takes two UTF-16 units
        // and would count twice.
        const qsizetype count = digits.toUcs4().size();
        // A number in groups of four is accepted even when its checksum fails; an ungrouped one
        // must pass Luhn. Both need a plausible prefix.
        if (count >= 13 && count <= 19 && hasPlausiblePaymentCardPrefix(digits) &&
            (passesLuhn(digits) || isGroupedPaymentCardNumber(candidate)))
            appendUnique({K::creditCard, f.start, f.end - f.start, 0.98f}, matches);
    }

    // 4 and 5. Credential values and bearer tokens: the captured value only.
    const auto appendGroup = [&](const icu::RegexPattern* pattern, K kind, float confidence) {
        for (const Found& f : findAll(pattern, text))
            if (f.groupStart >= 0 && f.groupEnd - f.groupStart > 0)
                appendUnique({kind, f.groupStart, f.groupEnd - f.groupStart, confidence}, matches);
    };
    // For "password: hunter22" the reported span starts at 10 with length 8, so the key name stays
    // outside it. A well-known token found as such a value is reported again below with 0.98 and
    // replaces this entry.
    appendGroup(p.credentialValue.get(), K::credential, 0.96f);
    appendGroup(p.bearerToken.get(), K::accessToken, 0.97f);

    // 6. Access tokens of well-known services.
    for (const PatternPtr& pattern : p.accessTokens)
        for (const Found& f : findAll(pattern.get(), text))
            appendUnique({K::accessToken, f.start, f.end - f.start, 0.98f}, matches);

    // The list is in stage order until here, and replacements happen in place, so positions must
    // be sorted once more; at equal starts the shorter span comes first.
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        return a.location != b.location ? a.location < b.location : a.length < b.length;
    });
    return matches;
}
