#pragma once

#include "Platform/ScreenCapture/ScreenCaptureBackend.h"

#include <QRect>
#include <memory>

namespace X11Capture {

struct Connection;

// XDamage on the root, on a connection of its own: a root rectangle changed when a damage event
// touched it since the last check, or the pointer moved over it or took another shape. Under a
// compositing manager the root's damage does not follow the screen (the manager draws into its
// overlay window), so every check says changed.
class ScreenChangeWatchX11 final : public ScreenChangeWatch {
public:
    static std::unique_ptr<ScreenChangeWatchX11> open(const QByteArray& displayName, const QRect& source,
                                                      bool followsCursor);
    ~ScreenChangeWatchX11() override;

    bool changedSinceLastCheck() override;

private:
    ScreenChangeWatchX11() = default;

    std::unique_ptr<Connection> m_x;
    uint32_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    uint8_t m_fixesEvent = 0;
    QRect m_source;
    bool m_followsCursor = false;
    bool m_first = true;
    QPoint m_pointer{-1, -1};
};

} // namespace X11Capture
