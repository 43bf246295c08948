#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <functional>
#include <optional>

#include <atspi/atspi.h>

#include "ProcessTestSupport.h"
#include "support/PeerSkip.h"
#include "support/TestCompositor.h"

// The screen rectangles of the showing controls named `name` in the windows of the application
// with `pid`, read through AT-SPI as an assistive tool reads them; only those of `role` unless it
// is ATSPI_ROLE_INVALID (a row's title label carries the name of its control too). An empty name
// takes every control of `role`.
inline void collectExtents(AtspiAccessible* node, const QString& name, int depth, QList<QRect>& found,
                           AtspiRole role = ATSPI_ROLE_INVALID, AtspiStateType shown = ATSPI_STATE_SHOWING) {
    GError* error = nullptr;
    if (gchar* own = atspi_accessible_get_name(node, &error)) {
        if ((name.isEmpty() ? role != ATSPI_ROLE_INVALID : QString::fromUtf8(own) == name) &&
            (role == ATSPI_ROLE_INVALID || atspi_accessible_get_role(node, nullptr) == role)) {
            AtspiStateSet* states = atspi_accessible_get_state_set(node);
            const bool showing = states && atspi_state_set_contains(states, shown);
            if (states)
                g_object_unref(states);
            if (AtspiComponent* component = showing ? atspi_accessible_get_component_iface(node) : nullptr) {
                if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                    found << QRect(r->x, r->y, r->width, r->height);
                    g_free(r);
                }
                g_object_unref(component);
            }
        }
        g_free(own);
    }
    g_clear_error(&error);
    const int count = depth < 24 ? atspi_accessible_get_child_count(node, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
            collectExtents(child, name, depth + 1, found, role, shown);
            g_object_unref(child);
        }
    g_clear_error(&error);
}

// Whether the accessible is in `state` now: read again, not from what libatspi keeps of it (a node
// held from an earlier walk is asked again and again).
inline bool hasState(AtspiAccessible* node, AtspiStateType state) {
    atspi_accessible_clear_cache(node);
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

// Calls `visit` with the accessible of each application on the bus whose process is `pid`, until it
// answers false. What an earlier walk read is read again: the cache is cleared first, never turned
// off by the applications' cache mask, under which libatspi answers a GTK 3 program's cache reply
// with a call that waits on the same connection for ever.
inline void forEachApplicationWhile(qint64 pid, const std::function<bool(AtspiAccessible*)>& visit) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    atspi_accessible_clear_cache(desktop);
    GError* error = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    bool more = true;
    for (int i = 0; i < apps && more; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        if (atspi_accessible_get_process_id(app, &error) == guint(pid))
            more = visit(app);
        g_clear_error(&error);
        g_object_unref(app);
    }
    g_object_unref(desktop);
}

inline void forEachApplication(qint64 pid, const std::function<void(AtspiAccessible*)>& visit) {
    forEachApplicationWhile(pid, [&](AtspiAccessible* app) {
        visit(app);
        return true;
    });
}

// `shown`: the state that counts as shown (GTK 4 marks its controls visible, never showing).
inline QList<QRect> accessibleExtents(qint64 pid, const QString& name, AtspiRole role = ATSPI_ROLE_INVALID,
                                      AtspiStateType shown = ATSPI_STATE_SHOWING) {
    QList<QRect> found;
    forEachApplication(pid, [&](AtspiAccessible* app) { collectExtents(app, name, 0, found, role, shown); });
    return found;
}

// The same among the controls of the application's window that shows at `window` (its frame
// aside) only: a question over another one of the same editor covers buttons of its names.
inline QList<QRect> accessibleExtentsIn(qint64 pid, const QRect& window, const QString& name,
                                        AtspiRole role = ATSPI_ROLE_INVALID) {
    QList<QRect> found;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 48; };
    forEachApplication(pid, [&](AtspiAccessible* app) {
        GError* error = nullptr;
        const int count = atspi_accessible_get_child_count(app, &error);
        g_clear_error(&error);
        for (int i = 0; i < count; ++i)
            if (AtspiAccessible* top = atspi_accessible_get_child_at_index(app, i, &error)) {
                if (AtspiComponent* component = atspi_accessible_get_component_iface(top)) {
                    if (AtspiRect* r =
                            atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                        const QRect at(r->x, r->y, r->width, r->height);
                        if (at.contains(window.center()) && near(at.width(), window.width()) &&
                            near(at.height(), window.height()))
                            collectExtents(top, name, 1, found, role);
                        g_free(r);
                    }
                    g_object_unref(component);
                }
                g_object_unref(top);
            }
        g_clear_error(&error);
    });
    return found;
}

// The first showing control named `name` (as accessibleExtents finds it), waited for while `app`
// serves; empty when none showed within `timeoutMs`.
inline QRect awaitAccessible(QProcess& app, const QString& name, AtspiRole role = ATSPI_ROLE_INVALID,
                             int timeoutMs = 10000) {
    QRect found;
    waitServing(
        app,
        [&] {
            found = accessibleExtents(app.processId(), name, role).value(0);
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

// The names of `node` and of everything beneath it. A menu item's name may carry its shortcut
// after a tab; the text is what is compared.
inline void collectNames(AtspiAccessible* node, int depth, QSet<QString>& names) {
    GError* error = nullptr;
    if (gchar* name = atspi_accessible_get_name(node, &error)) {
        if (*name)
            names.insert(QString::fromUtf8(name).section(u'\t', 0, 0));
        g_free(name);
    }
    g_clear_error(&error);
    const int count = depth < 24 ? atspi_accessible_get_child_count(node, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
            collectNames(child, depth + 1, names);
            g_object_unref(child);
        }
    g_clear_error(&error);
}

// Calls `visit` with `node` and what is beneath it, to the depth the other walks go; the subtree of
// a node for which `visit` returns false is left unread (each node read costs round trips).
inline void forEachAccessibleWhile(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& visit,
                                   int depth = 0) {
    if (!visit(node))
        return;
    GError* error = nullptr;
    const int count = depth < 24 ? atspi_accessible_get_child_count(node, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
            forEachAccessibleWhile(child, visit, depth + 1);
            g_object_unref(child);
        }
    g_clear_error(&error);
}

// Calls `visit` with `node` and everything beneath it.
inline void forEachAccessible(AtspiAccessible* node, const std::function<void(AtspiAccessible*)>& visit) {
    forEachAccessibleWhile(node, [&](AtspiAccessible* n) {
        visit(n);
        return true;
    });
}

// Calls `visit` with each showing item of the showing lists of the application with `pid`, and
// its name: a picker's list once it has opened (the items of a closed one keep their places in the
// tree, and nothing tells them from an open one's but the list's own state).
inline void forEachShownListItem(qint64 pid,
                                 const std::function<void(AtspiAccessible*, const QString&)>& visit) {
    forEachApplication(pid, [&](AtspiAccessible* app) {
        forEachAccessibleWhile(app, [&](AtspiAccessible* node) {
            if (node != app && !hasState(node, ATSPI_STATE_SHOWING))
                return false;
            if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_LIST_ITEM)
                return true;
            gchar* name = atspi_accessible_get_name(node, nullptr);
            visit(node, QString::fromUtf8(name));
            g_free(name);
            return false;
        });
    });
}

// The screen rectangles of those items named `name`.
inline QList<QRect> shownListItems(qint64 pid, const QString& name) {
    QList<QRect> found;
    forEachShownListItem(pid, [&](AtspiAccessible* node, const QString& itemName) {
        if (itemName != name)
            return;
        if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
            if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
                found << QRect(r->x, r->y, r->width, r->height);
                g_free(r);
            }
            g_object_unref(component);
        }
    });
    return found;
}

// Whether the item of an open list that the keys have moved to is named `name`.
inline bool shownListItemIsCurrent(qint64 pid, const QString& name) {
    bool current = false;
    forEachShownListItem(pid, [&](AtspiAccessible* node, const QString& itemName) {
        current = current || (itemName == name &&
                              (hasState(node, ATSPI_STATE_FOCUSED) || hasState(node, ATSPI_STATE_SELECTED)));
    });
    return current;
}

// Whether a control named `name` of `role` in the application with `pid` has the keyboard focus.
inline bool accessibleHasFocus(qint64 pid, const QString& name, AtspiRole role) {
    bool focused = false;
    forEachApplication(pid, [&](AtspiAccessible* app) {
        forEachAccessibleWhile(app, [&](AtspiAccessible* node) {
            if (focused)
                return false;
            gchar* own = atspi_accessible_get_name(node, nullptr);
            focused = own && QString::fromUtf8(own) == name &&
                      atspi_accessible_get_role(node, nullptr) == role && hasState(node, ATSPI_STATE_FOCUSED);
            g_free(own);
            return !focused;
        });
    });
    return focused;
}

// The text that the first showing field named `name` of `role` holds in the application with
// `pid`; none while no such field shows.
inline std::optional<QString> accessibleText(qint64 pid, const QString& name, AtspiRole role) {
    std::optional<QString> text;
    forEachApplication(pid, [&](AtspiAccessible* app) {
        forEachAccessibleWhile(app, [&](AtspiAccessible* node) {
            if (text)
                return false;
            gchar* own = atspi_accessible_get_name(node, nullptr);
            if (own && QString::fromUtf8(own) == name && atspi_accessible_get_role(node, nullptr) == role &&
                hasState(node, ATSPI_STATE_SHOWING))
                if (AtspiText* field = atspi_accessible_get_text_iface(node)) {
                    GError* error = nullptr;
                    if (gchar* held = atspi_text_get_text(field, 0, -1, &error)) {
                        text = QString::fromUtf8(held);
                        g_free(held);
                    }
                    g_clear_error(&error);
                    g_object_unref(field);
                }
            g_free(own);
            return !text;
        });
    });
    return text;
}

// The descriptions of the accessibles named `name` in the windows of the application with `pid`:
// where a label keeps its name and says what it shows.
inline QStringList accessibleDescriptions(qint64 pid, const QString& name) {
    QStringList found;
    const auto visit = [&](AtspiAccessible* node) {
        GError* error = nullptr;
        if (gchar* own = atspi_accessible_get_name(node, &error)) {
            if (QString::fromUtf8(own) == name)
                if (gchar* about = atspi_accessible_get_description(node, &error)) {
                    found << QString::fromUtf8(about);
                    g_free(about);
                }
            g_free(own);
        }
        g_clear_error(&error);
    };
    forEachApplication(pid, [&](AtspiAccessible* app) { forEachAccessible(app, visit); });
    return found;
}

// Every accessible name that the application with `pid` shows in its windows, read through AT-SPI.
inline QSet<QString> accessibleNames(qint64 pid) {
    QSet<QString> names;
    forEachApplication(pid, [&](AtspiAccessible* app) { collectNames(app, 0, names); });
    return names;
}

// The shown vertical scroll bar of the pane holding the control at `control`: the nearest at its
// right. Its ends are those of the pane's shown part. Empty when the pane has none (all of it shows).
inline QRect paneScrollBar(qint64 pid, const QRect& control) {
    QRect nearest;
    for (const QRect& bar : accessibleExtents(pid, QString(), ATSPI_ROLE_SCROLL_BAR))
        if (bar.height() > bar.width() && bar.left() >= control.center().x() &&
            (nearest.isEmpty() || bar.left() < nearest.left()))
            nearest = bar;
    return nearest;
}

// Scrolls the pane holding the control that `find` sees (a screen rectangle, as accessibleExtents
// reads it: a control scrolled away keeps a place under the pane's fold) until all of it shows,
// as a person does: a notch of the wheel at a time over the pane's scroll bar, which no control
// takes for its own (a picker under the pointer would take the notch as a new value), each notch
// once the control has moved. Where the control shows then; empty when `find` sees none at first,
// or the pane did not bring all of it into view (three notches in a row moved nothing).
inline QRect scrolledIntoView(qint64 pid, const std::function<QRect()>& find, int notches = 40) {
    QRect at = find();
    for (int unmoved = 0; !at.isEmpty(); --notches) {
        const QRect bar = paneScrollBar(pid, at);
        if (bar.isEmpty() || (at.top() >= bar.top() && at.bottom() <= bar.bottom()))
            return at;
        if (notches == 0 || unmoved == 3)
            break;
        // Only where the server shows the window: a notch on the desktop switches desktops. A window
        // just mapped may still be moving into its place.
        if (!waitUntil([&] { return !windowOfProcessAt(pid, paneScrollBar(pid, at).center()).isEmpty(); },
                       5000))
            break;
        const QPoint wheel = paneScrollBar(pid, at).center();
        xdotool({"mousemove", "--sync", QString::number(wheel.x()), QString::number(wheel.y())});
        xdotool({"click", at.bottom() > bar.bottom() ? "5" : "4"});
        const QRect before = at;
        // A look that misses the control for a moment keeps the last place seen.
        waitUntil(
            [&] {
                if (const QRect now = find(); !now.isEmpty())
                    at = now;
                return at != before;
            },
            2000);
        unmoved = at == before ? unmoved + 1 : 0;
    }
    return {};
}

// The picker beside the row titled `title` (a label of the application with `pid`), the row
// scrolled into its pane's view first: on AT-SPI a picker is named by its value, so it is found by
// its row's title. Empty when no such row shows within `timeoutMs`, or it has no picker.
inline QRect pickerBeside(qint64 pid, const QString& title, int timeoutMs = 10000) {
    const auto findLabel = [&] { return accessibleExtents(pid, title, ATSPI_ROLE_LABEL).value(0); };
    waitUntil([&] { return !findLabel().isEmpty(); }, timeoutMs);
    const QRect label = scrolledIntoView(pid, findLabel);
    if (label.isEmpty())
        return {};
    for (const QRect& control : accessibleExtents(pid, QString(), ATSPI_ROLE_COMBO_BOX))
        if (control.left() > label.right() && std::abs(control.center().y() - label.center().y()) < 24)
            return control;
    return {};
}

// The sources of one accessibility event that turned a state on, in the order they came, held
// until `forget`. They are read later, never in the callback: a call on the bus there would
// dispatch the events behind this one.
class AccessibleEventSources {
public:
    explicit AccessibleEventSources(const char* event)
        : m_event(event),
          m_listener(atspi_event_listener_new(&AccessibleEventSources::received, this, nullptr)) {
        atspi_init();
        GError* error = nullptr;
        m_registered = atspi_event_listener_register(m_listener, m_event, &error);
        g_clear_error(&error);
    }
    ~AccessibleEventSources() {
        atspi_event_listener_deregister(m_listener, m_event, nullptr);
        g_object_unref(m_listener);
        forget();
    }
    AccessibleEventSources(const AccessibleEventSources&) = delete;
    AccessibleEventSources& operator=(const AccessibleEventSources&) = delete;

    bool isRegistered() const { return m_registered; }
    const QList<AtspiAccessible*>& sources() const { return m_sources; }
    void forget() {
        for (AtspiAccessible* source : std::as_const(m_sources))
            g_object_unref(source);
        m_sources.clear();
    }

private:
    static void received(AtspiEvent* event, void* self) {
        if (event->detail1 == 1 && event->source)
            static_cast<AccessibleEventSources*>(self)->m_sources
                << ATSPI_ACCESSIBLE(g_object_ref(event->source));
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    const char* m_event;
    AtspiEventListener* m_listener;
    bool m_registered = false;
    QList<AtspiAccessible*> m_sources;
};

// Popup menus are no children of their application in the accessibility tree: they are found
// through the events they send as they show.
class ShownPopupMenus {
public:
    bool isRegistered() const { return m_shown.isRegistered(); }

    // Drops what has shown so far, before the next application starts.
    void forget() {
        m_shown.forget();
        m_isOurMenu.clear();
    }

    // The names in the popup menus of the application with `pid` that have shown so far.
    void collect(qint64 pid, QSet<QString>& names) const {
        for (AtspiAccessible* menu : menus(pid))
            collectNames(menu, 0, names);
    }

    // The item names of the last of those menus, top to bottom.
    QStringList lastMenuItems(qint64 pid) const {
        QStringList items;
        const QList<AtspiAccessible*> shown = menus(pid);
        if (shown.isEmpty())
            return items;
        GError* error = nullptr;
        const int count = atspi_accessible_get_child_count(shown.last(), &error);
        g_clear_error(&error);
        for (int i = 0; i < count; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(shown.last(), i, &error)) {
                if (gchar* name = atspi_accessible_get_name(child, &error)) {
                    if (*name)
                        items << QString::fromUtf8(name).section(u'\t', 0, 0);
                    g_free(name);
                }
                g_object_unref(child);
            }
        g_clear_error(&error);
        return items;
    }

    // The screen rectangle of the item of the last of those menus whose text (before its shortcut)
    // is `text`; empty when it has none.
    QRect lastMenuItemExtents(qint64 pid, const QString& text) const {
        const QList<AtspiAccessible*> shown = menus(pid);
        if (shown.isEmpty())
            return {};
        QRect found;
        GError* error = nullptr;
        const int count = atspi_accessible_get_child_count(shown.last(), &error);
        for (int i = 0; i < count && found.isEmpty(); ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(shown.last(), i, &error);
            if (!child)
                continue;
            gchar* name = atspi_accessible_get_name(child, &error);
            AtspiComponent* component = name && QString::fromUtf8(name).section(u'\t', 0, 0) == text
                                            ? atspi_accessible_get_component_iface(child)
                                            : nullptr;
            if (component) {
                if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                    found = QRect(r->x, r->y, r->width, r->height);
                    g_free(r);
                }
                g_object_unref(component);
            }
            g_free(name);
            g_object_unref(child);
        }
        g_clear_error(&error);
        return found;
    }

private:
    QList<AtspiAccessible*> menus(qint64 pid) const {
        QList<AtspiAccessible*> found;
        // A copy: the bus calls below dispatch the events that came meanwhile, and `received` then
        // grows the list under the loop.
        const QList<AtspiAccessible*> seen = m_shown.sources();
        for (AtspiAccessible* shown : seen) {
            // Every widget that shows sends the event; each is asked once whether it is a menu.
            auto verdict = m_isOurMenu.constFind(shown);
            if (verdict == m_isOurMenu.cend()) {
                GError* error = nullptr;
                const bool ours = atspi_accessible_get_process_id(shown, &error) == guint(pid) &&
                                  atspi_accessible_get_role(shown, &error) == ATSPI_ROLE_POPUP_MENU;
                g_clear_error(&error);
                verdict = m_isOurMenu.insert(shown, ours);
            }
            if (*verdict)
                found << shown;
        }
        return found;
    }

    AccessibleEventSources m_shown{"object:state-changed:showing"};
    mutable QHash<AtspiAccessible*, bool> m_isOurMenu;
};

// What a test of the tray icon's menu stands on: the display with or without a compositor, a tray
// host along the top and the popup menus that show there. `check()` fails the test where the
// compositor or the menus' events are missing and skips it where the tray host cannot start
// (ZR_SKIP_WITHOUT_PEER): the test goes on only when `ok()`.
struct TrayDesktop {
    explicit TrayDesktop(bool compositing) : compositor(compositing) {}
    void check() const {
        ASSERT_TRUE(compositor.isReady());
        if (!tray.isRunning())
            ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
        ASSERT_TRUE(popups.isRegistered());
    }
    static bool ok() { return !::testing::Test::HasFatalFailure() && !::testing::Test::IsSkipped(); }

    TestCompositor compositor;
    TrayHost tray;
    ShownPopupMenus popups;
};
