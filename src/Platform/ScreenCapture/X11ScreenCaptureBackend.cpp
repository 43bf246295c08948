/*
 * Talks to an X server over xcb to list monitors and windows and to read screen, window and cursor
 * pixels into QImages. The constructor opens the connection and probes extensions, and the public
 * methods check that connection before they pass work to Impl. Pixels flow through Impl::grab(),
 * which tries shared memory first and falls back to a plain image request. Captures may run on
 * several threads: each has its own shared-memory segment, while a mutex guards the atom cache and
 * the redirect flag. A second connection carries RandR events and turns them into
 * displaysChanged().
 */
#include "X11ScreenCaptureBackend.h"

#include "ScreenCaptureAccess.h"

#include "Platform/X11/XcbRandr.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

// Owns one xcb reply. xcb hands replies out as malloc'd memory, so the destructor uses free(),
// which also accepts the null of a failed request. Copying is deleted because two owners would
// free the same block twice.
template <typename T> struct Reply {
    T* p = nullptr;
    explicit Reply(T* r = nullptr) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

PlatformCaptureError noDisplay() {
    return {QStringLiteral("No X11 display is available")};
}

// One SHM segment per thread and connection: a grab never shares its buffer with another thread.
struct ThreadSegment {
    xcb_connection_t* connection = nullptr;
    // Tells connections apart when a new one happens to be allocated at the address of a closed
    // one; comparing the pointer alone would take the old segment for a valid one.
    quint64 generation = 0;
    xcb_shm_seg_t seg = 0;
    void* addr = nullptr;
    size_t size = 0;
    ~ThreadSegment() { release(); }
    // Returns the segment to the empty state, so it may be called repeatedly and on a segment that
    // was never filled.
    void release();
};

// Number of the most recently opened connection. Closing that connection moves the counter on, so
// a segment stamped with the old number no longer matches and its owner knows not to touch the
// connection pointer.
std::atomic<quint64> g_liveGeneration{0};

// The server-side detach needs a live connection, hence the generation test; without it a thread
// that ends after the backend is gone would write to a freed connection. The local shmdt() depends
// only on the address, so it runs either way.
void ThreadSegment::release() {
    if (addr && connection && generation == g_liveGeneration.load())
        xcb_shm_detach(connection, seg);
    if (addr)
        shmdt(addr);
    addr = nullptr;
    size = 0;
    connection = nullptr;
}

// Destroyed at thread exit, which may come long after the backend that filled it has gone.
thread_local ThreadSegment t_segment;

} // namespace

struct X11ScreenCaptureBackend::Impl {
    X11ScreenCaptureBackend* owner = nullptr;
    QMutex mutex; // guards the lazily filled atom cache and the redirect flag
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
    quint64 generation = 0;
    bool hasShm = false;
    bool hasXfixes = false;
    bool hasComposite = false;
    bool hasRes = false;
    // Set once automatic redirection of the root's children has succeeded, so that later window
    // captures neither repeat the request nor wait for repaints again.
    bool redirectedSubwindows = false;
    QHash<QByteArray, xcb_atom_t> atoms;

    xcb_connection_t* events = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    // The server assigns extension event codes at run time, so RandR events are recognised by
    // their offset from this base.
    uint8_t randrEventBase = 0;

    // Returns the atom for a name, asking the server only the first time. The request creates
    // atoms that do not exist yet, so None comes back only when the request itself fails.
    xcb_atom_t atom(const char* name) {
        QMutexLocker lock(&mutex);
        auto it = atoms.find(name);
        if (it != atoms.end())
            return *it;
        // The lock is dropped for the round trip so other threads can use the cache meanwhile. Two
        // threads may then ask for the same name; the server gives both the same atom, and the
        // second insert just overwrites the first.
        lock.unlock();
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        lock.relock();
        atoms.insert(name, a);
        return a;
    }

    // Reads a property of a window. longLength counts 4-byte units, so the default of 4096 reads
    // at most 16384 bytes. A missing property, a failed request and a property of another type
    // than asked for all give an empty array, so callers test only for emptiness.
    QByteArray property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longLength = 4096) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, longLength), nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.p)),
                          xcb_get_property_value_length(r.p));
    }

    std::vector<uint32_t> cardinals(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
        const QByteArray raw = property(w, prop, type);
        // Format-32 items are 4 bytes each in an xcb reply. The division drops an incomplete tail:
        // 10 bytes would give 2 values.
        std::vector<uint32_t> out(raw.size() / 4);
        if (!out.empty())
            std::memcpy(out.data(), raw.constData(), out.size() * 4);
        return out;
    }

    // Connects and records which extensions are usable. On failure c stays null, which
    // isConnected() reports and the public methods turn into an error or an empty result.
    void open(const QByteArray& displayName) {
        const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
        if (name.isEmpty())
            return;
        c = xcb_connect(name.constData(), &screenNumber);
        // xcb_connect() reports failure through an error state on a connection object, which still
        // has to be disconnected to be freed.
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            c = nullptr;
            return;
        }
        // The setup data lists the screens in order, so stepping screenNumber times reaches the
        // default one. If the list is shorter, screen stays null and isConnected() is false.
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.rem ? it.data : nullptr;
        generation = ++g_liveGeneration;

        if (Reply<xcb_shm_query_version_reply_t> r(
                xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
            r)
            hasShm = true;
        // The version exchange is more than a probe: XFixes expects a client to announce its
        // version before it sends other requests.
        if (Reply<xcb_xfixes_query_version_reply_t> r(
                xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
            r)
            hasXfixes = true;
        // Naming a window's pixmap, which captureWindowImage() relies on, arrived in Composite
        // 0.2. A server with 0.4 passes through the minor number, one with 1.0 through the major.
        if (Reply<xcb_composite_query_version_reply_t> r(
                xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
            r)
            hasComposite = r->major_version > 0 || r->minor_version >= 2;
        // Looking up client ids, and with them process ids, needs XRes 1.2.
        if (Reply<xcb_res_query_version_reply_t> r(
                xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
            r)
            hasRes = r->server_major > 1 || (r->server_major == 1 && r->server_minor >= 2);
    }

    // A second connection only for RandR change events, read on the owner's thread.
    void watchDisplayChanges(const QByteArray& displayName) {
        // The socket notifier needs the event loop of the thread it is created on. A backend built
        // on another thread, or before the application object exists, therefore works without
        // change notifications.
        if (!c || !QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
        int n = 0;
        events = xcb_connect(name.constData(), &n);
        if (!events || xcb_connection_has_error(events)) {
            if (events)
                xcb_disconnect(events);
            events = nullptr;
            return;
        }
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(events, &xcb_randr_id);
        if (!ext || !ext->present)
            return;
        randrEventBase = ext->first_event;
        // The reply's contents are not needed; the exchange tells the server which RandR version
        // this client speaks, before events are selected.
        xcb_randr_query_version_reply_t* v =
            xcb_randr_query_version_reply(events, xcb_randr_query_version(events, 1, 5), nullptr);
        std::free(v);
        // The root id comes from the other connection, which works because window ids are valid
        // across the whole server.
        xcb_randr_select_input(events, screen->root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
        // Selecting input has no reply to wait for, so without the flush the request could sit in
        // the output buffer and no event would arrive.
        xcb_flush(events);
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, owner, [this] { drainEvents(); });
    }

    // Empties the queue on each wake-up. xcb may read several events from the socket at once, and
    // the notifier does not fire again for those already in memory. One display change often
    // brings several events; they end in a single signal per pass.
    void drainEvents() {
        bool changed = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(events)) {
            // The top bit only marks events sent by another client, so it is masked off before the
            // type is compared.
            const uint8_t type = e->response_type & 0x7f;
            if (type == randrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                type == randrEventBase + XCB_RANDR_NOTIFY)
                changed = true;
            std::free(e);
        }
        if (changed)
            Q_EMIT owner->displaysChanged();
    }

    std::vector<CaptureDisplay> monitors() {
        std::vector<CaptureDisplay> out;
        if (!c || !screen)
            return out;
        for (const RandrMonitor& m : XcbRandr::monitors(c, screenNumber)) {
            CaptureDisplay d;
            d.displayID = m.id;
            d.name = m.name;
            d.frame = m.frame;
            d.isPrimary = m.isPrimary;
            out.push_back(d);
        }
        return out;
    }

    // Copies a rectangle of a window or pixmap into a new 32-bit image. The rectangle must lie
    // inside the drawable, since the server rejects requests that reach beyond it; callers clip
    // first. isRootDepth24 forces opaque output whatever depth the reply states.
    std::expected<QImage, PlatformCaptureError> grab(xcb_drawable_t drawable, const QRect& rect,
                                                     bool isRootDepth24) {
        if (!c)
            return std::unexpected(noDisplay());
        if (rect.isEmpty())
            return std::unexpected(PlatformCaptureError{QStringLiteral("The capture rectangle is empty")});
        // Four bytes per pixel, widened to size_t before multiplying so that large areas do not
        // overflow int. 1920 x 1080 needs 8294400 bytes.
        const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return std::unexpected(
                PlatformCaptureError{QStringLiteral("Out of memory for the screen image")});

        const uint8_t* source = nullptr;
        uint8_t depth = 0;
        xcb_get_image_reply_t* plain = nullptr;
        if (hasShm) {
            ThreadSegment& s = t_segment;
            // A segment is reused while it belongs to this connection and is large enough, so a
            // small grab after a large one allocates nothing. Only a larger request or another
            // connection replaces it.
            if (s.connection != c || s.generation != generation || s.size < needed) {
                s.release();
                const int id = shmget(IPC_PRIVATE, needed, IPC_CREAT | 0600);
                if (id >= 0) {
                    void* addr = shmat(id, nullptr, 0);
                    if (addr != reinterpret_cast<void*>(-1)) {
                        const xcb_shm_seg_t seg = xcb_generate_id(c);
                        // The checked request waits for the server to attach. That has to happen
                        // before the segment is marked for removal below, because the server
                        // attaches by this id.
                        xcb_generic_error_t* err =
                            xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0));
                        if (!err) {
                            // The old contents were released above, so this overwrites nothing
                            // still in use, and the temporary holds no address for its destructor
                            // to detach.
                            s = ThreadSegment{};
                            s.connection = c;
                            s.generation = generation;
                            s.seg = seg;
                            s.addr = addr;
                            s.size = needed;
                        } else {
                            std::free(err);
                            // s stays empty after a failed attach, which sends this grab down the
                            // plain path below.
                            shmdt(addr);
                        }
                    }
                    shmctl(id, IPC_RMID, nullptr); // freed once every attachment is gone
                }
            }
            if (s.addr) {
                xcb_generic_error_t* err = nullptr;
                // The pixels land in the segment at offset 0. Waiting for the reply is what
                // guarantees the server has finished writing before they are read.
                Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
                    c,
                    xcb_shm_get_image(c, drawable, rect.x(), rect.y(), rect.width(), rect.height(), ~0u,
                                      XCB_IMAGE_FORMAT_Z_PIXMAP, s.seg, 0),
                    &err));
                if (r && !err) {
                    source = static_cast<const uint8_t*>(s.addr);
                    depth = r->depth;
                }
                std::free(err);
            }
        }
        // Reached without shared memory, after a failed attach, or when the server refused the
        // shared request. Here the pixels travel over the socket within the reply.
        if (!source) {
            xcb_generic_error_t* err = nullptr;
            plain = xcb_get_image_reply(c,
                                        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, rect.x(),
                                                      rect.y(), rect.width(), rect.height(), ~0u),
                                        &err);
            // The length test keeps the copy loop from reading past the reply when the server
            // packs pixels into fewer than 4 bytes.
            if (!plain || err || size_t(xcb_get_image_data_length(plain)) < needed) {
                std::free(plain);
                std::free(err);
                return std::unexpected(
                    PlatformCaptureError{QStringLiteral("The X server refused to read the screen")});
            }
            source = xcb_get_image_data(plain);
            depth = plain->depth;
        }
        if (depth != 24 && depth != 32) {
            std::free(plain);
            return std::unexpected(
                PlatformCaptureError{QStringLiteral("Unsupported screen depth %1").arg(depth)});
        }
        // At depth 24 the fourth byte of a pixel carries no defined value. Taken as alpha it could
        // make the picture transparent, so it is overwritten with 255.
        const bool forceOpaque = depth == 24 || isRootDepth24;
        if (forceOpaque)
            image.reinterpretAsFormat(QImage::Format_RGB32); // every pixel gets alpha 255 below
        const int w = rect.width();
        for (int y = 0; y < rect.height(); ++y) {
            // Rows are packed without padding at 4 bytes per pixel: with a width of 3, row 2
            // starts at byte 24. The target goes through scanLine(), which applies the image's own
            // stride.
            const auto* in = reinterpret_cast<const quint32*>(source + size_t(y) * w * 4);
            auto* out = reinterpret_cast<quint32*>(image.scanLine(y));
            if (forceOpaque) {
                for (int x = 0; x < w; ++x)
                    out[x] = in[x] | 0xff000000u;
            } else {
                std::memcpy(out, in, size_t(w) * 4);
            }
        }
        // source points into this reply on the plain path, so it can be freed only after the copy.
        // On the shared path it is null and the call does nothing.
        std::free(plain);
        return image;
    }

    // Prefers the UTF-8 title; the older WM_NAME is accepted in any type and decoded as Latin-1.
    QString windowTitle(xcb_window_t w) {
        QByteArray name = property(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        if (!name.isEmpty())
            return QString::fromUtf8(name);
        name = property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        return QString::fromLatin1(name);
    }

    // Asks the server first, which knows the process behind a local client's connection.
    // _NET_WM_PID is only what the client wrote about itself, so it serves as the fallback, and 0
    // there counts as unknown.
    std::optional<qint32> windowPID(xcb_window_t w) {
        if (hasRes) {
            xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            Reply<xcb_res_query_client_ids_reply_t> r(
                xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
            if (r) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(r.p); it.rem;
                     xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(it.data) >= 1)
                        return static_cast<qint32>(*xcb_res_client_id_value_value(it.data));
                }
            }
        }
        const auto pid = cardinals(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (!pid.empty() && pid[0] > 0)
            return static_cast<qint32>(pid[0]);
        return std::nullopt;
    }

    // A window lists its types in order of preference, so that order decides, not the order of the
    // table. An unknown type followed by DIALOG gives dialog; only unknown types give other; no
    // types at all give normal.
    CaptureWindowType windowType(xcb_window_t w) {
        const auto types = cardinals(w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
        static const std::pair<const char*, CaptureWindowType> table[] = {
            {"_NET_WM_WINDOW_TYPE_DESKTOP", CaptureWindowType::desktop},
            {"_NET_WM_WINDOW_TYPE_DOCK", CaptureWindowType::dock},
            {"_NET_WM_WINDOW_TYPE_DIALOG", CaptureWindowType::dialog},
            {"_NET_WM_WINDOW_TYPE_UTILITY", CaptureWindowType::utility},
            {"_NET_WM_WINDOW_TYPE_TOOLBAR", CaptureWindowType::toolbar},
            {"_NET_WM_WINDOW_TYPE_MENU", CaptureWindowType::menu},
            {"_NET_WM_WINDOW_TYPE_SPLASH", CaptureWindowType::splash},
            {"_NET_WM_WINDOW_TYPE_NOTIFICATION", CaptureWindowType::notification},
            {"_NET_WM_WINDOW_TYPE_POPUP_MENU", CaptureWindowType::popupMenu},
            {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", CaptureWindowType::dropdownMenu},
            {"_NET_WM_WINDOW_TYPE_NORMAL", CaptureWindowType::normal},
        };
        for (uint32_t t : types) // the first type the window names that we know wins
            for (const auto& [name, kind] : table)
                if (t == atom(name))
                    return kind;
        return types.empty() ? CaptureWindowType::normal : CaptureWindowType::other;
    }

    // The window's client rectangle in root coordinates.
    std::optional<QRect> clientRect(xcb_window_t w) {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (!g)
            return std::nullopt;
        // Under a window manager the window usually sits inside a frame window, so the x and y of
        // its geometry are relative to that frame. Translating its own corner (0, 0) gives the
        // place on the root.
        Reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr));
        if (!t)
            return std::nullopt;
        return QRect(t->dst_x, t->dst_y, g->width, g->height);
    }

    // Decorations the window manager draws are part of the frame; client-side shadows are not.
    QRect visibleFrame(xcb_window_t w, const QRect& client) {
        QRect frame = client;
        const auto wm = cardinals(w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        // The extents come as left, right, top, bottom, while adjust() takes left, top, right,
        // bottom. A client at (100, 100) sized 800 x 600 with extents 1, 1, 30, 1 becomes (99, 70)
        // sized 802 x 631.
        if (wm.size() == 4)
            frame.adjust(-int(wm[0]), -int(wm[2]), int(wm[1]), int(wm[3]));
        const auto gtk = cardinals(w, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        if (gtk.size() == 4) {
            // These extents are a margin inside the client rectangle where the application draws
            // its own shadow, so they shrink it. The result replaces the frame computed above,
            // unless the margins would leave nothing.
            const QRect inner = client.adjusted(int(gtk[0]), int(gtk[2]), -int(gtk[1]), -int(gtk[3]));
            if (!inner.isEmpty())
                frame = inner;
        }
        return frame;
    }

    // Gathers everything about a window through separate requests. The window can vanish in
    // between; its frame then stays empty, which callers use as the sign to drop it.
    CaptureWindow describe(xcb_window_t w) {
        CaptureWindow win;
        win.windowID = w;
        win.title = windowTitle(w);
        const QByteArray cls = property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const QList<QByteArray> parts = cls.split('\0');
        if (!parts.isEmpty())
            win.wmClassInstance = QString::fromLocal8Bit(parts.value(0));
        // WM_CLASS holds two strings, each ended by a null byte: "term\0Term\0" splits into
        // "term", "Term" and an empty part. value(1) yields an empty name when the second is
        // missing.
        win.wmClassName = QString::fromLocal8Bit(parts.value(1));
        win.pid = windowPID(w);
        win.type = windowType(w);
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        const auto states = cardinals(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        const bool hidden =
            std::find(states.begin(), states.end(), atom("_NET_WM_STATE_HIDDEN")) != states.end();
        const bool above =
            std::find(states.begin(), states.end(), atom("_NET_WM_STATE_ABOVE")) != states.end();
        // A window manager may keep a minimised window mapped and only mark it hidden, so the map
        // state alone is not enough.
        win.isOnScreen = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
        switch (win.type) {
        case CaptureWindowType::desktop:
            win.layer = -2147483603;
            break; // below every ordinary window
        case CaptureWindowType::dock:
            win.layer = 20;
            break;
        case CaptureWindowType::popupMenu:
        case CaptureWindowType::dropdownMenu:
            win.layer = popUpMenuWindowLayer;
            break;
        default:
            win.layer = above ? 3 : 0;
            break;
        }
        if (auto client = clientRect(w))
            win.frame = visibleFrame(w, *client);
        return win;
    }

    std::vector<xcb_window_t> clientsBottomToTop() {
        std::vector<xcb_window_t> out;
        // The limit of 65536 units leaves room for as many window ids, well beyond the default of
        // property().
        const QByteArray stacking =
            property(screen->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536);
        if (!stacking.isEmpty()) {
            out.resize(stacking.size() / 4);
            std::memcpy(out.data(), stacking.constData(), out.size() * 4);
            return out;
        }
        // No EWMH window manager: the root's mapped children in stacking order.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
        if (!tree)
            return out;
        const xcb_window_t* children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            // Override-redirect windows such as menus and tooltips bypass the window manager, and
            // input-only windows have no pixels. The map state is left to describe(), which
            // reports it as isOnScreen.
            if (a && !a->override_redirect && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
                out.push_back(children[i]);
        }
        return out;
    }

    // Open menus: mapped override-redirect children of the root typed as popup or dropdown menus,
    // front to back. The window manager lists none of them.
    std::vector<xcb_window_t> openMenusTopToBottom() {
        std::vector<xcb_window_t> out;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
        if (!tree)
            return out;
        const xcb_window_t* children = xcb_query_tree_children(tree.p);
        // The server returns children bottom to top, so walking backwards puts the frontmost menu
        // first.
        for (int i = xcb_query_tree_children_length(tree.p) - 1; i >= 0; --i) {
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const CaptureWindowType type = windowType(children[i]);
            if (type == CaptureWindowType::popupMenu || type == CaptureWindowType::dropdownMenu)
                out.push_back(children[i]);
        }
        return out;
    }

    // Climbs from a client window to the child of the root that contains it, usually the window
    // manager's frame. If a query fails, the last window reached is returned. The bound of 64
    // steps ends the walk even if the tree is being rearranged meanwhile.
    xcb_window_t topLevelAncestor(xcb_window_t w) {
        xcb_window_t current = w;
        for (int guard = 0; guard < 64; ++guard) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
            if (!tree || tree->parent == screen->root || tree->parent == XCB_WINDOW_NONE)
                return current;
            current = tree->parent;
        }
        return current;
    }
};

X11ScreenCaptureBackend::X11ScreenCaptureBackend(const QByteArray& displayName, QObject* parent)
    : ScreenCaptureBackend(parent), d(std::make_unique<Impl>()) {
    // The order matters: the notifier uses owner as its context object, and watchDisplayChanges()
    // needs the connection and screen that open() sets.
    d->owner = this;
    d->open(displayName);
    d->watchDisplayChanges(displayName);
}

X11ScreenCaptureBackend::~X11ScreenCaptureBackend() {
    // The notifier watches the descriptor of the event connection, so it has to go before that
    // descriptor is closed.
    d->notifier.reset();
    if (d->events)
        xcb_disconnect(d->events);
    if (d->c) {
        // Only the segment of the destroying thread can be reached from here, and its detach
        // request needs the connection still open.
        if (t_segment.connection == d->c)
            t_segment.release();
        xcb_disconnect(d->c);
        // Segments other threads still hold belong to a closed connection now.
        if (g_liveGeneration.load() == d->generation)
            ++g_liveGeneration;
    }
}

bool X11ScreenCaptureBackend::isConnected() const {
    return d->c && !xcb_connection_has_error(d->c) && d->screen;
}

bool X11ScreenCaptureBackend::canReadDisplay() {
    if (!isConnected())
        return false;
    // Having a connection does not prove that pixels may be read, so one pixel is fetched through
    // the same path as a real capture.
    auto pixel = d->grab(d->screen->root, QRect(0, 0, 1, 1), true);
    return pixel.has_value();
}

std::vector<CaptureDisplay> X11ScreenCaptureBackend::displays() {
    if (!isConnected())
        return {};
    return d->monitors();
}

std::expected<ShareableContent, PlatformCaptureError>
X11ScreenCaptureBackend::shareableContent(bool includeDesktopWindows) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    ShareableContent content;
    content.displays = d->monitors();
    std::vector<xcb_window_t> clients = d->clientsBottomToTop();
    // The result runs front to back, with open menus ahead of all clients: clients A, B, C from
    // bottom to top and a menu M give M, C, B, A.
    std::reverse(clients.begin(), clients.end());
    const std::vector<xcb_window_t> menus = d->openMenusTopToBottom();
    clients.insert(clients.begin(), menus.begin(), menus.end());
    QHash<qint32, int> appIndex;
    for (xcb_window_t w : clients) {
        CaptureWindow win = d->describe(w);
        if (win.frame.isEmpty())
            continue; // destroyed while we asked
        if (win.type == CaptureWindowType::desktop && !includeDesktopWindows)
            continue;
        if (includeDesktopWindows && !win.isOnScreen)
            continue;
        // One application entry per process, named after its frontmost listed window. A window
        // without a known process id is still listed, but adds no application.
        if (win.pid && !appIndex.contains(*win.pid)) {
            appIndex.insert(*win.pid, int(content.applications.size()));
            content.applications.push_back({*win.pid, win.wmClassName, win.wmClassName});
        }
        content.windows.push_back(std::move(win));
    }
    // This process is listed even when it has no window, so a caller can always find it among the
    // applications.
    const qint32 own = ownProcessID();
    if (!appIndex.contains(own))
        content.applications.push_back(
            {own, QCoreApplication::applicationName(), QCoreApplication::applicationName()});
    return content;
}

// Reads a rectangle given in root coordinates. The result always has the size asked for, even when
// part of it lies off the root.
std::expected<QImage, PlatformCaptureError> X11ScreenCaptureBackend::grabRoot(const QRect& rootRect) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    const QRect rootBounds(0, 0, d->screen->width_in_pixels, d->screen->height_in_pixels);
    const QRect clipped = rootRect.intersected(rootBounds);
    if (clipped.isEmpty())
        return std::unexpected(
            PlatformCaptureError{QStringLiteral("The capture rectangle lies outside the screen")});
    auto image = d->grab(d->screen->root, clipped, d->screen->root_depth == 24);
    if (!image || clipped == rootRect)
        return image;
    // Parts outside the root (a monitor larger than the framebuffer) stay black.
    QImage full(rootRect.size(), image->format());
    full.fill(0xff000000u);
    // Each row is shifted by the distance between the two corners. A request for x -10 to 189 on a
    // root starting at 0 is clipped to 190 columns, which are copied from column 10 on, leaving 10
    // black ones at the left.
    for (int y = 0; y < image->height(); ++y)
        std::memcpy(full.scanLine(y + clipped.y() - rootRect.y()) + size_t(clipped.x() - rootRect.x()) * 4,
                    image->constScanLine(y), size_t(image->width()) * 4);
    return full;
}

std::expected<QImage, PlatformCaptureError>
X11ScreenCaptureBackend::captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) {
    // An X display grab shows every mapped window; leaving some out is the caller's business
    // (it hides its own windows before the grab).
    QRect source = filter.display.frame;
    StreamConfiguration rest = configuration;
    if (configuration.sourceRect) {
        // Read only the asked part of the root: that is the whole point of a source rectangle.
        const QRect local = configuration.sourceRect->toAlignedRect();
        // The source rectangle is relative to the display and is rounded outwards to whole pixels.
        // On a display at (1920, 0), (10.5, 20) sized 100 x 50 becomes (1930, 20) sized 101 x 50
        // on the root.
        source = QRect(filter.display.frame.topLeft() + local.topLeft(), local.size())
                     .intersected(filter.display.frame);
        // The crop has already been made by reading less, so it is removed from the copy to keep
        // applyConfiguration() from being asked for it a second time.
        rest.sourceRect.reset();
    }
    auto image = grabRoot(source);
    if (!image)
        return image;
    // The cursor is not part of the root's pixels and is added here. Its position is in root
    // coordinates, hence source is passed along; if no cursor can be read, the capture still
    // succeeds.
    if (configuration.showsCursor)
        if (auto cursor = cursorImage())
            ScreenCaptureImages::paintCursor(*image, source, 1.0, *cursor);
    return ScreenCaptureImages::applyConfiguration(*image, 1.0, rest);
}

// By convention a compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for
// screen 0. Having no owner means nobody is compositing.
bool X11ScreenCaptureBackend::hasCompositingManager() {
    if (!isConnected())
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(d->screenNumber);
    Reply<xcb_get_selection_owner_reply_t> r(xcb_get_selection_owner_reply(
        d->c, xcb_get_selection_owner(d->c, d->atom(name.constData())), nullptr));
    return r && r->owner != XCB_WINDOW_NONE;
}

// Captures one window with its decorations. With Composite it reads the window's own off-screen
// pixmap, so windows lying over it do not appear. When any step of that fails, it falls back to
// the area of the screen.
std::expected<QImage, PlatformCaptureError> X11ScreenCaptureBackend::captureWindowImage(quint32 windowID) {
    if (!isConnected())
        return std::unexpected(noDisplay());
    const auto client = d->clientRect(windowID);
    if (!client)
        return std::unexpected(PlatformCaptureError{QStringLiteral("The window no longer exists")});
    const QRect frame = d->visibleFrame(windowID, *client);
    // Redirection applies to children of the root, so the pixmap belongs to the outermost frame
    // and the wanted window is cut out of it below.
    const xcb_window_t top = d->topLevelAncestor(windowID);

    if (d->hasComposite) {
        bool waitForRepaint = false;
        // This check runs before the lock is taken because it calls atom(), which locks the same
        // non-recursive mutex. With a compositing manager present, windows are already redirected
        // and nothing needs to be set up.
        if (!hasCompositingManager()) {
            QMutexLocker lock(&d->mutex);
            if (!d->redirectedSubwindows) {
                // Automatic redirection changes nothing on screen but keeps every window's pixels.
                xcb_generic_error_t* err =
                    xcb_request_check(d->c, xcb_composite_redirect_subwindows_checked(
                                                d->c, d->screen->root, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
                d->redirectedSubwindows = !err;
                waitForRepaint = !err;
                std::free(err);
            }
        }
        // The wait happens after the lock is released, so other threads can still look up atoms.
        if (waitForRepaint)
            QThread::msleep(100); // covered windows repaint into their new pixmaps
        const xcb_pixmap_t pixmap = xcb_generate_id(d->c);
        // The request fails for a window that is not currently shown, for instance a minimised
        // one; the checked form makes that visible here so the fallback can take over.
        xcb_generic_error_t* err =
            xcb_request_check(d->c, xcb_composite_name_window_pixmap_checked(d->c, top, pixmap));
        if (!err) {
            Reply<xcb_get_geometry_reply_t> g(
                xcb_get_geometry_reply(d->c, xcb_get_geometry(d->c, top), nullptr));
            Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
                d->c, xcb_translate_coordinates(d->c, top, d->screen->root, 0, 0), nullptr));
            if (g && t) {
                // The pixmap includes the top-level's border.
                const QPoint origin(t->dst_x - g->border_width, t->dst_y - g->border_width);
                const QRect inPixmap = frame.translated(-origin).intersected(
                    QRect(0, 0, g->width + 2 * g->border_width, g->height + 2 * g->border_width));
                auto image = d->grab(pixmap, inPixmap, g->depth == 24);
                // The pixmap is released whether or not the grab worked. The flush sends that
                // request at once, since no reply is awaited afterwards.
                xcb_free_pixmap(d->c, pixmap);
                xcb_flush(d->c);
                if (image)
                    return image;
            } else {
                xcb_free_pixmap(d->c, pixmap);
            }
        }
        std::free(err);
    }
    // Without Composite: what the screen shows of the window's frame.
    return grabRoot(frame);
}

// Reads the current pointer shape. XFixes delivers it as premultiplied ARGB in 32-bit pixels,
// which matches the image format, so rows are copied unchanged.
std::optional<CursorImage> X11ScreenCaptureBackend::cursorImage() {
    if (!isConnected() || !d->hasXfixes)
        return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_reply_t> r(
        xcb_xfixes_get_cursor_image_reply(d->c, xcb_xfixes_get_cursor_image(d->c), nullptr));
    if (!r || r->width == 0 || r->height == 0)
        return std::nullopt;
    CursorImage cursor;
    cursor.image = QImage(r->width, r->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(r.p);
    for (int y = 0; y < r->height; ++y)
        std::memcpy(cursor.image.scanLine(y), pixels + size_t(y) * r->width, size_t(r->width) * 4);
    cursor.hotspot = QPoint(r->xhot, r->yhot);
    // This is where the hotspot points, not the corner of the image. With position (500, 300) and
    // hotspot (4, 2) the image's corner lies at (496, 298).
    cursor.position = QPoint(r->x, r->y);
    return cursor;
}

std::optional<CaptureWindow> X11ScreenCaptureBackend::activeWindow() {
    if (!isConnected())
        return std::nullopt;
    const auto active = d->cardinals(d->screen->root, d->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // Window managers write None here when no window has the focus, so a present property does not
    // yet mean there is an active window.
    if (active.empty() || active[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    CaptureWindow window = d->describe(active[0]);
    if (window.frame.isEmpty())
        return std::nullopt;
    return window;
}
