#include "VideoEditorWindowController.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "VideoEditorSaveFlow.h"

#include <QFileInfo>

// The save flows of an editor window: the primary button, the unsaved-changes sheet's Save and
// the Cancel button come here; the roads themselves are VideoEditorSaveFlow's.

void VideoEditorWindowController::showSaveConfirmation() {
    if (!m_state)
        return;
    logInfo(DiagnosticLogCategory::export_, QStringLiteral("Video editor save requested"),
            LogContext{{QStringLiteral("file"), QFileInfo(m_state->sourceURL().toLocalFile()).fileName()}});
    if (m_saveFlow)
        m_saveFlow->showSaveConfirmation();
}

void VideoEditorWindowController::handleCancel() {
    if (!m_window)
        return;
    if (m_saveFlow && m_saveFlow->interceptClose())
        return;
    closeAskingAboutEdits();
}

void VideoEditorWindowController::closeAskingAboutEdits() {
    if (!m_window)
        return;
    if (m_state && m_state->hasUnsavedChanges()) {
        showUnsavedChangesAlert();
        return;
    }
    forceClose();
}
