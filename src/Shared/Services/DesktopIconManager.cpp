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

bool ownedBy(const WindowInfo& window, const QSet<QString>& identifiers) {
    return window.owningApplication && identifiers.contains(window.owningApplication->bundleIdentifier);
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

QSet<QString> DesktopIconManager::desktopHostBundleIDs(const DesktopWindowSnapshot& content) {
    QSet<QString> hosts;
    for (const WindowInfo& window : content.windows) {
        if (window.windowLayer == WindowInfo::desktopLayer && window.owningApplication &&
            !widgetBundleIDs().contains(window.owningApplication->bundleIdentifier))
            hosts.insert(window.owningApplication->bundleIdentifier);
    }
    return hosts;
}

std::vector<RunningApplicationInfo>
DesktopIconManager::getFinderApps(const DesktopWindowSnapshot& content) const {
    const QSet<QString> hosts = desktopHostBundleIDs(content);
    return select(content.applications,
                  [&](const RunningApplicationInfo& app) { return hosts.contains(app.bundleIdentifier); });
}

std::vector<WindowInfo>
DesktopIconManager::getVisibleFinderWindows(const DesktopWindowSnapshot& content) const {
    const QSet<QString> hosts = desktopHostBundleIDs(content);
    return select(content.windows, [&](const WindowInfo& w) {
        return ownedBy(w, hosts) && w.windowLayer == WindowInfo::normalLayer && w.isOnScreen;
    });
}

std::vector<RunningApplicationInfo>
DesktopIconManager::getWidgetApps(const DesktopWindowSnapshot& content) const {
    return select(content.applications, [](const RunningApplicationInfo& app) {
        return widgetBundleIDs().contains(app.bundleIdentifier);
    });
}

std::vector<WindowInfo>
DesktopIconManager::getDesktopIconWindows(const DesktopWindowSnapshot& content) const {
    const QSet<QString> hosts = desktopHostBundleIDs(content);
    return select(content.windows, [&](const WindowInfo& w) {
        return ownedBy(w, hosts) && w.windowLayer > WindowInfo::normalLayer && w.isOnScreen;
    });
}

std::vector<WindowInfo> DesktopIconManager::getWidgetWindows(const DesktopWindowSnapshot& content) const {
    return select(content.windows,
                  [](const WindowInfo& w) { return ownedBy(w, widgetBundleIDs()) && w.isOnScreen; });
}
