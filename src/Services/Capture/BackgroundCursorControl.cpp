#include "BackgroundCursorControl.h"

#include "Platform/ScreenCapture/PointerControl.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

BackgroundCursorControl::BackgroundCursorControl(std::function<bool()> setEnabled)
    : m_setEnabled(std::move(setEnabled)) {}

bool BackgroundCursorControl::enableOnce() {
    if (!m_configured) {
        m_configured = true;
        m_lastResult = m_setEnabled();
    }
    return m_lastResult;
}

bool BackgroundCursorControl::liveSetEnabled() {
    // X11 needs no permission for this: a cursor hidden through XFixes stays hidden whichever
    // window has the focus. Without XFixes there is nothing to hide the cursor with at all.
    if (!PointerControl::shared().hidesCursorInBackground()) {
        logWarning(
            DiagnosticLogCategory::capture,
            QStringLiteral(
                "BackgroundCursorControl: CGS symbols unavailable; cursor hide stays foreground-only"));
        return false;
    }
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("BackgroundCursorControl enabled"));
    return true;
}
