// The camera rows, the bubble's frame, camera access, the capture session's states and the
// bubble's set-up in the recording, over the fake camera system.
#include "Features/Recording/Camera/RecordingCameraCaptureSession.h"
#include "Features/Recording/Camera/RecordingCameraDeviceProvider.h"
#include "Features/Recording/Camera/RecordingCameraOverlayWindow.h"
#include "Features/Recording/Camera/RecordingCameraPreviewView.h"
#include "Features/Recording/Components/QuorRecordPanelView.h"
#include "Features/Recording/Managers/RecordingCoordinatorOverlays.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "support/FakeCameraSystem.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// `node` only sets the number in the path, so 2 gives /dev/video2. A camera can therefore come
// back with the same id on another node, as the replug tests need.
CameraDevice cameraDevice(const QString& id, const QString& name, int node = 0) {
    return {id, name, QStringLiteral("/dev/video%1").arg(node)};
}

// Folds id, shown name and the unavailable flag into one string per row, so a single list
// comparison also checks the order.
QStringList titles(const std::vector<RecordingCameraDevice>& rows) {
    QStringList out;
    for (const RecordingCameraDevice& r : rows)
        out << r.id + u'=' + r.displayName() + (r.isUnavailable ? QStringLiteral(" (gone)") : QString());
    return out;
}

// The screen against which the bubble's y-up frames are turned into Qt's top-down window
// positions.
const ScreenSpace bubbleSpace(QRect(0, 0, 1000, 800));

} // namespace

TEST(CameraRows, SystemDefaultFirstThenNamesCaseInsensitiveEachOnceAndTheStoredUnpluggedOne) {
    FakeCameraSystem cameras;
    namespace P = RecordingCameraDeviceProvider;
    struct Case {
        const char* what;
        std::vector<CameraDevice> devices;
        // The stored camera id, handed to the provider as it would come from the settings.
        std::optional<QString> selected;
        QStringList rows;
    };
    // "Alpha" and "alpha" tie once case is ignored, so `a` from node 1 stays before `a2` from node
    // 3, and both precede `b` although it was found first. A stored id that is empty or
    // "system-default" names no camera and so adds no unavailable row.
    const Case cases[] = {
        {"no camera, nothing stored", {}, std::nullopt, {"system-default=System Default Camera"}},
        {"sorted without regard to case, ties in discovery order",
         {cameraDevice("b", "beta", 0), cameraDevice("a", "Alpha", 1), cameraDevice("z", "zeta", 2),
          cameraDevice("a2", "alpha", 3)},
         QString("a"),
         {"system-default=System Default Camera", "a=Alpha", "a2=alpha", "b=beta", "z=zeta"}},
        {"a camera listed twice is shown once",
         {cameraDevice("usb-1", "Cam", 0), cameraDevice("usb-1", "Cam", 2)},
         std::nullopt,
         {"system-default=System Default Camera", "usb-1=Cam"}},
        {"the stored camera unplugged",
         {cameraDevice("usb-1", "Cam")},
         QString("usb-gone"),
         {"system-default=System Default Camera", "usb-1=Cam", "usb-gone=Unavailable (gone)"}},
        {"stored system-default", {}, QString("system-default"), {"system-default=System Default Camera"}},
        {"stored empty", {}, QString(""), {"system-default=System Default Camera"}},
    };
    for (const Case& c : cases) {
        // One fake serves all cases, so its list is replaced before each query.
        cameras.list = c.devices;
        EXPECT_EQ(titles(P::availableDevices(cameras, c.selected)), c.rows) << c.what;
    }
    // The synthetic rows and a phone's suffix.
    EXPECT_EQ(RecordingCameraDevice::systemDefault().displayName(), "System Default Camera");
    EXPECT_TRUE(RecordingCameraDevice::systemDefault().isSystemDefault);
    // Just the last flag is set, and it alone adds the suffix to the shown name.
    const RecordingCameraDevice phone{"p", "Desk Phone", false, false, true};
    EXPECT_EQ(phone.displayName(), "Desk Phone (Phone Camera)");
}

TEST(CameraRows, TheStoredChoiceAndTheLookupThatNeverFallsBackForAStoredCamera) {
    namespace P = RecordingCameraDeviceProvider;
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    // Nothing has been stored yet, and the answer is the default row's id, not an empty string.
    EXPECT_EQ(P::storedDeviceID(defaults), "system-default");
    // A stored null string has to count as no choice, the same as an absent key.
    defaults.set(RecordingSettings::cameraDeviceID.name(), QString());
    EXPECT_EQ(P::storedDeviceID(defaults), "system-default");
    defaults.set(RecordingSettings::cameraDeviceID.name(), QStringLiteral("usb-cam"));
    EXPECT_EQ(P::storedDeviceID(defaults), "usb-cam");
    // Three ways of saying "no particular camera" come down to one value, so later code has a
    // single case to test for.
    for (const std::optional<QString>& id :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("system-default")})
        EXPECT_EQ(P::normalizedCaptureDeviceID(id), std::nullopt);
    EXPECT_EQ(P::normalizedCaptureDeviceID(QString("x")), QString("x"));

    FakeCameraSystem cameras;
    // The default is no promise of a camera: with none connected the lookup is empty, and callers
    // have to handle that.
    EXPECT_EQ(P::captureDevice(cameras, std::nullopt), std::nullopt);
    // The default is the first node, not the first name.
    cameras.list = {cameraDevice("z", "Zed", 0), cameraDevice("a", "Alpha", 1)};
    EXPECT_EQ(P::captureDevice(cameras, QString("system-default"))->uniqueID, "z");
    EXPECT_EQ(P::captureDevice(cameras, QString("a"))->uniqueID, "a");
    // Two cameras are connected, yet an unknown id yields none of them. Falling back here would
    // record from a camera the user did not choose.
    EXPECT_EQ(P::captureDevice(cameras, QString("unplugged")), std::nullopt);
}

TEST(CameraAccess, OnlyAnAuthorizedOrUnaskedSystemMayUseTheCamera) {
    FakeCameraSystem cameras;
    // Allowing notDetermined moves a possible refusal to the moment the device is opened, where it
    // arrives as an accessDenied error. The recording set-up test below covers that path.
    const std::pair<CameraAuthorization, bool> cases[] = {
        {CameraAuthorization::authorized, true},
        {CameraAuthorization::notDetermined, true}, // nothing to ask: the open answers
        {CameraAuthorization::denied, false},
        {CameraAuthorization::restricted, false},
    };
    for (const auto& [status, allowed] : cases) {
        cameras.access = status;
        EXPECT_EQ(RecordingCameraDeviceProvider::requestAccessIfNeeded(cameras), allowed) << int(status);
    }
}

TEST(CameraBubble, SitsBottomRightAs16By9InsideTheRectangle) {
    using W = RecordingCameraOverlayWindow;
    struct Case {
        QRectF rect;
        QRectF frame;
    };
    // The frame's y is the rectangle's bottom plus 24, as y points up. Heights follow from 16:9:
    // 280 × 9 / 16 = 157.5 and 120 × 9 / 16 = 67.5. In the 60 high rectangle both margins leave 60
    // - 48 = 12, so there the height decides and the width is 12 × 16 / 9, about 21.3.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {1920 - 24 - 280, 24, 280, 157.5}},
        {{100, 50, 300, 200}, {100 + 300 - 24 - 120, 50 + 24, 120, 67.5}},
        {{0, 0, 100, 60}, {100 - 24 - 12 * 16.0 / 9, 24, 12 * 16.0 / 9, 12}},
    };
    for (const Case& c : cases) {
        const QRectF f = W::overlayFrame(c.rect);
        // 12 × 16 / 9 has no exact binary value, so frames are compared with a tolerance.
        EXPECT_NEAR(f.x(), c.frame.x(), 1e-9) << c.rect.width();
        EXPECT_NEAR(f.y(), c.frame.y(), 1e-9) << c.rect.width();
        EXPECT_NEAR(f.width(), c.frame.width(), 1e-9) << c.rect.width();
        EXPECT_NEAR(f.height(), c.frame.height(), 1e-9) << c.rect.width();
    }
    // Any rectangle at least one point each way holds its bubble.
    for (double w : {1.0, 2.0, 47.0, 49.0, 130.0, 500.0, 3000.0})
        for (double h : {1.0, 3.0, 48.0, 50.0, 90.0, 2000.0}) {
            // Several sizes lie around 48, twice the 24 margin. At or below it the full margins
            // leave no room, so the margins have to give way.
            const QRectF r(10, 20, w, h);
            const QRectF f = W::overlayFrame(r);
            // The rectangle is widened by a hair, so that rounding does not count as sticking out.
            EXPECT_TRUE(r.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(f)) << w << "x" << h;
            // Containment alone would also hold for an empty frame.
            EXPECT_GT(f.width(), 0);
        }
}

namespace {

// A session over the fake with its published answers.
struct SessionFixture {
    // Declared before the session so that it outlives it: the session is destroyed first and still
    // has a camera system to close its device with.
    FakeCameraSystem cameras;
    // Each answer the session gave, in order. The callback writes here through `this`, so the
    // fixture must stay where it was made.
    std::vector<bool> published;
    std::unique_ptr<RecordingCameraCaptureSession> session;

    SessionFixture() {
        cameras.list = {cameraDevice("usb-cam", "Cam"), cameraDevice("usb-other", "Other", 2)};
        // Making the session already opens the device but publishes nothing; the first answer
        // comes after start.
        auto made = RecordingCameraCaptureSession::create(cameras, cameras.list.front(),
                                                          [this](bool on) { published.push_back(on); });
        EXPECT_TRUE(made);
        session = std::move(*made);
    }
    // Runs the queue, then the main thread's share, until `n` answers came.
    bool waitForAnswers(size_t n) {
        // `n` is the total since the session was made, not the number of new answers, so a caller
        // adds to what it has already seen.
        session->waitUntilIdle();
        return waitUntil([&] { return published.size() >= n; }, 3000);
    }
    // For checking that nothing more happens: the condition is never true, so the main thread
    // handles events for the full 100 ms and late answers can still arrive.
    void settle() {
        session->waitUntilIdle();
        waitUntil([] { return false; }, 100);
    }
};

} // namespace

TEST(CameraSession, FollowsItsCameraOutAndBackAndNothingRestartsItOnceStopped) {
    SessionFixture f;
    EXPECT_EQ(f.cameras.openDevices(), 1); // opened when made, streaming only once started
    EXPECT_TRUE(f.published.empty());
    f.session->start();
    ASSERT_TRUE(f.waitForAnswers(1));
    EXPECT_EQ(f.published, std::vector<bool>{true});
    // "On" may be published before the first picture is there, so the picture is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !f.session->frames().take().isNull(); }));

    // Another camera going away changes nothing.
    f.cameras.unplug("usb-other");
    f.settle();
    // The unplug notice concerned a different id, so the session must not publish anything, not
    // even another "on".
    EXPECT_EQ(f.published.size(), 1u);

    // Ours: the read fails and the hot-plug notice comes; the device is let go.
    f.cameras.unplug("usb-cam");
    ASSERT_TRUE(f.waitForAnswers(2));
    f.settle();
    EXPECT_FALSE(f.published.back());
    // The loss can be reported by the failing read and by the notice, so the number of answers is
    // not fixed. What holds is that each one after the first is "off".
    EXPECT_TRUE(std::all_of(f.published.begin() + 1, f.published.end(), [](bool b) { return !b; }));
    // The device is released on the session's queue, so each look at the count first lets that
    // queue run dry.
    ASSERT_TRUE(waitUntil([&] {
        f.session->waitUntilIdle();
        return f.cameras.openDevices() == 0;
    }));

    // Returns on node 4 in place of 0. The session has to know its camera by id, as the path has
    // changed.
    f.cameras.replug(cameraDevice("usb-cam", "Cam", 4));
    ASSERT_TRUE(waitUntil([&] {
        f.session->waitUntilIdle();
        return f.published.back();
    }));
    EXPECT_EQ(f.cameras.openDevices(), 1);

    // A restart while running only says so again.
    const size_t before = f.published.size();
    // A running session answers "on" once more but must not open the device again, which the count
    // of opens at the end confirms.
    f.session->restartIfNeeded();
    ASSERT_TRUE(f.waitForAnswers(before + 1));
    EXPECT_TRUE(f.published.back());

    f.session->stop();
    f.session->waitUntilIdle();
    EXPECT_EQ(f.cameras.openDevices(), 0); // free at once
    const size_t stopped = f.published.size();
    // Every way back is tried after the stop: the hot-plug notices, a restart and an explicit
    // reconnect. Stopping has to win over all of them.
    f.cameras.unplug("usb-cam");
    f.cameras.replug(cameraDevice("usb-cam", "Cam"));
    f.session->restartIfNeeded();
    f.session->reconnect(cameraDevice("usb-cam", "Cam"));
    f.settle();
    // The unplug notice still says "no picture"; nothing brings one back.
    EXPECT_TRUE(std::none_of(f.published.begin() + stopped, f.published.end(), [](bool b) { return b; }));
    EXPECT_EQ(f.cameras.openDevices(), 0);
    // One open when the session was made and one after the replug. A third would mean that
    // something reopened the device after the stop.
    EXPECT_EQ(f.cameras.opens, 2);
    // Nobody else is kept from it.
    EXPECT_TRUE(f.cameras.open(cameraDevice("usb-cam", "Cam")));
}

TEST(CameraSession, AReconnectThatCannotOpenPublishesNoPictureAndDestroyingClosesTheDevice) {
    SessionFixture f;
    f.session->start();
    ASSERT_TRUE(f.waitForAnswers(1));
    // The fake refuses to open this id for as long as the entry is there, which stands for a
    // camera held by another program.
    f.cameras.openErrors.insert("usb-cam", CameraError{CameraError::Kind::busy, "held"});
    f.session->reconnect(cameraDevice("usb-cam", "Cam"));
    // The second answer is the "off" from the failed reconnect; the first was the "on" after
    // start.
    ASSERT_TRUE(f.waitForAnswers(2));
    EXPECT_FALSE(f.published.back());
    f.cameras.openErrors.clear();
    // A failed reconnect must not end the session: with the error gone the same call succeeds and
    // gives the third answer.
    f.session->reconnect(cameraDevice("usb-cam", "Cam"));
    ASSERT_TRUE(f.waitForAnswers(3));
    EXPECT_TRUE(f.published.back());
    f.session.reset();
    EXPECT_EQ(f.cameras.openDevices(), 0);
    // A late notice reaches nothing.
    f.cameras.unplug("usb-cam");
    waitUntil([] { return false; }, 50);
    // The answers were on, off, on. A fourth would mean that the destroyed session had still
    // reacted to the notice.
    EXPECT_EQ(f.published.size(), 3u);
}

TEST(CameraBubble, MakingItFailsWithoutTheCameraWhenHeldAndWithTheSystemsOwnError) {
    FakeCameraSystem cameras;
    const RecordingCameraOverlayWindow::Environment env{bubbleSpace, true};
    const QRectF rect(100, 100, 400, 300);
    // Returns the error that creation gave. If creation succeeds, the check fails and a
    // placeholder error is returned, so that the test can go on.
    const auto failure = [&](const std::optional<QString>& id) {
        auto made = RecordingCameraOverlayWindow::create(cameras, rect, id, env);
        EXPECT_FALSE(made);
        return made ? RecordingCameraFailure(RecordingCameraOverlayError::noDevice) : made.error();
    };
    EXPECT_EQ(failure(std::nullopt), RecordingCameraFailure(RecordingCameraOverlayError::noDevice));
    cameras.list = {cameraDevice("usb-cam", "Cam")};
    // A stored camera that is unplugged does not fall back to another.
    EXPECT_EQ(failure(QString("usb-gone")), RecordingCameraFailure(RecordingCameraOverlayError::noDevice));
    // The test opens the camera itself, so the window's own attempt finds it in use and reports
    // that as cannotAddInput.
    auto held = cameras.open(cameras.list.front());
    ASSERT_TRUE(held);
    EXPECT_EQ(failure(QString("usb-cam")),
              RecordingCameraFailure(RecordingCameraOverlayError::cannotAddInput));
    // Resets the device inside the result, which closes it. The next failure then comes from the
    // planted error, and the final count covers only what the window opened.
    held->reset();
    const CameraError denied{CameraError::Kind::accessDenied, "open: Permission denied"};
    cameras.openErrors.insert("usb-cam", denied);
    // Unlike the busy case, a refusal by the system is passed on unchanged, so the caller can tell
    // it apart and show its own alert.
    EXPECT_EQ(failure(std::nullopt), RecordingCameraFailure(denied));
    // None of the failed attempts may leave a device open, or the camera would stay blocked for
    // the next one.
    EXPECT_EQ(cameras.openDevices(), 0);
}

TEST(CameraBubble, ShowsThePictureOrTheDisconnectedLabelInItsRoundedBorder) {
    FakeCameraSystem cameras;
    cameras.list = {cameraDevice("usb-cam", "Cam")};
    auto made = RecordingCameraOverlayWindow::create(cameras, QRectF(0, 0, 1000, 800), std::nullopt,
                                                     {bubbleSpace, true});
    ASSERT_TRUE(made);
    // The first dereference unwraps the result, the second the pointer in it; the reference is
    // valid only while `made` lives.
    RecordingCameraOverlayWindow& window = **made;
    // The height 157.5 is rounded up to 158. Counted from the top, y is 800 - 24 - 158 = 618, and
    // x is 1000 - 24 - 280 = 696.
    EXPECT_EQ(window.geometry(), QRect(1000 - 24 - 280, 800 - 24 - 158, 280, 158));
    // Clicks go through the bubble to the screen being recorded, and showing it does not take the
    // keyboard from the window in use.
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(window.isVisible()); // nothing shows before the preview starts
    window.startPreview();
    RecordingCameraPreviewView* view = window.previewView();
    // Availability alone may be announced before a picture is drawn, so a few shown frames are
    // awaited before the view is grabbed.
    ASSERT_TRUE(waitUntil([&] { return view->isCameraAvailable() && view->framesShown() > 2; }));
    EXPECT_FALSE(view->unavailableLabel()->isVisible());
    const QImage live = view->grab().toImage();
    // Sampled a quarter of the way across at half height, well away from the border.
    EXPECT_TRUE(FakeCameraSystem::isPatternColour(live.pixel(live.width() / 4, live.height() / 2)));
    const QColor border = live.pixelColor(live.width() / 2, 0);
    EXPECT_GT(border.lightness(), 200);
    EXPECT_EQ(qAlpha(live.pixel(0, 0)), 0); // the rounded corner lets the screen through

    cameras.unplug("usb-cam");
    ASSERT_TRUE(waitUntil([&] { return !view->isCameraAvailable(); }));
    EXPECT_TRUE(view->unavailableLabel()->isVisible());
    EXPECT_EQ(view->unavailableLabel()->text(),
              QString::fromUtf8("Camera disconnected. Waiting to reconnect\u2026"));
    const QImage gone = view->grab().toImage();
    // Counts test pattern pixels more than 20 in from the edges; even one would mean that the last
    // live picture was still showing behind the label.
    int pattern = 0;
    for (int y = 20; y < gone.height() - 20; ++y)
        for (int x = 20; x < gone.width() - 20; ++x)
            pattern += FakeCameraSystem::isPatternColour(gone.pixel(x, y));
    EXPECT_EQ(pattern, 0);
    EXPECT_LT(qGray(gone.pixel(24, gone.height() - 16)), 40); // black around the text

    // Comes back on node 3 and has to be picked up without another call to startPreview.
    cameras.replug(cameraDevice("usb-cam", "Cam", 3));
    ASSERT_TRUE(waitUntil([&] { return view->isCameraAvailable() && view->framesShown() > 3; }));

    // While the bubble does not paint, the stream converts nothing more than the one picture waiting.
    window.hide();
    // Lets a picture already on its way arrive first, so that it is not counted against the hidden
    // period.
    waitUntil([] { return false; }, 100);
    const int delivered = cameras.framesDelivered();
    waitUntil([] { return false; }, 400); // twelve frames' time
    EXPECT_LE(cameras.framesDelivered() - delivered, 1);
    window.show();
    // Showing the bubble again has to restart the flow without reopening or reconnecting anything
    // by hand.
    ASSERT_TRUE(waitUntil([&] { return cameras.framesDelivered() > delivered + 3; }));
    window.closeOverlay();
    EXPECT_FALSE(window.isVisible());
    // Checked without waiting: when closeOverlay returns, the device must already be free.
    EXPECT_EQ(cameras.openDevices(), 0);
}

namespace {

// The overlays come last because their dependencies point at the cameras and capture `this`; they
// are destroyed first, while both still exist.
struct OverlaysFixture {
    RecordingLogger logger;
    FakeCameraSystem cameras;
    // Window ids in the order they were registered. Repeats are kept, so the test can see a second
    // registration.
    std::vector<quint32> excepted;
    // The lambda is called on the spot, because a member initializer has no other place to fill in
    // the dependencies step by step.
    RecordingCoordinatorOverlays overlays{[this] {
        RecordingCoordinatorOverlays::Dependencies d;
        d.cameras = &cameras;
        d.addExceptedWindow = [this](quint32 id) { excepted.push_back(id); };
        d.environment = [] { return RecordedOverlayWindow::Environment{bubbleSpace, true, {}}; };
        return d;
    }()};
};

} // namespace

TEST(CameraInRecording, SetUpRegistersTheBubbleOnceAndFailuresBecomeTheirAlerts) {
    OverlaysFixture f;
    const QRectF rect(100, 100, 400, 300);
    using Kind = RecordingError::Kind;

    // Off: nothing is made.
    EXPECT_TRUE(f.overlays.setupCameraOverlay(rect, false, "system-default"));
    // A camera that is switched off counts as success without a window, so callers cannot take
    // success to mean that there is a bubble.
    EXPECT_FALSE(f.overlays.cameraOverlayWindow());

    // No camera: logged, and the generic alert's "Unavailable".
    auto none = f.overlays.setupCameraOverlay(rect, true, "system-default");
    // Asserted because reading the error of a successful result is not allowed.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, Kind::setupFailed);
    EXPECT_EQ(none.error().localizedDescription(), "Setup failed: Unavailable");
    EXPECT_EQ(f.logger.entriesWithPrefix("Camera overlay setup failed: ").size(), 1u);

    // Denied by the system, or by the node when opened: the camera alert.
    f.cameras.list = {cameraDevice("usb-cam", "Cam")};
    f.cameras.access = CameraAuthorization::denied;
    // The camera is present here, so the refusal has to come from the access check and not from a
    // lookup that found nothing.
    EXPECT_EQ(f.overlays.setupCameraOverlay(rect, true, "usb-cam").error().kind,
              Kind::cameraPermissionDenied);
    f.cameras.access = CameraAuthorization::authorized;
    f.cameras.openErrors.insert("usb-cam", CameraError{CameraError::Kind::accessDenied, "EACCES"});
    // Access is now granted, but opening the node fails with accessDenied. Both refusals end in
    // the same error kind, so the user gets one and the same alert.
    EXPECT_EQ(f.overlays.setupCameraOverlay(rect, true, "usb-cam").error().kind,
              Kind::cameraPermissionDenied);
    f.cameras.openErrors.clear();
    // None of the attempts so far produced a window, so no id may have been registered for one.
    EXPECT_TRUE(f.excepted.empty());

    ASSERT_TRUE(f.overlays.setupCameraOverlay(rect, true, "usb-cam"));
    RecordingCameraOverlayWindow* bubble = f.overlays.cameraOverlayWindow();
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    // Again with the bubble up: registered again, not made again.
    ASSERT_TRUE(f.overlays.setupCameraOverlay(rect, true, "usb-cam"));
    // The same pointer shows that the existing bubble was used again, which keeps its camera
    // stream running.
    EXPECT_EQ(f.overlays.cameraOverlayWindow(), bubble);
    EXPECT_EQ(f.excepted, (std::vector<quint32>{bubble->overlayWindowID(), bubble->overlayWindowID()}));
    // The refused open is not counted and the second set-up reused the bubble, so one open
    // remains.
    EXPECT_EQ(f.cameras.opens, 1);

    f.overlays.teardown();
    EXPECT_FALSE(f.overlays.cameraOverlayWindow());
    // Tearing down has to close the camera as well as drop the window, and without waiting.
    EXPECT_EQ(f.cameras.openDevices(), 0);
    EXPECT_TRUE(f.cameras.open(f.cameras.list.front())); // free again at once
}

// The record panel's camera menu over the provider: connected cameras after the default row, the
// unplugged stored one left out; a refused camera gives the alert and changes nothing.
TEST(CameraMenu, ListsConnectedCamerasAndAChoiceWaitsForAccess) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    RecordingToolbarState state(defaults);
    // Stored but not connected, so the provider adds an unavailable row, which the panel's list
    // has to drop.
    state.setCameraDeviceID(QStringLiteral("usb-gone"));
    FakeCameraSystem cameras;
    cameras.list = {cameraDevice("usb-b", "beta"), cameraDevice("usb-a", "Alpha", 2)};
    // Turns the provider's rows into the id and title pairs the panel takes. The cameras are
    // captured by reference, so a later change to the list would show at the next query.
    const QuorRecordPanelView::DeviceList rows = [&](const QString& selected) {
        std::vector<QuorRecordPanelView::DeviceRow> out;
        for (const RecordingCameraDevice& d :
             RecordingCameraDeviceProvider::availableDevices(cameras, selected))
            if (!d.isUnavailable)
                out.push_back({d.id, d.displayName()});
        return out;
    };
    QuorRecordPanelView panel(state, ColorScheme::light, {}, {}, rows);
    int alerts = 0;
    // Asks the fake at the moment of the call, so changing `cameras.access` later in the test
    // changes the answer.
    panel.cameraAccessGranted = [&] { return RecordingCameraDeviceProvider::requestAccessIfNeeded(cameras); };
    panel.showCameraAccessAlert = [&] { ++alerts; };
    QMenu* menu = panel.cameraTile()->menu();
    // The menu gets its rows when it is about to show; emitting the signal does this without
    // opening a popup.
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles, (QStringList{"Do Not Use Camera", "-", "System Default Camera", "Alpha", "beta"}));

    cameras.access = CameraAuthorization::denied;
    // Row 3 is "Alpha", as the rows run: no camera, separator, default, Alpha, beta.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(state.captureCamera());
    // A refusal keeps the earlier id even though that camera is unplugged; the choice is written
    // only once access is given.
    EXPECT_EQ(state.cameraDeviceID(), "usb-gone");
    menu->actions().at(0)->trigger(); // "Do Not Use Camera" needs no access
    EXPECT_EQ(alerts, 1);

    cameras.access = CameraAuthorization::authorized;
    // The rows are renewed and then fetched again by index, as actions from before the signal may
    // no longer exist.
    Q_EMIT menu->aboutToShow();
    menu->actions().at(3)->trigger();
    EXPECT_TRUE(state.captureCamera());
    // The choice reaches the stored settings and not just the state in memory, and what is kept is
    // the id, not the shown name.
    EXPECT_EQ(defaults.string(RecordingSettings::cameraDeviceID.name()), "usb-a");
}
