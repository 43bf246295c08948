#pragma once

#include "OCRProvider.h"
#include "VisionOCRProfile.h"

#include <QCoroTask>
#include <map>
#include <memory>
#include <mutex>

class OCRKeychainStoring;
class URLSessionProtocol;
class UserDefaults;

// The one service through which the system turns an image into text. recognize() hands a request
// to the engine the user selected; the on-device engine is this class's own multi-pass
// recognizer over the platform text recognizer.
class OCRService {
public:
    struct Dependencies {
        TextRecognizer* recognizer = nullptr;
        UserDefaults* defaults = nullptr;
        OCRKeychainStoring* keychainStore = nullptr;
        URLSessionProtocol* session = nullptr;
    };

    explicit OCRService(Dependencies dependencies);
    static OCRService& shared();

    // The recognized text, untrimmed.
    QCoro::Task<std::expected<QString, OCRProviderError>>
    recognizeText(QImage image, std::optional<QString> preferredLanguage, OCRContentType contentType);
    QCoro::Task<OCRProviderResult> recognize(OCRRequest request);

    // The on-device engine, on the shared thread pool. A newer request of a caller cancels that
    // caller's older one still running, which ends with OCRError::Kind::cancelled.
    QCoro::Task<std::expected<OCRResult, OCRError>> recognizeWithVision(OCRRequest request);
    // The same on the calling thread.
    std::expected<OCRResult, OCRError> recognizeWithVisionNow(const OCRRequest& request,
                                                              const std::atomic_bool* cancel = nullptr);

    struct Candidate {
        OCRResult result;
        float score = 0;
    };
    static float score(const OCRResult& result, const VisionOCRProfile& profile, const OCRRequest& request);
    static bool shouldAccept(const OCRResult& result, const VisionOCRProfile& profile,
                             const OCRRequest& request, float qualityScore);
    static QImage normalizedImageForVision(const QImage& image);
    // Grey, stronger contrast, sharpened luminance; dark-mode images come out dark on light.
    static std::optional<QImage> makeContrastEnhancedImage(const QImage& image);
    static QList<VisionOCRProfile> uniqueProfiles(const QList<VisionOCRProfile>& profiles);

private:
    struct PassSummary {
        std::optional<OCRResult> acceptedResult;
        std::optional<Candidate> bestCandidate;
        std::optional<OCRError> lastError;
        bool cancelled = false;
        bool foundNoTextBlocks = false; // the layout analysis found no text: no other reading will
    };

    PassSummary runRecognitionPass(const OCRRequest& request, const QList<VisionOCRProfile>& profiles,
                                   const QString& languageContext, const std::atomic_bool* cancel);
    std::expected<OCRResult, OCRError> recognize(const OCRRequest& request, const VisionOCRProfile& profile,
                                                 const QString& languageContext, bool isFallback,
                                                 const std::atomic_bool* cancel, bool* cancelled,
                                                 bool* foundNoTextBlocks);
    static std::optional<Candidate> betterCandidate(const std::optional<Candidate>& first,
                                                    const std::optional<Candidate>& second);

    Dependencies m_deps;
    std::mutex m_mutex;
    // Cancel flags of the newest on-device recognition of each caller.
    std::map<const void*, std::shared_ptr<std::atomic_bool>> m_running;
};
