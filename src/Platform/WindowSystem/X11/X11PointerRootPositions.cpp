// The root position of each pointer event as the server sent it. Qt hands a widget its position in
// points, rounded, and from a grabbing window over another monitor in that window's points: on a
// scaled desktop neither says which pixel the pointer was on. The X event does, core or XI2.
#include "Platform/WindowSystem/WindowSystem.h"

#include "X11QtConnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <array>
#include <cmath>
#include <xcb/xinput.h>

namespace {

enum class Kind : uint8_t { press, release, motion };

struct Sent {
    xcb_timestamp_t time = 0;
    Kind kind = Kind::motion;
    QPointF inWindow; // pixels of the window the event was reported to
    QPointF root;
};

class PointerRootPositions final : public QAbstractNativeEventFilter {
public:
    explicit PointerRootPositions(xcb_connection_t* c) {
        if (const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
            xi && xi->present)
            m_xiOpcode = xi->major_opcode;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE || type == XCB_MOTION_NOTIFY) {
            // Press, release and motion share their layout up to the coordinates.
            const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
            record({e->time,
                    type == XCB_BUTTON_PRESS     ? Kind::press
                    : type == XCB_BUTTON_RELEASE ? Kind::release
                                                 : Kind::motion,
                    QPointF(e->event_x, e->event_y), QPointF(e->root_x, e->root_y)});
        } else if (type == XCB_GE_GENERIC && m_xiOpcode &&
                   reinterpret_cast<const xcb_ge_generic_event_t*>(event)->extension == m_xiOpcode) {
            // XI2 device events share their layout too; their coordinates are 16.16 fixed point.
            const auto* e = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
            const auto fixed = [](xcb_input_fp1616_t v) { return v / 65536.0; };
            std::optional<Kind> kind;
            if (e->event_type == XCB_INPUT_BUTTON_PRESS)
                kind = Kind::press;
            else if (e->event_type == XCB_INPUT_BUTTON_RELEASE)
                kind = Kind::release;
            else if (e->event_type == XCB_INPUT_MOTION)
                kind = Kind::motion;
            if (kind)
                record({e->time, *kind, QPointF(fixed(e->event_x), fixed(e->event_y)),
                        QPointF(fixed(e->root_x), fixed(e->root_y))});
        }
        return false;
    }

    std::optional<QPointF> rootOf(const QSinglePointEvent& event, const QWidget* receiver) const {
        Kind kind;
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            kind = Kind::press;
            break;
        case QEvent::MouseButtonRelease:
            kind = Kind::release;
            break;
        case QEvent::MouseMove:
            kind = Kind::motion;
            break;
        default:
            return std::nullopt;
        }
        // Events of one millisecond are told apart by where the window was told the pointer was.
        const QWidget* top = receiver ? receiver->window() : nullptr;
        const QPointF inWindow = event.scenePosition() * (top ? top->devicePixelRatioF() : 1.0);
        const Sent* best = nullptr;
        double bestDistance = 0;
        for (const Sent& sent : m_sent) {
            if (sent.time != event.timestamp() || sent.kind != kind || sent.time == 0)
                continue;
            const QPointF d = sent.inWindow - inWindow;
            const double distance = std::abs(d.x()) + std::abs(d.y());
            if (!best || distance < bestDistance) {
                best = &sent;
                bestDistance = distance;
            }
        }
        return best ? std::optional(best->root) : std::nullopt;
    }

private:
    void record(const Sent& sent) {
        m_sent[m_next] = sent;
        m_next = (m_next + 1) % m_sent.size();
    }

    // Qt may read several events before it delivers the first.
    std::array<Sent, 64> m_sent{};
    size_t m_next = 0;
    uint8_t m_xiOpcode = 0;
};

PointerRootPositions* positions() {
    static PointerRootPositions* instance = [] {
        xcb_connection_t* c = qtConnection();
        return c ? new PointerRootPositions(c) : nullptr;
    }();
    return instance;
}

} // namespace

namespace WindowSystem {

void followPointerRootPositions() {
    positions();
}

std::optional<QPointF> pointerRootPixel(const QSinglePointEvent& event, const QWidget* receiver) {
    if (!event.spontaneous())
        return std::nullopt;
    const PointerRootPositions* p = positions();
    return p ? p->rootOf(event, receiver) : std::nullopt;
}

} // namespace WindowSystem
