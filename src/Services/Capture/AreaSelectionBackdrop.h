/*
 * Plain values that carry a selection from the overlay to whoever captures it. An
 * `AreaSelectionTarget` holds either a rectangle or a window, and `AreaSelectionResult` adds the
 * displays and the mode it was made in. Backdrops and immediate captures pair an image with its
 * scale factor, and the application configuration bundles what a window selection starts from.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Platform/Geometry/CGRectMath.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The selection values the capture engine, the selection overlay and the orchestration share.
// Rectangles are global points with the origin at the primary screen's bottom-left, y up.

class ShareableContentLoad;

// What an area selection is for.
enum class SelectionMode { screenshot, recording, scrollingCapture };

// A new kind needs a case in `toRaw` and an entry in `EnumCases` below, since neither picks it up
// by itself.
enum class WindowCaptureTargetKind { normal, menuBarPopover };
QString toRaw(WindowCaptureTargetKind kind);
template <> struct EnumCases<WindowCaptureTargetKind> {
    static constexpr std::array all{WindowCaptureTargetKind::normal, WindowCaptureTargetKind::menuBarPopover};
};

struct WindowCaptureTarget {
    quint32 windowID = 0;
    QRectF frame;
    quint32 displayID = 0;
    std::optional<QString> title;
    std::optional<QString> bundleIdentifier;
    std::optional<qint32> ownerPID;
    WindowCaptureTargetKind kind = WindowCaptureTargetKind::normal;

    // Every field counts, so the same window after a move or a title change is a different target.
    // Frames go through `CGRectMath::equal` rather than the operator of `QRectF`.
    bool operator==(const WindowCaptureTarget& o) const {
        return windowID == o.windowID && CGRectMath::equal(frame, o.frame) && displayID == o.displayID &&
               title == o.title && bundleIdentifier == o.bundleIdentifier && ownerPID == o.ownerPID &&
               kind == o.kind;
    }
};

// Exactly one of the two alternatives is held, and it is fixed at construction by the factory
// used. Check `isWindow` before assuming which one `rect` came from.
class AreaSelectionTarget {
public:
    // `root`: the root pixels the rectangle stands for, where its two ends gave them (a rectangle
    // across monitors of points that do not line up is those pixels and no rectangle of points).
    static AreaSelectionTarget fromRect(QRectF r, std::optional<QRect> root = std::nullopt) {
        AreaSelectionTarget t(r);
        t.m_rootPixels = root;
        return t;
    }
    static AreaSelectionTarget fromWindow(WindowCaptureTarget w) { return AreaSelectionTarget(std::move(w)); }

    bool isWindow() const { return std::holds_alternative<WindowCaptureTarget>(m_value); }
    QRectF rect() const {
        return isWindow() ? std::get<WindowCaptureTarget>(m_value).frame : std::get<QRectF>(m_value);
    }
    // A window target has no root pixels of its own, and a rectangle has them only if `fromRect`
    // was given them.
    std::optional<QRect> rootPixels() const { return isWindow() ? std::nullopt : m_rootPixels; }
    std::optional<WindowCaptureTarget> windowTarget() const {
        if (isWindow())
            return std::get<WindowCaptureTarget>(m_value);
        return std::nullopt;
    }
    // Root pixels are left out of the comparison: two rectangles with equal points are equal even
    // if their pixels differ.
    bool operator==(const AreaSelectionTarget& o) const {
        if (isWindow() != o.isWindow())
            return false;
        return isWindow() ? std::get<WindowCaptureTarget>(m_value) == std::get<WindowCaptureTarget>(o.m_value)
                          : CGRectMath::equal(std::get<QRectF>(m_value), std::get<QRectF>(o.m_value));
    }

private:
    explicit AreaSelectionTarget(QRectF r) : m_value(r) {}
    explicit AreaSelectionTarget(WindowCaptureTarget w) : m_value(std::move(w)) {}
    std::variant<QRectF, WindowCaptureTarget> m_value;
    std::optional<QRect> m_rootPixels;
};

// `displayID` is the single display named by the caller, while `displayIDs` holds all those
// touched. Without an explicit set it becomes just `{display}`, so `spansMultipleDisplays` is then
// false.
struct AreaSelectionResult {
    AreaSelectionTarget target;
    quint32 displayID = 0;
    SelectionMode mode = SelectionMode::screenshot;
    QSet<quint32> displayIDs;

    AreaSelectionResult(AreaSelectionTarget t, quint32 display, SelectionMode m,
                        std::optional<QSet<quint32>> displays = std::nullopt)
        : target(std::move(t)), displayID(display), mode(m),
          displayIDs(displays ? *displays : QSet<quint32>{display}) {}

    QRectF rect() const { return target.rect(); }
    bool spansMultipleDisplays() const { return displayIDs.size() > 1; }
};

enum class AreaSelectionInteractionMode { manualRegion, applicationWindow };

struct AreaSelectionBackdrop {
    quint32 displayID = 0;
    QImage image;
    double scaleFactor = 1;
    // False keeps the image for measuring brightness without painting it; the controller's `shown`
    // turns it on when no compositor runs.
    bool isVisible = false;
};

struct ImmediateQuickLookCapture {
    quint32 windowID = 0;
    quint32 displayID = 0;
    QRectF frame;
    QImage image;
    double scaleFactor = 1;
};

struct ImmediateMenuBarPopoverCapture {
    WindowCaptureTarget target;
    QImage image;
    double scaleFactor = 1;
};

struct AreaSelectionApplicationConfiguration {
    // Shared ownership lets copies of this configuration refer to one load instead of each
    // starting its own.
    std::shared_ptr<ShareableContentLoad> prefetchedContentTask;
    bool excludeOwnApplication = false;
    std::vector<ImmediateMenuBarPopoverCapture> immediateMenuBarPopoverCaptures;
};
