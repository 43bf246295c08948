#pragma once

#include "OCRRequest.h"
#include "Platform/TextRecognition/TextRecognizer.h"

#include <optional>

// Judgements about recognized text that depend on its script and on the user's language. Text is
// examined Unicode scalar by scalar; languages are the normalised identifiers of
// AppLanguageManager::normalizedLanguageIdentifier ("zh-Hans", "vi", …).
namespace OCRTextHeuristics {

bool isCJKScalar(char32_t scalar);
bool isKanaScalar(char32_t scalar);
bool isHangulScalar(char32_t scalar);

bool isCJKLanguage(const QString& language);
bool shouldPreferDiacriticCandidates(const std::optional<QString>& language);

// Letters, marks and digits, and CJK, kana and Hangul scalars; never white space.
int meaningfulCharacterCount(const QString& text);
// Ideographs, kana and Hangul together.
int cjkCharacterCount(const QString& text);
// Whether the text holds a scalar of the script a CJK language expects.
bool containsExpectedScript(const QString& language, const QString& text);

// Combining marks after canonical decomposition.
int diacriticMarkCount(const QString& text);
// Case-, accent- and width-insensitive form without white space.
QString foldedForDiacriticComparison(const QString& text);
bool containsVietnameseToneOrVowelMark(const QString& text);

bool isViableDiacriticAlternative(const RecognizedTextCandidate& candidate,
                                  const RecognizedTextCandidate& topCandidate);
float languageCandidateScore(const RecognizedTextCandidate& candidate,
                             const std::optional<QString>& language);

// The reading of a line to keep: the top one, unless the language is written with accents and an
// alternative keeps accents the top reading dropped. Nothing when the line has no reading.
std::optional<RecognizedTextCandidate> bestTextCandidate(const RecognizedTextObservation& observation,
                                                         const OCRRequest& request);

// The line without the words that are only the edges of controls read as glyphs: a button's or a
// cell's border comes out as "|", "]", "_" or "——" beside the text it frames. Spacing is kept.
QString withoutFrameMarks(const QString& line);

// The request's preferred language, normalised.
std::optional<QString> normalizedLanguage(const OCRRequest& request);

} // namespace OCRTextHeuristics
