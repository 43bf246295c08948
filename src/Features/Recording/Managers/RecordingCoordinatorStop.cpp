// The way out of a recording session: stop, cancel, restart, delete, and the clean-up after.

#include "Features/Recording/Components/RecordingRegionOverlayWindow.h"
#include "Features/Recording/Components/RecordingToolbarWindow.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/MediaProperties.h"
#include "RecordingCoordinator.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Capture/Recording/RecordingInterruptions.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/QuorRecord.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"

#include <QCoroFuture>
#include <QFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr auto stopCategory = DiagnosticLogCategory::recording;

} // namespace

std::optional<QString> RecordingCoordinator::interruptionMessage(RecordingInterruption interruption) {
    switch (interruption) {
    case RecordingInterruption::insufficientStorage:
        return L10n::QuorRecord::insufficientStorage();
    case RecordingInterruption::deviceFailure:
        return L10n::QuorRecord::equipmentMalfunction();
    case RecordingInterruption::captureFailed:
        return L10n::QuorRecord::unableToRecord();
    case RecordingInterruption::stoppedBySystem:
        return L10n::QuorRecord::stoppedAndSaved();
    case RecordingInterruption::displayRemoved:
        return L10n::QuorRecord::displayRemoved();
    }
    return std::nullopt;
}

void RecordingCoordinator::stopFromStatusItem() {
    const RecordingState state = m_deps.recorder->state();
    logDebug(stopCategory, QStringLiteral("Stop requested from status item"),
             LogContext{{QStringLiteral("recorderState"), recordingStateName(state)}});
    switch (state) {
    case RecordingState::recording:
    case RecordingState::paused:
        stopRecording();
        break;
    case RecordingState::preparing:
        cancel();
        break;
    case RecordingState::idle:
        if (m_isStartingRecording)
            cancel();
        break;
    case RecordingState::stopping:
        break;
    }
}

void RecordingCoordinator::cancel() {
    logInfo(stopCategory, QStringLiteral("Recording coordinator cancel requested"),
            LogContext{{QStringLiteral("isActive"), LogText::flag(m_isActive)},
                       {QStringLiteral("isStarting"), LogText::flag(m_isStartingRecording)},
                       {QStringLiteral("recorderState"), recordingStateName(recorderState())}});
    if (m_isStartingRecording) {
        m_isStartCancelled = true;
        if (m_countdown)
            m_countdown->cancel();
        return;
    }
    QPointer<RecordingCoordinator> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_deps.recorder->cancelRecording();
            self->cleanup();
        },
        Qt::QueuedConnection);
}

void RecordingCoordinator::stopRecording() {
    const RecordingState state = m_deps.recorder->state();
    if (state != RecordingState::recording && state != RecordingState::paused)
        return;
    if (m_toolbar) {
        if (m_toolbar->state().isStopping())
            return;
        m_toolbar->state().setStopping(true);
    }
    stopObservingRecording();
    const std::optional<RecordingInterruption> interruption = m_pendingInterruption;
    m_pendingInterruption.reset();
    [[maybe_unused]] auto task = runStop(m_outputMode, interruption);
}

QCoro::Task<void> RecordingCoordinator::runStop(RecordingOutputMode outputMode,
                                                std::optional<RecordingInterruption> interruption) {
    QPointer<RecordingCoordinator> self(this);
    // A quit waits for the movie until the result panel holds it (and then for its history row).
    const AppTermination::Hold finishing = AppTermination::shared().hold(QStringLiteral("recording output"));
    const std::optional<QRectF> anchor = m_selectedRect;
    auto stopping = m_deps.recorder->stopRecording();
    const std::optional<QUrl> url = co_await stopping;
    if (!self)
        co_return;
    logInfo(
        stopCategory, QStringLiteral("Recording stopped"),
        LogContext{{QStringLiteral("hasOutput"), LogText::flag(url.has_value())},
                   {QStringLiteral("outputMode"), RecordingOutputModes::rawValue(outputMode)},
                   {QStringLiteral("interruption"),
                    interruption ? RecordingInterruptions::name(*interruption) : QStringLiteral("none")}});
    cleanup();
    if (!url) {
        toast(L10n::QuorRecord::unableToRecord(), AppToastStyle::error, 2.5);
        co_return;
    }
    auto checking = m_deps.isPlayableRecording(*url);
    const bool playable = co_await checking;
    if (!self)
        co_return;
    if (!playable) {
        // A file without one video frame is of no use to anyone; one that has frames stays.
        const auto properties = MediaProperties::read(url->toLocalFile());
        if (!properties || !properties->videoSize) {
            QFile::remove(url->toLocalFile());
            logWarning(stopCategory, QStringLiteral("Unplayable recording removed"));
        } else {
            logWarning(stopCategory, QStringLiteral("Unplayable recording kept"),
                       LogContext{{QStringLiteral("path"), url->toLocalFile()}});
        }
        toast(L10n::QuorRecord::unableToRecord(), AppToastStyle::error, 2.5);
        co_return;
    }
    if (interruption)
        if (const auto message = interruptionMessage(*interruption))
            toast(*message, AppToastStyle::warning, 4.0);
    play(QStringLiteral("Glass"));
    if (!m_deps.resultServices) {
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Requested feature is not part of this build"),
                   LogContext{{QStringLiteral("feature"), QStringLiteral("recordingResult")}});
        co_return;
    }
    closeResult();
    m_result = std::make_unique<RecordingResultController>(*url, outputMode, anchor.value_or(QRectF()),
                                                           *m_deps.resultServices, [self] {
                                                               if (self)
                                                                   self->dropResultLater();
                                                           });
    m_result->show();
}

void RecordingCoordinator::closeResult() {
    if (m_result)
        m_result->close();
}

// onFinished runs inside the controller's own call: it goes once that call has returned.
void RecordingCoordinator::dropResultLater() {
    if (m_result)
        m_result.release()->deleteLater();
}

void RecordingCoordinator::restartFromShortcut() {
    if (m_isActive)
        restartRecording();
}

void RecordingCoordinator::deleteFromShortcut() {
    if (m_isActive)
        deleteRecording();
}

void RecordingCoordinator::togglePenFromShortcut() {
    if (m_isActive && m_toolbar)
        m_toolbar->annotationState().setAnnotationEnabled(
            !m_toolbar->annotationState().isAnnotationEnabled());
}

void RecordingCoordinator::restartRecording() {
    const RecordingState state = m_deps.recorder->state();
    if ((state != RecordingState::recording && state != RecordingState::paused) || !m_selectedRect ||
        !m_toolbar) {
        logWarning(stopCategory, QStringLiteral("Recording restart ignored: not recording"));
        return;
    }
    logInfo(stopCategory, QStringLiteral("Recording restart requested"));
    stopObservingRecording();
    m_deps.recorder->cancelRecording();
    m_recordedOverlays->teardown();
    play(QStringLiteral("Purr"));
    m_toolbar->orderOut();
    startRecording(QStringLiteral("restart"));
}

void RecordingCoordinator::deleteRecording() {
    logInfo(stopCategory, QStringLiteral("Recording delete requested"),
            LogContext{{QStringLiteral("recorderState"), recordingStateName(recorderState())}});
    stopObservingRecording();
    if (m_isStartingRecording) {
        // The start task sees the flag and leaves; the session ends here.
        m_isStartCancelled = true;
        if (m_countdown)
            m_countdown->cancel();
    }
    m_deps.recorder->cancelRecording();
    play(QStringLiteral("Funk"));
    cleanup();
}

void RecordingCoordinator::handleInterruption(RecordingInterruption interruption) {
    m_pendingInterruption = interruption;
    stopRecording();
}

void RecordingCoordinator::stopObservingRecording() {
    QObject::disconnect(m_limitConnection);
    m_limitConnection = {};
    m_deps.recorder->onInterruption = nullptr;
}

void RecordingCoordinator::cleanup() {
    logDebug(stopCategory, QStringLiteral("Recording cleanup"),
             LogContext{{QStringLiteral("regionOverlays"), QString::number(m_overlays.size())},
                        {QStringLiteral("hasToolbar"), LogText::flag(bool(m_toolbar))},
                        {QStringLiteral("hasAnnotationOverlay"),
                         LogText::flag(m_recordedOverlays->annotationOverlayWindow() != nullptr)},
                        {QStringLiteral("hasClickHighlight"),
                         LogText::flag(m_recordedOverlays->clickHighlightWindow() != nullptr)},
                        {QStringLiteral("hasKeystrokeOverlay"),
                         LogText::flag(m_recordedOverlays->keystrokeOverlayWindow() != nullptr)},
                        {QStringLiteral("hasCameraOverlay"),
                         LogText::flag(m_recordedOverlays->cameraOverlayWindow() != nullptr)}});
    finishRecordingStartAttempt();
    m_isStartCancelled = false;
    ++m_startAttempt; // a start still under way sees that its session is gone
    stopObservingRecording();
    removeEscapeMonitors();
    if (m_countdown) {
        m_countdown->cancel();
        m_countdown->hide();
        m_countdown->deleteLater();
        m_countdown = nullptr;
    }
    m_recordedOverlays->teardown();
    if (m_toolbar)
        m_toolbar->annotationState().setAnnotationEnabled(false);
    closePreRecordUI();
    m_selectedRect.reset();
    m_windowTarget.reset();
    if (m_deps.setStatusItemIsStopControl)
        m_deps.setStatusItemIsStopControl(false);
    setActive(false);
    std::function<void()> ended = std::move(m_onSessionEnded);
    m_onSessionEnded = nullptr;
    if (ended)
        ended();
}
