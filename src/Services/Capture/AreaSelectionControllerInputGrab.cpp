// The input grab of the session's input window.

#include "AreaSelectionController.h"

#include "Platform/WindowSystem/OverlayPresentation.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QWindow>

AreaSelectionWindow* AreaSelectionController::inputWindow() const {
    if (m_keyboardOwnerDisplayID)
        if (auto* w = window(*m_keyboardOwnerDisplayID))
            return w;
    if (auto* w = window(m_deps.mouseLocation()))
        return w;
    for (const auto& [id, w] : m_windowPool)
        if (w)
            return w;
    return nullptr;
}

// The pointer and the keyboard belong to the overlay for the session, so Space and the mode keys
// never reach the application below. A grab another client holds is logged and the session goes
// on: right-click and Escape on the focused overlay still end it.
void AreaSelectionController::takeInputGrab() {
    AreaSelectionWindow* w = inputWindow();
    if (!w || !w->windowHandle())
        return;
    w->activateWindow();
    w->overlayView()->setFocus(Qt::OtherFocusReason);
    const bool keyboard = w->windowHandle()->setKeyboardGrabEnabled(true);
    const bool pointer = w->windowHandle()->setMouseGrabEnabled(true) && WindowSystem::confirmPointerGrab(w);
    m_inputGrabWindow = w;
    m_inputGrabHeld = keyboard && pointer;
    if (m_inputGrabHeld)
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area selection took the input"));
    else
        logWarning(
            DiagnosticLogCategory::capture,
            QStringLiteral("Area selection could not grab the input; right-click and Escape still end it"),
            LogContext{{"keyboard", LogText::flag(keyboard)}, {"pointer", LogText::flag(pointer)}});
    m_inputGrabTimer.start();
}

void AreaSelectionController::releaseInputGrab() {
    m_inputGrabTimer.stop();
    if (m_inputGrabWindow && m_inputGrabWindow->windowHandle()) {
        m_inputGrabWindow->windowHandle()->setMouseGrabEnabled(false);
        m_inputGrabWindow->windowHandle()->setKeyboardGrabEnabled(false);
    }
    m_inputGrabWindow.clear();
    m_inputGrabHeld = false;
}

// A grab is lost when our window is unmapped behind our back and another client takes the input
// meanwhile. The window comes back first; when the grab cannot be had again the session ends,
// so the user is never left behind an overlay that no longer hears the pointer.
void AreaSelectionController::checkInputGrab() {
    if (!m_isPresenting || !m_inputGrabHeld)
        return;
    if (!m_inputGrabWindow || !m_inputGrabWindow->windowHandle() || !isPooled(m_inputGrabWindow.data())) {
        moveInputGrabToSurvivingWindow();
        return;
    }
    AreaSelectionWindow* w = m_inputGrabWindow.data();
    const auto seen = m_deps.presentation->observe(w, pooledWidgets());
    if (seen && !seen->isViewable)
        m_deps.presentation->reassert(w);
    const bool pointer = w->windowHandle()->setMouseGrabEnabled(true) && WindowSystem::confirmPointerGrab(w);
    const bool keyboard = w->windowHandle()->setKeyboardGrabEnabled(true);
    if (pointer && keyboard)
        return;
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Area selection lost its input grab; cancelling"),
               LogContext{{"keyboard", LogText::flag(keyboard)}, {"pointer", LogText::flag(pointer)}});
    cancelSelection();
}

bool AreaSelectionController::isPooled(const AreaSelectionWindow* w) const {
    return std::ranges::any_of(m_windowPool, [w](const auto& entry) { return entry.second.data() == w; });
}

// The display that held the grab went away: a window of a display still attached takes it over,
// or the session ends, so it never runs on without the input.
void AreaSelectionController::moveInputGrabToSurvivingWindow() {
    // The keys go with the grab: the overlay that takes it becomes the keyboard's owner.
    if (m_keyboardOwnerDisplayID && !window(*m_keyboardOwnerDisplayID)) {
        m_keyboardOwnerDisplayID.reset();
        if (AreaSelectionWindow* w = inputWindow(); w && w->displayID()) {
            m_keyboardOwnerDisplayID = w->displayID();
            w->setReceivesKeyboardInput(true);
        }
    }
    releaseInputGrab();
    takeInputGrab();
    if (m_inputGrabHeld) {
        logInfo(DiagnosticLogCategory::capture,
                QStringLiteral("Area selection moved its input grab to an attached display"),
                LogContext{{"displayID", m_inputGrabWindow && m_inputGrabWindow->displayID()
                                             ? QString::number(*m_inputGrabWindow->displayID())
                                             : QStringLiteral("nil")}});
        return;
    }
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Area selection lost the display holding its input grab; cancelling"));
    cancelSelection();
}
