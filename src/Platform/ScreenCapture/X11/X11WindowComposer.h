#pragma once

#include "Platform/ScreenCapture/ScreenCaptureTypes.h"
#include "X11CaptureConnection.h"
#include "X11ShmGrabber.h"
#include "X11WindowDescriber.h"

#include <QHash>
#include <QRegion>
#include <QSet>
#include <array>
#include <memory>

class QPainter;
#include <expected>

namespace X11Capture {

// What X11 cannot do by itself: an image of the screen without some of its windows, and one
// window's own pixels under whatever covers it. Both read the windows' Composite pixmaps; without
// a compositing manager a window is redirected on a connection of its own, whose end undoes the
// redirection, and its repaint is awaited through XDamage: for one read, or for a recording stream
// once, the window staying redirected while it lies beneath a left-out one and read again only
// after it drew.
class WindowComposer {
public:
    WindowComposer(Connection& x, ShmGrabber& grabber, WindowDescriber& describer)
        : m_x(x), m_grabber(grabber), m_describer(describer) {}

    // Replaces, in `image` (the plain grab of the root rectangle `source`), what the filter's
    // excluded windows show by what lies beneath them: the kept windows below and the root
    // background (_XROOTPMAP_ID; without one its plain colour, read where no window covers it). Returns
    // whether anything was excluded.
    bool leaveOutExcluded(QImage& image, const QRect& source, const ContentFilter& filter);

    // Paints over `image` (of the root rectangle `source`) black and then, bottom to top, the own
    // pixels of the filter's included windows. Needs a compositing manager: false without one
    // (nothing painted). An error when none of the included windows exists any more.
    std::expected<bool, PlatformCaptureError> keepOnlyIncluded(QImage& image, const QRect& source,
                                                               const ContentFilter& filter);

    // The pixels of the top-level window `top` (a frame or an override-redirect window) inside
    // the root rectangle `rect`, not what covers it. Unobscured, the screen is read directly.
    std::expected<QImage, PlatformCaptureError> topLevelImage(xcb_window_t top, const QRect& rect);

    struct TopLevel {
        xcb_window_t window = 0; // the root's child
        xcb_window_t client = 0; // the managed window inside it, or the window itself
        QRect rect;              // root coordinates, border included
        int border = 0;
    };
    // The root's viewable children, bottom to top.
    std::vector<TopLevel> topLevels();

    // A recording stream's layout: its watch bumps `generation` when windows map, move, restack or
    // change shape, and what is read of them here stays until then, so a frame asks nothing.
    struct KnownLayout {
        quint64 generation = 0;
        std::optional<bool> compositing; // from the watch; absent: asked of the server
        quint64 builtFor = ~0ull;
        std::vector<TopLevel> tops;
        QHash<xcb_window_t, std::optional<qint32>> pids; // a window keeps its process
        // What each top-level covers, for the rectangle it had; the watch names the windows whose
        // shape changed since, which are read again.
        QHash<xcb_window_t, std::pair<QRect, QRegion>> coverage;
        QSet<xcb_window_t> reshaped;
        // What leaveOutExcluded found for `source` and `filter` in that layout.
        quint64 excludedFor = ~0ull;
        QRect source;
        std::vector<qint32> excludedProcesses;
        std::vector<quint32> excepted, excludedWindows;
        std::vector<bool> excluded;
        std::vector<QRegion> covered;
        QRegion shown;
        // `shown` and wherever else the kept windows beneath it show in `source`.
        QRegion composedArea;
        // Where the root showed through in that layout, and its plain colour read there.
        QRegion bareRoot;
        std::optional<QRgb> rootColour;
        bool rootColourRead = false;
        // The kept windows beneath a left-out one as long as they lie there, their damage followed
        // on `redirector` and what was read of them: without a compositing manager redirected
        // there too (its end undoes it); with one, as the manager keeps them.
        struct Redirected {
            quint32 damage = 0;
            quint32 region = 0; // where the damage is taken out into, each frame
            bool ours = true;   // redirected by us
            bool opaque = true;
            QRect part; // root coordinates of `image`
            QImage image;
            // The window's pixmap named for the rectangle it had (a new size is a new pixmap).
            quint32 pixmap = 0;
            QRect pixmapFor;
            // What it drew at the last three frames (root coordinates), which the screen may not
            // show yet.
            std::array<QRegion, 3> drawn;
            QRegion recentlyDrawn;
        };
        std::shared_ptr<Connection> redirector;
        uint8_t redirectorDamageEvent = 0;
        QHash<xcb_window_t, Redirected> redirected;
        bool followedUnderCompositing = false;
        // What lies beneath the left-out windows, over `composedArea`'s bounding rectangle, for the layout
        // `composedFor` names: the root background and the kept windows as last read. A frame
        // repaints only where they drew since, and copies it into the grab.
        QImage background;
        QImage composed;
        quint64 composedFor = ~0ull;
        bool composedBeneathOnly = false;
        // The server is held for this frame (holdServerForFrame): the root was read at the moment
        // the pixmaps hold, so only what lies beneath ours is composed (`beneathOnly`, which
        // stays for the next frame to know whether the composed area changed).
        bool held = false;
        bool beneathOnly = false;
    };
    // The same with what `known` holds, read again only when its layout changed.
    void leaveOutExcluded(QImage& image, const QRect& source, const ContentFilter& filter,
                          KnownLayout& known);
    std::expected<bool, PlatformCaptureError>
    keepOnlyIncluded(QImage& image, const QRect& source, const ContentFilter& filter, KnownLayout& known);
    // Without a compositing manager, where a left-out window lies in `source`: follows the windows
    // beneath it and holds the server until releaseServer, so that the root read that follows and
    // the reads of their pixmaps are one moment and only what they drew beneath ours is read of
    // them. False (nothing held) where that is not so.
    bool holdServerForFrame(const QRect& source, const ContentFilter& filter, KnownLayout& known);
    void releaseServer(KnownLayout& known);

private:
    // What of `source` the filter's left-out windows show, and what is composed for them.
    void excludedLayout(const QRect& source, const ContentFilter& filter, KnownLayout& known);
    // The kept windows beneath a left-out one, followed (redirectedWindow) where not held, with
    // where each shows in what is composed (`through`).
    std::vector<std::pair<const TopLevel*, KnownLayout::Redirected*>>
    followBeneath(const std::vector<TopLevel>& tops, KnownLayout& known, bool compositing,
                  std::vector<QRegion>* through = nullptr);
    // Names the window's pixmap on the redirector for the rectangle it has, once. False when it has none.
    static bool namePixmap(Connection& x, const TopLevel& t, KnownLayout::Redirected& r);
    const std::vector<TopLevel>& topLevels(KnownLayout& known);
    void composeOut(QImage& image, const QRect& source, const std::vector<TopLevel>& tops,
                    KnownLayout& known);
    // Follows the kept top-level `t` inside `part` in `known`: its damage, and without a compositing
    // manager its redirection there (made now, and awaited once where ours lie over it,
    // `underOurs`). False when it cannot be read.
    bool redirectedWindow(KnownLayout& known, const TopLevel& t, const QRect& part, const QRect& underOurs,
                          bool compositing);
    // Reads again what each of `windows` drew since the last frame, and gives where (root
    // coordinates); everything when a window's picture was not read yet.
    QRegion readDamage(KnownLayout& known,
                       const std::vector<std::pair<const TopLevel*, KnownLayout::Redirected*>>& windows);
    // Ends the redirections of the windows not in `kept`.
    static void releaseRedirections(KnownLayout& known, const QSet<xcb_window_t>& kept);
    std::expected<QImage, PlatformCaptureError>
    pixmapImage(xcb_window_t top, const QRect& rect, bool waitForRepaint, std::optional<bool> compositing);
    // Where `t` really covers the screen: its rectangle less what its bounding shape cuts away
    // (a panel shaped to its rounded chrome covers nothing of its shadow margin).
    QRegion coveredRegion(const TopLevel& t);
    // Paints the root background over `area` (root coordinates) of a painter whose device starts at
    // `origin`. False when there is none to be had.
    bool paintRootBackground(QPainter& painter, const QRegion& area, const QPoint& origin,
                             KnownLayout& known);
    // Read where the root shows, `bare` (root coordinates), and remembered for when nothing does.
    std::optional<QRgb> rootBackgroundColour(const QRegion& bare);

    Connection& m_x;
    ShmGrabber& m_grabber;
    WindowDescriber& m_describer;
    std::optional<QRgb> m_rootBackgroundColour;
};

} // namespace X11Capture
