#pragma once

#include <functional>

// Asks the window system, once per owner, to let this application hide the cursor while another
// application is active. The area-selection controller owns the one instance.
class BackgroundCursorControl {
public:
    explicit BackgroundCursorControl(
        std::function<bool()> setEnabled = &BackgroundCursorControl::liveSetEnabled);

    // Runs the operation the first time only; every call answers its result.
    bool enableOnce();
    bool isConfigured() const { return m_configured; }

    static bool liveSetEnabled();

private:
    std::function<bool()> m_setEnabled;
    bool m_configured = false;
    bool m_lastResult = false;
};
