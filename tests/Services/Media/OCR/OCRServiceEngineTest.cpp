/*
 * Tests how OCRService works through its recognition profiles: which pass ends a call, which
 * fallbacks follow, and which reading or error comes back at the end. A fake recognizer plays the
 * engine through a handler, and the tests check its recorded calls and the log entries beside the
 * result. Both records grow over a whole test, so later checks count on top of earlier requests.
 * ScoreAndAcceptance skips the passes and gives hand-made readings to the static scoring
 * functions. The last test runs two requests at once, on a service of its own for each case.
 */
#include "Services/Media/OCR/OCRService.h"
#include "support/FakeTextRecognizer.h"
#include "support/LogMatching.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using Result = FakeTextRecognizer::Result;

class OCRServiceEngineTest : public ::testing::Test {
protected:
    // Stands ready before the service runs, so that the tests can count passes by their log
    // entries as well as by the recognizer's calls.
    RecordingLogger logger;
    FakeTextRecognizer recognizer;
    // The service works through the recognizer's address, so the recognizer must be declared
    // first: members are destroyed in reverse order, and the service goes before it. The other
    // three slots stay null.
    OCRService service{{&recognizer, nullptr, nullptr, nullptr}};
    // Wider than tall and without any glyphs, so a request that runs out of profiles makes five
    // passes and no vertical one.
    QImage wide = [] {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }();

    // Without a language the request counts as automatic detection, logged as "auto".
    OCRRequest request(OCRContentType type = OCRContentType::interfaceText,
                       std::optional<QString> language = std::nullopt) const {
        return OCRRequest(wide, std::move(language), type);
    }
    // Plain passes read the normalised colour image; the contrast pass a grey one.
    static bool isContrastPass(const FakeTextRecognizer::Call& call) {
        // The grey format is the only trace of the contrast pass in a call, as it runs with the
        // same profile configurations as the plain passes.
        return call.image.format() == QImage::Format_Grayscale8;
    }
    // Finds the profile by comparing whole configurations, since a call carries no profile id. A
    // configuration that matches none gives an empty string, which then shows up as a gap in a
    // compared list of passes.
    static QString profileOf(const FakeTextRecognizer::Call& call) {
        // The profiles differ in their languages, words and detection; match the configuration.
        for (const auto* p : {&VisionOCRProfile::defaultInterface(), &VisionOCRProfile::cjkRecovery(),
                              &VisionOCRProfile::autoRecovery(), &VisionOCRProfile::japaneseInterface()})
            if (p->configuration() == call.configuration)
                return p->id;
        return VisionOCRProfile::code().configuration() == call.configuration ? QStringLiteral("code")
                                                                              : QString();
    }
};

// Long enough to be accepted at confidence 0.9 in the first pass; the short texts below are there
// to miss that.
const QString sentence = QStringLiteral("Preferences and shortcuts of the capture");

// A coroutine keeps its parameters, not a lambda's captures: those die at the first suspension.
QCoro::Task<> recordInto(OCRService* service, OCRRequest request,
                         std::optional<std::expected<OCRResult, OCRError>>* out) {
    // The coroutine owns the request but only borrows the service and the output, so both must
    // outlive it. The output is filled once, at the very end, so has_value() doubles as the sign
    // that the call is over.
    auto recognition = service->recognizeWithVision(std::move(request));
    *out = co_await recognition;
}

} // namespace

TEST_F(OCRServiceEngineTest, AnAcceptedFirstPassEndsTheCall) {
    // The handler answers alike in every pass, so the call count alone tells whether the service
    // stopped after the first one.
    recognizer.setHandler([](const auto&) { return Result{{FakeTextRecognizer::line(sentence, 0.9f)}}; });
    const auto result = service.recognizeWithVisionNow(request());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, sentence);
    EXPECT_EQ(result->profileID, QStringLiteral("default-interface"));
    EXPECT_EQ(result->engine, OCREngine::vision);
    EXPECT_EQ(recognizer.calls().size(), 1u);
    EXPECT_EQ(logger.entries(QStringLiteral("OCR started")).size(), 1u);
    EXPECT_TRUE(logger.entries(QStringLiteral("OCR fallback started")).empty());
    EXPECT_EQ(logger.entries(QStringLiteral("OCR started"))[0].context->value(QStringLiteral("language")),
              QStringLiteral("auto"));
}

// Text blocks were found, but none of them read as anything.
TEST_F(OCRServiceEngineTest, BlocksThatReadAsNothingRunEveryPass) {
    // No handler is set here and setBlankWhenEmpty stays off, which is the difference from the
    // next test: there the missing text blocks end the call after one pass.
    const auto result = service.recognizeWithVisionNow(request());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), OCRError::noTextFound());
    QStringList order;
    for (const auto& call : recognizer.calls())
        order.append((isContrastPass(call) ? QStringLiteral("contrast:") : QString()) + profileOf(call));
    // The order matters: three plain passes first, then the contrast image with the two recovery
    // profiles. The default profile is not repeated on the contrast image.
    EXPECT_EQ(order, (QStringList{"default-interface", "cjk-recovery", "auto-recovery",
                                  "contrast:cjk-recovery", "contrast:auto-recovery"}));
    const auto contrast = logger.entries(QStringLiteral("OCR contrast-enhanced recovery started"));
    ASSERT_EQ(contrast.size(), 1u);
    // The entry is written once for the whole contrast round and names its profiles in the order
    // they run.
    EXPECT_EQ(contrast[0].context->value(QStringLiteral("profiles")),
              QStringLiteral("cjk-recovery,auto-recovery"));
    const auto fallbacks = logger.entries(QStringLiteral("OCR fallback started"));
    ASSERT_FALSE(fallbacks.empty());
    // The last fallback is a contrast pass, which marks its language with a suffix.
    EXPECT_EQ(fallbacks.back().context->value(QStringLiteral("language")), QStringLiteral("auto+contrast"));
    // Each pass logs its own empty outcome: three plain and two contrast ones make five.
    EXPECT_EQ(logger.entries(QStringLiteral("OCR completed: no text found")).size(), 5u);
}

TEST_F(OCRServiceEngineTest, AnImageWithoutTextBlocksAnswersNoTextAfterOnePass) {
    // From here an empty answer also says that the image has no text blocks at all, so another
    // profile could find nothing more.
    recognizer.setBlankWhenEmpty(true);
    for (const auto type : {OCRContentType::interfaceText, OCRContentType::denseDocument}) {
        // The recognizer's calls add up over both rounds, so each round is measured from its own
        // start.
        const auto before = recognizer.calls().size();
        const auto result = service.recognizeWithVisionNow(request(type, QStringLiteral("ja")));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), OCRError::noTextFound());
        EXPECT_EQ(recognizer.calls().size(), before + 1);
    }
    EXPECT_TRUE(logger.entries(QStringLiteral("OCR contrast-enhanced recovery started")).empty());
    const auto done = logger.entries(QStringLiteral("OCR completed: no text found"));
    ASSERT_EQ(done.size(), 2u);
    // This field tells a blank image apart from blocks that could not be read.
    EXPECT_EQ(done[0].context->value(QStringLiteral("textBlocks")), QStringLiteral("none"));
}

TEST_F(OCRServiceEngineTest, EveryFailureEndsInTheLastError) {
    // Numbers the failures across passes, so the message shows which pass the final error came
    // from.
    int n = 0;
    recognizer.setHandler([&](const auto&) {
        return Result(std::unexpected(
            TextRecognizerError{TextRecognizerError::Code::failed, QStringLiteral("failure %1").arg(++n)}));
    });
    const auto result = service.recognizeWithVisionNow(request());
    ASSERT_FALSE(result);
    // A failing pass does not end the call. All five run, three plain and two contrast ones, and
    // the fifth error replaces the four before it.
    EXPECT_EQ(result.error(), OCRError::recognitionFailed(QStringLiteral("failure 5")));
    EXPECT_EQ(countEntriesStartingWith(logger, QStringLiteral("OCR recognition failed")), 5u);
    EXPECT_FALSE(logger.entries(QStringLiteral("OCR retrying with fallback profile after failure")).empty());
}

TEST_F(OCRServiceEngineTest, CodeIsAcceptedByConfidenceAndNeverRunsTheVerticalPass) {
    // A tall strip of two square glyphs would go to the vertical pass for other content.
    QImage tall(40, 140, QImage::Format_RGB32);
    // White ground with two black 24 px squares, at y 10 and y 60, leaves 26 empty rows between
    // them, like two characters set one below the other.
    tall.fill(Qt::white);
    QPainter painter(&tall);
    painter.fillRect(8, 10, 24, 24, Qt::black);
    painter.fillRect(8, 60, 24, 24, Qt::black);
    // Painting must be finished before the image is handed to a request.
    painter.end();
    // Short text scores below 0.42 (0.45 − 0.06 − 0.08), but its confidence reaches it.
    recognizer.setHandler(
        [](const auto&) { return Result{{FakeTextRecognizer::line(QStringLiteral("x}"), 0.45f)}}; });
    auto result = service.recognizeWithVisionNow(OCRRequest(tall, std::nullopt, OCRContentType::code));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->profileID, QStringLiteral("code"));
    EXPECT_EQ(recognizer.calls().size(), 1u);

    // An empty reading forces the service through all the passes that code has, which is where a
    // vertical pass would have to appear.
    recognizer.setHandler([](const auto&) { return Result{}; });
    EXPECT_FALSE(service.recognizeWithVisionNow(OCRRequest(tall, std::nullopt, OCRContentType::code)));
    EXPECT_TRUE(logger.entries(QStringLiteral("OCR vertical CJK recovery started")).empty());
    // The recognizer still holds the one call of the accepted reading above, hence the sum.
    EXPECT_EQ(recognizer.calls().size(), 1u + 3u); // code and its two plain fallbacks; no contrast list

    // The same strip as interface text does start the vertical pass. This proves that the strip
    // qualifies and that the content type kept it out above.
    ASSERT_TRUE(
        service.recognizeWithVisionNow(OCRRequest(tall, std::nullopt, OCRContentType::interfaceText)) ==
        std::unexpected(OCRError::noTextFound()));
    const auto vertical = logger.entries(QStringLiteral("OCR vertical CJK recovery started"));
    ASSERT_EQ(vertical.size(), 1u);
    // Width before height, in pixels of the source image.
    EXPECT_EQ(vertical[0].context->value(QStringLiteral("sourceSize")), QStringLiteral("40x140"));
}

// Tesseract reads the borders of buttons as glyphs beside their titles; code keeps its brackets.
TEST_F(OCRServiceEngineTest, ControlBordersAreDroppedOutsideCode) {
    // Three kinds of line: plain text, titles between borders, and borders alone.
    recognizer.setHandler([](const auto&) {
        return Result{{FakeTextRecognizer::line(sentence, 0.9f),
                       FakeTextRecognizer::line(QStringLiteral("|  Cancel  | |  Save  ]"), 0.9f),
                       FakeTextRecognizer::line(QStringLiteral("|  ]"), 0.9f)}};
    });
    const auto dialog = service.recognizeWithVisionNow(request());
    ASSERT_TRUE(dialog);
    // The line of borders alone has nothing left after cleaning and is dropped from the result, so
    // two of three remain.
    ASSERT_EQ(dialog->lines.size(), 2);
    // Three of the five spaces between the titles survive, so the two buttons stay visibly apart.
    EXPECT_EQ(dialog->lines[1].text, QStringLiteral("Cancel   Save"));
    const auto code = service.recognizeWithVisionNow(request(OCRContentType::code));
    ASSERT_TRUE(code);
    // For code the same marks may be operators or brackets, so both the line count and the text
    // stay as read.
    ASSERT_EQ(code->lines.size(), 3);
    EXPECT_EQ(code->lines[1].text, QStringLiteral("|  Cancel  | |  Save  ]"));
}

// Unlike a reading without lines, a line of spaces is still a candidate. It is never good enough
// to stop early, so all five passes run, and the call then succeeds with an empty text instead of
// noTextFound.
TEST_F(OCRServiceEngineTest, WhiteSpaceLinesAreTheLastResort) {
    recognizer.setHandler(
        [](const auto&) { return Result{{FakeTextRecognizer::line(QStringLiteral("   "), 0.9f)}}; });
    const auto result = service.recognizeWithVisionNow(request());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text.isEmpty());
    EXPECT_EQ(result->lines.size(), 1);
    EXPECT_EQ(recognizer.calls().size(), 5u);
    const auto last =
        logger.entries(QStringLiteral("OCR returning best available candidate after exhausting profiles"));
    ASSERT_EQ(last.size(), 1u);
    // The confidence of 0.9 does not help: with no meaningful character the score is zero.
    EXPECT_EQ(last[0].context->value(QStringLiteral("score")), QStringLiteral("0.000"));
}

// At these confidences "ab" is accepted by no pass, so the best candidate of all the passes is
// returned. A later one has to score strictly higher to replace the one held.
TEST_F(OCRServiceEngineTest, EqualScoresKeepTheEarlierPassAndAHigherOneWins) {
    // Equal readings everywhere: the plain pass's first candidate is returned.
    recognizer.setHandler(
        [](const auto&) { return Result{{FakeTextRecognizer::line(QStringLiteral("ab"), 0.2f)}}; });
    auto result = service.recognizeWithVisionNow(request());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->profileID, QStringLiteral("default-interface"));
    // A better reading in the contrast pass replaces it.
    recognizer.setHandler([](const FakeTextRecognizer::Call& call) {
        return Result{{FakeTextRecognizer::line(QStringLiteral("ab"), isContrastPass(call) ? 0.3f : 0.2f)}};
    });
    result = service.recognizeWithVisionNow(request());
    ASSERT_TRUE(result);
    // The contrast cjk-recovery pass runs earlier with the same 0.3. As a tie would have kept it,
    // auto-recovery must score higher for this Latin text.
    EXPECT_EQ(result->profileID, QStringLiteral("auto-recovery"));
    EXPECT_FLOAT_EQ(result->averageConfidence, 0.3f);
}

TEST_F(OCRServiceEngineTest, ScoreAndAcceptance) {
    const auto line = [](const char* text, float confidence) {
        return OCRTextLine{QString::fromUtf8(text), confidence, QRectF(0, 0, 1, 0.1)};
    };
    // Averages the line confidences as the result's own confidence. The list must not be empty, or
    // the division is 0 by 0.
    auto result = [](QList<OCRTextLine> lines, const char* text) {
        float sum = 0;
        for (const auto& l : lines)
            sum += l.confidence;
        return OCRResult{OCREngine::vision, {}, QString::fromUtf8(text), lines, sum / float(lines.size())};
    };
    // 0.5 + 0.75 + 1.0 = 2.25, and a third of that is 0.75.
    const auto three = result({line("a", 0.5f), line("b", 0.75f), line("c", 1.0f)}, "a\nb\nc");
    EXPECT_FLOAT_EQ(three.averageConfidence, 0.75f);
    const auto& ja = VisionOCRProfile::japaneseInterface();
    // The image can stay null, since scoring is handed a finished reading.
    const OCRRequest japanese(QImage(), QStringLiteral("ja"), OCRContentType::interfaceText);
    // 0.6 + 0.04 (4 to 11 meaningful) + 0.05 (CJK) + 0.08 (CJK profile) + 0.12 (expected script); density 4 →
    // none
    EXPECT_FLOAT_EQ(OCRService::score(result({line("設定画面", 0.6f)}, "設定画面"), ja, japanese), 0.89f);
    // No CJK at all under a CJK profile and language: −0.12 and −0.10.
    EXPECT_FLOAT_EQ(OCRService::score(result({line("Settings", 0.6f)}, "Settings"), ja, japanese),
                    0.6f + 0.04f - 0.12f - 0.10f);
    // Punctuation alone is refused whatever the numbers say: here the confidence is 1.0 and the
    // score passed in is 5.0.
    EXPECT_FALSE(OCRService::shouldAccept(result({line("-", 1.0f)}, "- …"), ja, japanese, 5.0f));
    const auto& defaults = VisionOCRProfile::defaultInterface();
    // The last argument is the score. The limit lies above 0.57 and no higher than 0.58, and
    // outside code the average confidence of 0.75 does not make up for a score below it.
    EXPECT_TRUE(OCRService::shouldAccept(three, defaults,
                                         OCRRequest(QImage(), {}, OCRContentType::interfaceText), 0.58f));
    EXPECT_FALSE(OCRService::shouldAccept(three, defaults,
                                          OCRRequest(QImage(), {}, OCRContentType::interfaceText), 0.57f));
}

// The first request (an 11 px image) holds its first pass until released; every other one reads.
TEST_F(OCRServiceEngineTest, ACallersNewerRequestCancelsOnlyItsOwnOlderOne) {
    // Only the addresses serve as callers' identities; the equal values play no part.
    const int panel = 0;
    const int capture = 0;
    struct Case {
        const char* name;
        const void* firstCaller;
        const void* secondCaller;
        bool firstCancelled;
    };
    // Cancelling needs two equal callers that are not null. Two null callers do not count as the
    // same one, so requests without a caller leave each other alone.
    const Case cases[] = {
        {"the same caller", &panel, &panel, true},
        {"another caller", &panel, &capture, false},
        {"no caller", &panel, nullptr, false},
        {"two requests of no caller", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        // A fresh recognizer and service for each case, so no request of an earlier case is left
        // to be cancelled.
        FakeTextRecognizer held;
        OCRService local{{&held, nullptr, nullptr, nullptr}};
        // The handler waits on these flags while the test goes on and sets them, so the two run on
        // different threads and the flags must be atomic.
        std::atomic_bool firstStarted = false;
        std::atomic_bool releaseFirst = false;
        held.setHandler([&](const FakeTextRecognizer::Call& call) -> Result {
            // The exchange lets just one pass wait. The later pass of the same small image falls
            // through and reads the sentence, which is how a first request that was not cancelled
            // still succeeds.
            if (call.image.width() == 11 && !firstStarted.exchange(true)) {
                while (!releaseFirst)
                    QThread::msleep(1);
                return Result{}; // on to the next profile, where a set cancel flag stops it
            }
            return Result{{FakeTextRecognizer::line(sentence, 0.9f)}};
        });
        // 11 px wide against 200 for the second request, so the handler can tell the two apart by
        // width.
        QImage small(11, 11, QImage::Format_RGB32);
        small.fill(Qt::white);
        OCRRequest first(small, std::nullopt, OCRContentType::interfaceText);
        first.caller = c.firstCaller;
        OCRRequest second = request();
        second.caller = c.secondCaller;
        std::optional<std::expected<OCRResult, OCRError>> firstResult;
        auto firstTask = recordInto(&local, first, &firstResult);
        // The first request must be inside its pass before the second starts; otherwise there
        // might be no older one to cancel.
        ASSERT_TRUE(waitUntil([&] { return firstStarted.load(); })) << c.name;
        // This finishes while the first pass is still held, so a waiting request must not block
        // another one.
        auto secondResult = QCoro::waitFor(local.recognizeWithVision(second));
        // Released only now, when a cancellation by the second request has already been made and
        // the first meets it at its next profile.
        releaseFirst = true;
        ASSERT_TRUE(waitUntil([&] { return firstResult.has_value(); })) << c.name;
        EXPECT_TRUE(secondResult) << c.name;
        if (c.firstCancelled) {
            ASSERT_FALSE(*firstResult) << c.name;
            EXPECT_EQ(firstResult->error().kind, OCRError::Kind::cancelled) << c.name;
            // The provider-level check must see the cancellation through the wrapping error type
            // too.
            EXPECT_TRUE(isCancelled(OCRProviderError(firstResult->error()))) << c.name;
            // Silently: a cancelled pass logs no recognition failure.
            EXPECT_TRUE(logger.entries(QStringLiteral("OCR recognition failed")).empty()) << c.name;
        } else {
            ASSERT_TRUE(*firstResult) << c.name;
            EXPECT_EQ((*firstResult)->text, sentence) << c.name;
        }
    }
}
