/*
 * Sorts the windows and applications of one snapshot into those that draw desktop icons, those
 * that draw widgets, and the ordinary windows to keep. Windows are tied to applications through
 * their process, and the applications owning desktop-type windows become the hosts on which the
 * icon queries rest. exclusions() combines the queries into lists of process and window numbers.
 * The hosts are worked out anew from the snapshot passed in, so the results hold for that snapshot
 * only.
 */
#include "DesktopIconManager.h"

namespace {

template <typename T, typename Test> std::vector<T> select(const std::vector<T>& list, Test test) {
    std::vector<T> result;
    for (const T& element : list) {
        if (test(element))
            result.push_back(element);
    }
    return result;
}

// The identifier of the window's owning application; empty without one.
QString ownerID(const CaptureWindow& window, const ShareableContent& content) {
    // A window without a process, or whose process is not among the listed applications, has no
    // owner and therefore falls out of the selections below.
    if (!window.pid)
        return {};
    for (const CaptureApplication& app : content.applications)
        if (app.processID == *window.pid)
            return app.bundleIdentifier;
    return {};
}

bool ownedBy(const CaptureWindow& window, const ShareableContent& content, const QSet<QString>& identifiers) {
    const QString owner = ownerID(window, content);
    return !owner.isEmpty() && identifiers.contains(owner);
}

} // namespace

DesktopIconManager& DesktopIconManager::shared() {
    static DesktopIconManager instance;
    return instance;
}

const QSet<QString>& DesktopIconManager::widgetBundleIDs() {
    static const QSet<QString> identifiers{QStringLiteral("Conky"), QStringLiteral("Gkrellm")};
    return identifiers;
}

QSet<QString> DesktopIconManager::desktopHostBundleIDs(const ShareableContent& content) {
    QSet<QString> hosts;
    for (const CaptureWindow& window : content.windows) {
        const QString owner = ownerID(window, content);
        // Widget hosts may own desktop-type windows too. Counting them as hosts would make the
        // icon setting exclude the widgets as well.
        if (window.type == CaptureWindowType::desktop && !owner.isEmpty() &&
            !widgetBundleIDs().contains(owner))
            hosts.insert(owner);
    }
    return hosts;
}

std::vector<CaptureApplication> DesktopIconManager::getFinderApps(const ShareableContent& content) const {
    const QSet<QString> hosts = desktopHostBundleIDs(content);
    // Matching by identifier takes in each listed process of a host, including one that owns no
    // desktop-type window itself.
    return select(content.applications,
                  [&](const CaptureApplication& app) { return hosts.contains(app.bundleIdentifier); });
}

std::vector<CaptureWindow>
DesktopIconManager::getVisibleFinderWindows(const ShareableContent& content) const {
    const QSet<QString> hosts = desktopHostBundleIDs(content);
    return select(content.windows, [&](const CaptureWindow& w) {
        // These are the windows to give back, so the desktop-type ones must not pass, or the icons
        // would return with them.
        return ownedBy(w, content, hosts) && w.type != CaptureWindowType::desktop && w.layer == 0 &&
               w.isOnScreen;
    });
}

std::vector<CaptureApplication> DesktopIconManager::getWidgetApps(const ShareableContent& content) const {
    return select(content.applications, [](const CaptureApplication& app) {
        return widgetBundleIDs().contains(app.bundleIdentifier);
    });
}

// The icons are drawn by the host's desktop-type windows, the ones apart from its ordinary layer.
std::vector<CaptureWindow> DesktopIconManager::getDesktopIconWindows(const ShareableContent& content) const {
    const QSet<QString> hosts = desktopHostBundleIDs(content);
    return select(content.windows, [&](const CaptureWindow& w) {
        return ownedBy(w, content, hosts) && w.type == CaptureWindowType::desktop && w.isOnScreen;
    });
}

std::vector<CaptureWindow> DesktopIconManager::getWidgetWindows(const ShareableContent& content) const {
    return select(content.windows, [&](const CaptureWindow& w) {
        // Type and layer are not tested, since widgets count in whatever kind of window they are
        // drawn.
        return ownedBy(w, content, widgetBundleIDs()) && w.isOnScreen;
    });
}

// With icons on, a host of process 40 with desktop window 7 and an open folder window 9 gives
// excluded process 40, excepted window 9 and excluded window 7. Widgets get no exceptions. With
// both settings on, the process lists do not overlap, because widget hosts are never desktop
// hosts.
DesktopIconManager::Exclusions DesktopIconManager::exclusions(const ShareableContent& content,
                                                              bool desktopIcons, bool desktopWidgets) const {
    Exclusions out;
    if (desktopIcons) {
        for (const CaptureApplication& app : getFinderApps(content))
            out.excludedProcessIDs.push_back(app.processID);
        for (const CaptureWindow& w : getVisibleFinderWindows(content))
            out.exceptedWindowIDs.push_back(w.windowID);
        for (const CaptureWindow& w : getDesktopIconWindows(content))
            out.excludedWindowIDs.push_back(w.windowID);
    }
    if (desktopWidgets) {
        for (const CaptureApplication& app : getWidgetApps(content))
            out.excludedProcessIDs.push_back(app.processID);
        for (const CaptureWindow& w : getWidgetWindows(content))
            out.excludedWindowIDs.push_back(w.windowID);
    }
    return out;
}
