#pragma once

#include "Platform/Keyboard/DesktopShortcutSettings.h"
#include "Platform/Keyboard/GlobalHotkeys.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/KeyboardLayout.h"

#include <QHash>
#include <map>
#include <set>

// Hot keys in memory: registrations are recorded, refusals are set up by the test, presses are emitted by it.
class FakeGlobalHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    std::expected<void, int> registerHotkey(std::uint32_t id, const ShortcutConfig& shortcut) override;
    void unregisterHotkey(std::uint32_t id) override;
    bool isHeldByAnotherClient(const ShortcutConfig& shortcut) override;

    void press(std::uint32_t id) { Q_EMIT hotkeyPressed(id); }
    // Combinations that "another client" holds, compared by physical keys.
    std::vector<ShortcutConfig> heldElsewhere;
    std::map<std::uint32_t, ShortcutConfig> registered;
    int registerCalls = 0;
};

class FakeKeyEventMonitor : public KeyEventMonitor {
public:
    bool start(std::function<void(const KeyEvent&)> onKeyDown) override {
        handler = std::move(onKeyDown);
        ++starts;
        return true;
    }
    void stop() override { handler = nullptr; }
    bool isRunning() const override { return bool(handler); }
    void deliver(const KeyEvent& event) {
        if (handler)
            handler(event);
    }
    std::function<void(const KeyEvent&)> handler;
    int starts = 0;
};

// A layout given as X keycode -> text.
class FakeKeyboardLayout : public KeyboardLayout {
public:
    std::optional<QString> keyText(std::uint32_t xKeycode) const override {
        auto it = texts.find(xKeycode);
        if (it == texts.end())
            return std::nullopt;
        return it.value();
    }
    QHash<std::uint32_t, QString> texts;
};

// Installs a layout as the current one for the lifetime of the object.
class ScopedKeyboardLayout {
public:
    explicit ScopedKeyboardLayout(const KeyboardLayout* layout) : m_previous(KeyboardLayout::current()) {
        KeyboardLayout::setCurrent(layout);
    }
    ~ScopedKeyboardLayout() { KeyboardLayout::setCurrent(m_previous); }

private:
    const KeyboardLayout* m_previous;
};

class FakeDesktopShortcutSettings : public DesktopShortcutSettings {
public:
    std::optional<DesktopShortcutReading> readScreenshotShortcuts() override {
        ++reads;
        return reading;
    }
    std::optional<QString> openKeyboardSettings() override {
        ++opens;
        return openResult;
    }
    std::optional<DesktopShortcutReading> reading;
    std::optional<QString> openResult;
    int reads = 0;
    int opens = 0;
};
