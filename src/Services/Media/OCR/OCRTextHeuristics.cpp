/*
 * Classifies Unicode scalars by script and uses the counts to judge recognized text, above all to
 * choose between the candidate readings of one line. bestTextCandidate resolves the request's
 * language, lets isViableDiacriticAlternative discard readings that differ from the top one in
 * more than accents, case, width or spacing, and ranks the rest with languageCandidateScore. The
 * counting functions walk toUcs4 output, so a surrogate pair counts as one scalar. Results depend
 * only on the arguments; the one thing kept between calls is a compiled pattern.
 */
#include "OCRTextHeuristics.h"

#include "Shared/Localization/AppLanguageManager.h"

#include <QRegularExpression>

#include <algorithm>

namespace OCRTextHeuristics {

namespace {

bool isMark(char32_t scalar) {
    const auto category = QChar::category(scalar);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

bool isAlphanumeric(char32_t scalar) {
    return QChar::isLetterOrNumber(scalar) || isMark(scalar);
}

bool isWhiteSpaceOrNewline(char32_t scalar) {
    return QChar::isSpace(scalar) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isAnyCJKClass(char32_t scalar) {
    return isCJKScalar(scalar) || isKanaScalar(scalar) || isHangulScalar(scalar);
}

QString trimmed(const QString& text) {
    return text.trimmed();
}

} // namespace

// The ranges stay below U+10000. An ideograph such as U+20000 is not matched here, though
// meaningfulCharacterCount still counts it as a letter.
bool isCJKScalar(char32_t s) {
    return (s >= 0x3400 && s <= 0x4DBF) || (s >= 0x4E00 && s <= 0x9FFF) || (s >= 0xF900 && s <= 0xFAFF);
}

bool isKanaScalar(char32_t s) {
    return s >= 0x3040 && s <= 0x30FF;
}

// Conjoining jamo are included, so a decomposed syllable counts once per jamo: U+1112 U+1161
// U+11AB gives three, the composed syllable one.
bool isHangulScalar(char32_t s) {
    return (s >= 0x1100 && s <= 0x11FF) || (s >= 0x3130 && s <= 0x318F) || (s >= 0xAC00 && s <= 0xD7AF);
}

bool isCJKLanguage(const QString& language) {
    return language == u"ja" || language == u"ko" || language == u"zh-Hans" || language == u"zh-Hant";
}

bool shouldPreferDiacriticCandidates(const std::optional<QString>& language) {
    if (!language)
        return false;
    return *language == u"vi" || *language == u"es" || *language == u"fr" || *language == u"de";
}

// Text is not normalized first, so "é" counts one when precomposed and two as "e" plus a combining
// accent. The CJK test adds scalars that are not letters, such as the katakana middle dot U+30FB.
int meaningfulCharacterCount(const QString& text) {
    int count = 0;
    for (char32_t s : text.toUcs4())
        if (!isWhiteSpaceOrNewline(s) && (isAlphanumeric(s) || isAnyCJKClass(s)))
            ++count;
    return count;
}

int cjkCharacterCount(const QString& text) {
    int count = 0;
    for (char32_t s : text.toUcs4())
        if (isAnyCJKClass(s))
            ++count;
    return count;
}

// Japanese accepts ideographs as well as kana, so purely Chinese text passes for "ja", while kana
// alone fails for "zh-Hans". Empty text and languages other than these four give false.
bool containsExpectedScript(const QString& language, const QString& text) {
    for (char32_t s : text.toUcs4()) {
        if (language == u"ja" && (isCJKScalar(s) || isKanaScalar(s)))
            return true;
        if (language == u"ko" && isHangulScalar(s))
            return true;
        if ((language == u"zh-Hans" || language == u"zh-Hant") && isCJKScalar(s))
            return true;
    }
    return false;
}

// "ế" decomposes into a letter and two marks and counts 2; "đ" has no decomposition and counts 0.
int diacriticMarkCount(const QString& text) {
    int count = 0;
    for (char32_t s : text.normalized(QString::NormalizationForm_D).toUcs4())
        if (isMark(s))
            ++count;
    return count;
}

// Decomposition must come first, because marks can only be dropped once they stand apart from
// their letters. "Đường" becomes "duong": Đ goes through the switch, while ư and ờ lose their
// marks in the loop.
QString foldedForDiacriticComparison(const QString& text) {
    // Compatibility decomposition folds widths and splits accents off their letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (char32_t s : decomposed.toUcs4()) {
        if (isMark(s) || isWhiteSpaceOrNewline(s))
            continue;
        // Letters whose stroke is not a combining mark.
        switch (s) {
        case U'đ':
        case U'Đ':
            s = U'd';
            break;
        case U'ł':
        case U'Ł':
            s = U'l';
            break;
        case U'ø':
        case U'Ø':
            s = U'o';
            break;
        default:
            break;
        }
        folded.append(QString::fromUcs4(&s, 1));
    }
    return folded.toCaseFolded();
}

// Some of the listed letters, such as "é" and "ô", belong to French too, so a match alone does not
// prove Vietnamese; languageCandidateScore asks only when the language is "vi".
bool containsVietnameseToneOrVowelMark(const QString& text) {
    static const QRegularExpression letters(
        QString::fromUtf8("[ăâđêôơưĂÂĐÊÔƠƯàáảãạằắẳẵặầấẩẫậèéẻẽẹềếểễệìíỉĩịòóỏõọồốổỗộờớởỡợùúủũụừứửữựỳýỷỹỵ]"));
    return letters.match(text).hasMatch();
}

bool isViableDiacriticAlternative(const RecognizedTextCandidate& candidate,
                                  const RecognizedTextCandidate& topCandidate) {
    // With a top confidence of 0.90, a candidate at 0.65 stays in the running and one at 0.60 is
    // out.
    if (candidate.confidence < topCandidate.confidence - 0.28f)
        return false;
    const QString alternative = trimmed(candidate.string);
    const QString top = trimmed(topCandidate.string);
    if (alternative.isEmpty() || top.isEmpty())
        return false;
    if (alternative == top)
        return true;
    if (foldedForDiacriticComparison(alternative) != foldedForDiacriticComparison(top))
        return false;
    // Equality is enough, since a stroke is not a mark: "đi" and "di" both count 0.
    return diacriticMarkCount(alternative) >= diacriticMarkCount(top);
}

// The score is for ranking only and can exceed 1. Marks add 0.025 each up to 0.18, a cap reached
// at the eighth mark, so a heavily accented reading cannot outweigh confidence without limit.
float languageCandidateScore(const RecognizedTextCandidate& candidate,
                             const std::optional<QString>& language) {
    float score = candidate.confidence;
    if (shouldPreferDiacriticCandidates(language))
        score += std::min(0.025f * float(diacriticMarkCount(candidate.string)), 0.18f);
    if (language && *language == u"vi" && containsVietnameseToneOrVowelMark(candidate.string))
        score += 0.08f;
    return score;
}

std::optional<QString> normalizedLanguage(const OCRRequest& request) {
    return AppLanguageManager::normalizedLanguageIdentifier(request.preferredLanguageIdentifier);
}

// Only the first five candidates are considered. In Vietnamese, "duong" at 0.80 loses to "đường"
// at 0.70: three marks add 0.075 and the Vietnamese letters 0.08, giving 0.855.
std::optional<RecognizedTextCandidate> bestTextCandidate(const RecognizedTextObservation& observation,
                                                         const OCRRequest& request) {
    const auto candidates = observation.candidates.mid(0, 5);
    if (candidates.isEmpty())
        return std::nullopt;
    const RecognizedTextCandidate& top = candidates.front();
    const auto language = normalizedLanguage(request);
    if (!shouldPreferDiacriticCandidates(language))
        return top;
    std::optional<RecognizedTextCandidate> best;
    float bestScore = 0;
    for (const auto& candidate : candidates) {
        if (!isViableDiacriticAlternative(candidate, top))
            continue;
        const float score = languageCandidateScore(candidate, language);
        // The strict comparison keeps the earlier candidate on a tie.
        if (!best || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    // A top reading that is not blank is viable against itself, so the fallback serves a blank top
    // reading, against which no candidate is viable.
    return best ? best : top;
}

QString withoutFrameMarks(const QString& line) {
    const auto isFrame = [](QStringView word) {
        // all_of is true for an empty range. Without this test the empty words that split makes of
        // repeated spaces would be removed and the spacing lost.
        if (word.isEmpty())
            return false;
        const auto only = [&](QStringView marks) {
            return std::all_of(word.begin(), word.end(), [&](QChar c) { return marks.contains(c); });
        };
        // One dash can be a table's empty value; a run of them is a rule.
        return only(u"|[]_") || (word.size() > 1 && only(u"-\u2012\u2013\u2014\u2015"));
    };
    QStringList words = line.split(u' ');
    const qsizetype before = words.size();
    words.removeIf([&](const QString& word) { return isFrame(word); });
    // A line that loses no word comes back untouched, outer spaces included; "| Save ——" becomes
    // "Save".
    return words.size() == before ? line : words.join(u' ').trimmed();
}

} // namespace OCRTextHeuristics
