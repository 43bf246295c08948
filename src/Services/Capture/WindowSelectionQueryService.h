#pragma once

#include "AreaSelectionBackdrop.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QCoroTask>
#include <QPointF>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

class ScreenCaptureManager;
class ShareableContentLoad;

// A window the user may pick. Frames are global points, bottom-left origin, y up.
struct WindowSelectionCandidate {
    WindowCaptureTarget target;
    QString ownerName;
    int windowLayer = 0;

    bool operator==(const WindowSelectionCandidate&) const = default;
    // Minimum edges inside, maximum edges outside.
    bool contains(const QPointF& point) const;
};

// The pickable windows, front to back; no window occurs twice.
struct WindowSelectionSnapshot {
    std::vector<WindowSelectionCandidate> orderedCandidates;

    std::optional<WindowSelectionCandidate> hitTest(const QPointF& point) const;
    // Own candidates first, then the other's that are not among them.
    WindowSelectionSnapshot merging(const std::optional<WindowSelectionSnapshot>& other) const;
    bool operator==(const WindowSelectionSnapshot&) const = default;
};

// Which windows are on screen and which of them may be picked, over the window list of the
// screen-capture backend (the EWMH stacking list plus open override-redirect menus). "Own
// application" is decided by our process id: on X11 most windows name no application id.
class WindowSelectionQueryService {
public:
    // One entry of the window list, in the top-left global space (origin at the primary display's
    // top-left, y down).
    struct RawWindowInfo {
        quint32 windowID = 0;
        std::optional<int> layer;
        std::optional<QRectF> quartzBounds;
        double alpha = 1;
        std::optional<qint32> ownerPID;
        std::optional<QString> ownerName; // WM_CLASS class name
        std::optional<QString> title;
        CaptureWindowType type = CaptureWindowType::normal;
    };

    // The snapshot of a selection session: on-screen windows of layer 0. Absent when the window
    // list cannot be read (logged).
    static QCoro::Task<std::optional<WindowSelectionSnapshot>> prepareSnapshot(ScreenCaptureManager& manager,
                                                                               bool excludeOwnApplication);
    // At once from the window list; open menus included.
    static WindowSelectionSnapshot immediateSnapshot(ScreenCaptureManager& manager,
                                                     bool excludeOwnApplication);
    // The on-screen window with that id, asking afresh when the given content lacks it.
    static QCoro::Task<std::optional<CaptureWindow>>
    resolveWindow(ScreenCaptureManager& manager, quint32 windowID,
                  std::shared_ptr<ShareableContentLoad> prefetchedContentTask);
    static QSet<quint32> visibleWindowIDs(ScreenCaptureManager& manager,
                                          const std::vector<WindowCaptureTarget>& targets);

    // Open menus cut from display images, with rounded corners; frontmost first.
    static std::vector<ImmediateMenuBarPopoverCapture>
    captureImmediateMenuBarPopoverCaptures(ScreenCaptureManager& manager, bool excludeOwnApplication);
    // Quick Look has no counterpart on this desktop: always empty.
    static std::vector<ImmediateQuickLookCapture> captureImmediateQuickLookCaptures();

    static std::vector<RawWindowInfo> rawWindowInfoList(ScreenCaptureManager& manager, bool includeOffscreen);
    static WindowSelectionSnapshot snapshot(ScreenCaptureManager& manager,
                                            const std::vector<RawWindowInfo>& raw,
                                            const QHash<quint32, CaptureWindow>& shareableWindowsByID,
                                            bool excludeOwnApplication, bool includesMenuBarPopovers);
    static QRectF appKitGlobalRect(ScreenCaptureManager& manager, const QRectF& quartzRect);
    static std::optional<quint32> displayID(ScreenCaptureManager& manager, const QRectF& rect);
};
