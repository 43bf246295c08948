// The shortcuts and menu commands: which capture road each trigger starts.

#include "ScreenCaptureViewModel.h"

#include "RecordingCoordinating.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"

#include <QScreen>

// The switch has no default, so an action without a case here does nothing and logs nothing; a new
// ShortcutAction needs its own case.
void ScreenCaptureViewModel::shortcutTriggered(ShortcutAction action) {
    // For features reached through a callback in m_deps instead of a method here. Calling an empty
    // std::function throws, so it is tested first and the given name is logged instead; that name
    // is log text and need not match the callback's.
    const auto external = [](const std::function<void()>& open, const char* feature) {
        if (open)
            open();
        else
            logUnbuiltFeature(QString::fromLatin1(feature));
    };
    switch (action) {
    case ShortcutAction::fullscreen:
        captureFullscreen();
        break;
    case ShortcutAction::area:
        captureArea();
        break;
    case ShortcutAction::repeatArea:
        captureRepeatArea();
        break;
    case ShortcutAction::areaAnnotate:
        captureAreaAnnotate();
        break;
    case ShortcutAction::applicationCapture:
        captureApplication();
        break;
    case ShortcutAction::activeWindow:
        captureActiveWindow();
        break;
    case ShortcutAction::scrollingCapture:
        captureScrolling();
        break;
    case ShortcutAction::ocr:
        captureOCR();
        break;
    // Does the same as captureSmartElement(), log name included, so a change to one belongs in the
    // other too.
    case ShortcutAction::smartElement:
        external(m_deps.startSmartElementCapture, "smartElementCapture");
        break;
    case ShortcutAction::objectCutout:
        captureObjectCutout();
        break;
    case ShortcutAction::recording:
        toggleRecordingFromShortcut(AreaSelectionInteractionMode::manualRegion);
        break;
    case ShortcutAction::applicationRecording:
        toggleRecordingFromShortcut(AreaSelectionInteractionMode::applicationWindow);
        break;
    case ShortcutAction::pauseResumeRecording:
        togglePauseFromShortcut();
        break;
    case ShortcutAction::togglePenRecording:
        togglePenRecordingFromShortcut();
        break;
    case ShortcutAction::restartRecording:
        restartRecordingFromShortcut();
        break;
    case ShortcutAction::deleteRecording:
        deleteRecordingFromShortcut();
        break;
    case ShortcutAction::annotate:
        external(m_deps.openEmptyAnnotation, "openEmptyAnnotation");
        break;
    case ShortcutAction::videoEditor:
        external(m_deps.openEmptyVideoEditor, "openEmptyVideoEditor");
        break;
    case ShortcutAction::cloudUploads:
        // The first test only asks whether the callback is set; the second runs it, once per
        // press. On false the application is not activated; on true it is, provided
        // activateApplication is set.
        if (!m_deps.toggleCloudUploads)
            logUnbuiltFeature(QStringLiteral("toggleCloudUploads"));
        else if (m_deps.toggleCloudUploads() && m_deps.activateApplication)
            m_deps.activateApplication();
        break;
    case ShortcutAction::shortcutList:
        external(m_deps.toggleShortcutList, "toggleShortcutList");
        break;
    case ShortcutAction::history:
        external(m_deps.toggleHistory, "toggleHistory");
        break;
    }
}

// The record shortcuts: both stop a running session, whichever of them started it.
void ScreenCaptureViewModel::toggleRecordingFromShortcut(AreaSelectionInteractionMode mode) {
    // Used for the log lines alone; a mode other than manualRegion reads as application.
    const QString initialMode = mode == AreaSelectionInteractionMode::manualRegion
                                    ? QStringLiteral("manual")
                                    : QStringLiteral("application");
    RecordingCoordinating* recorder = m_deps.recordingCoordinator;
    if (recorder && recorder->isActive()) {
        // Logged ahead of the stop so that recorderState is the state the press found, not the one
        // stopping leaves behind.
        logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording shortcut: stop"),
                LogContext{{QStringLiteral("recorderState"), recordingStateName(recorder->recorderState())},
                           {QStringLiteral("initialMode"), initialMode}});
        recorder->stopFromStatusItem();
        // Without this return the press that ends a session would go on to start a new one.
        return;
    }
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording shortcut: start"),
            LogContext{{QStringLiteral("initialMode"), initialMode}});
    startRecordingFlow(mode);
}

// Passes the press on only while recording or paused. This gate reads the state itself, where the
// pen, restart and delete shortcuts ask isActive(), so an active session in another state still
// ignores pause and leaves a debug line.
void ScreenCaptureViewModel::togglePauseFromShortcut() {
    RecordingCoordinating* recorder = m_deps.recordingCoordinator;
    // Without a recorder nothing records.
    const RecordingState state = recorder ? recorder->recorderState() : RecordingState::idle;
    if (state != RecordingState::recording && state != RecordingState::paused) {
        logDebug(DiagnosticLogCategory::recording,
                 QStringLiteral("Pause shortcut ignored: no active recording"),
                 LogContext{{QStringLiteral("state"), recordingStateName(state)}});
        return;
    }
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Pause shortcut: toggle"),
            LogContext{{QStringLiteral("fromState"), recordingStateName(state)}});
    // The recorder cannot be null here: a null one was read as idle above, and idle has already
    // returned.
    recorder->togglePause();
}

// Ignored without a log line when there is no recorder or no active session. The restart and
// delete shortcuts below keep the same guard.
void ScreenCaptureViewModel::togglePenRecordingFromShortcut() {
    if (m_deps.recordingCoordinator && m_deps.recordingCoordinator->isActive())
        m_deps.recordingCoordinator->togglePenFromShortcut();
}
void ScreenCaptureViewModel::restartRecordingFromShortcut() {
    if (m_deps.recordingCoordinator && m_deps.recordingCoordinator->isActive())
        m_deps.recordingCoordinator->restartFromShortcut();
}
void ScreenCaptureViewModel::deleteRecordingFromShortcut() {
    if (m_deps.recordingCoordinator && m_deps.recordingCoordinator->isActive())
        m_deps.recordingCoordinator->deleteFromShortcut();
}

// Takes the same road as captureAreaAnnotate(), so a change to the inline flow affects both
// shortcuts.
void ScreenCaptureViewModel::captureArea() {
    startInlineAreaAnnotateCapture();
}
void ScreenCaptureViewModel::captureAreaAnnotate() {
    startInlineAreaAnnotateCapture();
}
// Goes through startAreaCapture with the window mode, not through the inline flow of the two area
// captures.
void ScreenCaptureViewModel::captureApplication() {
    startAreaCapture(AreaSelectionInteractionMode::applicationWindow);
}
void ScreenCaptureViewModel::captureSmartElement() {
    if (m_deps.startSmartElementCapture)
        m_deps.startSmartElementCapture();
    else
        logUnbuiltFeature(QStringLiteral("smartElementCapture"));
}
// Fixes the mode to a manual region. Unlike the shortcut toggle, it does not test for a running
// session before it calls on.
void ScreenCaptureViewModel::startRecordingFlow() {
    startRecordingFlow(AreaSelectionInteractionMode::manualRegion);
}
void ScreenCaptureViewModel::startApplicationRecordingFlow() {
    startRecordingFlow(AreaSelectionInteractionMode::applicationWindow);
}
