/*
 * Exercises what is drawn over the screen during a recording: keystroke badges, click rings with
 * the pointer halo, and the annotation canvas with its shortcut mode. FakeDesktopInputObserver
 * delivers keys, buttons, motion and modifier states to the services and windows, while clocks and
 * hold timers are moved by hand, so no test waits for real time. Drawing is judged by the pixels
 * of renderAt(t), which paints the window as it is at the moment t. Pointer events arrive in root
 * coordinates with y down, whereas the rectangle and the service callbacks use global points with
 * y up. The wiring test joins the parts under RecordingCoordinatorOverlays and follows them from
 * setup through teardown to deletion.
 */
#include "Features/Recording/Components/RecordingToolbarWindow.h"
#include "Features/Recording/Managers/RecordingCoordinatorOverlays.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Overlays/KeystrokeMonitorService.h"
#include "Features/Recording/Overlays/KeystrokeOverlayWindow.h"
#include "Features/Recording/Overlays/MouseClickHighlightService.h"
#include "Features/Recording/Overlays/MouseClickHighlightWindow.h"
#include "Features/Recording/Overlays/RecordingAnnotationOverlayWindow.h"
#include "Features/Recording/Overlays/RecordingAnnotationShortcutConfig.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeDesktopInputObserver.h"
#include "support/FakePressCatcher.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A 1000 × 800 primary monitor at the root's origin: global y-up points, root y-down.
const ScreenSpace space(QRect(0, 0, 1000, 800));
// Three coordinate systems meet here. Root y is 800 minus global y, and a window point is taken
// from the rectangle's top-left corner, which is global (100, 400). Global (300, 250), used in
// several tests, is therefore root (300, 550) and window point (200, 150).
const QRectF recordingRect(100, 100, 400, 300); // root (100, 400)–(500, 700)

// Builds an event as the formatter takes it. Its codes are not those that deliverKey takes: K is
// 40 here, but 45 when it comes through the observer.
KeyEvent key(std::uint32_t code, std::uint64_t flags, bool repeat = false) {
    KeyEvent e;
    e.keyCode = code;
    e.modifierFlags = flags;
    e.isRepeat = repeat;
    return e;
}

// Time in seconds, so 0.010 is 10 ms. The function from clock() reads `now` through `this`, so the
// FakeClock must outlive the service or window that was given it.
struct FakeClock {
    double now = 10;
    RecordedOverlayWindow::Clock clock() {
        return [this] { return now; };
    }
};

} // namespace

TEST(KeystrokeBadges, FormatShortcutsAndSpecialKeysWithLinuxModifierNames) {
    using namespace EventFlags;
    struct Case {
        std::uint32_t code;
        std::uint64_t flags;
        // No value means that no badge is shown at all, which is different from a badge with an
        // empty text.
        std::optional<QString> text;
    };
    // Letters and digits need a modifier other than Shift to show, since plain typing must not
    // appear in the recording. Keys with a name, such as Enter or F5, show without one. The
    // modifiers come out as Ctrl, Alt, Shift, Super, whatever order the flags are combined in.
    const Case cases[] = {
        {0, 0, std::nullopt},     // a
        {0, shift, std::nullopt}, // A
        {23, 0, std::nullopt},    // 5
        {8, command, "Super C"},
        {21, shift | command, "Shift Super 4"},
        {49, control | option | shift | command, "Ctrl Alt Shift Super \u2423"},
        {40, control | shift, "Ctrl Shift K"},
        {36, 0, "Enter"},
        {48, shift, "Shift Tab"},
        {51, 0, "Backspace"},
        {53, 0, "Esc"},
        {117, 0, "Del"},
        {96, function, "F5"},
        {121, function, "PgDn"},
        {122, 0, "F1"},
        {111, 0, "F12"},
        {0xFFFF, control, "Ctrl"}, // a key without a name shows its modifiers alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeystrokeMonitorService::format(key(c.code, c.flags)), c.text) << c.code;
    // Repeats of a held key and modifier keys alone show nothing.
    EXPECT_EQ(KeystrokeMonitorService::format(key(8, command, true)), std::nullopt);
    KeyEvent modifierOnly = key(56, shift);
    modifierOnly.type = KeyEvent::Type::flagsChanged;
    EXPECT_EQ(KeystrokeMonitorService::format(modifierOnly), std::nullopt);
}

TEST(KeystrokeBadges, NothingShowsWhileAPasswordPromptHasTheFocus) {
    FakeDesktopInputObserver input;
    bool prompt = false;
    // The predicate has to be asked as keys arrive and not once at start(): `prompt` turns true
    // between two identical presses, and only the first may show.
    KeystrokeMonitorService service(&input, [&] { return prompt; });
    QStringList shown;
    service.onKeystroke = [&](const QString& t) { shown << t; };
    service.start();
    service.start(); // once only
    EXPECT_EQ(input.opens, 1);
    const std::uint32_t xK = 45;
    // Modifiers reach the service apart from the keys, so this state must be delivered before the
    // press that is to carry it. The badge text shows that 0x4 is read as Ctrl.
    input.deliverModifierState(0x4);
    input.deliverKey(xK, true);
    input.deliverKey(xK, false);
    prompt = true;
    input.deliverKey(xK, true);
    input.deliverKey(xK, false);
    // Two presses and two releases leave one text: releases add nothing, and the second press fell
    // under the prompt.
    EXPECT_EQ(shown, QStringList{"Ctrl K"});
    service.stop();
    EXPECT_FALSE(input.isObserving());

    // The names mix capitals and small letters and may carry a suffix, as in pinentry-gtk-2, so a
    // comparison with one exact spelling would miss some of them.
    for (const char* name : {"Pinentry", "pinentry-gtk-2", "Ssh-askpass", "Gcr-prompter",
                             "Polkit-gnome-authentication-agent-1", "lxpolkit", "Gnome-keyring-prompt"})
        EXPECT_TRUE(KeystrokeMonitorService::isPasswordPromptClass(name)) << name;
    // An empty class name must not count as a prompt, or a focused window without a class would
    // silence the badges.
    for (const char* name : {"firefox", "Gnome-terminal", "zurivedizoduvu", ""})
        EXPECT_FALSE(KeystrokeMonitorService::isPasswordPromptClass(name)) << name;
}

TEST(ClickHighlights, PressesInsideAreTrackedAndDragsAndMovesThrottledTo8ms) {
    FakeDesktopInputObserver input;
    FakeClock time;
    MouseClickHighlightService service(&input, space, time.clock());
    std::vector<QPointF> downs, drags, moves;
    int ups = 0;
    service.onMouseDown = [&](QPointF p) { downs.push_back(p); };
    service.onMouseUp = [&] { ++ups; };
    service.onMouseDragged = [&](QPointF p) { drags.push_back(p); };
    service.onMouseMoved = [&](QPointF p) { moves.push_back(p); };
    service.start(recordingRect);

    // Root (50, 50) lies left of and above the rectangle, which spans 100 to 500 across and 400 to
    // 700 down.
    input.click({50, 50});                    // outside: nothing, its release neither
    input.deliverButton(2, true, {200, 500}); // middle button: not watched
    input.deliverButton(2, false, {200, 500});
    EXPECT_TRUE(downs.empty());
    EXPECT_EQ(ups, 0);

    input.deliverButton(3, true, {200, 500}); // right button, inside
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], QPointF(200, 300)); // global y-up
    EXPECT_TRUE(service.isMouseDown());
    time.now += 0.010;
    input.deliverMotion({210, 500});
    time.now += 0.004; // within 8 ms: dropped
    input.deliverMotion({220, 500});
    // The interval runs from the last motion that was passed on. This one comes 4 + 5 = 9 ms after
    // it and goes through; if the dropped motion had restarted the interval, only 5 ms would have
    // gone by.
    time.now += 0.005;
    input.deliverMotion({900, 10}); // a drag may leave the rectangle
    EXPECT_EQ(drags, (std::vector<QPointF>{{210, 300}, {900, 790}}));
    // A motion with a watched button held is reported twice, as a drag and as a move, so a halo
    // can follow the pointer through a drag as well.
    EXPECT_EQ(moves, drags);
    input.deliverButton(3, false, {900, 10});
    EXPECT_EQ(ups, 1);
    input.deliverButton(1, false, {900, 10}); // a release without its press
    EXPECT_EQ(ups, 1);
    time.now += 0.01;
    input.deliverMotion({300, 500}); // no button held: a move, no drag
    EXPECT_EQ(drags.size(), 2u);
    EXPECT_EQ(moves.size(), 3u);

    // Stopping ends the observation and also empties the press callback, so the handler must be
    // set again before a later start() can report presses.
    service.stop();
    input.click({200, 500});
    EXPECT_EQ(downs.size(), 1u);
    EXPECT_FALSE(input.isObserving());
    EXPECT_FALSE(service.onMouseDown);
}

TEST(ClickHighlights, SettingsAndTheColourText) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    MouseHighlightConfiguration none(defaults);
    EXPECT_EQ(none.highlightSize, 50);
    // The hold circle is 0.72 of the highlight size: 50 gives 36, and in the cases below 80 gives
    // 57.6 and 100 gives 72.
    EXPECT_EQ(none.holdCircleSize, 36);
    EXPECT_EQ(none.rippleCount, 3);
    EXPECT_EQ(none.highlightColor.name(), "#003aff");
    EXPECT_EQ(none.highlightOpacity, 0.5);

    struct Case {
        QVariant size, count, color;
        double hold;
        int rings;
        QString colour;
    };
    // Stored colours have their alpha last, while Qt's HexArgb name puts it first, so #FF000080 is
    // expected as #80ff0000; six digits mean opaque. Counts of zero or less give 3 rings, a size
    // that is no number gives 50, and an unreadable colour gives the default blue.
    const Case cases[] = {
        {80, 0, "#FF000080", 57.6, 3, "#80ff0000"},
        {100, -2, "#00FF00", 72, 3, "#ff00ff00"},
        {50, 1, "not a colour", 36, 1, "#ff003aff"},
        {"big", 5, QByteArray("archive"), 36, 5, "#ff003aff"},
    };
    for (const Case& c : cases) {
        defaults.set("recording.mouseHighlight.size", c.size);
        defaults.set("recording.mouseHighlight.rippleCount", c.count);
        defaults.set("recording.mouseHighlight.color", c.color);
        const MouseHighlightConfiguration config(defaults);
        EXPECT_DOUBLE_EQ(config.holdCircleSize, c.hold) << c.size.toString().toStdString();
        EXPECT_EQ(config.rippleCount, c.rings);
        EXPECT_EQ(config.highlightColor.name(QColor::HexArgb), c.colour);
    }
}

TEST(ClickHighlights, RipplesAreStaggeredAndGrowFrom15PercentToTheirSize) {
    struct Case {
        double duration;
        int count;
        double stagger;
    };
    // The delay between rings is half of the duration's share for one ring: 2 / 10 × 0.5 = 0.1. A
    // single ring or a duration of zero or less gives a fixed 0.12, which also keeps the division
    // away from useless values.
    for (const Case& c : {Case{0.7, 3, 0.7 / 3 * 0.5}, Case{0.7, 1, 0.12}, Case{0, 3, 0.12},
                          Case{-1, 3, 0.12}, Case{2, 10, 0.1}})
        EXPECT_NEAR(MouseClickHighlightWindow::rippleStagger(c.duration, c.count), c.stagger, 1e-9)
            << c.duration << " " << c.count;
    EXPECT_NEAR(MouseClickHighlightWindow::rippleStagger(0.7, 3), 0.1167, 1e-4);

    using W = MouseClickHighlightWindow;
    EXPECT_EQ(W::rippleFrame(-0.01, 0.7).opacity, 0); // not begun
    EXPECT_NEAR(W::rippleFrame(0, 0.7).scale, 0.15, 1e-9);
    EXPECT_NEAR(W::rippleFrame(0.7, 0.7).scale, 1.0, 1e-9);
    EXPECT_NEAR(W::rippleFrame(0.7, 0.7).opacity, 0, 1e-9);
    double peak = 0;
    // The moment of the greatest opacity is not laid down, only its height, so the whole run is
    // sampled in steps of 1 ms.
    for (double t = 0; t <= 0.7; t += 0.001)
        peak = std::max(peak, W::rippleFrame(t, 0.7).opacity);
    EXPECT_NEAR(peak, 0.8, 0.02);
}

TEST(ClickHighlights, TheWindowDrawsRingsHoldRingAndHaloWhereThePointerIs) {
    FakeClock time;
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    defaults.set("recording.mouseHighlight.size", 80);
    // The configuration is read from the defaults here, so the size must be stored before this
    // line; a later change would not reach this window.
    MouseClickHighlightWindow window(recordingRect, MouseHighlightConfiguration(defaults),
                                     {space, true, time.clock()});
    const QPointF press(300, 250); // window point (200, 150)
    window.showClickEffect(press);
    EXPECT_EQ(window.rippleCount(), 3);
    EXPECT_TRUE(window.hasHoldCircle());
    window.showClickEffect(press); // a second press: its own rings, one hold ring
    EXPECT_EQ(window.rippleCount(), 6);

    // Walks right from the press point along its row and keeps the last painted pixel, which gives
    // the radius of the outermost ring. The hold ring of 57.6 across should therefore measure
    // about 29.
    const auto ringExtent = [&](double t) {
        const QImage image = window.renderAt(t);
        int extent = 0;
        for (int x = 200; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, 150)) > 0)
                extent = x - 200;
        return extent;
    };
    // Half way the first rings are wider than the hold ring; at the end only the 57.6 hold ring is left.
    EXPECT_GT(ringExtent(time.now + 0.35), 29);
    ViewRendering::saveArtifact(window.renderAt(time.now + 0.36), "click-ripples");
    EXPECT_NEAR(ringExtent(time.now + 2), 29, 1.5);
    // The clock has not moved, so the rings went because renderAt was given a later moment:
    // rendering removes what has ended by then. A render far ahead thus changes the window for the
    // checks that follow it.
    EXPECT_EQ(window.rippleCount(), 0); // finished rings are gone

    // The flag turns false at once, but the picture is checked only 0.31 s later, when nothing of
    // the ring may be left.
    window.dismissClickEffect();
    EXPECT_FALSE(window.hasHoldCircle());
    EXPECT_EQ(ringExtent(time.now + 0.31), 0);

    window.setCursorHighlightEnabled(true, QPointF(600, 250)); // outside: hidden
    // Enabling it again without a point must not bring the halo into view: it still exists, yet
    // its pixels stay clear until moveCursorHighlight gives a place inside the rectangle.
    window.setCursorHighlightEnabled(true);
    EXPECT_TRUE(window.hasCursorHalo());
    EXPECT_EQ(qAlpha(window.renderAt(time.now + 1).pixel(200, 150)), 0);
    window.moveCursorHighlight(press);
    const QImage halo = window.renderAt(time.now + 1);
    // In Format_ARGB32 the colour is not multiplied by the alpha, so the halo's red reads 255 at
    // 45 % opacity. A premultiplied pixel would hold about 115 and fail the check.
    const QColor haloPixel = QColor::fromRgba(halo.convertToFormat(QImage::Format_ARGB32).pixel(200, 150));
    EXPECT_NEAR(haloPixel.alphaF(), 0.45, 0.01);
    EXPECT_EQ(haloPixel.red(), 255);
    EXPECT_LT(haloPixel.blue(), 40);
    ViewRendering::saveArtifact(halo, "cursor-halo");
    window.setCursorHighlightEnabled(false);
    EXPECT_FALSE(window.hasCursorHalo());
}

TEST(KeystrokeBadges, TheBadgeSitsByItsPositionAndFades1Point9SecondsAfterTheLastKey) {
    FakeClock time;
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    defaults.set("recording.keystroke.position", "topLeft");
    KeystrokeOverlayWindow topLeft(recordingRect, KeystrokeOverlayConfiguration(defaults),
                                   {space, true, time.clock()});
    topLeft.showKeystroke("Ctrl Shift K");
    // The badge keeps 40 points from the edges it is placed by: from the left and the top here,
    // and from the bottom for the badge below, where 300 - 40 = 260.
    EXPECT_EQ(topLeft.badgeFrame().topLeft(), QPointF(40, 40));

    defaults.set("recording.keystroke.position", "middle"); // unknown: bottom centre
    KeystrokeOverlayWindow badge(recordingRect, KeystrokeOverlayConfiguration(defaults),
                                 {space, true, time.clock()});
    EXPECT_EQ(badge.config().position, KeystrokeOverlayPosition::bottomCenter);
    const double t0 = time.now;
    badge.showKeystroke("Ctrl Shift K");
    const QRectF frame = badge.badgeFrame();
    EXPECT_NEAR(frame.center().x(), 200, 0.5);
    EXPECT_NEAR(frame.bottom(), 300 - 40, 0.5);
    // A new badge starts at nine tenths of its size, and 0.2 s later it has full opacity.
    EXPECT_NEAR(badge.badgeScale(t0), 0.9, 1e-9);
    EXPECT_EQ(badge.badgeAlpha(t0 + 0.2), 1);
    ViewRendering::saveArtifact(badge.renderAt(t0 + 0.2), "keystroke-badge");

    time.now = t0 + 0.5; // a second shortcut pulses and moves the fade
    badge.showKeystroke("Super C");
    EXPECT_GT(badge.badgeScale(time.now + 0.05), 1.0);
    // The second key came at t0 + 0.5, so the badge is gone at t0 + 2.4 and no longer at t0 + 1.9.
    // It is still whole at t0 + 1.9, partly faded at t0 + 2.2 and clear at t0 + 2.4.
    EXPECT_EQ(badge.badgeAlpha(t0 + 1.9), 1);
    EXPECT_GT(badge.badgeAlpha(t0 + 2.2), 0);
    EXPECT_EQ(badge.badgeAlpha(t0 + 0.5 + 1.9), 0);
    EXPECT_EQ(qAlpha(badge.renderAt(t0 + 2.5).pixel(frame.center().toPoint())), 0);

    // A key during the fade brings it back with the scale-in.
    time.now = t0 + 2.2;
    // Read before the next key is shown, because that key must carry on from this opacity.
    // Starting again from 0 or jumping to 1 would make the badge flicker.
    const double fading = badge.badgeAlpha(time.now);
    badge.showKeystroke("Ctrl K");
    EXPECT_NEAR(badge.badgeAlpha(time.now), fading, 1e-9);
    EXPECT_EQ(badge.badgeAlpha(time.now + 0.15), 1);

    // Without a compositor no fade can show: the badge is there at full strength at once.
    KeystrokeOverlayWindow bare(recordingRect, KeystrokeOverlayConfiguration(defaults),
                                {space, false, time.clock()});
    bare.showKeystroke("Ctrl K");
    const QRectF bareFrame = bare.badgeFrame();
    // The probe lies 16 points in from the left edge at half height, so it falls within the badge.
    // It is read at the very moment of the key, with no time for a fade-in.
    const QPoint inside(int(bareFrame.left() + 16), int(bareFrame.center().y()));
    EXPECT_GT(qAlpha(bare.renderAt(time.now).pixel(inside)), 200);
}

TEST(RecordingOverlayWiring, SetsUpWhatTheOptionsAskAndTearsDownInOrder) {
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults(home.filePath("defaults.json"));
    FakeDesktopInputObserver input;
    std::vector<quint32> excepted;
    RecordingCoordinatorOverlays::Dependencies deps;
    deps.input = &input;
    deps.defaults = &defaults;
    deps.addExceptedWindow = [&](quint32 id) { excepted.push_back(id); };
    deps.pointerLocation = [] { return QPointF(300, 250); };
    deps.environment = [] { return RecordedOverlayWindow::Environment{space, true, {}}; };
    // `input` and `defaults` are held by pointer and are declared earlier, so they are still alive
    // when `overlays` is destroyed.
    auto overlays = std::make_unique<RecordingCoordinatorOverlays>(deps);

    // Nothing to tear down: no clean-up lines.
    overlays->teardown();
    EXPECT_FALSE(logger.contains("Mouse effects overlay cleanup"));
    EXPECT_FALSE(logger.contains("Keystroke overlay cleanup"));

    // The first flag asks for click rings and the second for the pointer halo. With neither there
    // is no window and no observation, just one line in the log.
    overlays->setupMouseEffects(recordingRect, false, false);
    EXPECT_EQ(logger.entries("Mouse effects disabled").size(), 1u);
    EXPECT_EQ(overlays->clickHighlightWindow(), nullptr);
    EXPECT_FALSE(input.isObserving());

    // The halo alone: no click callbacks.
    overlays->setupMouseEffects(recordingRect, false, true);
    ASSERT_NE(overlays->clickHighlightWindow(), nullptr);
    EXPECT_TRUE(overlays->clickHighlightWindow()->hasCursorHalo());
    // The window exists for the halo, but the press callback stays empty, so the click inside the
    // rectangle below adds no rings.
    EXPECT_FALSE(overlays->clickHighlightService()->onMouseDown);
    EXPECT_TRUE(overlays->clickHighlightService()->onMouseMoved);
    input.click({300, 550});
    EXPECT_EQ(overlays->clickHighlightWindow()->rippleCount(), 0);
    // Takes the halo's window away before clicks are set up further down. Its ID remains in
    // `excepted` as the first entry.
    overlays->cleanupClickHighlightOverlay();

    RecordingToolbarWindow toolbar(recordingRect, {&defaults, ColorScheme::light, true, {}, {}, {}, {}});
    RecordingAnnotationState& state = toolbar.annotationState();
    overlays->setupAnnotationOverlay(recordingRect, nullptr); // no bar: skipped
    EXPECT_TRUE(logger.contains("Annotation overlay setup skipped: toolbar missing"));
    overlays->setupAnnotationOverlay(recordingRect, &toolbar);
    EXPECT_TRUE(state.isCleanupTimerRunning());
    // The popover is anchored to the bar, hidden until the pen is on, and follows the pen button.
    QPointer<RecordingAnnotationToolbarWindow> popover = overlays->annotationToolbarWindow();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->anchorWindow, &toolbar);
    // Pending events are run before each look at the popover, so that a queued show or hide has
    // taken effect by then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(popover->isVisible());
    state.setAnnotationEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->isVisible());
    ASSERT_TRUE(toolbar.onAnnotateButtonOffsetChanged);
    toolbar.onAnnotateButtonOffsetChanged(40);
    EXPECT_EQ(popover->anchorButtonCenterXOffset, 40);
    // The arrow's position is relative to the popover and the button's offset to the bar. Both
    // sides are brought to global x, so the arrow must point at the button wherever the popover
    // itself is placed.
    EXPECT_NEAR(popover->globalFrame().left() + popover->arrowView()->arrowCenterX,
                toolbar.chromeFrame().left() + 40, 0.5);
    overlays->setupMouseEffects(recordingRect, true, false);
    overlays->setupKeystrokeOverlay(recordingRect);
    // QPointer turns null when its widget is deleted, which lets the end of the test tell a hidden
    // window from one that is gone.
    QPointer<QWidget> click = overlays->clickHighlightWindow(), keys = overlays->keystrokeOverlayWindow();
    // Four IDs in the order of setup: the earlier halo window, the annotation overlay, the click
    // window and the keystroke window. The skipped setup without a bar added none.
    ASSERT_EQ(excepted.size(), 4u);
    EXPECT_EQ(excepted[1], overlays->annotationOverlayWindow()->overlayWindowID());
    EXPECT_EQ(excepted[2], overlays->clickHighlightWindow()->overlayWindowID());
    EXPECT_EQ(excepted[3], overlays->keystrokeOverlayWindow()->overlayWindowID());
    // Nothing drawn yet: neither is mapped, so the recorder never has to read them back.
    EXPECT_TRUE(click->isHidden());
    EXPECT_TRUE(keys->isHidden());
    input.click({300, 550});
    EXPECT_EQ(overlays->clickHighlightWindow()->rippleCount(), 3);
    EXPECT_FALSE(overlays->clickHighlightWindow()->hasCursorHalo());
    EXPECT_TRUE(click->isVisible());
    input.deliverModifierState(0x4);
    input.deliverKey(45, true);
    EXPECT_EQ(overlays->keystrokeOverlayWindow()->text(), "Ctrl K");
    EXPECT_TRUE(keys->isVisible());

    // Drops the lines of the setups and of the halo's cleanup, so that only what teardown() logs
    // is compared.
    logger.clear();
    overlays->teardown();
    // The order of the cleanups; what the windows say as they close is not counted.
    auto entries = logger.entries();
    std::erase_if(entries, [](const auto& e) { return !e.message.endsWith(QStringLiteral(" cleanup")); });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Mouse effects overlay cleanup");
    EXPECT_EQ(entries[1].message, "Keystroke overlay cleanup");
    EXPECT_EQ(entries[2].message, "Annotation overlay cleanup");
    // The next session starts with the pen off.
    EXPECT_FALSE(state.isAnnotationEnabled());
    EXPECT_FALSE(state.isCleanupTimerRunning());
    EXPECT_FALSE(input.isObserving());
    // After teardown the windows are hidden but not yet deleted, so the pointers must still be set
    // here.
    EXPECT_TRUE(click && click->isHidden());
    EXPECT_TRUE(popover && popover->isHidden());
    // The bar outlives the popover, so a callback left on it would reach a window that is about to
    // be deleted.
    EXPECT_FALSE(toolbar.onAnnotateButtonOffsetChanged);
    EXPECT_FALSE(toolbar.onBarMoved);
    // Deletions put off with deleteLater are sent by hand, since no event loop is running here to
    // carry them out. Only then do the three pointers turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(click);
    EXPECT_FALSE(keys);
    EXPECT_FALSE(popover);
}

namespace {

// A countdown the test fires by hand.
struct FakeHoldTimer {
    // Holds a value while a countdown runs, so it serves both as the requested duration and as the
    // sign that one is pending.
    std::optional<double> seconds;
    std::function<void()> fire;
    AnnotationShortcutHold::StartTimer start() {
        // Starting only stores the duration and the callback. Both functions capture `this`, so
        // the timer must outlive the object that was given them.
        return [this](double s, std::function<void()> f) {
            seconds = s;
            fire = std::move(f);
        };
    }
    std::function<void()> stop() {
        return [this] {
            seconds.reset();
            fire = nullptr;
        };
    }
    void elapse() {
        // The callback is moved out before it runs, so it can stop the timer without destroying
        // the function that is being executed.
        if (auto f = std::exchange(fire, nullptr))
            f();
        seconds.reset();
    }
};

} // namespace

TEST(AnnotationShortcutMode, HoldingTheModifierForItsDurationEntersShortcutMode) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    struct Stored {
        QVariant modifier, hold;
        AnnotationShortcutModifier expectedModifier;
        double expectedHold;
    };
    // An unknown modifier such as "command" reads as Shift, and a duration of zero or less as 0.3.
    // Other durations are limited to the range from 0.1 to 5.0, so 20 reads as 5.0 and 0.05 as
    // 0.1.
    for (const Stored& c : {Stored{{}, {}, AnnotationShortcutModifier::shift, 0.3},
                            Stored{"control", 0, AnnotationShortcutModifier::control, 0.3},
                            Stored{"option", -1, AnnotationShortcutModifier::option, 0.3},
                            Stored{"command", 20, AnnotationShortcutModifier::shift, 5.0},
                            Stored{"shift", 0.05, AnnotationShortcutModifier::shift, 0.1}}) {
        defaults.set("recording.annotation.shortcutModifier", c.modifier);
        defaults.set("recording.annotation.shortcutHoldDuration", c.hold);
        const RecordingAnnotationShortcutConfig config(defaults);
        EXPECT_EQ(config.modifier(), c.expectedModifier) << c.modifier.toString().toStdString();
        EXPECT_DOUBLE_EQ(config.holdDuration(), c.expectedHold) << c.hold.toString().toStdString();
    }
    defaults.set("recording.annotation.shortcutModifier", "shift");
    defaults.set("recording.annotation.shortcutHoldDuration", 0.3);
    RecordingAnnotationShortcutConfig config(defaults);
    RecordingAnnotationState state;
    FakeHoldTimer timer;
    AnnotationShortcutHold hold(state, config, timer.start(), timer.stop());

    // Released after 0.2 s: the countdown is cancelled and shortcut mode never comes.
    hold.handleFlags(EventFlags::shift);
    EXPECT_EQ(timer.seconds, 0.3);
    hold.handleFlags(0);
    EXPECT_FALSE(timer.fire);
    EXPECT_FALSE(state.isShortcutModeActive());

    // Held: on when the countdown ends; another modifier changes nothing; release ends it.
    hold.handleFlags(EventFlags::shift);
    hold.handleFlags(EventFlags::shift | EventFlags::control);
    timer.elapse();
    EXPECT_TRUE(state.isShortcutModeActive());
    // Shift is still down, and the countdown has already ended: another event with the same flags
    // must not start a second one.
    hold.handleFlags(EventFlags::shift | EventFlags::control);
    EXPECT_FALSE(timer.seconds);
    // Control alone remains, so Shift has been let go. That ends the mode even though a key is
    // still held.
    hold.handleFlags(EventFlags::control);
    EXPECT_FALSE(state.isShortcutModeActive());
    EXPECT_FALSE(hold.isModifierHeld());

    // A changed modifier counts from the next event; a set value is stored unlimited.
    config.setModifier(AnnotationShortcutModifier::option);
    config.setHoldDuration(20);
    EXPECT_EQ(defaults.optionalDouble("recording.annotation.shortcutHoldDuration"), 20);
    hold.handleFlags(EventFlags::shift);
    EXPECT_FALSE(timer.seconds);
    hold.handleFlags(EventFlags::option);
    // The full 20 s is used because it was set on the live configuration; the same number read
    // from the store at construction is cut to 5.0.
    EXPECT_EQ(timer.seconds, 20);
}

TEST(AnnotationCanvas, ADrawingToolTakesTheDragAndDrawsAStroke) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    RecordingAnnotationShortcutConfig config(defaults);
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    // The state reads the time through a reference to `clock`, so moving that variable forward is
    // what ages the drawings.
    RecordingAnnotationState state(nullptr, [&] { return clock; });
    state.setClearMode(AnnotationToolType::pencil, AnnotationClearMode::timeBased(3));
    FakeDesktopInputObserver input;
    FakeHoldTimer timer;
    RecordingAnnotationOverlayWindow window(recordingRect, state, {space, true, {}}, &input, &config,
                                            timer.start(), timer.stop());
    window.orderFrontRegardless();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.takesInput()); // selection: clicks go through
    EXPECT_TRUE(window.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(window.isHidden()); // and nothing to show: not mapped at all

    // The pen on, Shift held past its time and "p" typed in another application pick the pencil.
    state.setAnnotationEnabled(true);
    // The configuration is at its default here, so Shift is the modifier that counts, and the
    // state 0x1 starts the hold countdown.
    input.deliverModifierState(0x1);
    timer.elapse();
    ASSERT_TRUE(state.isShortcutModeActive());
    // A letter picks a tool only in shortcut mode, so the hold must have run out before this
    // press.
    input.deliverKey(33 /* p */, true);
    EXPECT_EQ(state.selectedTool(), AnnotationToolType::pencil);
    EXPECT_TRUE(window.takesInput());
    EXPECT_TRUE(window.isVisible());
    // Letting Shift go ends the mode but leaves the pencil chosen, and the drags below rely on
    // that.
    input.deliverModifierState(0);
    EXPECT_FALSE(state.isShortcutModeActive());

    // A click without a drag adds nothing; a drag adds one red stroke.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(state.annotations().empty());
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 100));
    // The points rise by one for every four across, so the line from (100, 100) to (300, 150)
    // passes through (200, 125), the pixel probed below.
    for (int x = 110; x <= 300; x += 10)
        QTest::mouseMove(&window, QPoint(x, 100 + (x - 100) / 4));
    EXPECT_TRUE(window.isDrawing());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(300, 150));
    ASSERT_EQ(state.annotations().size(), 1u);
    EXPECT_EQ(state.annotations()[0].createdByTool, AnnotationToolType::pencil);
    const QImage drawn = window.renderAt(0);
    ViewRendering::saveArtifact(drawn, "annotation-stroke");
    const QColor onStroke = QColor::fromRgba(drawn.convertToFormat(QImage::Format_ARGB32).pixel(200, 125));
    EXPECT_GT(onStroke.alpha(), 200);
    EXPECT_GT(onStroke.red(), 200);
    EXPECT_LT(onStroke.green(), 100);
    EXPECT_EQ(qAlpha(drawn.pixel(200, 250)), 0); // the screen elsewhere shows through

    // The pencil's 3 s clear mode takes the stroke away.
    clock = clock.addMSecs(3100);
    // 3.1 s is just past the limit of 3 s. The expiry is run by hand here and does not wait for a
    // timer.
    state.removeExpired();
    EXPECT_TRUE(state.annotations().empty());
    EXPECT_EQ(qAlpha(window.renderAt(0).pixel(200, 125)), 0);

    EXPECT_TRUE(window.isVisible()); // the pencil is still on

    // Switching drawing off gives the clicks back, and with no drawings left the surface goes.
    state.setAnnotationEnabled(false);
    // Turning the pen off is enough to stop taking input; the chosen tool need not be changed back
    // to `selection`.
    EXPECT_FALSE(window.takesInput());
    EXPECT_TRUE(window.isHidden());
    window.closeOverlay();
    EXPECT_FALSE(input.isObserving());
}

// Without a compositor the overlay is shaped to its drawings: while a drawing tool is on, its catcher
// covers the rectangle right under it and the presses it takes draw; a compositor or `selection`
// lets them through again.
TEST(AnnotationCanvas, WithoutACompositorTheCatcherTakesThePressesForADrawingTool) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    RecordingAnnotationShortcutConfig config(defaults);
    RecordingAnnotationState state(nullptr, [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000); });
    FakeDesktopInputObserver input;
    FakeHoldTimer timer;
    // Filled in while the window is built, through the factory that into() returns, which is why
    // it is checked before its first use.
    FakePressCatcher* catcher = nullptr;
    RecordingAnnotationOverlayWindow window(recordingRect, state, {space, false, {}}, &input, &config,
                                            timer.start(), timer.stop(), FakePressCatcher::into(catcher));
    ASSERT_NE(catcher, nullptr);
    window.orderFrontRegardless();
    QCoreApplication::processEvents();
    EXPECT_FALSE(catcher->covers()); // `selection`: every press goes through

    state.setAnnotationEnabled(true);
    state.setSelectedTool(AnnotationToolType::pencil);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.takesInput());
    EXPECT_EQ(catcher->covered, &window);
    EXPECT_TRUE(window.catchesPresses());

    // Its presses draw as the window's own do, a drag that leaves the rectangle included.
    catcher->handlers.pressed(QPointF(100, 100));
    // The handlers take window points, the same as the mouse events in the test above, so the
    // stroke again passes through (200, 125).
    EXPECT_TRUE(window.isDrawing());
    for (int x = 110; x <= 300; x += 10)
        catcher->handlers.moved(QPointF(x, 100 + (x - 100) / 4));
    // 40 points beyond the right edge. The drag must go on out there and still end in one stroke
    // when it is released.
    catcher->handlers.moved(QPointF(window.width() + 40, 120));
    catcher->handlers.released(QPointF(window.width() + 40, 120));
    EXPECT_FALSE(window.isDrawing());
    ASSERT_EQ(state.annotations().size(), 1u);
    EXPECT_EQ(state.annotations()[0].createdByTool, AnnotationToolType::pencil);
    const QColor onStroke =
        QColor::fromRgba(window.renderAt(0).convertToFormat(QImage::Format_ARGB32).pixel(200, 125));
    EXPECT_GT(onStroke.red(), 200);
    EXPECT_GT(onStroke.alpha(), 200);
    // Raised again (a stroke's first drawing maps it above the others): the catcher goes back under it.
    const int covers = catcher->coverCount;
    Q_EMIT window.presented();
    EXPECT_EQ(catcher->coverCount, covers + 1);

    state.setSelectedTool(AnnotationToolType::selection);
    QCoreApplication::processEvents();
    EXPECT_FALSE(catcher->covers());
    catcher->handlers.pressed(QPointF(50, 50)); // one on its way when it went
    // Uncovering does not call back a press already sent, so the window has to check the tool
    // itself when the handler runs.
    EXPECT_FALSE(window.isDrawing());

    // Uncovering is not final: the next drawing tool brings the same catcher back, and closing the
    // overlay takes it away for good.
    state.setSelectedTool(AnnotationToolType::rectangle);
    QCoreApplication::processEvents();
    EXPECT_TRUE(catcher->covers());
    window.closeOverlay();
    EXPECT_FALSE(catcher->covers());

    // Under a compositor the window's own shape takes the presses: no catcher.
    FakePressCatcher* composited = nullptr;
    RecordingAnnotationOverlayWindow shaped(recordingRect, state, {space, true, {}}, &input, &config,
                                            timer.start(), timer.stop(), FakePressCatcher::into(composited));
    shaped.orderFrontRegardless();
    QCoreApplication::processEvents();
    // The pen is still on with the rectangle tool from above, so this window takes input from the
    // start. The catcher is created here too but must stay unused.
    ASSERT_TRUE(shaped.takesInput());
    EXPECT_FALSE(composited->covers());
    shaped.closeOverlay();
}
