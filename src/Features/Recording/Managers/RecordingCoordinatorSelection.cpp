// The session before the recording starts: the selection moved, resized or made again, the switch
// between an area and an application, and the keys that act on them.

#include "Features/Recording/Components/RecordingRegionOverlayWindow.h"
#include "Features/Recording/Components/RecordingToolbarWindow.h"
#include "Features/Recording/Models/RecordingToolbarPreferences.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingCoordinator.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace P = RecordingToolbarPreferences;

namespace {

constexpr auto selectionCategory = DiagnosticLogCategory::recording;

} // namespace

// ---- Selection changes ----

void RecordingCoordinator::updateOverlayHighlightsOnly(const QRectF& rect) {
    m_selectedRect = rect;
    for (const auto& overlay : m_overlays)
        if (overlay)
            overlay->updateHighlightRect(rect);
    if (m_toolbar)
        m_toolbar->updateAnchorRect(rect);
}

void RecordingCoordinator::finalizeDragOrResize() {
    if (!m_selectedRect)
        return;
    saveLastAreaRect(*m_selectedRect);
    if (m_toolbar)
        m_toolbar->updateAnchorRect(*m_selectedRect);
}

void RecordingCoordinator::updateSelectedRect(const QRectF& rect) {
    m_selectedRect = rect;
    m_windowTarget.reset(); // a new drag is an area, never a window
    saveLastAreaRect(rect);
    for (const auto& overlay : m_overlays) {
        if (!overlay)
            continue;
        overlay->updateHighlightRect(rect);
        overlay->setInteractionEnabledIfNeeded(true);
    }
    if (m_toolbar) {
        m_toolbar->state().setCaptureMode(RecordingCaptureMode::area);
        m_toolbar->updateAnchorRect(rect);
    }
}

void RecordingCoordinator::overlayDidMoveRegion(RecordingRegionOverlayWindow*, const QRectF& rect) {
    updateOverlayHighlightsOnly(rect);
}
void RecordingCoordinator::overlayDidResizeRegion(RecordingRegionOverlayWindow*, const QRectF& rect) {
    updateOverlayHighlightsOnly(rect);
}
void RecordingCoordinator::overlayDidFinishMoving(RecordingRegionOverlayWindow*) {
    finalizeDragOrResize();
}
void RecordingCoordinator::overlayDidFinishResizing(RecordingRegionOverlayWindow*) {
    finalizeDragOrResize();
}
void RecordingCoordinator::overlayDidReselect(RecordingRegionOverlayWindow*, const QRectF& rect) {
    updateSelectedRect(rect);
}
void RecordingCoordinator::overlayDidRequestCancel(RecordingRegionOverlayWindow*) {
    if (m_deps.recorder->state() == RecordingState::idle && !m_isStartingRecording)
        cancel();
}

// ---- Mode switch and re-selection ----

void RecordingCoordinator::toggleApplicationCaptureMode() {
    if (!m_toolbar)
        return;
    const RecordingCaptureMode mode = m_toolbar->state().captureMode() == RecordingCaptureMode::application
                                          ? RecordingCaptureMode::area
                                          : RecordingCaptureMode::application;
    logInfo(selectionCategory, QStringLiteral("Recording capture mode changed"),
            LogContext{{QStringLiteral("mode"), modeText(mode)}});
    restartSelection(mode);
}

void RecordingCoordinator::restartSelection(RecordingCaptureMode mode) {
    logInfo(selectionCategory, QStringLiteral("Recording selection restart requested"),
            LogContext{{QStringLiteral("mode"), modeText(mode)},
                       {QStringLiteral("hasToolbar"), LogText::flag(bool(m_toolbar))}});
    removeEscapeMonitors();
    closePreRecordUI();
    if (!m_deps.areaSelection) {
        handleSelectionResult(std::nullopt, QStringLiteral("Recording reselection cancelled"));
        return;
    }
    AreaSelectionController::SessionOptions options;
    std::shared_ptr<ShareableContentLoad> prefetch;
    if (m_deps.captureManager)
        prefetch = m_deps.captureManager->prefetchShareableContent(false, false);
    options.applicationConfiguration = AreaSelectionApplicationConfiguration{
        prefetch, !RecordingSettings::includeOwnApp.read(*m_deps.defaults), {}};
    options.initialInteractionMode = mode == RecordingCaptureMode::application
                                         ? AreaSelectionInteractionMode::applicationWindow
                                         : AreaSelectionInteractionMode::manualRegion;
    options.dismissesAfterSelection = true;
    QPointer<RecordingCoordinator> self(this);
    m_deps.areaSelection->startSelection(
        SelectionMode::recording, std::move(options),
        [self](const std::optional<AreaSelectionResult>& result) {
            if (self)
                self->handleSelectionResult(result, QStringLiteral("Recording reselection cancelled"));
        });
}

void RecordingCoordinator::handleSelectionResult(const std::optional<AreaSelectionResult>& result,
                                                 const QString& cancellationLog) {
    if (!result) {
        logInfo(selectionCategory, cancellationLog);
        cleanup();
        return;
    }
    if (const auto window = result->target.windowTarget())
        presentToolbar(window->frame, RecordingCaptureMode::application, window);
    else
        presentToolbar(result->rect(), RecordingCaptureMode::area, std::nullopt);
}

void RecordingCoordinator::closePreRecordUI() {
    for (auto& overlay : m_overlays) {
        if (!overlay)
            continue;
        overlay->interactionDelegate = nullptr;
        overlay->unsetCursor();
        overlay->hide();
        overlay->deleteLater();
    }
    m_overlays.clear();
    if (m_toolbar) {
        m_toolbar->onRecord = nullptr;
        m_toolbar->onStop = nullptr;
        m_toolbar->onAnnotateButtonOffsetChanged = nullptr;
        m_toolbar->onBarMoved = nullptr;
        m_toolbar->onBarHiddenForLackOfRoom = nullptr;
        m_toolbar->hide();
        m_toolbar->deleteLater();
    }
    m_toolbar = nullptr;
}

void RecordingCoordinator::restorePreRecordUI() {
    if (!m_toolbar)
        return;
    const bool interactive = m_toolbar->state().captureMode() != RecordingCaptureMode::application;
    for (const auto& overlay : m_overlays) {
        if (!overlay)
            continue;
        overlay->showBorder();
        overlay->setInteractionEnabled(interactive);
    }
    m_toolbar->showRecordPanel();
    setupEscapeMonitors();
}

// ---- Keys before recording ----

void RecordingCoordinator::setupEscapeMonitors() {
    removeEscapeMonitors();
    qApp->installEventFilter(this);
    m_localKeyMonitor = true;
    if (m_deps.systemKeys) {
        QPointer<RecordingCoordinator> self(this);
        m_systemKeyMonitor = m_deps.systemKeys->start([self](const KeyEvent& event) {
            if (!self || !self->isPreRecordKeyEvent(event))
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, event] {
                    // A key typed into one of our windows reached the local monitor already.
                    if (self && !(self->m_lastLocalKey.isValid() && self->m_lastLocalKey.elapsed() < 250))
                        self->handlePreRecordKeyEvent(event);
                },
                Qt::QueuedConnection);
        });
    }
    logDebug(selectionCategory, QStringLiteral("Recording key monitors started"),
             LogContext{{QStringLiteral("systemWide"), LogText::flag(m_systemKeyMonitor)}});
}

void RecordingCoordinator::removeEscapeMonitors() {
    if (m_localKeyMonitor) {
        qApp->removeEventFilter(this);
        m_localKeyMonitor = false;
    }
    if (m_systemKeyMonitor && m_deps.systemKeys) {
        m_deps.systemKeys->stop();
        m_systemKeyMonitor = false;
    }
}

bool RecordingCoordinator::eventFilter(QObject* watched, QEvent* event) {
    if (m_localKeyMonitor && event->type() == QEvent::KeyPress && watched->isWindowType()) {
        if (const auto key = KeyEvent::fromQt(*static_cast<QKeyEvent*>(event), ModifierDomain::application)) {
            if (isPreRecordKeyEvent(*key))
                m_lastLocalKey.start();
            if (handlePreRecordKeyEvent(*key))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool RecordingCoordinator::isApplicationToggleEvent(const KeyEvent& event) const {
    return m_deps.recorder->state() == RecordingState::idle && !m_isStartingRecording && m_toolbar &&
           CaptureOverlayShortcutSettings::matchesRecordingApplicationCaptureShortcut(*m_deps.defaults,
                                                                                      event);
}

bool RecordingCoordinator::isPreRecordKeyEvent(const KeyEvent& event) const {
    if (event.keyCode == VirtualKey::escape)
        return !(m_deps.areaSelection && m_deps.areaSelection->isPresenting());
    return isApplicationToggleEvent(event);
}

bool RecordingCoordinator::handlePreRecordKeyEvent(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown)
        return false;
    if (event.keyCode == VirtualKey::escape) {
        if (m_deps.areaSelection && m_deps.areaSelection->isPresenting())
            return false;
        cancel();
        return true;
    }
    if (!isApplicationToggleEvent(event))
        return false;
    if (m_deps.areaSelection && m_deps.areaSelection->isPresenting() &&
        m_deps.areaSelection->selectionMode() != SelectionMode::recording)
        return false;
    toggleApplicationCaptureMode();
    return true;
}

void RecordingCoordinator::dimPreferenceDidChange() {
    const RecordingState state = m_deps.recorder->state();
    if ((state != RecordingState::recording && state != RecordingState::paused) || m_overlays.empty())
        return;
    const bool dim = P::dimNonSelectedArea(*m_deps.defaults);
    for (const auto& overlay : m_overlays)
        if (overlay)
            overlay->setDimEnabled(dim);
}
