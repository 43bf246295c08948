#pragma once

#include <array>
#include <string_view>
#include <utility>

// The entries of the Dock menu, which the desktop file's actions stand in for. They are not
// URL requests: they keep working when the URL scheme is switched off.
enum class DockMenuAction { captureArea, scrollingCapture, recordScreen, imageToText, preferences };

// How a launch names one: --dock-action=NAME.
inline constexpr std::string_view dockActionArgumentPrefix = "--dock-action=";

// The names of the desktop file's actions, given as --dock-action=NAME. Plain C++, so the
// forwarding launcher can read them without Qt.
inline constexpr std::array<std::pair<DockMenuAction, std::string_view>, 5> dockMenuActionNames{{
    {DockMenuAction::captureArea, "capture-area"},
    {DockMenuAction::scrollingCapture, "scrolling-capture"},
    {DockMenuAction::recordScreen, "record-screen"},
    {DockMenuAction::imageToText, "image-to-text"},
    {DockMenuAction::preferences, "settings"},
}};

inline constexpr bool isDockMenuActionName(std::string_view name) {
    for (const auto& entry : dockMenuActionNames)
        if (entry.second == name)
            return true;
    return false;
}
