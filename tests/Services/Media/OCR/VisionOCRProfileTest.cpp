/*
 * Checks how a request's content type and language select a recognition profile and its two
 * ordered fallback lists, then checks the settings those profiles carry. One table drives the
 * selection: a request is built, resolved to a primary profile, and that primary is handed back in
 * to obtain the recovery and enhanced recovery lists. The remaining tests pin down word lists,
 * layout and language settings, error texts and the raw strings of the enums.
 */
#include "Services/Media/OCR/VisionOCRProfile.h"
#include "Services/Media/OCR/OCREngine.h"
#include "Services/Media/OCR/OCRError.h"

#include <gtest/gtest.h>

namespace {

// Keeps the list order, so comparing the ids checks the order of the fallbacks as well as their
// membership.
QStringList ids(const QList<VisionOCRProfile>& profiles) {
    QStringList list;
    for (const auto& p : profiles)
        list.append(p.id);
    return list;
}

} // namespace

TEST(VisionOCRProfileTest, ResolutionAndFallbacks) {
    struct Case {
        OCRContentType type;
        std::optional<QString> language;
        const char* primary;
        QStringList recovery;
        QStringList enhanced;
    };
    using T = OCRContentType;
    // Shared by the Vietnamese and German rows, where the default profile is not the primary and
    // so comes first among the fallbacks.
    const QStringList latin{"default-interface", "auto-recovery", "cjk-recovery"};
    // In these rows the primary never reappears in its own fallback lists. Code content wins over
    // the language: "ja" still gives the code profile, with no enhanced recovery. A dense document
    // depends on the language: "en" resolves to default-interface, "de-AT" to the German profile,
    // but "pt-BR" or no language to dense-document. Region tags such as "zh-HK" and "ko-KR" still
    // reach a language profile.
    const Case cases[] = {
        {T::code, "ja", "code", {"default-interface", "auto-recovery"}, {}},
        {T::denseDocument,
         std::nullopt,
         "dense-document",
         {"cjk-recovery", "auto-recovery"},
         {"auto-recovery", "cjk-recovery", "default-interface"}},
        {T::interfaceText,
         "pt-BR",
         "default-interface",
         {"cjk-recovery", "auto-recovery"},
         {"cjk-recovery", "auto-recovery"}},
        {T::denseDocument,
         "pt-BR",
         "dense-document",
         {"cjk-recovery", "auto-recovery"},
         {"auto-recovery", "cjk-recovery", "default-interface"}},
        {T::interfaceText,
         "zh-HK",
         "traditional-chinese-interface",
         {"cjk-recovery", "auto-recovery"},
         {"cjk-recovery", "auto-recovery", "default-interface"}},
        {T::interfaceText,
         "en-GB",
         "default-interface",
         {"cjk-recovery", "auto-recovery"},
         {"cjk-recovery", "auto-recovery"}},
        {T::denseDocument,
         "en",
         "default-interface",
         {"cjk-recovery", "auto-recovery"},
         {"cjk-recovery", "auto-recovery"}},
        {T::interfaceText, "vi", "vietnamese-interface", latin, latin},
        {T::denseDocument, "de-AT", "german-interface", latin, latin},
        {T::interfaceText,
         "ko-KR",
         "korean-interface",
         {"cjk-recovery", "auto-recovery"},
         {"cjk-recovery", "auto-recovery", "default-interface"}},
    };
    for (const auto& c : cases) {
        // The image is null, so the expected profiles follow from type and language alone.
        const OCRRequest request(QImage(), c.language, c.type);
        const auto primary = VisionOCRProfile::resolve(request);
        const QString label = toRaw(c.type) + u' ' + c.language.value_or(QStringLiteral("none"));
        EXPECT_EQ(primary.id, QString::fromUtf8(c.primary)) << label.toStdString();
        EXPECT_EQ(ids(VisionOCRProfile::recoveryProfiles(request, primary)), c.recovery)
            << label.toStdString();
        EXPECT_EQ(ids(VisionOCRProfile::enhancedRecoveryProfiles(request, primary)), c.enhanced)
            << label.toStdString();
    }
}

TEST(VisionOCRProfileTest, RecognizerSettings) {
    const auto defaults = VisionOCRProfile::defaultInterface().configuration();
    EXPECT_TRUE(defaults.recognitionLanguages.isEmpty());
    EXPECT_TRUE(defaults.automaticallyDetectsLanguage);
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(defaults.customWords.size(), 8);
    EXPECT_EQ(defaults.customWords.front(), QStringLiteral("Zelk Rovozizoro"));
    EXPECT_EQ(defaults.layout, TextRecognitionConfiguration::Layout::automatic);

    const auto code = VisionOCRProfile::code();
    // The code profile has its own shorter list, six words against eight, though both begin with
    // the same word.
    EXPECT_EQ(code.customWords.size(), 6);
    EXPECT_EQ(code.customWords.front(), QStringLiteral("Zelk Rovozizoro"));
    EXPECT_FALSE(code.usesLanguageCorrection);
    EXPECT_EQ(code.configuration().layout, TextRecognitionConfiguration::Layout::singleBlock);

    // Taking these addresses compiles because the functions return references, so the loop reads
    // the profiles without copying them.
    for (const auto* p : {&VisionOCRProfile::vietnameseInterface(), &VisionOCRProfile::cjkRecovery(),
                          &VisionOCRProfile::autoRecovery(), &VisionOCRProfile::denseDocument()}) {
        // Compares just the first eight words: a profile may add its own after the shared ones,
        // but a changed order or a shorter list fails.
        EXPECT_EQ(p->customWords.mid(0, 8), defaults.customWords) << p->id.toStdString();
        EXPECT_TRUE(p->minimumTextHeight) << p->id.toStdString();
    }
    EXPECT_EQ(VisionOCRProfile::vietnameseInterface().recognitionLanguages, (QStringList{"vi-VT", "en-US"}));
    EXPECT_TRUE(VisionOCRProfile::japaneseInterface().prefersCJKContent);
    EXPECT_FLOAT_EQ(VisionOCRProfile::autoRecovery().minimumAcceptableConfidence, 0.38f);
}

TEST(OCRErrorTest, DescriptionsAndRawValues) {
    EXPECT_EQ(OCRError::recognitionFailed(QStringLiteral("engine gone")).localizedDescription(),
              QStringLiteral("OCR recognition failed: engine gone"));
    EXPECT_EQ(OCRError::noTextFound().localizedDescription(),
              QStringLiteral("No text found in the selected area"));
    // Raw values match exactly, including case, so "Code" and an empty string give no value
    // instead of a default.
    EXPECT_EQ(fromRaw<OCRContentType>(u"code"), OCRContentType::code);
    EXPECT_FALSE(fromRaw<OCRContentType>(u"Code"));
    EXPECT_FALSE(fromRaw<OCRContentType>(u""));
    EXPECT_EQ(toRaw(OCREngine::remote), QStringLiteral("remote"));
}
