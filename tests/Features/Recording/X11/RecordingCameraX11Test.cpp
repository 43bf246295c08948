// A recording with the camera on, through the real recorder and the coordinator on the test
// display, with the camera double in the camera slot: the bubble's picture in the bottom-right of
// the movie and the screen everywhere else, the label while the camera is unplugged, the picture
// back once it is plugged in, and neither a bubble nor an open device after the stop.
#include "Features/Recording/Camera/RecordingCameraOverlayWindow.h"
#include "Features/Recording/Camera/RecordingCameraPreviewView.h"
#include "Features/Recording/Components/RecordingScreens.h"
#include "Features/Recording/Managers/RecordingCoordinator.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeKeyboard.h"
#include "support/ImagePsnr.h"
#include "support/MovieFrames.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/TestCompositor.h"
#include "support/TestWallpaper.h"
#include "support/TestWindowProcess.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QCursor>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Spans x 240 to 720 and y 180 to 500, the far edges excluded. Positions in a grab or a movie
// frame are these root positions minus the top-left corner.
constexpr QRect area(240, 180, 480, 320); // root pixels
const CameraDevice webcam{QStringLiteral("usb-Fake_Webcam-video-index0"), QStringLiteral("Fake Webcam"),
                          QStringLiteral("/dev/video0")};

// Stands in for the countdown's sleep and finishes at once, so recording starts without a wait.
QCoro::Task<void> noCount(int) {
    co_return;
}

// The image's origin is the corner of `r`, so root rectangles must be shifted by minus that corner
// before they are looked up in it.
QImage rootGrab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Searches the X server's whole window tree, which also finds windows this process no longer has
// an object for. The title is matched with its quotes, so a longer title that merely contains it
// doesn't count. The result is empty when nothing matches.
QString treeWindowsTitled(const QString& title) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(10000);
    QStringList hits;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.contains(u'"' + title + u'"'))
            hits << line.trimmed();
    return hits.join(u'\n');
}

// How much of `r` of the image shows the camera's pattern, 0 to 1.
double patternShare(const QImage& image, const QRect& r) {
    // `r` must lie inside the image, as pixels are read without clamping. The total is counted in
    // the inner loop's step; an empty rectangle gives 0 instead of a division by zero. For
    // example, 60 hits in a 10 by 10 rectangle give 0.6.
    int hits = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            hits += FakeCameraSystem::isPatternColour(image.pixel(x, y));
    return all ? double(hits) / all : 0;
}

int darkPixels(const QImage& image, const QRect& r) {
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 30;
    return dark;
}

// Paints the rectangle black in a copy. Two images treated with the same rectangle then agree
// there and differ only by what lies outside it. The bounds are clamped, so a rectangle reaching
// past the edge is allowed, and the fixed format gives both sides of a comparison the same pixel
// layout.
QImage withoutRect(QImage image, const QRect& r) {
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Everything a recording needs, with the real recorder and coordinator wired to doubles for camera
// and keys. Both hold pointers to members declared above them, so those must stay above to be
// destroyed later.
struct CameraRecording {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    X11ScreenCaptureBackend backend;
    FakeCameraSystem cameras;
    FakeKeyEventMonitor systemKeys;
    std::unique_ptr<ScreenRecordingManager> recorder;
    std::unique_ptr<RecordingCoordinator> coordinator;
    QStringList alerts;

    CameraRecording() {
        // The camera list and the settings are filled in before the coordinator is created, so it
        // finds the camera switched on and its device present from the start.
        cameras.list = {webcam};
        defaults.set(QStringLiteral("recording.captureAudio"), false);
        defaults.set(QStringLiteral("recording.showCursor"), false);
        defaults.set(QStringLiteral("recording.captureCamera"), true);
        defaults.set(QStringLiteral("recording.cameraDeviceID"), webcam.uniqueID);
        ScreenRecordingManager::Dependencies rd;
        rd.backend = &backend;
        rd.storesMetadata = false;
        recorder = std::make_unique<ScreenRecordingManager>(rd);
        RecordingCoordinator::Dependencies d;
        d.recorder = recorder.get();
        d.defaults = &defaults;
        d.backend = &backend;
        // Exports go below the temporary directory, which is where movie() looks for them.
        d.ensureExportDirectory = [this](const QString&) {
            return QUrl::fromLocalFile(dir.filePath("save"));
        };
        d.playSound = [](const QString&) {};
        d.showToast = [](const QString&, AppToastStyle, double) {};
        // Answers at once, so an alert can't hold up the test. Its text is kept and printed if the
        // recording fails to start.
        d.showAlert = [this](const RecordingCoordinator::Alert& alert, std::function<void(int)> answered) {
            alerts << alert.title + QStringLiteral(": ") + alert.text;
            answered(-1);
        };
        d.hasCompositingManager = [] { return WindowSystem::hasCompositingManager(); };
        d.isPlayableRecording = [](QUrl) -> QCoro::Task<bool> { co_return true; };
        d.countdownSleep = noCount;
        d.systemKeys = &systemKeys;
        // In the slot the wiring fills, as the application's cameras.
        CameraSystem::setShared(&cameras);
        coordinator = std::make_unique<RecordingCoordinator>(d);
    }
    // Members are destroyed after this body, so the coordinator is reset explicitly: it has to go
    // while the camera slot still holds the double, and the slot must be emptied before the double
    // itself is gone.
    ~CameraRecording() {
        coordinator.reset();
        CameraSystem::setShared(nullptr);
    }
    // Asks the coordinator anew on each call. The window does not outlast the recording, so after
    // a stop this gives null and a pointer kept from before must not be used.
    RecordingCameraOverlayWindow* bubble() const {
        return coordinator->recordedOverlays().cameraOverlayWindow();
    }
    // Takes the path a person would: toolbar over the area, then its record action. The area is
    // converted from root pixels to the global coordinates the toolbar expects. Returns false if
    // no toolbar appears or recording hasn't begun within 10 seconds.
    bool record() {
        const QRectF global = RecordingScreens::space().fromRoot(QRectF(area));
        coordinator->showToolbar(global, RecordingCaptureMode::area, std::nullopt, [] {});
        if (!coordinator->toolbarWindow())
            return false;
        coordinator->toolbarWindow()->onRecord();
        return waitUntil([&] { return recorder->state() == RecordingState::recording; }, 10000);
    }
    // Waits for both the coordinator and the recorder, since the movie must be finished before it
    // is read. The limit of 30 seconds leaves time for saving.
    bool stop() {
        coordinator->stopFromStatusItem();
        return waitUntil(
            [&] { return !coordinator->isActive() && recorder->state() == RecordingState::idle; }, 30000);
    }
    // Searches subdirectories too, as exports land in "save". It takes the first movie found,
    // which suffices for one recording per fixture, and returns an empty string when there is
    // none.
    QString movie() const {
        QDirIterator it(dir.path(), {QStringLiteral("*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
};

// The parameter is true with a compositor running and false without one.
class RecordingCameraX11 : public ::testing::TestWithParam<bool> {};

} // namespace

// Runs the camera through present, unplugged and present again, checking the screen at each step.
// The movie is then searched for the same sequence. Positions and the reference picture must be
// taken before the stop, because the bubble is gone afterwards.
TEST_P(RecordingCameraX11, TheBubbleIsRecordedGoesDarkWhenUnpluggedComesBackAndLeavesNothingOpen) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    // The screen under the area: another program's window of known blocks.
    TestWindowProcess::Options backdrop;
    backdrop.windowClass = QStringLiteral("ZrCameraBackdrop");
    backdrop.title = QStringLiteral("Backdrop");
    // Reaches 80 pixels past the area on every side, giving 640 by 480 at (160, 100), so the
    // recorded area has known content up to its edges.
    backdrop.geometry = area.adjusted(-80, -80, 80, 80);
    backdrop.pattern = 7;
    TestWindowProcess other(backdrop);
    ASSERT_TRUE(other.waitUntilShown());
    // Parks the pointer outside both the area and the backdrop, so it can't cover pixels that are
    // compared later.
    QCursor::setPos(5, 5);
    // A condition that is never true turns waitUntil into a fixed pause, here 400 ms. The same
    // form is used further down.
    waitUntil([] { return false; }, 400);

    CameraRecording r;
    ASSERT_TRUE(r.record()) << r.alerts.join(u'\n').toStdString();
    RecordingCameraOverlayWindow* bubble = r.bubble();
    ASSERT_TRUE(bubble);
    const QRect bubbleRoot = bubble->geometry();
    // Bottom-right, 24 points in.
    EXPECT_EQ(bubbleRoot.right() + 1, area.right() + 1 - 24);
    // QRect's bottom() is the last row inside, so 1 is added to get the edge: 500 for the area and
    // 476 for the bubble.
    EXPECT_EQ(bubbleRoot.bottom() + 1, area.bottom() + 1 - 24);
    // 0.28 × 480 is 134.4, so a width of 134 or 135 passes.
    EXPECT_NEAR(bubbleRoot.width(), 0.28 * area.width(), 1);
    RecordingCameraPreviewView* view = bubble->previewView();
    ASSERT_TRUE(waitUntil([&] { return view->isCameraAvailable() && view->framesShown() > 5; }, 5000));
    // The bubble takes no clicks and no focus.
    EXPECT_EQ(WindowSystem::inputRegion(bubble), std::optional<QList<QRect>>(QList<QRect>{}));
    // Keeps the picture up for 1.5 seconds so that the movie holds enough frames of this phase.
    // The pauses after unplugging and replugging do the same for theirs.
    waitUntil([] { return false; }, 1500);
    // Moved into the area's coordinates and drawn in by 12 pixels a side, which keeps the bubble's
    // border out of the shares. It serves for both screen grabs and movie frames.
    const QRect inner = bubbleRoot.translated(-area.topLeft()).adjusted(12, 12, -12, -12);
    const QImage live = rootGrab(area);
    EXPECT_GT(patternShare(live, inner), 0.6);

    r.cameras.unplug(webcam.uniqueID);
    ASSERT_TRUE(waitUntil([&] { return !view->isCameraAvailable(); }, 3000));
    EXPECT_TRUE(view->unavailableLabel()->isVisible());
    EXPECT_EQ(view->unavailableLabel()->text(),
              QString::fromUtf8("Camera disconnected. Waiting to reconnect\u2026"));
    waitUntil([] { return false; }, 1500);
    const QImage unplugged = rootGrab(area);
    // Almost no pattern may remain, which rules out a last camera frame left standing. The next
    // check asks for more than half the pixels to be dark, leaving room for the label's text.
    EXPECT_LT(patternShare(unplugged, inner), 0.01);
    EXPECT_GT(darkPixels(unplugged, inner), inner.width() * inner.height() / 2);
    EXPECT_EQ(r.cameras.openDevices(), 0); // the vanished device is let go

    r.cameras.replug(webcam);
    ASSERT_TRUE(waitUntil([&] { return view->isCameraAvailable(); }, 3000));
    waitUntil([] { return false; }, 1500);
    EXPECT_GT(patternShare(rootGrab(area), inner), 0.6);
    // The reference for the movie's last frames, so it is grabbed while the recording still runs.
    // The bubble is blacked out with 2 pixels to spare around it.
    const QImage screenOutside =
        withoutRect(rootGrab(area), bubbleRoot.translated(-area.topLeft()).adjusted(-2, -2, 2, 2));

    ASSERT_TRUE(r.stop());
    EXPECT_FALSE(r.bubble());
    EXPECT_EQ(r.cameras.openDevices(), 0);
    EXPECT_TRUE(r.cameras.open(webcam)); // another program may take it at once
    ASSERT_TRUE(
        waitUntil([] { return treeWindowsTitled(QStringLiteral("Recording camera")).isEmpty(); }, 3000))
        << treeWindowsTitled(QStringLiteral("Recording camera")).toStdString();

    const QString movie = r.movie();
    ASSERT_FALSE(movie.isEmpty());
    QTemporaryDir frames;
    const QList<QImage> shots = movieFrames(movie, frames.path());
    // Ends the test on a movie too short to hold the three phases, and ensures that the index
    // size() - 2 used below is valid.
    ASSERT_GT(shots.size(), 30);
    // In order: the picture, the dark label, the picture again.
    const QRect innerMovie = inner;
    // Counts how far the expected sequence has come: 1 after the picture, 2 after the dark label,
    // 3 after the picture's return. Shares between 0.01 and 0.6 advance nothing, so a half-changed
    // frame is passed over. For example, shares of 0, 0.9, 0.3, 0 and 0.9 end at 3, provided the
    // fourth frame is dark.
    int phase = 0;
    int firstLive = -1;
    for (int i = 0; i < shots.size(); ++i) {
        const double share = patternShare(shots[i], innerMovie);
        if (phase == 0 && share > 0.6) {
            phase = 1;
            firstLive = i;
        } else if (phase == 1 && share < 0.01 &&
                   darkPixels(shots[i], innerMovie) > innerMovie.width() * innerMovie.height() / 2) {
            phase = 2;
            ViewRendering::saveArtifact(
                shots[i], QStringLiteral("camera-unplugged-%1").arg(GetParam() ? "composited" : "bare"));
        } else if (phase == 2 && share > 0.6) {
            phase = 3;
        }
    }
    ASSERT_GE(firstLive, 0) << "no camera picture in the movie";
    // Saves the frame two after the first live one if the movie reaches that far: with firstLive
    // at 4 of 40 frames, frame 6.
    ViewRendering::saveArtifact(shots[firstLive + 2 < shots.size() ? firstLive + 2 : firstLive],
                                QStringLiteral("camera-recorded-%1").arg(GetParam() ? "composited" : "bare"));
    EXPECT_EQ(phase, 3);
    // Everywhere else the movie is the screen, and the pattern shows nowhere outside the bubble.
    const QImage last = shots[shots.size() - 2];
    // Must be the same rectangle as the one blacked out in screenOutside, or the bubble's rim
    // would count as a difference.
    const QRect bubbleMovie = bubbleRoot.translated(-area.topLeft()).adjusted(-2, -2, 2, 2);
    // Video compression alters pixels slightly, so the comparison asks for more than 30 dB of
    // likeness, not equality.
    EXPECT_GT(imagePsnr(withoutRect(last, bubbleMovie), screenOutside), 30);
    // The backdrop has blocks of the camera's colours of its own: no more of them than on the screen.
    const QRect whole(QPoint(), last.size());
    EXPECT_NEAR(patternShare(withoutRect(last, bubbleMovie), whole), patternShare(screenOutside, whole),
                0.01);
}

// A compositor that stops (or starts) while the bubble is up: its corners, outside the rounded
// picture, show the desktop beneath, never black.
TEST_P(RecordingCameraX11, TheBubblesCornersShowTheDesktopWhenTheCompositorChanges) {
    // A single flat grey makes anything else in the corners stand out, whether black or a leftover
    // frame.
    TestWallpaper wallpaper(QColor(200, 200, 200));
    ASSERT_TRUE(wallpaper.isSet());
    ChangingCompositor compositor;
    // Starts in the parameter's state; the later change() flips it with the bubble up, so true
    // covers a compositor stopping and false one starting.
    ASSERT_TRUE(compositor.begin(GetParam()));
    QCursor::setPos(5, 5);
    CameraRecording r;
    ASSERT_TRUE(r.record()) << r.alerts.join(u'\n').toStdString();
    RecordingCameraOverlayWindow* bubble = r.bubble();
    ASSERT_TRUE(bubble);
    ASSERT_TRUE(waitUntil([&] { return bubble->previewView()->framesShown() > 5; }, 5000));
    ASSERT_TRUE(compositor.change());

    const QRect frame = bubble->geometry();
    // Clear of the rounded edge's antialiased pixels.
    QPainterPath picture;
    // Grows the rounded outline by 1.5 pixels on each side. The radius grows by the same amount,
    // so the arcs keep their centres and the margin is even all round.
    picture.addRoundedRect(QRectF(QPointF(), QSizeF(frame.size())).adjusted(-1.5, -1.5, 1.5, 1.5),
                           RecordingCameraPreviewView::cornerRadius + 1.5,
                           RecordingCameraPreviewView::cornerRadius + 1.5);
    const QRegion corners =
        QRegion(QRect(QPoint(), frame.size())) - QRegion(picture.toFillPolygon().toPolygon());
    // With no corner pixels to look at, the loop below would find nothing wrong and pass without
    // checking anything.
    ASSERT_FALSE(corners.isEmpty());
    int off = 0;
    QImage seen;
    // Clear for 150 ms: a screen that a compositor has just left may show its last frame a moment.
    QElapsedTimer clearFor;
    const bool clear = waitUntil(
        [&] {
            seen = rootGrab(frame).convertToFormat(QImage::Format_RGB32);
            off = 0;
            for (const QRect& c : corners)
                for (int y = c.top(); y <= c.bottom(); ++y)
                    for (int x = c.left(); x <= c.right(); ++x)
                        off += std::abs(qGray(seen.pixel(x, y)) - 200) > 1;
            // A bad pixel restarts the clock, and so does the first pass, when it isn't running
            // yet. If polls are bad at 100 ms and clean from 120 ms on, the wait succeeds once 250
            // ms is reached.
            if (off || !clearFor.isValid())
                clearFor.start();
            return off == 0 && clearFor.elapsed() >= 150;
        },
        5000);
    if (!clear)
        ViewRendering::saveArtifact(
            seen, QStringLiteral("camera-corners-compositor-%1").arg(GetParam() ? "stopped" : "started"));
    EXPECT_TRUE(clear) << off << " pixels of the bubble's corners are not the desktop";
    ASSERT_TRUE(r.stop());
}

// Runs both tests with false and true, and names the runs after the state instead of a number.
INSTANTIATE_TEST_SUITE_P(Compositing, RecordingCameraX11, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "composited" : "bare"; });
