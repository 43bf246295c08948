/*
 * Checks how capture chooses its targets: stored overlay shortcuts, window filtering and cropping,
 * accessibility elements under the pointer, and the input grab that feeds a session. The pure
 * rules are called directly with tables of cases. The query service runs its providers on other
 * threads, so those tests lock shared state, wait for a condition, and then wait a little longer
 * to show that nothing more arrives. Providers that hold back their answers make the order of
 * events controllable. Coordinates change between y down from the root and y up from the primary
 * display, so expected rectangles are often flipped.
 */
#include "CaptureTestSupport.h"
#include "Services/Capture/AXElementInspector.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Capture/SmartElementQueryService.h"
#include "Services/Capture/WindowCaptureImagePath.h"
#include "Services/Capture/WindowCaptureResolution.h"
#include "Services/Capture/WindowCaptureSelectionPolicy.h"
#include "Services/Capture/WindowSelectionQueryService.h"
#include "support/FakeAccessibility.h"
#include "support/WaitUntil.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>
#include <QtConcurrentRun>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace {

namespace S = CaptureOverlayShortcutSettings;

// The type is left at its default, which serves as a key press; a key release has to set it
// explicitly.
KeyEvent keyDown(std::uint32_t keyCode, std::uint64_t flags = 0, QString characters = {}) {
    KeyEvent e;
    e.keyCode = keyCode;
    e.modifierFlags = flags;
    e.charactersIgnoringModifiers = std::move(characters);
    return e;
}

// MARK: overlay capture shortcuts

TEST(CaptureOverlayShortcuts, StoredValuesReadAsTheTableSays) {
    struct Case {
        const char* name;
        // Empty means the key is absent, which reads as the default A. That differs from a stored
        // "null", which means the person cleared the shortcut.
        std::optional<QVariant> stored;
        std::optional<CaptureOverlayShortcut> expected;
    };
    // Key code 0 is the letter A, so a pair of zeros is a real shortcut; "no shortcut" can only be
    // expressed by an empty optional.
    const CaptureOverlayShortcut a{0, 0};
    const std::vector<Case> cases{
        {"nothing stored: A", std::nullopt, a},
        {"cleared marker", QVariant(QByteArrayLiteral("null")), std::nullopt},
        {"JSON data", QVariant(QByteArrayLiteral("{\"keyCode\":11,\"modifiers\":768}")),
         CaptureOverlayShortcut{11, 768}},
        {"undecodable data: default", QVariant(QByteArrayLiteral("{\"keyCode\":")), a},
        {"legacy '  B '", QVariant(QStringLiteral("  B ")), CaptureOverlayShortcut{11, 0}},
        {"legacy single space", QVariant(QStringLiteral(" ")), CaptureOverlayShortcut{49, 0}},
        {"legacy digit: default", QVariant(QStringLiteral("5")), a},
        {"legacy punctuation: default", QVariant(QStringLiteral("-")), a},
        {"legacy z", QVariant(QStringLiteral("z")), CaptureOverlayShortcut{6, 0}},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps one stored value from reaching the next, which matters
        // most for the case that stores nothing.
        CaptureFixture f;
        if (c.stored)
            f.defaults->set(S::applicationCaptureKey, *c.stored);
        EXPECT_EQ(S::applicationCaptureShortcut(*f.defaults), c.expected) << c.name;
        EXPECT_EQ(S::recordingApplicationCaptureShortcut(*f.defaults), a)
            << c.name; // the other key is untouched
    }
}

TEST(CaptureOverlayShortcuts, ClearResetMatchAndIndependence) {
    CaptureFixture f;
    UserDefaults& d = *f.defaults;
    EXPECT_TRUE(S::matchesApplicationCaptureShortcut(d, keyDown(0, 0, "a")));
    EXPECT_FALSE(S::matchesApplicationCaptureShortcut(d, keyDown(0, EventFlags::shift, "a")));
    EXPECT_TRUE(
        S::matchesApplicationCaptureShortcut(d, keyDown(0, EventFlags::capsLock, "A"))); // caps lock ignored

    // Clearing writes a marker instead of removing the key, because a missing key would bring the
    // default A back. Resetting, below, does remove it.
    S::setApplicationCaptureShortcut(d, std::nullopt);
    EXPECT_EQ(d.object(S::applicationCaptureKey).toByteArray(), QByteArrayLiteral("null"));
    EXPECT_FALSE(S::applicationCaptureShortcut(d));
    EXPECT_FALSE(S::matchesApplicationCaptureShortcut(d, keyDown(0, 0, "a")));
    EXPECT_EQ(S::effectiveApplicationCaptureDisplay(d, std::nullopt), QStringLiteral("None"));
    S::resetApplicationCaptureShortcut(d);
    EXPECT_FALSE(d.hasStoredValue(S::applicationCaptureKey));
    EXPECT_EQ(S::applicationCaptureShortcut(d), (CaptureOverlayShortcut{0, 0}));

    // With modifiers it is also offered as a global hot key; a single key is not.
    EXPECT_FALSE(S::applicationCaptureIndependentShortcut(d));
    // Only the recording shortcut gets modifiers here; the application capture shortcut is still
    // plain A and so yields no global hot key.
    S::setRecordingApplicationCaptureShortcut(
        d, CaptureOverlayShortcut{0, ModifierBits::command | ModifierBits::shift});
    EXPECT_EQ(S::recordingApplicationCaptureIndependentShortcut(d),
              (ShortcutConfig{0, ModifierBits::command | ModifierBits::shift}));
    EXPECT_TRUE(S::matchesRecordingApplicationCaptureShortcut(
        d, keyDown(0, EventFlags::command | EventFlags::shift)));
    // Stored as the JSON form, read back after a reload.
    d.synchronize();
    UserDefaults reloaded(d.filePath());
    EXPECT_EQ(S::recordingApplicationCaptureShortcut(reloaded),
              (CaptureOverlayShortcut{0, ModifierBits::command | ModifierBits::shift}));
}

TEST(CaptureOverlayShortcuts, RecordingAKeyPress) {
    struct Case {
        const char* name;
        KeyEvent event;
        std::optional<CaptureOverlayShortcut> expected;
    };
    // Identical to an acceptable press of A except for its type, so a rejection can come only from
    // the type.
    KeyEvent up = keyDown(0, 0, "a");
    up.type = KeyEvent::Type::keyUp;
    // A digit recorded from the keyboard is accepted, although a digit in the legacy text form
    // falls back to the default. Escape is refused with Shift as well as alone.
    const std::vector<Case> cases{
        {"Escape", keyDown(53, 0, "\x1b"), std::nullopt},
        {"Escape with Shift", keyDown(53, EventFlags::shift, "\x1b"), std::nullopt},
        {"punctuation alone", keyDown(27, 0, "-"), std::nullopt},
        {"7 alone", keyDown(26, 0, "7"), CaptureOverlayShortcut{26, 0}},
        {"space alone", keyDown(49, 0, " "), CaptureOverlayShortcut{49, 0}},
        {"Shift+Command+A", keyDown(0, EventFlags::shift | EventFlags::command, "a"),
         CaptureOverlayShortcut{0, ModifierBits::shift | ModifierBits::command}},
        {"key up", up, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureOverlayShortcut::fromEvent(c.event), c.expected) << c.name;
}

TEST(CaptureOverlayShortcuts, DisplayOfASingleKeyFollowsItsParentShortcut) {
    CaptureFixture f;
    const ShortcutConfig parent{0, ModifierBits::command | ModifierBits::shift};
    EXPECT_EQ(S::effectiveApplicationCaptureDisplay(*f.defaults, std::nullopt), QStringLiteral("A"));
    // The single key is shown after its parent's combination, since it is pressed once the parent
    // has opened the overlay; without a parent it stands alone.
    EXPECT_EQ(S::effectiveApplicationCaptureDisplay(*f.defaults, parent), QStringLiteral("Super+Shift+A A"));
    EXPECT_EQ(displayName(CaptureOverlayShortcutKind::applicationRecording),
              QStringLiteral("Application Recording"));
}

// MARK: window capture rules

TEST(WindowCaptureSelectionPolicy, PopoversNormalWindowsAndCrops) {
    using namespace WindowCaptureSelectionPolicy;
    const QRectF visible(0, 0, 1440, 875);
    // With y up, the top edge is at 672 + 200 = 872, which leaves a gap of 3 below the visible top
    // at 875. Moving it down by 6 widens the gap to 9, which is too far.
    const QRectF hanging(100, 875 - 3 - 200, 300, 200);
    EXPECT_EQ(targetKind(25, hanging, visible, 1, false, false), WindowCaptureTargetKind::menuBarPopover);
    EXPECT_EQ(targetKind(25, hanging.translated(0, -6), visible, 1, false, false),
              std::nullopt); // 9 points away
    // The gap is again 3, so it is the width of 32 that rules this one out.
    EXPECT_EQ(targetKind(25, QRectF(100, 672, 32, 200), visible, 1, false, false), std::nullopt);
    // On layer 0 neither the tiny size, the missing visible frame nor the two flags prevent a
    // normal target.
    EXPECT_EQ(targetKind(0, QRectF(0, 0, 5, 5), std::nullopt, 0, true, true),
              WindowCaptureTargetKind::normal);
    // An open menu is a popover wherever it hangs, unless it is ours or the system's.
    const QRectF contextMenu(500, 300, 200, 300);
    EXPECT_EQ(targetKind(popUpMenuWindowLayer, contextMenu, visible, 1, false, false),
              WindowCaptureTargetKind::menuBarPopover);
    EXPECT_EQ(targetKind(popUpMenuWindowLayer, contextMenu, visible, 1, true, false), std::nullopt);
    EXPECT_TRUE(isSystemOwned(CaptureWindowType::dock));
    EXPECT_TRUE(isSystemOwned(CaptureWindowType::desktop));
    EXPECT_FALSE(isSystemOwned(CaptureWindowType::normal));

    // The scale is 2. The origin is rounded down: x 20.5 to 20, and y (800 - 70.75) * 2 = 1458.5
    // to 1458. The size is rounded up separately: 201 stays and 100.5 becomes 101. Rounding the
    // edges outward would give a width of 202 instead.
    EXPECT_EQ(displaySnapshotCropRect(QRectF(10.25, 20.5, 100.5, 50.25), QRectF(0, 0, 1000, 800), 2000, 1600),
              QRect(20, 1458, 201, 101));
    EXPECT_EQ(displaySnapshotCropRect(QRectF(2000, 0, 50, 50), QRectF(0, 0, 1000, 800), 2000, 1600),
              std::nullopt);

    QImage opaque(40, 30, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(Qt::red);
    // Twelve points at scale 2 would be 24 pixels, but the radius is held to half the shorter
    // side, 30 / 2 = 15; larger corners would overlap.
    const auto masked = alphaMaskedMenuBarPopoverImage(opaque, 12, 2); // radius 15 pixels, not 24
    ASSERT_TRUE(masked);
    EXPECT_EQ(qAlpha(masked->pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(masked->pixel(20, 15)), 255);
    EXPECT_EQ(qAlpha(masked->pixel(20, 0)), 255); // the top edge between the corners stays
    EXPECT_EQ(qAlpha(masked->pixel(6, 0)), 0); // inside a 15-pixel corner (a 24-pixel one would clip 10 too)
    // The pixel's centre (10.5, 2.5) is about 13.3 from the corner circle's centre at (15, 15),
    // within the radius of 15. For (6, 0) the distance is about 16.8, so that pixel is cleared.
    EXPECT_EQ(qAlpha(masked->pixel(10, 2)), 255);
}

TEST(WindowCaptureResolution, ScaleUndersizeAndPath) {
    using namespace WindowCaptureResolution;
    // The first scale wins when present. Without it, and with 0 as the second, the third is used
    // but never below 1, so 0.5 becomes 1.
    EXPECT_EQ(scaleFactor(std::nullopt, 0, 2), 2);
    EXPECT_EQ(scaleFactor(std::nullopt, 0, 0.5), 1);
    EXPECT_EQ(scaleFactor(2, 3, 1), 2);
    // The expected size is 1200 by 800 pixels. Three quarters of it in both directions passes; 800
    // by 500, two thirds by five eighths, does not.
    EXPECT_FALSE(isUndersized(QSizeF(900, 600), QSizeF(600, 400), 2));
    EXPECT_TRUE(isUndersized(QSizeF(800, 500), QSizeF(600, 400), 2));
    // With an unusable scale there is no expected size to compare with, so even one pixel is not
    // called undersized. NaN needs care because every ordered comparison with it is false.
    for (double scale :
         {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(isUndersized(QSizeF(1, 1), QSizeF(600, 400), scale));
    EXPECT_FALSE(isUndersized(QSizeF(10, 10), QSizeF(0, 400), 2));
    EXPECT_EQ(expectedPixelSize(QSizeF(600, 400), 2), QSizeF(1200, 800));

    using P = WindowCaptureImagePath;
    const auto popover = WindowCaptureTargetKind::menuBarPopover;
    // For a popover the order is the shareable window, then the retained image, then Core
    // Graphics. A normal window ignores the retained image and falls back to capturing its area.
    EXPECT_EQ(WindowCaptureImagePaths::resolve(popover, true, true), P::shareableWindow);
    EXPECT_EQ(WindowCaptureImagePaths::resolve(popover, false, true), P::retainedMenuBarPopover);
    EXPECT_EQ(WindowCaptureImagePaths::resolve(popover, false, false), P::coreGraphicsMenuBarPopover);
    EXPECT_EQ(WindowCaptureImagePaths::resolve(WindowCaptureTargetKind::normal, false, true), P::areaCapture);
}

TEST(WindowSelectionQuery, CandidatesFromTheWindowList) {
    CaptureFixture f;
    f.backend.setDisplays(
        {FakeScreenCaptureBackend::makeDisplay(1, QPoint(0, 0), QSize(1000, 800), 1, Qt::gray, true)});
    // The class name is built from the process ID, so "App10" in a candidate can be traced back to
    // process 10.
    auto win = [](quint32 id, QRect frame, std::optional<qint32> pid,
                  CaptureWindowType type = CaptureWindowType::normal, int layer = 0) {
        CaptureWindow w;
        w.windowID = id;
        w.frame = frame;
        w.title = QStringLiteral("W%1").arg(id);
        w.wmClassName = QStringLiteral("App%1").arg(pid.value_or(0));
        w.pid = pid;
        w.type = type;
        w.layer = layer;
        w.isOnScreen = true;
        return w;
    };
    // Front to back. The last entry repeats window 1 with another frame, and the earlier frame
    // must be the one kept.
    f.backend.setWindows({
        win(9, QRect(400, 300, 200, 150), 77, CaptureWindowType::popupMenu,
            popUpMenuWindowLayer), // an open menu
        win(1, QRect(100, 100, 300, 200), 10), win(2, QRect(200, 150, 300, 200), f.backend.ownPID), // ours
        win(3, QRect(0, 0, 32, 500), 11),                               // too narrow
        win(4, QRect(0, 0, 1000, 30), 12, CaptureWindowType::dock, 20), // a panel
        win(1, QRect(0, 0, 500, 500), 10),                              // repeated id
    });
    // Two candidates remain, the menu and window 1; our own window is left out of this snapshot.
    const auto immediate = WindowSelectionQueryService::immediateSnapshot(*f.manager, true);
    ASSERT_EQ(immediate.orderedCandidates.size(), 2u);
    EXPECT_EQ(immediate.orderedCandidates[0].target.kind, WindowCaptureTargetKind::menuBarPopover);
    const auto& normal = immediate.orderedCandidates[1].target;
    EXPECT_EQ(normal.windowID, 1u);
    EXPECT_EQ(normal.frame, QRectF(100, 500, 300, 200)); // y up: 800 - (100 + 200)
    EXPECT_EQ(normal.bundleIdentifier, QStringLiteral("App10"));

    run(f.manager->checkPermission());
    ASSERT_TRUE(f.manager->hasPermission());
    // The warm-up loads content too, so it must finish before the count is read, or its load could
    // be taken for the snapshot's.
    run(f.manager->prefetchShareableContent(false, false)->result()); // the warm-up after the permission
    const int loadsBefore = f.backend.contentLoads;
    const auto prepared = run(WindowSelectionQueryService::prepareSnapshot(*f.manager, false));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(f.backend.contentLoads - loadsBefore, 1) << "one window list per snapshot";
    // A cached list may be an earlier capture's: the next snapshot takes its own, and only that.
    const auto again = run(WindowSelectionQueryService::prepareSnapshot(*f.manager, false));
    EXPECT_EQ(f.backend.contentLoads - loadsBefore, 2);
    EXPECT_EQ(again, prepared);
    ASSERT_EQ(prepared->orderedCandidates.size(), 2u); // no popovers; our own window stays
    EXPECT_EQ(prepared->orderedCandidates[1].target.windowID, 2u);
    // The topmost under a shared point wins; a maximum edge is outside.
    EXPECT_EQ(prepared->hitTest(QPointF(250, 520))->target.windowID, 1u);
    // x = 400 is window 1's maximum edge (100 + 300), while window 2 still covers the point. The
    // first call guards the second, as a hit test may find nothing.
    EXPECT_FALSE(prepared->hitTest(QPointF(400, 560)) &&
                 prepared->hitTest(QPointF(400, 560))->target.windowID == 1u);
    const auto merged = prepared->merging(immediate);
    // Window 1 is in both snapshots and is kept once: 2 + 2 - 1 = 3. The prepared candidates stay
    // in front and the menu is appended.
    ASSERT_EQ(merged.orderedCandidates.size(), 3u);
    EXPECT_EQ(merged.orderedCandidates[2].target.windowID, 9u);
    EXPECT_EQ(prepared->merging(std::nullopt), *prepared);

    const auto popovers =
        WindowSelectionQueryService::captureImmediateMenuBarPopoverCaptures(*f.manager, true);
    ASSERT_EQ(popovers.size(), 1u);
    EXPECT_EQ(popovers[0].image.size(), QSize(200, 150));
    EXPECT_EQ(popovers[0].scaleFactor, 1);
    EXPECT_TRUE(WindowSelectionQueryService::captureImmediateQuickLookCaptures().empty());
    // The window list is unchanged, but with the screen unreadable the popover is dropped instead
    // of being returned without an image.
    f.backend.readable = false;
    EXPECT_TRUE(
        WindowSelectionQueryService::captureImmediateMenuBarPopoverCaptures(*f.manager, true).empty());
}

// MARK: accessibility elements

AXElementSnapshot element(std::optional<QString> role, QSizeF size,
                          std::optional<QSizeF> window = QSizeF(600, 400),
                          std::function<std::optional<AXElementSnapshot>()> parent = {}) {
    AXElementSnapshot s;
    s.role = std::move(role);
    s.position = QPointF(10, 10);
    s.size = size;
    s.containingWindowSize = window;
    // Only a supplied function replaces the snapshot's default parent, so elements made without
    // one do not have an empty function assigned over it.
    if (parent)
        s.parent = std::move(parent);
    return s;
}

TEST(AXElementInspector, MeaningfulElementsAndTheWalk) {
    RecordingLogger logger;
    using namespace AXElementInspector;
    struct Case {
        const char* name;
        AXElementSnapshot snapshot;
        bool meaningful;
    };
    // A side of 12 is enough and 11 is not. Against a window of 600 by 400, a height of 384 gives
    // a share of 0.96 and is refused, while 380 gives exactly 0.95 and passes. A window of zero
    // size has no share to compute, so that test does not apply.
    const std::vector<Case> cases{
        {"button 20x12", element(QStringLiteral("push button"), QSizeF(20, 12)), true},
        {"label 11 wide", element(QStringLiteral("label"), QSizeF(11, 40)), false},
        {"group at 96%", element(QStringLiteral("panel"), QSizeF(600, 384)), false},
        {"group at 95%", element(QStringLiteral("panel"), QSizeF(600, 380)), true},
        {"window of zero size", element(QStringLiteral("push button"), QSizeF(12, 12), QSizeF(0, 0)), true},
        {"a window", element(QStringLiteral("frame"), QSizeF(100, 100)), false},
        {"the application", element(QStringLiteral("application"), QSizeF(100, 100)), false},
        {"no role", element(std::nullopt, QSizeF(100, 100)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMeaningful(c.snapshot, 0), c.meaningful) << c.name;
    // A plain false could come from the wrong rule; the logged reasons show that the size, ratio
    // and role tests were each reached.
    EXPECT_TRUE(logger.contains("isMeaningful(depth: 0): false (size too small)"));
    EXPECT_TRUE(logger.contains("isMeaningful(depth: 0): false (window ratio > 0.95)"));
    EXPECT_TRUE(logger.contains("isMeaningful(depth: 0): false (rejected role)"));
    EXPECT_TRUE(logger.contains("isMeaningful(depth: 0): false (role not in acceptableRoles)"));

    // A small text walks up to its button.
    const auto button = element(QStringLiteral("push button"), QSizeF(80, 30));
    // At 10 by 10 the label is below the minimum side of 12, so the walk has to ask for its
    // parent.
    const auto text =
        element(QStringLiteral("label"), QSizeF(10, 10), QSizeF(600, 400), [button] { return button; });
    EXPECT_EQ(findMeaningful(text)->role, QStringLiteral("push button"));
    EXPECT_TRUE(logger.contains("findMeaningful: accepted element at depth 1"));

    // Thirty unmeaningful ancestors: the walk stops at depth 24.
    int asked = 0;
    // The function hands itself out as the next parent, so the chain has no end and only the depth
    // limit can stop the walk. It refers to itself by reference and must outlive the elements made
    // from it.
    std::function<std::optional<AXElementSnapshot>()> up = [&]() -> std::optional<AXElementSnapshot> {
        ++asked;
        return element(QStringLiteral("frame"), QSizeF(100, 100), QSizeF(600, 400), up);
    };
    EXPECT_FALSE(findMeaningful(element(QStringLiteral("frame"), QSizeF(100, 100), QSizeF(600, 400), up)));
    // The starting element is depth 0 and is not asked for; 24 parents are.
    EXPECT_EQ(asked, 24);
    EXPECT_TRUE(logger.contains("findMeaningful: reached maxParentDepth without success"));

    // Rectangles: converted with the primary display's height, absent off every display.
    std::vector<CaptureDisplay> displays{{1, "a", QRect(0, 0, 1000, 800), 1, true},
                                         {2, "b", QRect(1000, 0, 800, 600), 1, false}};
    // The y range 20 to 70 flips to 730 to 780 under a height of 800. The x range 10.5 to 110.5 is
    // widened to whole points, 10 to 111, hence the width of 101.
    EXPECT_EQ(screenRect(QRectF(10.5, 20, 100, 50), displays), QRectF(10, 730, 101, 50));
    EXPECT_EQ(screenRect(QRectF(5000, 5000, 10, 10), displays), std::nullopt);
}

// Answers at once: no element for a negative x, otherwise the same button wherever the point is.
// The service calls it from worker threads, so readers of its points must hold the mutex too.
class ScriptedProvider : public AXSnapshotProviding {
public:
    std::optional<AXElementSnapshot> snapshot(QPointF point, std::optional<qint32>) override {
        QMutexLocker lock(&mutex);
        points.push_back(point);
        if (point.x() < 0)
            return std::nullopt;
        AXElementSnapshot s = element(QStringLiteral("push button"), QSizeF(40, 20));
        // On a display 800 high this button is published as (100, 680, 40, 20), since 800 - (100 +
        // 20) = 680.
        s.position = QPointF(100, 100);
        return s;
    }
    QMutex mutex;
    std::vector<QPointF> points;
};

// Untrusted, the service asks before the desktop's accessibility is turned on, once: "Not Now"
// leaves it off until the person asks for an element capture again, "Turn On" turns it on, now
// and whenever it is found off again.
TEST(SmartElementQueryService, AsksOnceBeforeTurningTheDesktopsAccessibilityOn) {
    RecordingLogger logger;
    QTemporaryDir dir;
    FakeAccessibility accessibility;
    accessibility.trusted = false;
    for (const bool turnOn : {false, true}) {
        // The answer is remembered in the settings, so each round needs its own file; otherwise
        // the second would never ask.
        UserDefaults defaults(dir.filePath(turnOn ? "on.json" : "off.json"));
        SmartElementQueryService service(
            std::make_shared<ScriptedProvider>(), [] { return true; }, 25,
            [] { return std::vector<CaptureDisplay>{}; });
        std::vector<std::function<void(bool)>> asked;
        // The prompt only stores the callback, which lets the test look at the state between the
        // question and its answer.
        service.setPermissionPrompt({&accessibility, &defaults, [&](std::function<void(bool)> answered) {
                                         asked.push_back(std::move(answered));
                                     }});
        // The fake accessibility is shared by both rounds, so requests are counted from here and
        // not from zero.
        const int before = accessibility.trustRequests;
        EXPECT_FALSE(service.ensureAccessibilityPermission());
        ASSERT_EQ(asked.size(), 1u) << "asked first";
        EXPECT_EQ(accessibility.trustRequests, before) << "nothing turned on before the answer";
        asked.front()(turnOn);
        EXPECT_EQ(SmartElementQueryService::accessibilityAnswerSetting.read(defaults),
                  turnOn ? "turnOn" : "declined");
        EXPECT_EQ(accessibility.trustRequests, before + (turnOn ? 1 : 0));
        // The fake stays untrusted throughout, so permission is still refused. After "Turn On"
        // this call makes a second request without a new question; after "Not Now" it makes none.
        EXPECT_FALSE(service.ensureAccessibilityPermission());
        EXPECT_EQ(asked.size(), 1u) << "the answer is remembered";
        EXPECT_EQ(accessibility.trustRequests, before + (turnOn ? 2 : 0));
        // The element capture a person asks for says why it cannot start: "Not Now" asks again.
        EXPECT_FALSE(service.askForAccessibilityPermission());
        EXPECT_EQ(asked.size(), turnOn ? 1u : 2u);
        EXPECT_EQ(accessibility.trustRequests, before + (turnOn ? 3 : 0));
    }
    accessibility.trusted = true;
    SmartElementQueryService trusted(
        std::make_shared<ScriptedProvider>(), [] { return true; }, 25,
        [] { return std::vector<CaptureDisplay>{}; });
    // Already trusted, the service must not ask at all, so the prompt itself fails the test.
    trusted.setPermissionPrompt(
        {&accessibility, nullptr, [](std::function<void(bool)>) { FAIL() << "asked"; }});
    EXPECT_TRUE(trusted.ensureAccessibilityPermission());
}

TEST(SmartElementQueryService, ThrottleNewestWinsAndDuplicatesPublishOnce) {
    RecordingLogger logger;
    auto provider = std::make_shared<ScriptedProvider>();
    std::vector<CaptureDisplay> displays{{1, "a", QRect(0, 0, 1000, 800), 1, true}};
    SmartElementQueryService service(
        provider, [] { return true; }, 25, [displays] { return displays; });
    std::vector<std::optional<QRectF>> published;
    QObject::connect(&service, &SmartElementQueryService::elementDetected,
                     [&](std::optional<QRectF> r) { published.push_back(r); });

    // No event loop runs between these calls. The query for x = 10 starts at once, 11 to 13 are
    // overwritten while the interval lasts, and 14 is asked when it ends.
    for (int i = 0; i < 5; ++i)
        service.updateLocation(QPointF(10 + i, 10), std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        QMutexLocker l(&provider->mutex);
        return provider->points.size() == 2;
    }));
    QTest::qWait(60); // more than two intervals, in which no third query may come
    {
        QMutexLocker l(&provider->mutex);
        // This stops the test before the indexing below, which needs both points.
        ASSERT_EQ(provider->points.size(), 2u); // the first and the newest, nothing between
        // Two pool threads: the newest may reach the provider before the first does.
        std::vector<double> xs{provider->points[0].x(), provider->points[1].x()};
        std::ranges::sort(xs);
        EXPECT_EQ(xs, (std::vector<double>{10, 14}));
    }
    ASSERT_TRUE(waitUntil([&] { return !published.empty(); }));
    QTest::qWait(30);                // time for the other answer, which may not be published again
    ASSERT_EQ(published.size(), 1u); // the same button twice is published once
    EXPECT_EQ(published[0], QRectF(100, 680, 40, 20));

    service.updateLocation(QPointF(-5, 10), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return published.size() == 2; }));
    EXPECT_EQ(published[1], std::nullopt);
    service.cancelPendingQueries();
    service.cancelPendingQueries();
    // Two results were published before, and each cancel adds an empty one. Even an empty result
    // right after another is sent, so cancelling bypasses the check for duplicates.
    EXPECT_EQ(published.size(), 4u); // cancelling always publishes

    SmartElementQueryService refused(
        provider, [] { return false; }, 1, [displays] { return displays; });
    std::vector<std::optional<QRectF>> refusedPublished;
    QObject::connect(&refused, &SmartElementQueryService::elementDetected,
                     [&](std::optional<QRectF> r) { refusedPublished.push_back(r); });
    for (int i = 0; i < 4; ++i) {
        refused.updateLocation(QPointF(i, i), std::nullopt);
        QTest::qWait(10); // a pointer's pace: each position past the interval, a query of its own
    }
    ASSERT_TRUE(waitUntil([&] { return !refusedPublished.empty(); }));
    QTest::qWait(30); // time for the later answers, none of which may be published again
    EXPECT_EQ(refusedPublished.size(), 1u);
    // Four refused positions give one empty result and one log entry, so a moving pointer does not
    // flood either.
    EXPECT_EQ(refused.permissionDeniedLogCount(), 1);
}

// Each capture listens anew: the element the last one ended on (a commit cancels nothing) is
// published to the next, which would otherwise never highlight it.
TEST(SmartElementQueryService, ANewListenerHearsTheElementTheLastOneEndedOn) {
    auto provider = std::make_shared<ScriptedProvider>();
    std::vector<CaptureDisplay> displays{{1, "a", QRect(0, 0, 1000, 800), 1, true}};
    SmartElementQueryService service(
        provider, [] { return true; }, 1, [displays] { return displays; });
    std::vector<std::optional<QRectF>> first;
    std::vector<std::optional<QRectF>> second;
    QObject context;
    const auto connection =
        service.subscribeToElementDetected(&context, [&](std::optional<QRectF> r) { first.push_back(r); });
    service.updateLocation(QPointF(10, 10), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !first.empty(); }));
    // Disconnecting without a cancel is the point here: a cancel would publish an empty result,
    // and the button would then no longer count as a duplicate.
    QObject::disconnect(connection);
    // The provider keeps giving the same button, so the second listener hears it only if
    // subscribing forgets the last published result.
    service.subscribeToElementDetected(&context, [&](std::optional<QRectF> r) { second.push_back(r); });
    service.updateLocation(QPointF(10, 10), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !second.empty(); }));
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[0], QRectF(100, 680, 40, 20));
}

// An application that never answers: each query waits until the test lets it go.
class HangingProvider : public AXSnapshotProviding {
public:
    std::optional<AXElementSnapshot> snapshot(QPointF point, std::optional<qint32>) override {
        QMutexLocker lock(&mutex);
        points.push_back(point);
        // Waiting frees the mutex, so a second query can enter and asked() can still be called.
        // The loop covers spurious wake-ups, and because the flag stays set, later queries pass
        // straight through.
        while (!released)
            release.wait(&mutex);
        return std::nullopt;
    }
    void letGo() {
        QMutexLocker lock(&mutex);
        released = true;
        release.wakeAll();
    }
    // Counts queries that have entered the provider, including those still waiting inside it.
    int asked() {
        QMutexLocker lock(&mutex);
        return int(points.size());
    }
    QMutex mutex;
    QWaitCondition release;
    bool released = false;
    std::vector<QPointF> points;
};

TEST(SmartElementQueryService, HangingApplicationsHoldNeitherTheSharedPoolNorAQueue) {
    RecordingLogger logger;
    auto provider = std::make_shared<HangingProvider>();
    std::vector<CaptureDisplay> displays{{1, "a", QRect(0, 0, 1000, 800), 1, true}};
    SmartElementQueryService service(
        provider, [] { return true; }, 5, [displays] { return displays; });
    // Twelve positions, x from 0 to 11, each sent after the interval of 5 has passed, so
    // throttling alone would let them all through.
    for (int i = 0; i < 12; ++i) {
        service.updateLocation(QPointF(i, 10), std::nullopt);
        QTest::qWait(8); // a pointer's pace, past each interval
    }
    ASSERT_TRUE(waitUntil([&] { return provider->asked() == 2; }));
    // Two queries hang on their own threads; the shared pool still runs work at once.
    QFuture<int> other = QtConcurrent::run([] { return 7; });
    ASSERT_TRUE(waitUntil([&] { return other.isFinished(); }, 1000));
    QTest::qWait(30); // intervals enough for a queued position to be asked, which none may be
    EXPECT_EQ(provider->asked(), 2) << "positions queued up behind the hanging queries";

    std::vector<std::optional<QRectF>> published;
    QObject::connect(&service, &SmartElementQueryService::elementDetected,
                     [&](std::optional<QRectF> r) { published.push_back(r); });
    provider->letGo();
    // Once they answer, the newest position is the one asked next.
    ASSERT_TRUE(waitUntil([&] { return provider->asked() == 3; }));
    {
        QMutexLocker l(&provider->mutex);
        // Only x = 11 is asked after the release; the positions that came in while both queries
        // hung have been replaced, not queued.
        EXPECT_EQ(provider->points.back(), QPointF(11, 10));
    }
    ASSERT_TRUE(waitUntil([&] { return !published.empty(); }));
    // Each query logs once more after its answer, on its own thread: the test's logger (and the
    // stack it lives on) must outlast that, or the last line lands in whatever test runs next.
    EXPECT_TRUE(waitUntil([&] {
        // Three queries reached the provider, two that hung and one after the release, so three
        // such lines mark the last of them.
        return logger.entries(QStringLiteral("snapshotProvider.snapshot returned nil")).size() == 3;
    }));
}

// A capture ended (Escape) while an application still held back its answer, and the next one
// began: the late answer belongs to the first and is highlighted in neither.
TEST(SmartElementQueryService, AnAnswerHeldBackPastItsCaptureReachesNoLaterOne) {
    RecordingLogger logger;
    // Holds the question at x >= 0 until let go, then answers a button; answers none at once elsewhere.
    class HeldProvider : public HangingProvider {
    public:
        std::optional<AXElementSnapshot> snapshot(QPointF point, std::optional<qint32> pid) override {
            // This returns before the base class records the point, so asked() counts held
            // questions only.
            if (point.x() < 0)
                return std::nullopt;
            // Called for its recording and waiting; its empty result is ignored and the button
            // below is answered instead.
            HangingProvider::snapshot(point, pid);
            AXElementSnapshot s = element(QStringLiteral("push button"), QSizeF(40, 20));
            s.position = QPointF(100, 100);
            return s;
        }
    };
    auto provider = std::make_shared<HeldProvider>();
    std::vector<CaptureDisplay> displays{{1, "a", QRect(0, 0, 1000, 800), 1, true}};
    SmartElementQueryService service(
        provider, [] { return true; }, 1, [displays] { return displays; });
    QObject context;
    std::vector<std::optional<QRectF>> first;
    std::vector<std::optional<QRectF>> second;
    const auto connection =
        service.subscribeToElementDetected(&context, [&](std::optional<QRectF> r) { first.push_back(r); });
    service.updateLocation(QPointF(10, 10), std::nullopt);
    // The query must already be inside the provider; cancelled any sooner, it might never start
    // and no late answer would exist.
    ASSERT_TRUE(waitUntil([&] { return provider->asked() == 1; }));
    // Cancelling comes before disconnecting so that the first listener still receives the one
    // empty result expected at the end.
    service.cancelPendingQueries();
    QObject::disconnect(connection);
    service.subscribeToElementDetected(&context, [&](std::optional<QRectF> r) { second.push_back(r); });
    // This query is answered while the first still hangs, so the second listener has its result
    // before the late answer is let go.
    service.updateLocation(QPointF(-5, 10), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !second.empty(); }));
    provider->letGo();
    // Without waiting for this line, the checks below could pass merely because the held answer
    // had not been worked out yet.
    ASSERT_TRUE(
        waitUntil([&] { return logger.entries(QStringLiteral("Smart element capture: emit")).size() == 1; }));
    QTest::qWait(30); // time for the late answer to reach the main thread
    EXPECT_EQ(second, (std::vector<std::optional<QRectF>>{std::nullopt}));
    EXPECT_EQ(first, (std::vector<std::optional<QRectF>>{std::nullopt})) << "only the cancel";
}

} // namespace

#include "Services/Capture/CaptureEventTapController.h"
#include "support/FakeCaptureInputGrab.h"

namespace {

// Turns each callback into text so that one list shows the order across the different kinds. Enum
// values appear as numbers and flags as 0 or 1, so reordering an enum changes the expected
// strings.
struct RecordingTapDelegate : CaptureEventTapDelegate {
    std::vector<QString> seen;
    void eventTapDidObserveMouseMoved(QPointF p) override {
        seen.push_back(QStringLiteral("move %1,%2").arg(p.x()).arg(p.y()));
    }
    void eventTapDidReceiveButton(CaptureButtonEvent b, QPointF) override {
        seen.push_back(QStringLiteral("button %1").arg(int(b)));
    }
    void eventTapDidReceiveKey(CaptureKeyEvent k) override {
        seen.push_back(QStringLiteral("key %1").arg(int(k)));
    }
    void eventTapDidReceiveScroll(double d, bool precise, bool command) override {
        seen.push_back(QStringLiteral("scroll %1 %2 %3").arg(d).arg(precise).arg(command));
    }
};

TEST(CaptureEventTap, StartsOnceDeliversAndFallsBack) {
    RecordingLogger logger;
    FakeCaptureInputGrab grab;
    // Another application already holds key 49. Starting must still succeed, with a log line
    // instead of a failure.
    grab.heldElsewhere = {49};
    CaptureEventTapController tap(grab, [] { return QPoint(100, 50); });
    RecordingTapDelegate delegate;
    tap.setDelegate(&delegate);
    tap.stop(); // harmless when stopped
    EXPECT_TRUE(tap.start());
    // A second start reports success without grabbing again.
    EXPECT_TRUE(tap.start());
    EXPECT_EQ(grab.starts, 1);
    EXPECT_TRUE(logger.contains("Capture event tap: keys held by another application are left to it"));

    using T = CaptureInputEvent::Type;
    grab.send({T::mouseMoved, QPointF(150, 80)});
    grab.send({T::rightMouseDown, QPointF(150, 80)});
    grab.send({T::keyDown, {}, 53});
    grab.send({T::keyDown, {}, 0}); // A: not a session key
    grab.send({T::scrollWheel, {}, 0, -1, false, true});
    // The origin (100, 50) is subtracted from the pointer, so (150, 80) arrives as (50, 30). Five
    // events give four entries because A is dropped; "key 0" is the enum number for key code 53,
    // not the key code of A.
    EXPECT_EQ(delegate.seen, (std::vector<QString>{"move 50,30", "button 3", "key 0", "scroll -1 0 1"}));

    // Losing the grab leads to one new attempt while the tap goes on running; only the later stop
    // releases it.
    grab.lose();
    EXPECT_EQ(grab.regrabs, 1);
    EXPECT_TRUE(tap.isRunning());
    tap.stop();
    tap.stop();
    // Stop was called three times, once before the start and twice after it, yet only the one that
    // ended a running grab reaches it.
    EXPECT_EQ(grab.stops, 1);

    FakeCaptureInputGrab refused;
    refused.startResult = CaptureInputGrab::StartResult::pointerRefused;
    CaptureEventTapController failing(refused, {});
    EXPECT_FALSE(failing.start());
    EXPECT_TRUE(logger.contains("Failed to create capture event tap"));
    // Being unavailable is reported by its own log line, distinct from a pointer grab that was
    // tried and refused.
    refused.available = false;
    EXPECT_FALSE(failing.start());
    EXPECT_TRUE(logger.contains("Capture event tap unavailable: accessibility permission not granted"));
}

} // namespace

#include "Services/Capture/AXAccessibilitySnapshotProvider.h"
#include "support/FakeAccessibility.h"

namespace {

TEST(AXAccessibilitySnapshotProvider, ConvertsBetweenRootAndThePrimaryDisplaysSpaceAndWalksUp) {
    RecordingLogger logger;
    FakeAccessibility accessibility;
    // The primary display sits at (200, 100) of the root.
    std::vector<CaptureDisplay> displays{{1, "a", QRect(200, 100, 1000, 800), 1, true}};
    auto window = fakeElement(QStringLiteral("frame"), QRectF(200, 100, 600, 400), QSizeF(600, 400));
    auto button =
        fakeElement(QStringLiteral("push button"), QRectF(260, 140, 80, 30), QSizeF(600, 400), window);
    // Process 7 stands for an application that cannot answer; other processes, or none, get the
    // button.
    accessibility.answer = [&](QPointF, std::optional<qint32> pid) -> FakeAccessibility::Answer {
        if (pid == 7)
            return std::unexpected(AccessibilityError::cannotComplete);
        return button;
    };
    AXAccessibilitySnapshotProvider provider(accessibility, [&] { return displays; });

    // The display's origin is added for the query, (70, 50) to (270, 150), and subtracted from the
    // result, (260, 140) to (60, 40). Only the offset changes here; y is not flipped.
    const auto snapshot = provider.snapshot(QPointF(70, 50), 42);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(accessibility.queries().back().point, QPointF(270, 150));
    EXPECT_EQ(accessibility.queries().back().processID, 42);
    EXPECT_EQ(snapshot->rect(), QRectF(60, 40, 80, 30));
    EXPECT_EQ(button->parentCalls, 0); // the parent is asked for only when needed
    // This first call fetches the window from the button. The window was made without a parent, so
    // the next step up ends the walk.
    const auto parent = snapshot->parent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->role, QStringLiteral("frame"));
    EXPECT_FALSE(parent->parent());

    EXPECT_FALSE(provider.snapshot(QPointF(1, 1), 7));
    EXPECT_TRUE(logger.contains("AXUIElementCopyElementAtPosition failed: -25204"));
    // The fake hands out this same button again, so the change reaches the next snapshot. An
    // element without a size is refused, not given a size of zero.
    button->description.size.reset();
    EXPECT_FALSE(provider.snapshot(QPointF(1, 1), std::nullopt));
    EXPECT_TRUE(logger.contains("AX element missing position or size"));
}

} // namespace
