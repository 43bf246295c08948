/*
 * Runs the text-capture flow with scripted recognizers and checks what reaches the clipboard, the
 * report, the toasts, the sounds and the link prompt. A run starts captureOCR, delivers an area
 * and waits until the area selection is no longer active; only then are the recorded lists
 * compared. Text and QR codes are two independent sources, so many cases let one of them fail,
 * stay empty or hang while the other still delivers. The last test keeps the fake recognizers but
 * sends real pixels through the fixture's own overlay.
 */
#include "RecognitionFakes.h"

#include "Platform/Foundation/OnDemandModule.h"
#include "Platform/TextRecognition/TextRecognizer.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Media/OCR/OCRError.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

// The toasts are compared with English literals, so the tests must not depend on the language of
// the machine.
ZR_TESTS_IN_ENGLISH();

namespace {

using Toast = RecognitionFakes::Toast;

OCRProviderResult recognized(const QString& text) {
    OCRResult r;
    r.text = text;
    return r;
}

// It has no duration, because it has to stay up until the outcome replaces it or the flow
// dismisses it.
const Toast kProgress{"Capturing…", AppToastStyle::info, std::nullopt, AppToastVariant::compact,
                      AppToastIconMode::spinner};

// The members depend on their order: the fixture holds lambdas that point into fakes, so fakes is
// declared first and destroyed last. For the same reason a run must stay where it was built.
struct TextCaptureRun {
    RecognitionFakes fakes;
    std::unique_ptr<ViewModelFixture> f;

    explicit TextCaptureRun(std::function<void(RecognitionFakes&)> setUp) {
        // Has to come before the fixture is built, because install copies the deadline at that
        // moment.
        setUp(fakes);
        f = std::make_unique<ViewModelFixture>(
            [this](ScreenCaptureViewModel::Dependencies& d) { fakes.install(d); });
    }
    // The default rectangle has fractions on purpose: 120.7 × 40.2 must be logged as 120x40.
    bool run(std::optional<QRectF> rect = QRectF(10, 10, 120.7, 40.2)) {
        f->viewModel->captureOCR();
        return fakes.select(*f->viewModel, rect);
    }
};

} // namespace

TEST(TextCapture, ClipboardOutcomeToastAndSoundFollowTheSourcesAndSettings) {
    struct Case {
        const char* name;
        std::function<void(RecognitionFakes&)> setUp;
        QStringList clipboard;
        std::optional<OCRCaptureOutcome> report;
        Toast finalToast;
        std::vector<QuickAccessSound> sounds;
        std::vector<QList<QUrl>> links;
    };
    const Toast copiedToast{"Copied to clipboard", AppToastStyle::success, 2.0, AppToastVariant::compact,
                            AppToastIconMode::symbol};
    const Toast noTextToast{"No text found in the selected area", AppToastStyle::warning, 2.5,
                            AppToastVariant::compact, AppToastIconMode::symbol};
    const Toast qrOnlyToast{L10n::OCR::qrTextOnlyUnsupported(), AppToastStyle::warning, 2.5,
                            AppToastVariant::compact, AppToastIconMode::symbol};
    using Codes = QRCodeDetectionResult;
    const auto code = RecognitionFakes::code;
    OnDemandModule recognizerModule(QStringLiteral("Text recognition"),
                                    QStringLiteral("/nonexistent/zurivedizoduvu-textrecognition.so"),
                                    "entry");
    // The error text comes from a load that really fails, so the row for the missing recognizer
    // tests the loader's own sentence and not a copy that could drift away from it.
    const QString missingModule = recognizerModule.offer<int>().error();
    const Case cases[] = {
        {"payload inside the text",
         [&](RecognitionFakes& r) {
             // The payload already occurs in the text, so it is not added again and the clipboard
             // holds just "abc".
             r.text = recognized("abc");
             r.codes = Codes{{code("abc")}, 0};
         },
         {"abc"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"abc"}},
         copiedToast,
         {},
         {}},
        {"payload after the text",
         [&](RecognitionFakes& r) {
             // The text is trimmed from "  abc \n" to "abc" before the payload is appended after a
             // blank line and a heading.
             r.text = recognized("  abc \n");
             r.codes = Codes{{code("xyz")}, 0};
         },
         {"abc\n\nQR Codes:\nxyz"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"abc\n\nQR Codes:\nxyz"}},
         copiedToast,
         {},
         {}},
        {"a web address in a QR code alone",
         [&](RecognitionFakes& r) {
             // A single payload without any text is copied bare, with no heading, so that an
             // address can be pasted as it is. It is also offered as a link.
             r.codes = Codes{{code("https://example.com/menu")}, 0};
         },
         {"https://example.com/menu"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"https://example.com/menu"}},
         copiedToast,
         {},
         {{QUrl("https://example.com/menu")}}},
        {"two payloads, no text",
         [&](RecognitionFakes& r) {
             // From two payloads on the heading comes back even without text, with one payload on
             // each line.
             r.codes = Codes{{code("one"), code("two")}, 0};
         },
         {"QR Codes:\none\ntwo"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"QR Codes:\none\ntwo"}},
         copiedToast,
         {},
         {}},
        {"only a QR code without text content",
         [&](RecognitionFakes& r) {
             // The list is empty but the count is 1: a code was seen that has no text to copy.
             // This sets the flag in NoText and selects a warning of its own.
             r.codes = Codes{{}, 1};
         },
         {},
         OCRCaptureOutcome{OCRCaptureOutcome::NoText{true}},
         qrOnlyToast,
         {QuickAccessSound::failure},
         {}},
        {"nothing at all",
         [&](RecognitionFakes&) {},
         {},
         OCRCaptureOutcome{OCRCaptureOutcome::NoText{false}},
         noTextToast,
         {QuickAccessSound::failure},
         {}},
        {"QR detector fails, text still copied",
         [&](RecognitionFakes& r) {
             // A broken detector is not mentioned to the user as long as the text gives a result.
             r.text = recognized("hello");
             r.codes = std::unexpected(BarcodeReaderError{QStringLiteral("reader broke")});
         },
         {"hello"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"hello"}},
         copiedToast,
         {},
         {}},
        {"recognition fails, payload still copied",
         [&](RecognitionFakes& r) {
             // The same rule the other way round: the engine's failure stays silent because a
             // payload was found.
             r.text = std::unexpected(OCRProviderError(OCRError::recognitionFailed("engine down")));
             r.codes = Codes{{code("xyz")}, 0};
         },
         {"xyz"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"xyz"}},
         copiedToast,
         {},
         {}},
        {"the recognizer is not installed",
         [&](RecognitionFakes& r) {
             // Here neither source delivers. The report still says NoText, but the toast is an
             // error that names the missing file, in the regular size and with the longer display
             // time for errors.
             r.text =
                 std::unexpected(OCRProviderError(OCRError::recognitionFailed(OCRError::recognizerDescription(
                     {TextRecognizerError::Code::engineUnavailable, missingModule}))));
         },
         {},
         OCRCaptureOutcome{OCRCaptureOutcome::NoText{false}},
         {L10n::Common::installationPartMissing(
              QStringLiteral("/nonexistent/zurivedizoduvu-textrecognition.so")),
          AppToastStyle::error, AppToastManager::errorSeconds, AppToastVariant::regular,
          AppToastIconMode::symbol},
         {QuickAccessSound::failure},
         {}},
        {"notifications on: the recognized sound",
         [&](RecognitionFakes& r) {
             // The success sound depends on this setting; the other rows that copy something
             // expect silence.
             r.text = recognized("abc");
             r.notificationsEnabled = true;
         },
         {"abc"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"abc"}},
         copiedToast,
         {QuickAccessSound::ocrSuccess},
         {}},
        {"four links: the first three offered",
         [&](RecognitionFakes& r) { r.text = recognized("a.com b.com c.com d.com"); },
         {"a.com b.com c.com d.com"},
         OCRCaptureOutcome{OCRCaptureOutcome::TextCopied{"a.com b.com c.com d.com"}},
         copiedToast,
         {},
         {{QUrl("http://a.com"), QUrl("http://b.com"), QUrl("http://c.com")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextCaptureRun t(c.setUp);
        ASSERT_TRUE(t.run());
        EXPECT_EQ(t.fakes.copied, c.clipboard);
        ASSERT_EQ(t.fakes.reports.size(), 1u);
        // The kinds are compared first and the contents below. If the kinds differ, std::get on
        // the expected value throws, so the row fails there as well.
        EXPECT_EQ(t.fakes.reports[0].value.index(), c.report->value.index());
        if (auto* copied = std::get_if<OCRCaptureOutcome::TextCopied>(&t.fakes.reports[0].value)) {
            EXPECT_EQ(copied->text, std::get<OCRCaptureOutcome::TextCopied>(c.report->value).text);
        }
        if (auto* none = std::get_if<OCRCaptureOutcome::NoText>(&t.fakes.reports[0].value)) {
            EXPECT_EQ(none->hasUnsupportedQRPayloads,
                      std::get<OCRCaptureOutcome::NoText>(c.report->value).hasUnsupportedQRPayloads);
        }
        // One toast shown and one update mean that the progress toast itself turns into the
        // outcome, with no second toast beside it.
        EXPECT_EQ(t.fakes.shown, std::vector<Toast>{kProgress});
        EXPECT_EQ(t.fakes.updated, std::vector<Toast>{c.finalToast});
        EXPECT_EQ(t.fakes.sounds, c.sounds);
        EXPECT_EQ(t.fakes.links, c.links);
        // The indicator must be switched off again in every row, including those in which a
        // recognizer failed.
        EXPECT_EQ(t.fakes.processing, (std::vector<bool>{true, false}));
        EXPECT_EQ(t.fakes.selectionsCancelled, 1);
        EXPECT_TRUE(t.f->logger.contains("OCR area selected"));
        EXPECT_EQ(t.f->logger.entries("OCR area selected").front().context->value("size"), "120x40");
    }
}

TEST(TextCapture, LinkDetectionSettingAndTheVisibleTrayIcon) {
    struct Case {
        const char* name;
        // An invalid value means that the key is not written at all. Only a stored Boolean false
        // turns the prompt off; the text "no" counts as if nothing were stored.
        QVariant linkDetection;
        bool trayVisible;
        size_t linkPrompts;
        size_t toasts;
    };
    const Case cases[] = {
        {"stored false: no prompt", false, false, 0, 1},
        {"absent: links offered", {}, false, 1, 1},
        {"not a Boolean: links offered", QStringLiteral("no"), false, 1, 1},
        {"tray icon visible: no toast at all", true, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextCaptureRun t([&](RecognitionFakes& r) {
            r.text = recognized("see example.com");
            // With the icon visible neither the progress nor the outcome toast appears, so both
            // lists must stay empty. The link prompt does not depend on the icon.
            r.statusItemVisible = c.trayVisible;
        });
        if (c.linkDetection.isValid())
            t.f->defaults.set("ocr.linkDetectionEnabled", c.linkDetection);
        ASSERT_TRUE(t.run());
        EXPECT_EQ(t.fakes.links.size(), c.linkPrompts);
        EXPECT_EQ(t.fakes.shown.size(), c.toasts);
        EXPECT_EQ(t.fakes.updated.size(), c.toasts);
    }
}

TEST(TextCapture, CaptureFailuresEndTheRunWithTheirToastsAndTheFailureSound) {
    {
        TextCaptureRun t([](RecognitionFakes& r) {
            // Here the capture itself reports an error. The block below uses the other way to come
            // back without pixels: a success that holds no image.
            r.captured = std::unexpected(CaptureFailure(CaptureError::captureFailed("grab refused")));
        });
        ASSERT_TRUE(t.run());
        // Built by the same call that the flow's error goes through, so the test checks that the
        // description is passed on unchanged and not how it is worded.
        const QString description =
            CaptureFailure(CaptureError::captureFailed("grab refused")).localizedDescription();
        EXPECT_EQ(t.fakes.updated,
                  (std::vector<Toast>{{description, AppToastStyle::error, 2.5, AppToastVariant::compact,
                                       AppToastIconMode::symbol}}));
        ASSERT_EQ(t.fakes.reports.size(), 1u);
        EXPECT_EQ(std::get<OCRCaptureOutcome::Failed>(t.fakes.reports[0].value).errorDescription,
                  description);
        EXPECT_EQ(t.fakes.sounds, std::vector<QuickAccessSound>{QuickAccessSound::failure});
        EXPECT_FALSE(t.f->logger.entriesWithPrefix("OCR capture failed").empty());
        EXPECT_EQ(t.fakes.processing, (std::vector<bool>{true, false}));
    }
    {
        TextCaptureRun t([](RecognitionFakes& r) { r.captured = std::optional<CapturedSelectionImage>(); });
        ASSERT_TRUE(t.run());
        // Without an image the progress toast is dismissed and a new regular one is shown, whereas
        // the error above rewrites the existing toast. This path also sends no report.
        EXPECT_EQ(t.fakes.shown,
                  (std::vector<Toast>{kProgress,
                                      {"Unable to capture the selected area.", AppToastStyle::error, 2.5,
                                       AppToastVariant::regular, AppToastIconMode::symbol}}));
        EXPECT_EQ(t.fakes.dismissed, 1);
        EXPECT_TRUE(t.fakes.reports.empty());
        EXPECT_EQ(t.fakes.sounds, std::vector<QuickAccessSound>{QuickAccessSound::failure});
    }
}

TEST(TextCapture, CancellingTheSelectionLeavesEverythingUntouchedAndFreesTheGuard) {
    TextCaptureRun t([](RecognitionFakes& r) { r.text = recognized("abc"); });
    // run returns true here as well: it tells that the flow has ended, not that something was
    // recognized.
    ASSERT_TRUE(t.run(std::nullopt));
    EXPECT_TRUE(t.fakes.copied.isEmpty());
    EXPECT_TRUE(t.fakes.reports.empty());
    EXPECT_TRUE(t.fakes.shown.empty());
    EXPECT_TRUE(t.f->logger.contains("OCR capture cancelled"));
    // The next capture may start at once.
    ASSERT_TRUE(t.run());
    EXPECT_EQ(t.fakes.copied, QStringList{"abc"});
}

TEST(TextCapture, ASecondStartWhileOneRunsIsRefused) {
    TextCaptureRun t([](RecognitionFakes& r) { r.text = recognized("abc"); });
    t.f->viewModel->captureOCR();
    // The first flow is still waiting for its area, so this call is turned away with a log line.
    // The single report at the end shows that it was not queued for later either.
    t.f->viewModel->captureOCR();
    EXPECT_EQ(t.f->logger.entries("captureOCR blocked: area selection active").size(), 1u);
    ASSERT_TRUE(t.fakes.select(*t.f->viewModel, QRectF(0, 0, 50, 50)));
    EXPECT_EQ(t.fakes.reports.size(), 1u);
}

TEST(TextCapture, AHangingRecognitionEndsAtTheDeadlineOrOnCancel) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "deadline");
        TextCaptureRun t([cancel](RecognitionFakes& r) {
            // A minute is far beyond the 3000 given to the wait below, so in this round only the
            // cancel can end the flow in time.
            if (cancel)
                r.deadline = std::chrono::milliseconds(60000);
            r.hangingText = std::make_shared<QPromise<OCRProviderResult>>();
            // Started but never given a result, so the coroutine that awaits the future stays
            // suspended.
            r.hangingText->start();
            r.codes = QRCodeDetectionResult{{RecognitionFakes::code("xyz")}, 0};
        });
        t.f->viewModel->captureOCR();
        ASSERT_TRUE(waitUntil([&] { return bool(t.fakes.pendingSelection); }));
        // Called directly, because select would wait for the end of the flow and leave no room to
        // cancel in between.
        t.fakes.pendingSelection(
            AreaSelectionResult(AreaSelectionTarget::fromRect({0, 0, 50, 50}), 1, SelectionMode::screenshot));
        t.fakes.pendingSelection = nullptr;
        if (cancel) {
            // The indicator goes on once processing has begun. The extra turn of the event loop
            // then lets the flow reach its wait for the recognizers before the cancel arrives.
            ASSERT_TRUE(waitUntil([&] { return t.fakes.processing.size() == 1; }));
            QCoreApplication::processEvents();
            t.f->viewModel->cancelTextRecognition();
        }
        // The limit leaves ample room for the default deadline of 200 milliseconds.
        ASSERT_TRUE(waitUntil([&] { return !t.f->viewModel->isAreaSelectionActive(); }, 3000));
        // What the other source found still reaches the clipboard.
        EXPECT_EQ(t.fakes.copied, QStringList{"xyz"});
        // A late answer changes nothing.
        t.fakes.hangingText->addResult(recognized("late"));
        // Finishing wakes whatever still waits on the future. The clipboard and the report count
        // must stay as they were, which shows that the flow no longer listens.
        t.fakes.hangingText->finish();
        QCoreApplication::processEvents();
        EXPECT_EQ(t.fakes.copied, QStringList{"xyz"});
        EXPECT_EQ(t.fakes.reports.size(), 1u);
    }
}

// Through the area flows' own overlay: the pixels come from the stills taken at mouse-up, or are
// captured anew once the overlay is down when a desktop option refuses the stills.
TEST(TextCapture, TheSharedOverlayHandsOverTheStillsOrAFreshGrab) {
    for (const bool hideIcons : {false, true}) {
        SCOPED_TRACE(hideIcons ? "fresh grab" : "mouse-up stills");
        RecognitionFakes fakes;
        fakes.text = recognized("abc");
        // Filled by the replaced recognizer and declared before the fixture that holds the
        // reference. It lets the test look at the pixels that really reached the recognition.
        QImage recognizedImage;
        ViewModelFixture f([&](ScreenCaptureViewModel::Dependencies& d) {
            fakes.install(d);
            // Cleared after install, so that the selection and the grab fall back to the view
            // model's own overlay and the fake backend, while the clipboard and the toasts are
            // still recorded.
            d.recognition.startSelection = nullptr;
            d.recognition.cancelSelection = nullptr;
            d.recognition.takeMouseUpSnapshots = nullptr;
            d.recognition.captureSelection = nullptr;
            d.recognition.recognizeText = [&](OCRRequest request) -> QCoro::Task<OCRProviderResult> {
                recognizedImage = request.image;
                co_return recognized("abc");
            };
        });
        // Left half green, right half yellow.
        auto display = FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {320, 200}, 1, Qt::green, true);
        for (int y = 0; y < display.image.height(); ++y)
            for (int x = 160; x < 320; ++x)
                display.image.setPixelColor(x, y, Qt::yellow);
        f.backend.setDisplays({display});
        f.defaults.set(QStringLiteral("hideDesktopIcons"), hideIcons);
        f.viewModel->captureOCR();
        ASSERT_TRUE(waitUntil([&] { return f.selection->isPresenting(); }));
        // The area runs from x = 140 to 180 across the colour change at 160, so its first 20
        // columns are green and the last 20 yellow. Pixel 10 then comes from x = 150 and pixel 30
        // from x = 170; a crop shifted by more than 10 would fail one of the two checks.
        f.selection->areaSelectionWindowDidSelectRect(f.selection->window(1), QRectF(140, 100, 40, 50));
        ASSERT_TRUE(waitUntil([&] { return !f.viewModel->isAreaSelectionActive(); }));
        EXPECT_FALSE(f.selection->isPresenting());
        EXPECT_EQ(fakes.copied, QStringList{"abc"});
        ASSERT_EQ(recognizedImage.size(), QSize(40, 50));
        EXPECT_EQ(recognizedImage.pixelColor(10, 25), QColor(Qt::green));
        EXPECT_EQ(recognizedImage.pixelColor(30, 25), QColor(Qt::yellow));
        // Both ways yield the same pixels, so only the log tells which one was taken.
        EXPECT_EQ(f.logger.contains("Mouse-up fast snapshots grabbed"), !hideIcons);
    }
}
