#pragma once

#include "OCRRequest.h"
#include "Platform/TextRecognition/TextRecognizer.h"

#include <QList>
#include <QStringList>
#include <optional>

// A named bundle of recognizer settings with the score at which a pass made with it is accepted.
// Profiles compare by `id` only.
struct VisionOCRProfile {
    QString id;
    QStringList recognitionLanguages;
    QStringList customWords;
    bool usesLanguageCorrection = true;
    bool automaticallyDetectsLanguage = false;
    std::optional<float> minimumTextHeight;
    float minimumAcceptableConfidence = 0;
    bool prefersCJKContent = false;

    bool operator==(const VisionOCRProfile& other) const { return id == other.id; }

    // The recognizer settings of this profile. Code is read as one block so that indentation
    // and line structure survive; everything else lets the recognizer find the layout.
    TextRecognitionConfiguration configuration() const;

    static const VisionOCRProfile& defaultInterface();
    static const VisionOCRProfile& vietnameseInterface();
    static const VisionOCRProfile& spanishInterface();
    static const VisionOCRProfile& russianInterface();
    static const VisionOCRProfile& frenchInterface();
    static const VisionOCRProfile& germanInterface();
    static const VisionOCRProfile& japaneseInterface();
    static const VisionOCRProfile& koreanInterface();
    static const VisionOCRProfile& simplifiedChineseInterface();
    static const VisionOCRProfile& traditionalChineseInterface();
    static const VisionOCRProfile& denseDocument();
    static const VisionOCRProfile& cjkRecovery();
    static const VisionOCRProfile& autoRecovery();
    static VisionOCRProfile code();

    // The primary profile of a request.
    static VisionOCRProfile resolve(const OCRRequest& request);
    // Fallbacks on the plain image after the primary one.
    static QList<VisionOCRProfile> recoveryProfiles(const OCRRequest& request,
                                                    const VisionOCRProfile& primary);
    // Profiles tried on the contrast-enhanced image.
    static QList<VisionOCRProfile> enhancedRecoveryProfiles(const OCRRequest& request,
                                                            const VisionOCRProfile& primary);
};
