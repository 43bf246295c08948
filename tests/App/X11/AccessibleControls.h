#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

#include <atspi/atspi.h>

// The screen rectangles of the showing controls named `name` in the windows of the application
// with `pid`, read through AT-SPI as an assistive tool reads them; only those of `role` unless it
// is ATSPI_ROLE_INVALID (a row's title label carries the name of its control too). An empty name
// takes every control of `role`.
inline void collectExtents(AtspiAccessible* node, const QString& name, int depth, QList<QRect>& found,
                           AtspiRole role = ATSPI_ROLE_INVALID) {
    GError* error = nullptr;
    if (gchar* own = atspi_accessible_get_name(node, &error)) {
        if ((name.isEmpty() ? role != ATSPI_ROLE_INVALID : QString::fromUtf8(own) == name) &&
            (role == ATSPI_ROLE_INVALID || atspi_accessible_get_role(node, nullptr) == role)) {
            AtspiStateSet* states = atspi_accessible_get_state_set(node);
            const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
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
            collectExtents(child, name, depth + 1, found, role);
            g_object_unref(child);
        }
    g_clear_error(&error);
}

// Calls `visit` with the accessible of each application on the bus whose process is `pid`.
inline void forEachApplication(qint64 pid, const std::function<void(AtspiAccessible*)>& visit) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    GError* error = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < apps; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        if (atspi_accessible_get_process_id(app, &error) == guint(pid))
            visit(app);
        g_clear_error(&error);
        g_object_unref(app);
    }
    g_object_unref(desktop);
}

inline QList<QRect> accessibleExtents(qint64 pid, const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
    QList<QRect> found;
    forEachApplication(pid, [&](AtspiAccessible* app) { collectExtents(app, name, 0, found, role); });
    return found;
}
