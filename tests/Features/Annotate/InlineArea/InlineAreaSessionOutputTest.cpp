/*
 * Follows a finished drawing out of the session: to the clipboard, to a file, to a pinned panel or
 * into another capture mode. The session's outputs are replaced with coroutines and a target
 * object that only record what they receive, so no real clipboard, file or sound is involved.
 * Rendering and delivery go on after the call that starts them, so the tests wait for a recorded
 * effect before they check the rest. The order matters as well: some actions report a result and
 * close the panels at once, others leave the session open or finish only on success.
 */
#include "InlineAreaSessionFixture.h"

#include "support/WaitUntil.h"

#include <QCoroTask>

namespace {

// Records what reaches the panels, the other modes and the toasts.
struct RecordingTargets : InlineAreaOutputTargets {
    // Kept in order of arrival, so a test can ask for the latest call as well as whether one came
    // at all.
    QStringList calls;
    QImage image;
    QRectF rect;
    std::optional<QRectF> handOffRect;
    void pin(const QImage& i, double, const QRectF& frame) override {
        calls << "pin";
        image = i;
        rect = frame;
    }
    void recognizeText(const QImage& i, const QRectF& r) override {
        calls << "text";
        image = i;
        rect = r;
    }
    void detectQRCode(const QImage&, const QRectF&) override { calls << "qr"; }
    void translate(const QImage&, const QRectF&) override { calls << "translate"; }
    void captureText() override { calls << "text capture"; }
    void captureScrolling(std::optional<QRectF> r) override {
        calls << "scrolling";
        handOffRect = r;
    }
    void startRecording(std::optional<QRectF> r) override {
        calls << "recording";
        handOffRect = r;
    }
    void notify(InlineAreaOutputNotice n) override {
        // The last branch takes in every notice that is neither of the two named ones.
        calls << (n == InlineAreaOutputNotice::savedToClipboard  ? "saved toast"
                  : n == InlineAreaOutputNotice::copyImageFailed ? "copy failed toast"
                                                                 : "render failed toast");
    }
};

} // namespace

class InlineAreaSessionOutputTest : public InlineAreaSessionTest {
protected:
    RecordingTargets targets;
    std::vector<QImage> copied;
    bool clipboardWorks = true;
    CaptureDownloadOutcome nextDownload = CaptureDownloadOutcome::saved(QUrl::fromLocalFile("/tmp/shot.png"));
    int downloads = 0;
    int sounds = 0;

    std::unique_ptr<InlineAreaAnnotateSession> annotatingSession() {
        auto s = makeSession();
        InlineAreaAnnotateSession::Outputs outputs;
        // The body never awaits, so the task has finished by the time the call returns. Waiting in
        // the tests is for the session's own work around it.
        outputs.copyBitmap = [this](QImage image, double) -> QCoro::Task<bool> {
            copied.push_back(image);
            co_return clipboardWorks;
        };
        outputs.download = [this](QImage, double, ImageFormat,
                                  CaptureContext) -> QCoro::Task<CaptureDownloadOutcome> {
            ++downloads;
            co_return nextDownload;
        };
        outputs.playCaptureSound = [this] { ++sounds; };
        outputs.targets = &targets;
        s->setOutputs(outputs);
        drag(*s, {100, 100}, {300, 250});
        AnnotationProperties p;
        p.strokeColor = Qt::green;
        p.strokeWidth = 4;
        s->state().saveState();
        // Annotation coordinates run up from the bottom of the selection, image rows run down. In
        // an image 150 high, y 20 to 80 therefore lands on rows 130 to 70.
        s->state().document().addAnnotation(
            {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(20, 20, 60, 60), p});
        return s;
    }
};

TEST_F(InlineAreaSessionOutputTest, ReturnCopiesTheDrawingAndClosesAtOnce) {
    auto s = annotatingSession();
    EXPECT_TRUE(s->handleKeyEvent(KeyEvent{KeyEvent::Type::keyDown, 36, 0, "\r", false},
                                  InlineAreaKeySource::local, false, true));
    // The result and the close come from the key press itself, before the image has been copied.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind(), CaptureResult::Kind::copiedToClipboard);
    EXPECT_EQ(closeCount, 1);
    s.reset(); // the closed panels release the session before the copy is rendered
    // The sound is the last step of a successful copy, so once it has played the copied image is
    // there to be checked.
    ASSERT_TRUE(waitUntil([&] { return sounds == 1; }));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].deviceIndependentSize(), QSizeF(200, 150));
    // The rectangle is drawn over the frozen red pixels.
    EXPECT_NE(copied[0].pixelColor(20, 150 - 20), QColor(Qt::red));
    // Column 100 is to the right of the rectangle, which ends at 80, and row 10 is above it, so
    // the frozen red must show through untouched.
    EXPECT_EQ(copied[0].pixelColor(100, 10), QColor(Qt::red));
}

TEST_F(InlineAreaSessionOutputTest, CopyAndStayKeepsDrawingAndReportsAFailedClipboard) {
    auto s = annotatingSession();
    s->copyCurrentImage();
    ASSERT_TRUE(waitUntil([&] { return targets.calls.contains("saved toast"); }));
    // Staying open means no result is reported and no capture sound is played; the toast is the
    // only answer.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(sounds, 0);
    clipboardWorks = false;
    s->copyCurrentImage();
    ASSERT_TRUE(waitUntil([&] { return targets.calls.contains("copy failed toast"); }));
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);
}

TEST_F(InlineAreaSessionOutputTest, DownloadCompletesOnlyWhenTheFileIsSaved) {
    auto s = annotatingSession();
    nextDownload = CaptureDownloadOutcome::cancelled();
    auto cancelled = s->download();
    // The counter goes up as soon as the download is asked for, so the task must be ready too:
    // only then has the session dealt with the outcome, and a missing result means something.
    ASSERT_TRUE(waitUntil([&] { return downloads == 1 && cancelled.isReady(); }));
    EXPECT_TRUE(results.empty());
    nextDownload = CaptureDownloadOutcome::failed(CaptureError::saveFailed("disk full"));
    auto failed = s->download();
    ASSERT_TRUE(waitUntil([&] { return downloads == 2 && failed.isReady(); }));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(s->phase(), InlineAreaAnnotatePhase::annotating);

    nextDownload = CaptureDownloadOutcome::saved(QUrl::fromLocalFile("/tmp/shot.png"));
    // The same session is used a third time, now through the shortcut, which shows that the
    // cancelled and the failed attempt left it able to finish.
    EXPECT_TRUE(s->handleKeyEvent(KeyEvent{KeyEvent::Type::keyDown, 1, EventFlags::command, "s", false},
                                  InlineAreaKeySource::local, false, true));
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].isSuccess());
    EXPECT_EQ(results[0].url(), QUrl::fromLocalFile("/tmp/shot.png"));
    EXPECT_EQ(sounds, 1);
}

TEST_F(InlineAreaSessionOutputTest, PinAndPanelsGetTheRenderedDrawingAtTheSelection) {
    auto s = annotatingSession();
    s->showImageToText();
    ASSERT_TRUE(waitUntil([&] { return targets.calls.contains("text"); }));
    // The selection spans y 100 to 250 from the top of a display 800 high. Measured upward its
    // lower edge is at 800 - 250 = 550.
    EXPECT_EQ(targets.rect, QRectF(100, 550, 200, 150)); // the selection in screen coordinates
    EXPECT_EQ(targets.image.deviceIndependentSize(), QSizeF(200, 150));
    EXPECT_TRUE(results.empty());

    auto pinning = s->pinToScreen();
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(targets.calls.last(), "pin");
    EXPECT_EQ(targets.rect, QRectF(100, 550, 200, 150));
    // Pinning ends the session, but as a cancelled capture: the image has gone to the pin, and no
    // file or copy is reported.
    EXPECT_EQ(results[0].error(), CaptureError::cancelled());
}

TEST_F(InlineAreaSessionOutputTest, HandOffsPassTheSelectionAfterTheOverlayCloses) {
    auto s = annotatingSession();
    s->switchToScrollshot();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(closeCount, 1);
    EXPECT_TRUE(targets.calls.isEmpty()); // not before the overlay has gone
    ASSERT_TRUE(waitUntil([&] { return targets.calls.contains("scrolling"); }));
    EXPECT_EQ(targets.handOffRect, QRectF(100, 550, 200, 150));

    results.clear();
    // This session has had no drag, so it is still selecting when it hands over to recording.
    auto selecting = makeSession();
    InlineAreaAnnotateSession::Outputs outputs;
    outputs.targets = &targets;
    selecting->setOutputs(outputs);
    selecting->switchToRecord();
    ASSERT_TRUE(waitUntil([&] { return targets.calls.contains("recording"); }));
    // The scrolling hand-off above left a rectangle in this field, so finding it empty shows that
    // recording was called with none.
    EXPECT_EQ(targets.handOffRect, std::nullopt); // recording makes its own selection
    selecting->readQRCode();                      // nothing while selecting
    EXPECT_FALSE(targets.calls.contains("qr"));
}
