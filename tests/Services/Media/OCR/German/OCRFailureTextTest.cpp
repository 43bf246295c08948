/*
 * Checks that the recognizer's errors reach the user wholly in German. A global test environment
 * switches the process language before any test runs; each case then sends an error from a fake
 * recognizer through OCRService and compares the finished sentence.
 */
#include "Services/Media/OCR/OCRService.h"
#include "Shared/Localization/L10n.h"
#include "support/FakeTextRecognizer.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

namespace {

struct GermanEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(L10n::setProcessLanguage(QStringLiteral("de"))); }
};
// Registered while static variables are initialised, thus before the tests start. GoogleTest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const germanEnvironment =
    ::testing::AddGlobalTestEnvironment(new GermanEnvironment);

} // namespace

// The recognizer's reason inside "OCR recognition failed: %@" is German too, not English.
TEST(OCRFailureTextGerman, TheRecognizersReasonIsTranslated) {
    using Code = TextRecognizerError::Code;
    struct Case {
        TextRecognizerError error;
        const char* text;
    };
    // The second case carries a detail, which is appended in brackets; with an empty detail the
    // brackets must vanish too.
    const Case cases[] = {
        {{Code::engineUnavailable, {}},
         "Texterkennung fehlgeschlagen: Die Texterkennung ist nicht verfügbar"},
        {{Code::engineUnavailable, QStringLiteral("eng.traineddata")},
         "Texterkennung fehlgeschlagen: Die Texterkennung ist nicht verfügbar (eng.traineddata)"},
        {{Code::invalidImage, {}}, "Texterkennung fehlgeschlagen: Das Bild kann nicht gelesen werden"},
        {{Code::failed, {}}, "Texterkennung fehlgeschlagen: Die Texterkennung ist fehlgeschlagen"},
    };
    RecordingLogger logger;
    for (const auto& c : cases) {
        // Hands back the case's error for any request, so the service has only to wrap it.
        FakeTextRecognizer recognizer(
            [&](const auto&) { return FakeTextRecognizer::Result(std::unexpected(c.error)); });
        OCRService service({&recognizer, nullptr, nullptr, nullptr});
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        const auto result =
            service.recognizeWithVisionNow(OCRRequest(image, std::nullopt, OCRContentType::interfaceText));
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().localizedDescription(), QString::fromUtf8(c.text));
    }
    // Cancellation is checked directly on the description, without the "fehlgeschlagen" prefix of
    // the cases above.
    EXPECT_EQ(OCRError::recognizerDescription({Code::cancelled, {}}),
              QStringLiteral("Die Erkennung wurde abgebrochen"));
}
