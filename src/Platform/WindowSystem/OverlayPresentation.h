#pragma once

#include <QList>
#include <QRect>
#include <QSet>
#include <optional>

class QWidget;

// What the window system says of our full-screen overlay windows, and how to bring one back to
// the front when another client unmapped or covered it.
class OverlayPresentation {
public:
    struct Observation {
        bool isViewable = false;
        // Another viewable top-level window (none of `ownWindows`) lies above it and overlaps it.
        bool isCovered = false;
        QRect rootFrame; // the window's geometry in root coordinates
    };

    virtual ~OverlayPresentation() = default;
    // Absent without a native window or display.
    virtual std::optional<Observation> observe(QWidget* window, const QList<QWidget*>& ownWindows) = 0;
    // The ids of every viewable top-level window; absent when the list cannot be read.
    virtual std::optional<QSet<qint64>> onScreenWindowNumbers() = 0;
    // Maps the window again when it was unmapped behind our back and raises it above every other.
    virtual void reassert(QWidget* window) = 0;

    // The test's double, else the installed window system, else one that sees no windows.
    static OverlayPresentation& system();
    // The window system's implementation, installed by the platform wiring.
    static void setSystem(OverlayPresentation* presentation);
    // Tests put a double in place of the window system; nullptr restores it.
    static void setSystemOverride(OverlayPresentation* presentation);
};
