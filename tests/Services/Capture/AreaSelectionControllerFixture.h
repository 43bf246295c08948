/*
 * Sets up an `AreaSelectionController` whose displays, pointer, compositor and captures are plain
 * members that a test can read and change. The dependencies are lambdas that look at those members
 * when called, so a change takes effect without rebuilding the controller. Because they capture
 * `this`, a fixture must stay where it was constructed. The helpers below make frozen backdrops
 * and feed pointer and key events in.
 */
#pragma once

#include "CaptureScreens.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Services/Capture/AreaSelectionController.h"
#include "support/FakeOverlayPresentation.h"
#include "support/RecordingLogger.h"

#include <QTemporaryDir>

// Two displays side by side in y-up points; the primary 1000 × 800 at the origin, the other
// 600 × 400 to its right at the top.
struct ControllerFixture {
    RecordingLogger logger;
    QTemporaryDir dir;
    // Needs `dir` above it, whose path it uses while being initialised.
    UserDefaults defaults{dir.filePath("d.json")};
    FakeOverlayPresentation presentation;
    std::vector<CaptureScreen> screens{screen(1, QRectF(0, 0, 1000, 800)),
                                       screen(2, QRectF(1000, 400, 600, 400))};
    QPointF mouse{500, 400};
    // Counts the calls to `captureBackdrop`, which tells whether the controller froze displays on
    // its own.
    int captures = 0;
    bool compositing = false; // a compositing manager runs: live displays show through
    // Tells the controller that the compositor started or stopped (set `compositing` with it).
    std::function<void(bool)> compositorChanged;
    // The windows the last still taken for a stopped compositor left out.
    std::vector<quint32> stillLeftOut;
    // Last, so that it is destroyed first, while the presentation, the defaults and the members
    // its lambdas read still exist.
    std::unique_ptr<AreaSelectionController> controller;

    // `adjust` changes the dependencies before the controller is made.
    explicit ControllerFixture(std::function<void(AreaSelectionController::Dependencies&)> adjust = {},
                               bool withCompositor = false)
        : compositing(withCompositor) {
        AreaSelectionController::Dependencies d;
        d.defaults = &defaults;
        d.presentation = &presentation;
        // Returns the current list, so a display added after construction is seen the next time
        // the controller asks.
        d.screens = [this] { return screens; };
        d.screenSpace = [] { return ScreenSpace(QRect(0, 0, 1000, 800)); };
        d.mouseLocation = [this] { return mouse; };
        d.captureBackdrop = [this](const CaptureScreen& s) -> std::optional<AreaSelectionBackdrop> {
            ++captures;
            QImage image(s.frame.size().toSize(), QImage::Format_RGB32);
            // Each source of images has its own colour: white for captures made here, red for
            // stills and dark grey for backdrops a test passes in.
            image.fill(Qt::white);
            return AreaSelectionBackdrop{s.displayID, image, 1, false};
        };
        d.hasCompositor = [this] { return compositing; };
        d.watchCompositor = [this](QObject*, std::function<void(bool)> changed) {
            // Kept so that a test can play the compositor's part by calling it.
            compositorChanged = std::move(changed);
        };
        d.displayStill = [this](const CaptureScreen& s, const std::vector<quint32>& leftOut) {
            stillLeftOut = leftOut;
            // The image is made only when the returned function is called. The size is copied into
            // it, since `s` is a reference that may be gone by then.
            return [size = s.frame.size().toSize()]() -> std::optional<QImage> {
                QImage image(size, QImage::Format_RGB32);
                image.fill(Qt::red);
                return image;
            };
        };
        d.observeScreenChanges = false;
        // Runs after the defaults are filled in, so it can replace any of them. An empty function
        // would throw if called, hence the check.
        if (adjust)
            adjust(d);
        controller = std::make_unique<AreaSelectionController>(d);
    }

    static AreaSelectionBackdrop backdrop(quint32 id, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        return {id, image, 1, true};
    }
    // Options for a session over ready-made backdrops. Display 1 gets 1000 × 800 and any other ID
    // gets the 600 × 400 of display 2.
    AreaSelectionController::SessionOptions frozen(std::initializer_list<quint32> ids) {
        AreaSelectionController::SessionOptions o;
        for (quint32 id : ids)
            o.backdrops.insert(id, backdrop(id, id == 1 ? QSize(1000, 800) : QSize(600, 400)));
        return o;
    }
    AreaSelectionWindow* w(quint32 id) { return controller->window(id); }
    void pointer(AreaSelectionWindowDelegate::Pointer type, QPointF p) {
        // Set first, so that the location the controller asks for agrees with the event. The event
        // goes through window 1 even when the point lies on display 2.
        mouse = p;
        controller->areaSelectionWindowPointerEvent(w(1), type, p);
    }
    static KeyEvent key(std::uint32_t code, KeyEvent::Type type = KeyEvent::Type::keyDown) {
        KeyEvent e;
        e.type = type;
        e.keyCode = code;
        return e;
    }
};
