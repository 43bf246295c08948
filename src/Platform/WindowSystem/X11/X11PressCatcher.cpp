// The press catcher on X11: an InputOnly override-redirect window of Qt's connection over the covered
// window's rectangle, stacked right under it. It draws nothing, so neither the screen, a compositor nor
// a recording that composes our windows sees it; the server gives it every press that lands there,
// and with the press the implicit grab, so the drag and the release follow it wherever they go.
#include "Platform/WindowSystem/PressCatcher.h"

#include "Platform/X11/XcbReply.h"
#include "X11QtConnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <cstring>

namespace {

class X11PressCatcher final : public PressCatcher, public QAbstractNativeEventFilter {
public:
    explicit X11PressCatcher(Handlers handlers) : m_handlers(std::move(handlers)) {}
    ~X11PressCatcher() override {
        uncover();
        if (m_filtering)
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_id != XCB_WINDOW_NONE)
            if (xcb_connection_t* c = qtConnection()) {
                xcb_destroy_window(c, m_id);
                xcb_flush(c);
            }
    }

    void cover(QWidget* window) override {
        xcb_connection_t* c = qtConnection();
        if (!c || !window || !window->isWindow())
            return;
        const xcb_window_t above = xcb_window_t(window->winId());
        const auto geometry = xcbReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, above));
        if (!geometry)
            return;
        m_ratio = window->devicePixelRatioF();
        if (m_id == XCB_WINDOW_NONE && !create(c))
            return;
        // `above` is override-redirect, a child of the root as this one is: a sibling to stack under.
        const uint32_t values[] = {
            uint32_t(geometry->x), uint32_t(geometry->y), geometry->width, geometry->height, above,
            XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, m_id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_SIBLING |
                                 XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
        xcb_map_window(c, m_id);
        // In place before the caller says so: the next press of any client finds it there.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        m_covers = true;
    }

    void uncover() override {
        if (!m_covers)
            return;
        m_covers = false;
        if (xcb_connection_t* c = qtConnection()) {
            xcb_unmap_window(c, m_id);
            xcb_flush(c);
        }
    }

    bool covers() const override { return m_covers; }
    std::optional<quint32> nativeWindow() const override {
        return m_covers ? std::optional<quint32>(m_id) : std::nullopt;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (m_id == XCB_WINDOW_NONE || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY)
            return false;
        // Press, release and motion share their layout up to the coordinates.
        const auto* pointer = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (pointer->event != m_id)
            return false;
        const QPointF at = QPointF(pointer->event_x, pointer->event_y) / m_ratio;
        const std::function<void(QPointF)>* handler = nullptr;
        if (type == XCB_MOTION_NOTIFY)
            handler = &m_handlers.moved;
        else if (pointer->detail == XCB_BUTTON_INDEX_1)
            handler = type == XCB_BUTTON_PRESS ? &m_handlers.pressed : &m_handlers.released;
        if (handler && *handler)
            (*handler)(at);
        return true; // a window Qt does not know: nothing of it is Qt's
    }

private:
    bool create(xcb_connection_t* c) {
        m_id = xcb_generate_id(c);
        const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                          XCB_EVENT_MASK_BUTTON_1_MOTION};
        if (xcbCheck(c, xcb_create_window_checked(c, 0, m_id, rootOf(c), 0, 0, 1, 1, 0,
                                                  XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                                  XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values))) {
            m_id = XCB_WINDOW_NONE;
            return false;
        }
        static constexpr char name[] = "Annotation press catcher";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(name)), name);
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
        return true;
    }

    Handlers m_handlers;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    double m_ratio = 1;
    bool m_covers = false;
    bool m_filtering = false;
};

class NoPressCatcher final : public PressCatcher {
public:
    void cover(QWidget*) override {}
    void uncover() override {}
    bool covers() const override { return false; }
};

} // namespace

std::unique_ptr<PressCatcher> PressCatcher::create(Handlers handlers) {
    if (!qtConnection())
        return std::make_unique<NoPressCatcher>();
    return std::make_unique<X11PressCatcher>(std::move(handlers));
}
