// What the recorder's stream leaves out, and the windows that come and go while it records.

#include "RecorderLog.h"
#include "ScreenRecordingManager.h"

#include <algorithm>

// Turns the recorder's settings into a stream filter. The choice of form is left to
// RecordingPreparation::decideContentFilter(); this method gathers its inputs and translates the
// decision into the backend's fields. It runs at stream setup and again at each refresh, so it has
// to read current members and a current window list.
ContentFilter ScreenRecordingManager::makeContentFilter(const CaptureDisplay& display,
                                                        const ShareableContent& content) {
    RecordingPreparation::FilterInputs in;
    if (m_captureWindowTarget) {
        in.windowTarget = m_captureWindowTarget->windowID;
        // The target must be listed and also on screen. A window that is listed but hidden counts
        // as missing, as does one that has closed.
        in.targetOnScreen =
            std::any_of(content.windows.begin(), content.windows.end(), [&](const CaptureWindow& w) {
                return w.windowID == m_captureWindowTarget->windowID && w.isOnScreen;
            });
        // Only logged here; the false flag in the inputs is what makes the decision take it into
        // account.
        if (!in.targetOnScreen)
            logWarning(
                kRecorderLog,
                QStringLiteral("Recording application window missing from shareable content; falling back to "
                               "rect filter"),
                LogContext{{QStringLiteral("windowID"), QString::number(m_captureWindowTarget->windowID)}});
    }
    in.excludeOwnApplication = m_excludeOwnApplicationFromCapture;
    in.excludeDesktopIcons = m_excludeDesktopIconsFromCapture;
    in.excludeDesktopWidgets = m_excludeDesktopWidgetsFromCapture;
    in.excludedWindowIDs = m_excludedWindowIDs;
    in.exceptedWindowIDs = m_exceptedWindowIDs;
    const RecordingPreparation::FilterDecision d =
        RecordingPreparation::decideContentFilter(in, content, m_deps.backend->ownProcessID());
    ContentFilter filter;
    filter.display = display;
    filter.pointPixelScale = display.scaleFactor;
    if (d.form == RecordingPreparation::FilterForm::singleWindow) {
        // Without one: the window's rectangle of the screen, with our own windows (other than the
        // excepted ones) left out of it.
        filter.excludedProcessIDs = {m_deps.backend->ownProcessID()};
        // The one list fills two fields: as exceptions from the exclusion of our own process, and
        // as the windows to take.
        filter.exceptingWindowIDs = d.includedWindows;
        // Under a compositing manager: the window's own pixels, whatever covers it.
        filter.includedWindowIDs = d.includedWindows;
    } else {
        filter.excludedProcessIDs = d.excludedProcesses;
        filter.exceptingWindowIDs = d.exceptedWindows;
        filter.excludedWindowIDs = d.excludedWindows;
    }
    return filter;
}

// Keeps one of our own windows in the picture although the rest of the application is left out.
// The ID is remembered only if both checks pass, unlike addRuntimeExcludedWindow(), which
// remembers it even before a stream exists.
void ScreenRecordingManager::addExceptedWindow(quint32 windowID) {
    const LogContext window{{QStringLiteral("windowID"), QString::number(windowID)}};
    if (!m_stream || !m_display) {
        logWarning(kRecorderLog, QStringLiteral("Excepted recording window skipped: no active stream"),
                   window);
        return;
    }
    // An exception means something only where our own windows are left out: with a window target,
    // or with the setting that excludes the application.
    if (!m_captureWindowTarget && !m_excludeOwnApplicationFromCapture) {
        logDebug(kRecorderLog, QStringLiteral("Excepted recording window skipped: own app is included"),
                 window);
        return;
    }
    // Adding an ID twice leaves the set as it is, though the filter is still refreshed.
    m_exceptedWindowIDs.insert(windowID);
    logDebug(kRecorderLog, QStringLiteral("Excepted recording window added"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)},
                        {QStringLiteral("exceptedWindows"), QString::number(m_exceptedWindowIDs.size())}});
    refreshStreamFilter();
}

// A fresh window list, with the desktop's windows when either setting leaves some out.
void ScreenRecordingManager::refreshStreamFilter() {
    // The callers check m_stream and m_display first, as both are dereferenced here. If the
    // listing fails, the stream keeps the filter it has.
    if (auto content = m_deps.backend->shareableContent(m_excludeDesktopIconsFromCapture ||
                                                        m_excludeDesktopWidgetsFromCapture))
        m_stream->updateFilter(makeContentFilter(*m_display, *content));
}

// Leaves a further window out of a recording that is being prepared or is running. The set is
// changed first and the live stream second, so the two steps can succeed separately.
void ScreenRecordingManager::addRuntimeExcludedWindow(quint32 windowID) {
    const LogContext window{{QStringLiteral("windowID"), QString::number(windowID)}};
    if (m_state == RecordingState::idle) {
        logDebug(kRecorderLog, QStringLiteral("Runtime window exclusion ignored: recorder idle"), window);
        return;
    }
    if (m_excludedWindowIDs.contains(windowID)) {
        logDebug(kRecorderLog, QStringLiteral("Runtime window exclusion already present"), window);
        return;
    }
    // Stored before the stream check: a window excluded during preparation has no stream to update
    // yet, but makeContentFilter() reads this set when the stream is set up.
    m_excludedWindowIDs.insert(windowID);
    if (!m_stream || !m_display) {
        logWarning(kRecorderLog, QStringLiteral("Runtime window exclusion skipped: no active stream"),
                   LogContext{{QStringLiteral("windowID"), QString::number(windowID)},
                              {QStringLiteral("state"), recordingStateName(m_state)}});
        return;
    }
    logDebug(kRecorderLog, QStringLiteral("Runtime window exclusion added"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)},
                        {QStringLiteral("excludedWindows"), QString::number(m_excludedWindowIDs.size())}});
    refreshStreamFilter();
}

// The reverse of addRuntimeExcludedWindow(), with the same order of steps: idle check, set, then
// stream.
void ScreenRecordingManager::removeRuntimeExcludedWindow(quint32 windowID) {
    const LogContext window{{QStringLiteral("windowID"), QString::number(windowID)}};
    if (m_state == RecordingState::idle) {
        logDebug(kRecorderLog, QStringLiteral("Runtime window exclusion removal ignored: recorder idle"),
                 window);
        return;
    }
    // remove() answers false for an ID that was not in the set, which saves a refresh that would
    // change nothing.
    if (!m_excludedWindowIDs.remove(windowID)) {
        logDebug(kRecorderLog, QStringLiteral("Runtime window exclusion removal skipped: unknown window"),
                 window);
        return;
    }
    // The ID has already left the set here, so a filter built later includes the window even
    // though no stream was updated now.
    if (!m_stream || !m_display) {
        logWarning(kRecorderLog, QStringLiteral("Runtime window exclusion removal skipped: no active stream"),
                   LogContext{{QStringLiteral("windowID"), QString::number(windowID)},
                              {QStringLiteral("state"), recordingStateName(m_state)}});
        return;
    }
    logDebug(kRecorderLog, QStringLiteral("Runtime window exclusion removed"),
             LogContext{{QStringLiteral("windowID"), QString::number(windowID)},
                        {QStringLiteral("excludedWindows"), QString::number(m_excludedWindowIDs.size())}});
    refreshStreamFilter();
}
