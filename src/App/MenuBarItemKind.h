#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>
#include <optional>

// The groups of the status menu, top to bottom. Raw values are persisted.
enum class MenuBarItemGroup { capture, recording, tools };

QString toRaw(MenuBarItemGroup group);
template <> struct EnumCases<MenuBarItemGroup> {
    static constexpr std::array all{MenuBarItemGroup::capture, MenuBarItemGroup::recording,
                                    MenuBarItemGroup::tools};
};

// The commands of the status menu. Raw values (the case names) are persisted in the settings and
// the configuration file.
enum class MenuBarItemKind {
    captureArea,
    scrollingCapture,
    captureOCR,
    captureAreaAnnotate,
    captureApplication,
    captureFullscreen,
    captureActiveWindow,
    captureSmartElement,
    captureObjectCutout,
    recordScreen,
    recordApplication,
    openAnnotate,
    combineImages,
    editVideo,
    cloudUploads,
    openHistory,
    shortcutList,
    checkForUpdates
};

QString toRaw(MenuBarItemKind kind);
size_t qHash(MenuBarItemKind kind, size_t seed = 0);
template <> struct EnumCases<MenuBarItemKind> {
    using K = MenuBarItemKind;
    static constexpr std::array all{K::captureArea,         K::scrollingCapture,    K::captureOCR,
                                    K::captureAreaAnnotate, K::captureApplication,  K::captureFullscreen,
                                    K::captureActiveWindow, K::captureSmartElement, K::captureObjectCutout,
                                    K::recordScreen,        K::recordApplication,   K::openAnnotate,
                                    K::combineImages,       K::editVideo,           K::cloudUploads,
                                    K::openHistory,         K::shortcutList,        K::checkForUpdates};
};

namespace MenuBarItemKinds {

// None for checkForUpdates alone.
std::optional<MenuBarItemGroup> group(MenuBarItemKind kind);
QString systemImage(MenuBarItemKind kind);
// The localized title of the menu-bar settings pane.
QString settingsTitle(MenuBarItemKind kind);
// Has a place in the stored order: every kind with a group.
inline bool isCustomizable(MenuBarItemKind kind) {
    return group(kind).has_value();
}
// Can be hidden but has no position.
inline bool isHideableOnly(MenuBarItemKind kind) {
    return kind == MenuBarItemKind::checkForUpdates;
}

} // namespace MenuBarItemKinds
