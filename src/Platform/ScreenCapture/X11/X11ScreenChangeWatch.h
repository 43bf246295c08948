#pragma once

#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "X11WindowComposer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRect>
#include <memory>
#include <optional>

namespace X11Capture {

struct Connection;

// A recording stream's view of the desktop, on a connection of its own, read from events so that
// the frame path asks the server only for the pixels: XDamage on the root (a root rectangle changed
// when a damage event touched it since the last check, or the pointer moved over it or took another
// shape), the root's substructure, shapes and stacking list (the window layout changed), the cursor
// shape and the compositing manager's selection. Under a compositing manager the root's damage does
// not follow the screen (the manager may draw into its overlay window): the top-levels' own damage
// does (and tells of a window that draws beneath one of ours, redirected there), and a check says
// changed until a little after the last change, while the manager repaints.
// A window's own pixels change where the root shows nothing of it: every check then says changed.
class ScreenChangeWatchX11 final : public ScreenChangeWatch {
public:
    // `everyFrameChanges`: the stream reads a window's own pixels.
    static std::unique_ptr<ScreenChangeWatchX11> open(const QByteArray& displayName, const QRect& source,
                                                      bool followsCursor, bool everyFrameChanges = false);
    ~ScreenChangeWatchX11() override;

    bool changedSinceLastCheck() override;

    // The root rectangle the stream reads, fixed when it started.
    const QRect& source() const { return m_source; }
    bool compositing() const { return m_compositing && m_kwinComposites; }
    // The root's bounds as of the last check (its ConfigureNotify tells a monitor added or a mode
    // changed).
    const QRect& rootBounds() const { return m_root; }
    // Where the pointer was at the last check (its answer is read here when the check did not
    // wait for it).
    QPoint pointer();
    // Grows whenever the cursor takes another image.
    quint64 cursorGeneration() const { return m_cursorGeneration; }
    // The window layout as last seen; rebuilt by the composer only after it changed.
    WindowComposer::KnownLayout& layout() { return m_layout; }
    // The cursor image last read, for the generation it was read in.
    struct KnownCursor {
        quint64 generation = ~0ull;
        std::optional<CursorImage> image;
    };
    KnownCursor& cursor() { return m_cursor; }

private:
    ScreenChangeWatchX11() = default;
    void followShape(uint32_t window);
    void followWindowDamage();
    void followDamage(uint32_t window);
    void readPointer();

    std::unique_ptr<Connection> m_x;
    uint32_t m_damage = 0;
    uint32_t m_compositorSelection = 0;
    uint32_t m_stackingAtom = 0;
    uint8_t m_damageEvent = 0;
    uint8_t m_fixesEvent = 0;
    uint8_t m_shapeEvent = 0;
    QRect m_source;
    QRect m_root;
    bool m_followsCursor = false;
    bool m_everyFrameChanges = false;
    bool m_first = true;
    bool m_compositing = false; // the compositing manager's selection has an owner
    bool m_kwinComposites = true;
    QPoint m_pointer{-1, -1};
    // The pointer asked for and not yet read (xcb_query_pointer_cookie_t's sequence).
    std::optional<unsigned int> m_askedPointer;
    quint64 m_cursorGeneration = 0;
    WindowComposer::KnownLayout m_layout;
    KnownCursor m_cursor;
    QHash<uint32_t, uint32_t> m_windowDamage; // top-level → its damage
    QElapsedTimer m_lastChange;
};

} // namespace X11Capture
