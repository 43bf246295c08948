#pragma once

#include <functional>

class QuickAccessActionConfigurationStore;
class QuickAccessActionShortcutStore;
class QuickAccessCloudUploading;
class QuickAccessSwipeActionStore;
class QuickAccessTrackpadSwipeModeStore;
enum class QuickAccessSound;

// The stores and services a card reads beside its stack. Every pointer is set by the stack.
struct QuickAccessCardEnvironment {
    QuickAccessActionConfigurationStore* actions = nullptr;
    QuickAccessActionShortcutStore* shortcuts = nullptr;
    QuickAccessSwipeActionStore* swipeActions = nullptr;
    QuickAccessTrackpadSwipeModeStore* swipeMode = nullptr;
    QuickAccessCloudUploading* cloud = nullptr; // null: cloud storage is not configured
    std::function<void(QuickAccessSound, bool reduceMotion)> playSound;
    std::function<bool()> reduceMotion = [] { return false; };
};
