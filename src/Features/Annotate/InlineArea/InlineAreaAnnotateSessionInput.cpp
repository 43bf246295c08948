/*
 * Turns pointer moves, keys and right clicks into session state. A pointer move stores the
 * location and hit-tests the window snapshot; the window found, or an element the platform
 * reports, becomes shared hover state from which one highlight rectangle is recomputed. Hovering
 * pauses during a drag and over the mode bar. Keys and right clicks are mapped to an action by the
 * key table, using the current phase, and then dispatched to the session's own methods.
 */
#include "InlineAreaAnnotateSession.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// No candidate maps to no ID, so moving from a window to bare desktop compares as a change, like
// moving between two windows.
std::optional<quint32> windowIDOf(const std::optional<WindowSelectionCandidate>& c) {
    return c ? std::optional<quint32>(c->target.windowID) : std::nullopt;
}

} // namespace

void InlineAreaAnnotateSession::updatePointer(const QPointF& p) {
    if (m_phase != InlineAreaAnnotatePhase::selecting)
        return;
    setSelectionPointerLocation(p);
    // A point outside all displays has no ID, and the last display then stays current.
    if (const auto id = displayIDContaining(p); id && m_pointerDisplayID != id) {
        m_pointerDisplayID = id;
        Q_EMIT pointerDisplayIDChanged();
    }
    if (!isDraggingSelection() && !m_isPointerOverChrome)
        updateHover(p);
}

void InlineAreaAnnotateSession::pointerExited(const QRectF& displayLocalFrame) {
    // The location is dropped only if it lies in the display being left: once the pointer has been
    // recorded on a neighbouring display, a late exit from the old one must not erase it.
    if (!isDraggingSelection() && m_selectionPointerLocation &&
        displayLocalFrame.contains(*m_selectionPointerLocation))
        setSelectionPointerLocation(std::nullopt);
}

void InlineAreaAnnotateSession::setPointerOverChrome(bool over) {
    if (over == m_isPointerOverChrome)
        return;
    m_isPointerOverChrome = over;
    Q_EMIT pointerOverChromeChanged();
    if (m_phase == InlineAreaAnnotatePhase::selecting) {
        // The mode bar is used with the normal cursor, the rest of the overlay with its own pointer.
        if (over) {
            showCursorEverywhere();
            m_platform.setArrowCursor();
        } else {
            hideCursorEverywhere();
        }
    }
    Q_EMIT selectionPointerLocationChanged(); // the magnifiers hide over the mode bar
}

void InlineAreaAnnotateSession::updateHover(const QPointF& desktopPoint) {
    const QPointF s = screenPoint(desktopPoint);
    m_lastHoverScreenPoint = s;
    const auto candidate = m_windowSelectionSnapshot.hitTest(s);
    // Compared by window ID: within one window the last element rectangle survives, so the
    // highlight does not jump back to the whole window before the next answer arrives.
    if (windowIDOf(candidate) != windowIDOf(m_hoveredWindowCandidate)) {
        m_hoveredWindowCandidate = candidate;
        m_hoveredSmartElementRect.reset();
    }
    if (m_detectionMode == InlineAreaDetectionMode::element) {
        const auto pid = candidate ? candidate->target.ownerPID : std::nullopt;
        // This process's own windows, and windows without a known owner, are not queried; their
        // highlight is the window frame.
        if (pid && *pid != QCoreApplication::applicationPid()) {
            m_platform.requestElement(s, pid);
        } else {
            m_hoveredSmartElementRect.reset();
        }
    }
    refreshHoverHighlight();
}

// An answer may come after the mode was switched or the selection ended, and is then dropped. An
// empty answer clears the element, so the highlight falls back to the window.
void InlineAreaAnnotateSession::applyDetectedElement(std::optional<QRectF> screenRect) {
    if (m_phase != InlineAreaAnnotatePhase::selecting ||
        m_detectionMode != InlineAreaDetectionMode::element || m_didComplete)
        return;
    m_hoveredSmartElementRect = screenRect;
    refreshHoverHighlight();
}

// Picks the target by precedence: a detected element in element mode, then the hovered window,
// then the whole display under the pointer. These are screen rectangles, converted to
// desktop-local ones before the comparison, and the signal goes out only when the result differs.
void InlineAreaAnnotateSession::refreshHoverHighlight() {
    std::optional<QRectF> target;
    if (m_phase == InlineAreaAnnotatePhase::selecting && m_lastHoverScreenPoint) {
        if (m_detectionMode == InlineAreaDetectionMode::element && m_hoveredSmartElementRect)
            target = m_hoveredSmartElementRect;
        else if (m_hoveredWindowCandidate)
            target = m_hoveredWindowCandidate->target.frame;
        else
            for (const auto& d : m_displays)
                if (d.screenFrame.contains(*m_lastHoverScreenPoint)) {
                    target = d.screenFrame;
                    break;
                }
    }
    std::optional<QRectF> highlight;
    if (target)
        highlight = localFrame(*target, m_desktopFrame);
    if (highlight != m_hoverHighlightRect) {
        m_hoverHighlightRect = highlight;
        Q_EMIT hoverHighlightRectChanged();
    }
}

// The last hover point has to go too: without it refreshHoverHighlight finds no target, so a late
// element answer cannot bring a highlight back in the middle of a drag.
void InlineAreaAnnotateSession::clearHover() {
    m_hoveredWindowCandidate.reset();
    m_hoveredSmartElementRect.reset();
    m_lastHoverScreenPoint.reset();
    if (m_hoverHighlightRect) {
        m_hoverHighlightRect.reset();
        Q_EMIT hoverHighlightRectChanged();
    }
}

void InlineAreaAnnotateSession::toggleDetectionMode() {
    m_detectionMode = m_detectionMode == InlineAreaDetectionMode::window ? InlineAreaDetectionMode::element
                                                                         : InlineAreaDetectionMode::window;
    const bool element = m_detectionMode == InlineAreaDetectionMode::element;
    logInfo(
        DiagnosticLogCategory::capture, QStringLiteral("Inline area detection mode toggled"),
        LogContext{{QStringLiteral("mode"), element ? QStringLiteral("element") : QStringLiteral("window")}});
    m_hoveredSmartElementRect.reset();
    if (element) {
        // The flag is not cleared on leaving element mode, so switching back reuses the one
        // subscription, while the permission is asked for on each entry.
        if (!m_hasAskedForElements) {
            // Subscribed on first use: the element service is not started for captures that never ask.
            QPointer<InlineAreaAnnotateSession> self(this);
            m_platform.subscribeToElements(this, [self](std::optional<QRectF> rect) {
                if (self)
                    self->applyDetectedElement(rect);
            });
        }
        m_hasAskedForElements = true;
        m_platform.ensureAccessibilityPermission();
    } else
        m_platform.cancelElementQueries();
    Q_EMIT detectionModeChanged();
    // Hovering is redone at the resting pointer, so the highlight follows the new mode without a
    // mouse move.
    if (m_selectionPointerLocation && !isDraggingSelection())
        updateHover(*m_selectionPointerLocation);
}

void InlineAreaAnnotateSession::toggleMagnifierColorFormat() {
    m_magnifierColorHex = !m_magnifierColorHex;
    CaptureSettings::magnifierColorFormat.write(m_defaults, m_magnifierColorHex ? QStringLiteral("hex")
                                                                                : QStringLiteral("rgb"));
    Q_EMIT magnifierColorFormatChanged();
}

bool InlineAreaAnnotateSession::handleKeyEvent(const KeyEvent& event, InlineAreaKeySource source,
                                               bool hasTextResponder, bool hasKeyWindow,
                                               bool isForeignWindowEvent) {
    if (m_didComplete)
        return false;
    const auto action = InlineAreaKeyTable::keyAction(event, source, m_phase, hasTextResponder, hasKeyWindow,
                                                      isForeignWindowEvent);
    // While selecting, an event first drops the move modifier and only a moveModifier action can
    // set it again, so pressing another key ends it.
    if (m_phase == InlineAreaAnnotatePhase::selecting)
        setMoveModifier(false);
    using Kind = InlineAreaKeyAction::Kind;
    switch (action.kind) {
    case Kind::moveModifier:
        setMoveModifier(action.isActive);
        return true;
    case Kind::passThrough:
        return false;
    case Kind::cancel:
        cancel();
        return true;
    case Kind::download: {
        // The coroutine runs on after this handle goes out of scope, and the key counts as handled
        // even if the download returns early.
        auto task = download();
        return true;
    }
    case Kind::copyImage:
        copyCurrentImage();
        return true;
    case Kind::finish:
        saveToClipboardAndClose();
        return true;
    case Kind::undo:
        m_state->history().undo();
        return true;
    case Kind::redo:
        m_state->history().redo();
        return true;
    case Kind::copyMagnifierColor:
        // Without a callback, or when it returns false, the key is reported as unhandled.
        return onCopyMagnifierColor && onCopyMagnifierColor(m_pointerDisplayID);
    case Kind::toggleMagnifierColorFormat:
        toggleMagnifierColorFormat();
        return true;
    case Kind::toggleDetectionMode:
        toggleDetectionMode();
        return true;
    case Kind::releaseMoveModifier:
        setMoveModifier(false);
        return false;
    }
    return false;
}

void InlineAreaAnnotateSession::handleRightMouseDown() {
    if (m_didComplete)
        return;
    switch (InlineAreaKeyTable::rightClickAction(m_phase, m_state->document().annotations().size())) {
    case InlineAreaRightClickAction::cancel:
        cancel();
        break;
    case InlineAreaRightClickAction::returnToSelecting:
        returnToSelecting();
        break;
    case InlineAreaRightClickAction::passThrough:
        break;
    }
}
