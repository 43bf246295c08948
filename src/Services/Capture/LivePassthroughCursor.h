#pragma once

#include <QPointF>
#include <QSet>
#include <functional>

// Hides the system cursor once per display while live passthrough runs, and shows every hidden
// one again when it ends. Owned by its caller; main thread.
struct LivePassthroughCursorHider {
    using DisplayOperation = std::function<void(quint32 displayID)>;

    QSet<quint32> hiddenDisplayIDs;

    bool isHidden() const { return !hiddenDisplayIDs.isEmpty(); }
    void hide(const QSet<quint32>& displayIDs, const DisplayOperation& hider = defaultHider());
    void showAll(const DisplayOperation& shower = defaultShower());

    // The window system hides the cursor for the whole screen; each display's hide is counted.
    static DisplayOperation defaultHider();
    static DisplayOperation defaultShower();
};

// Puts the pointer back where live passthrough last saw it. The point is a global point with the
// origin at the main display's top-left, y down.
struct LivePassthroughCursorRestorer {
    std::function<void(double seconds)> setSuppressionInterval;
    std::function<void(QPointF point)> warp;
    std::function<void()> reassociate;

    // Each operation left empty takes its default: X11 has no local-event suppression nor a
    // detached pointer, so those two do nothing; the warp moves the pointer on the root window.
    explicit LivePassthroughCursorRestorer(std::function<void(double)> setSuppressionInterval = {},
                                           std::function<void(QPointF)> warp = {},
                                           std::function<void()> reassociate = {});

    void restore(QPointF point) const;
};
