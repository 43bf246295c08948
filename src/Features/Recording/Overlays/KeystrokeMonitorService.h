#pragma once

#include "Platform/Input/DesktopInputObserver.h"

#include <QString>
#include <functional>
#include <optional>

// Turns shortcuts and special keys pressed in any application into badge texts ("Ctrl Shift K",
// "⏎"); plain typing gives nothing. While a password prompt has the focus nothing is shown, and
// key data is never logged.
class KeystrokeMonitorService {
public:
    // Whether the focused window belongs to a password prompt.
    using PromptCheck = std::function<bool()>;
    KeystrokeMonitorService(DesktopInputObserver* input, PromptCheck isPasswordPromptFocused);
    ~KeystrokeMonitorService();
    KeystrokeMonitorService(const KeystrokeMonitorService&) = delete;
    KeystrokeMonitorService& operator=(const KeystrokeMonitorService&) = delete;

    std::function<void(const QString&)> onKeystroke;

    void start();
    void stop();
    bool isRunning() const { return m_subscription != 0; }

    void handleKeyDown(const KeyEvent& event);
    // The badge text of a key press; none for what is not shown.
    static std::optional<QString> format(const KeyEvent& event);
    static std::optional<QString> specialKeyName(std::uint32_t keyCode);
    static bool isSpecialKey(std::uint32_t keyCode) { return specialKeyName(keyCode).has_value(); }
    static std::optional<QString> keyDisplayName(std::uint32_t keyCode, const KeyEvent& event);

    // WM_CLASS names of the known password prompts (pinentry, ssh-askpass, the polkit agent, the
    // keyring prompter); matched without case, a prefix being enough ("pinentry-gtk-2").
    static bool isPasswordPromptClass(const QString& wmClass);

private:
    DesktopInputObserver* m_input;
    PromptCheck m_isPasswordPromptFocused;
    DesktopInputObserver::Subscription m_subscription = 0;
};
