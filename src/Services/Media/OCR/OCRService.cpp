/*
 * Turns an image into text, either through the provider that the stored selection resolves to or
 * with the multi-pass on-device recognizer. The on-device path normalises the image, then runs up
 * to three passes: the plain image, a contrast-enhanced one and one rearranged for vertical CJK
 * text. Each pass tries its profiles in order, scores what they read and stops at the first
 * acceptable result; otherwise the best-scoring candidate is carried on and returned at the end.
 * Callers share one map of cancel flags, guarded by a mutex, while the recognition itself runs
 * without the lock.
 */
#include "OCRService.h"

#include "OCRModelResolver.h"
#include "OCRTextHeuristics.h"
#include "OCRTextLayout.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/Networking/URLSession.h"
#include "Services/Security/OCRKeychainStore.h"
#include "VerticalCJKTextNormalizer.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace {

constexpr auto category = DiagnosticLogCategory::ocr;

// Fixed to three decimals so that scores line up in the log: 0.66 becomes "0.660".
QString fixed3(double value) {
    return QString::number(value, 'f', 3);
}

QString joinedIDs(const QList<VisionOCRProfile>& profiles) {
    QStringList ids;
    for (const auto& p : profiles)
        ids.append(p.id);
    return ids.join(u',');
}

} // namespace

// Copies the pointers and owns none of them, so the objects must outlive the service. The
// selection path dereferences the defaults, key store and session, and the on-device path the
// recognizer.
OCRService::OCRService(Dependencies dependencies) : m_deps(dependencies) {}

OCRService& OCRService::shared() {
    // Declared before the service that points to it: function-local statics are destroyed in
    // reverse order, so the store outlives the service.
    static OCRKeychainStore keychain;
    static OCRService service(
        {&TextRecognizer::shared(), &UserDefaults::standard(), &keychain, &URLSession::shared()});
    return service;
}

QCoro::Task<std::expected<QString, OCRProviderError>>
OCRService::recognizeText(QImage image, std::optional<QString> preferredLanguage,
                          OCRContentType contentType) {
    // Checked before an engine is chosen, so a null bitmap fails the same way whichever model is
    // selected. A request built here has no caller, so it neither cancels another one nor gets
    // cancelled by a newer one.
    if (image.isNull()) {
        logErrorMessage(category, QStringLiteral("NSImage to CGImage conversion failed"));
        co_return std::unexpected(OCRProviderError(OCRError::imageConversionFailed()));
    }
    auto recognition = recognize(OCRRequest(std::move(image), std::move(preferredLanguage), contentType));
    auto result = co_await recognition;
    if (!result)
        co_return std::unexpected(result.error());
    co_return result->text;
}

QCoro::Task<OCRProviderResult> OCRService::recognize(OCRRequest request) {
    // Built for each request, so a changed selection applies from the next recognition on, while
    // one already running keeps the provider it started with.
    OCRModelResolver resolver(*m_deps.defaults, *this, *m_deps.keychainStore, *m_deps.session);
    const auto resolution = resolver.resolveStoredSelection();
    // This shared pointer lives in the coroutine frame and keeps the provider alive while its
    // recognition is suspended.
    std::shared_ptr<OCRProvider> provider = resolution.provider;
    auto recognition = provider->recognize(std::move(request));
    co_return co_await recognition;
}

// Registers a cancel flag under the caller, runs the blocking recognizer on the thread pool and
// removes the flag afterwards. The lock is taken in two short scopes and is not held across the
// co_await, where the coroutine may suspend for long.
QCoro::Task<std::expected<OCRResult, OCRError>> OCRService::recognizeWithVision(OCRRequest request) {
    auto cancel = std::make_shared<std::atomic_bool>(false);
    const void* caller = request.caller;
    if (caller) {
        std::lock_guard lock(m_mutex);
        // operator[] creates an empty pointer for a caller seen for the first time, hence the null
        // check. Signalling the old flag and storing the new one under a single lock keeps two
        // simultaneous requests of one caller from both taking themselves for the newest.
        auto& running = m_running[caller];
        if (running)
            running->store(true);
        running = cancel;
    }
    // The job holds its own copies of the request and of the shared flag, so both stay valid even
    // when the map entry is replaced. It captures the service by plain pointer, so the service
    // must outlive the job.
    auto job =
        QtConcurrent::run([this, request, cancel] { return recognizeWithVisionNow(request, cancel.get()); });
    auto result = co_await job;
    if (caller) {
        std::lock_guard lock(m_mutex);
        // Erases the entry only if it still holds this request's flag. If B replaced A, A finds
        // B's flag when it finishes and leaves it, so a later request C can still cancel B.
        if (const auto found = m_running.find(caller); found != m_running.end() && found->second == cancel)
            m_running.erase(found);
    }
    co_return result;
}

// Works through the passes from cheapest to most specialised, returning at once on an accepted
// result or a cancellation. The profiles are resolved from the original request, while the
// recognizer gets the normalised image. A null cancel pointer means the work cannot be cancelled
// from here.
std::expected<OCRResult, OCRError> OCRService::recognizeWithVisionNow(const OCRRequest& request,
                                                                      const std::atomic_bool* cancel) {
    const QImage normalized = normalizedImageForVision(request.image);
    const VisionOCRProfile primary = VisionOCRProfile::resolve(request);
    const QString languageContext = request.preferredLanguageIdentifier.value_or(QStringLiteral("auto"));
    const OCRRequest base = request.withImage(normalized);

    // The primary profile goes first because order is priority: a pass stops at its first accepted
    // result, and removing duplicates keeps the earliest occurrence.
    QList<VisionOCRProfile> plain{primary};
    plain += VisionOCRProfile::recoveryProfiles(request, primary);
    plain = uniqueProfiles(plain);
    const PassSummary first = runRecognitionPass(base, plain, languageContext, cancel);
    // The pass sets lastError whenever it sets either of these flags, so dereferencing it below is
    // valid. A later change to the pass must keep the two together.
    if (first.acceptedResult)
        return *first.acceptedResult;
    // Nothing on the image looks like text: the other profiles and images would read the same.
    if (first.cancelled || first.foundNoTextBlocks)
        return std::unexpected(*first.lastError);
    std::optional<Candidate> best = first.bestCandidate;
    std::optional<OCRError> lastError = first.lastError;

    const auto enhancedProfiles =
        uniqueProfiles(VisionOCRProfile::enhancedRecoveryProfiles(request, primary));
    if (!enhancedProfiles.isEmpty()) {
        if (const auto enhanced = makeContrastEnhancedImage(normalized)) {
            logInfo(category, QStringLiteral("OCR contrast-enhanced recovery started"),
                    LogContext{{QStringLiteral("sourceProfile"), primary.id},
                               {QStringLiteral("profiles"), joinedIDs(enhancedProfiles)}});
            const PassSummary contrast =
                runRecognitionPass(request.withImage(*enhanced), enhancedProfiles,
                                   languageContext + QStringLiteral("+contrast"), cancel);
            // Merged before the checks below so that a weak reading from this pass can still win
            // at the end, even if its last profile failed.
            best = betterCandidate(best, contrast.bestCandidate);
            if (contrast.acceptedResult)
                return *contrast.acceptedResult;
            if (contrast.cancelled)
                return std::unexpected(*contrast.lastError);
            // A pass without an error leaves the earlier one in place, so the reported reason is
            // the latest failure that actually occurred.
            if (contrast.lastError)
                lastError = contrast.lastError;
        }
    }

    // Source code skips this pass. For other content it depends on the normaliser returning an
    // image, and it starts from the normalised bitmap, not from the contrast-enhanced one.
    if (request.contentType != OCRContentType::code) {
        if (const auto vertical = VerticalCJKTextNormalizer::normalizedImage(normalized)) {
            // The rearranged image has not been read by any profile yet, so the plain and the
            // enhanced recovery profiles are all tried on it.
            QList<VisionOCRProfile> all{primary};
            all += VisionOCRProfile::recoveryProfiles(request, primary);
            all += VisionOCRProfile::enhancedRecoveryProfiles(request, primary);
            all = uniqueProfiles(all);
            logInfo(category, QStringLiteral("OCR vertical CJK recovery started"),
                    LogContext{{QStringLiteral("sourceProfile"), primary.id},
                               {QStringLiteral("sourceSize"), LogText::size(normalized.size())},
                               {QStringLiteral("normalizedSize"), LogText::size(vertical->size())},
                               {QStringLiteral("profiles"), joinedIDs(all)}});
            const PassSummary verticalPass = runRecognitionPass(
                request.withImage(*vertical), all, languageContext + QStringLiteral("+vertical-cjk"), cancel);
            best = betterCandidate(best, verticalPass.bestCandidate);
            if (verticalPass.acceptedResult)
                return *verticalPass.acceptedResult;
            if (verticalPass.cancelled)
                return std::unexpected(*verticalPass.lastError);
            if (verticalPass.lastError)
                lastError = verticalPass.lastError;
        }
    }

    // A reading below the acceptance threshold is preferred to an error. Errors are returned only
    // when no profile in any pass produced a result.
    if (best) {
        logWarning(category,
                   QStringLiteral("OCR returning best available candidate after exhausting profiles"),
                   LogContext{{QStringLiteral("profile"), best->result.profileID},
                              {QStringLiteral("confidence"), fixed3(best->result.averageConfidence)},
                              {QStringLiteral("score"), fixed3(best->score)}});
        return best->result;
    }
    return std::unexpected(lastError.value_or(OCRError::noTextFound()));
}

// Tries the profiles in order on one image and reports everything the caller needs to decide how
// to go on. bestCandidate is filled even when nothing is accepted, and lastError may come from a
// profile that failed before or after the best one. The language context serves only the log.
OCRService::PassSummary OCRService::runRecognitionPass(const OCRRequest& request,
                                                       const QList<VisionOCRProfile>& profiles,
                                                       const QString& languageContext,
                                                       const std::atomic_bool* cancel) {
    PassSummary summary;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const VisionOCRProfile& profile = profiles[i];
        const bool hasNext = i + 1 < profiles.size();
        // Reset for each profile, since the call below only ever sets these flags to true.
        bool cancelled = false;
        bool noTextBlocks = false;
        const auto result =
            recognize(request, profile, languageContext, i > 0, cancel, &cancelled, &noTextBlocks);
        // Both flags come with an error result, so error() is valid here. Stopping now spares the
        // remaining profiles, and the summary keeps any candidate found so far.
        if (cancelled || noTextBlocks) {
            summary.cancelled = cancelled;
            summary.foundNoTextBlocks = noTextBlocks;
            summary.lastError = result.error();
            return summary;
        }
        if (result) {
            const float quality = score(*result, profile, request);
            // The strict comparison lets the earlier profile win a tie, in keeping with the order
            // of the list.
            if (!summary.bestCandidate || quality > summary.bestCandidate->score)
                summary.bestCandidate = Candidate{*result, quality};
            if (shouldAccept(*result, profile, request, quality)) {
                summary.acceptedResult = *result;
                return summary;
            }
            if (hasNext)
                logWarning(category,
                           QStringLiteral("OCR retrying with fallback profile after low-confidence result"),
                           LogContext{{QStringLiteral("profile"), profile.id},
                                      {QStringLiteral("confidence"), fixed3(result->averageConfidence)},
                                      {QStringLiteral("score"), fixed3(quality)}});
        } else {
            summary.lastError = result.error();
            if (hasNext)
                logWarning(category, QStringLiteral("OCR retrying with fallback profile after failure"),
                           LogContext{{QStringLiteral("failedProfile"), profile.id},
                                      {QStringLiteral("nextProfile"), profiles[i + 1].id},
                                      {QStringLiteral("reason"), result.error().localizedDescription()}});
        }
    }
    return summary;
}

// Runs one profile over one image and builds a result from the observations that survive
// filtering. The two output flags set apart the failures that should end a pass from those where
// the next profile may do better; both pointers must be valid, as they are written without a
// check. isFallback changes only the log message.
std::expected<OCRResult, OCRError> OCRService::recognize(const OCRRequest& request,
                                                         const VisionOCRProfile& profile,
                                                         const QString& languageContext, bool isFallback,
                                                         const std::atomic_bool* cancel, bool* cancelled,
                                                         bool* foundNoTextBlocks) {
    logInfo(category, isFallback ? QStringLiteral("OCR fallback started") : QStringLiteral("OCR started"),
            LogContext{{QStringLiteral("width"), QString::number(request.image.width())},
                       {QStringLiteral("height"), QString::number(request.image.height())},
                       {QStringLiteral("profile"), profile.id},
                       {QStringLiteral("language"), languageContext},
                       {QStringLiteral("contentType"), toRaw(request.contentType)}});
    TextRecognitionReport report;
    const auto observations =
        m_deps.recognizer->recognize(request.image, profile.configuration(), cancel, &report);
    if (!observations) {
        const TextRecognizerError& error = observations.error();
        // Handled apart from real failures: a cancellation is expected when a newer request
        // arrives, so it is not logged as an error.
        if (error.code == TextRecognizerError::Code::cancelled) {
            *cancelled = true;
            return std::unexpected(OCRError::cancelled(OCRError::recognizerDescription(error)));
        }
        DiagnosticLogger::shared().logError(
            category,
            DiagnosticError(QStringLiteral("TextRecognizer"), qint64(error.code), error.description()),
            QStringLiteral("OCR recognition failed"), LogContext{{QStringLiteral("profile"), profile.id}});
        return std::unexpected(OCRError::recognitionFailed(OCRError::recognizerDescription(error)));
    }
    QList<OCRTextLine> lines;
    for (const auto& observation : *observations) {
        // The heuristics may reject an observation altogether, so there can be fewer lines than
        // observations, or none.
        const auto candidate = OCRTextHeuristics::bestTextCandidate(observation, request);
        if (!candidate)
            continue;
        // Code keeps its brackets and rules; elsewhere they are the borders of controls.
        const QString text = request.contentType == OCRContentType::code
                                 ? candidate->string
                                 : OCRTextHeuristics::withoutFrameMarks(candidate->string);
        if (text.isEmpty() && !candidate->string.isEmpty())
            continue; // a line of borders only
        lines.append(OCRTextLine{text, candidate->confidence, observation.boundingBox});
    }
    // Only an empty observation list together with a report of no text blocks ends the pass. If
    // blocks were seen, or observations were found but all filtered out, the flag stays false and
    // another profile gets its turn.
    if (lines.isEmpty()) {
        *foundNoTextBlocks = observations->isEmpty() && !report.foundTextBlocks;
        logWarning(category, QStringLiteral("OCR completed: no text found"),
                   LogContext{{QStringLiteral("profile"), profile.id},
                              {QStringLiteral("textBlocks"),
                               report.foundTextBlocks ? QStringLiteral("some") : QStringLiteral("none")}});
        return std::unexpected(OCRError::noTextFound());
    }
    // Sorting must come before formatting, because the text is built from the lines in the order
    // given.
    lines = OCRTextLayout::sortLinesForReadingOrder(lines);
    const QString text = OCRTextLayout::formatText(lines, request);
    float sum = 0;
    for (const auto& line : lines)
        sum += line.confidence;
    // A plain mean over lines, so a short line weighs as much as a long one: 0.9 and 0.5 give 0.7.
    // The empty list has already returned above, so the divisor is at least 1.
    const float average = sum / float(lines.size());
    logInfo(category, QStringLiteral("OCR completed"),
            LogContext{{QStringLiteral("profile"), profile.id},
                       {QStringLiteral("lines"), QString::number(lines.size())},
                       {QStringLiteral("chars"), QString::number(text.size())},
                       {QStringLiteral("confidence"), fixed3(average)}});
    return OCRResult{OCREngine::vision, profile.id, text, lines, average};
}

// Starts from the average confidence and adds or subtracts fixed amounts for length, density and
// script, so that readings by different profiles can be compared. The value is not clamped and may
// leave the range 0 to 1. For example, 12 meaningful characters on one line at confidence 0.5,
// with no CJK text or preference, score 0.5 + 0.10 + 0.06 = 0.66.
float OCRService::score(const OCRResult& result, const VisionOCRProfile& profile, const OCRRequest& request) {
    using namespace OCRTextHeuristics;
    const QString t = result.text.trimmed();
    if (t.isEmpty())
        return 0;
    const int m = meaningfulCharacterCount(t);
    const int c = cjkCharacterCount(t);
    const int n = int(result.lines.size());
    const auto lang = normalizedLanguage(request);
    float value = result.averageConfidence;
    // Longer readings earn more, as a few stray characters can be read with high confidence and
    // still be noise. The branches exclude each other: 24 characters add 0.18, 23 add 0.10 and 3
    // cost 0.06.
    if (m > 23)
        value += 0.18f;
    else if (m >= 12)
        value += 0.10f;
    else if (m >= 4)
        value += 0.04f;
    else
        value -= 0.06f;
    // Average meaningful characters per line; max keeps the divisor at 1 when a result has no
    // lines. Text scattered in fragments is penalised: 3 characters over 3 lines give 1.0, below
    // 1.5, and lose 0.08.
    const float density = float(m) / float(std::max(n, 1));
    if (density >= 10)
        value += 0.06f;
    if (density < 1.5f)
        value -= 0.08f;
    if (c > 0)
        value += 0.05f;
    // Adds to the bonus above, so CJK text read by a profile meant for it gains 0.13 in total,
    // while such a profile that finds none loses 0.12.
    if (c > 0 && profile.prefersCJKContent)
        value += 0.08f;
    if (c == 0 && profile.prefersCJKContent)
        value -= 0.12f;
    // Applies only when the request names a CJK language. Text with some CJK characters but not
    // the expected script is left unchanged. With no CJK characters and no expected script, a
    // profile preferring CJK loses 0.12 above and 0.10 here, 0.22 altogether.
    if (lang && isCJKLanguage(*lang)) {
        const bool expected = containsExpectedScript(*lang, t);
        if (expected)
            value += 0.12f;
        else if (c == 0)
            value -= 0.10f;
    }
    return value;
}

// Decides whether a pass may stop at this result. Text without a single meaningful character is
// refused however confident the recognizer was.
bool OCRService::shouldAccept(const OCRResult& result, const VisionOCRProfile& profile,
                              const OCRRequest& request, float qualityScore) {
    const QString t = result.text.trimmed();
    if (t.isEmpty() || OCRTextHeuristics::meaningfulCharacterCount(t) == 0)
        return false;
    // Code is judged by raw confidence, so length and script bonuses cannot lift it over the
    // threshold. With a threshold of 0.6, a reading at confidence 0.5 that scores 0.66 would be
    // refused as code but accepted as other content.
    if (request.contentType == OCRContentType::code)
        return profile.minimumAcceptableConfidence <= result.averageConfidence;
    return profile.minimumAcceptableConfidence <= qualityScore;
}

std::optional<OCRService::Candidate> OCRService::betterCandidate(const std::optional<Candidate>& first,
                                                                 const std::optional<Candidate>& second) {
    // On equal scores the first argument wins. Callers pass the earlier best first, so a later
    // pass has to be strictly better to replace it.
    if (first && second)
        return second->score > first->score ? second : first;
    return first ? first : second;
}

// Keeps the first occurrence of each profile and the order of the rest, which the passes rely on
// as priority. The linear search per profile suits short lists.
QList<VisionOCRProfile> OCRService::uniqueProfiles(const QList<VisionOCRProfile>& profiles) {
    QList<VisionOCRProfile> unique;
    for (const auto& profile : profiles)
        if (!unique.contains(profile))
            unique.append(profile);
    return unique;
}

// Gives the recognizer one pixel layout whatever format the caller supplied. The dimensions do not
// change. When conversion fails the original is returned, so a null input comes back null.
QImage OCRService::normalizedImageForVision(const QImage& image) {
    QImage normalized = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (normalized.isNull()) {
        logWarning(category,
                   QStringLiteral("OCR image normalization produced no output; using original image"),
                   LogContext{{QStringLiteral("width"), QString::number(image.width())},
                              {QStringLiteral("height"), QString::number(image.height())}});
        return image;
    }
    return normalized;
}

// Prepares a second version of the image for text the plain pass could not read well. The order
// matters: contrast is raised first, the brightness measured on that outcome decides the
// inversion, and sharpening comes last. Returns nothing for a null image or a failed conversion,
// and the caller then skips the pass.
std::optional<QImage> OCRService::makeContrastEnhancedImage(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        return std::nullopt;
    const int w = gray.width();
    const int h = gray.height();
    // Colour controls: saturation 0, contrast 1.32 around the middle grey, brightness +0.02.
    qint64 sum = 0;
    for (int y = 0; y < h; ++y) {
        // scanLine detaches shared pixel data, so the caller's image stays untouched even if it
        // was already in this grey format.
        uchar* row = gray.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Grey 100 becomes 96 and grey 128 becomes 133, while black comes out at about -36 and
            // white at about 301; the clamp brings those two back to 0 and 255.
            const double v = (row[x] / 255.0 - 0.5) * 1.32 + 0.5 + 0.02;
            row[x] = uchar(std::clamp(int(std::lround(v * 255)), 0, 255));
            sum += row[x];
        }
    }
    // Dark-mode interfaces: the recognizer reads dark text on a light ground best.
    if (w > 0 && h > 0 && double(sum) / (double(w) * h) < 128)
        gray.invertPixels();
    // Luminance sharpening, 0.45 of the difference to a 3×3 box blur.
    QImage sharpened = gray.copy();
    // Reads from gray and writes to the copy, so that each blur sees unsharpened neighbours; in a
    // single buffer the row above would already be changed. The outermost pixels lack a full 3×3
    // neighbourhood and keep their copied values, and an image under 3 pixels wide or high is not
    // sharpened at all.
    for (int y = 1; y + 1 < h; ++y) {
        const uchar* above = gray.constScanLine(y - 1);
        const uchar* row = gray.constScanLine(y);
        const uchar* below = gray.constScanLine(y + 1);
        uchar* out = sharpened.scanLine(y);
        for (int x = 1; x + 1 < w; ++x) {
            const int blur = (above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x] + row[x + 1] +
                              below[x - 1] + below[x] + below[x + 1]) /
                             9;
            // A pixel of 200 among eight of 100 has a blur of 1000 / 9 = 111 and becomes 200 +
            // 0.45 × 89, rounded to 240. In a flat area the difference is 0 and nothing changes.
            out[x] = uchar(std::clamp(int(std::lround(row[x] + 0.45 * (row[x] - blur))), 0, 255));
        }
    }
    return sharpened;
}
