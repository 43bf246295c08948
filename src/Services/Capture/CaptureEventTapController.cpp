#include "CaptureEventTapController.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

std::optional<CaptureButtonEvent> captureButtonEvent(CaptureInputEvent::Type type) {
    using T = CaptureInputEvent::Type;
    switch (type) {
    case T::leftMouseDown:
        return CaptureButtonEvent::leftMouseDown;
    case T::leftMouseUp:
        return CaptureButtonEvent::leftMouseUp;
    case T::leftMouseDragged:
        return CaptureButtonEvent::leftMouseDragged;
    case T::rightMouseDown:
        return CaptureButtonEvent::rightMouseDown;
    case T::rightMouseUp:
        return CaptureButtonEvent::rightMouseUp;
    case T::rightMouseDragged:
        return CaptureButtonEvent::rightMouseDragged;
    default:
        return std::nullopt;
    }
}

std::optional<CaptureKeyEvent> captureKeyEvent(std::uint32_t keyCode) {
    switch (keyCode) {
    case 53:
        return CaptureKeyEvent::escape;
    case 126:
        return CaptureKeyEvent::upArrow;
    case 125:
        return CaptureKeyEvent::downArrow;
    case 123:
        return CaptureKeyEvent::leftArrow;
    case 124:
        return CaptureKeyEvent::rightArrow;
    case 36:
    case 76:
        return CaptureKeyEvent::enter;
    case 49:
        return CaptureKeyEvent::space;
    case 48:
        return CaptureKeyEvent::tab;
    case 8:
        return CaptureKeyEvent::c;
    default:
        return std::nullopt;
    }
}

std::uint32_t captureKeyCode(CaptureKeyEvent key) {
    switch (key) {
    case CaptureKeyEvent::escape:
        return 53;
    case CaptureKeyEvent::upArrow:
        return 126;
    case CaptureKeyEvent::downArrow:
        return 125;
    case CaptureKeyEvent::leftArrow:
        return 123;
    case CaptureKeyEvent::rightArrow:
        return 124;
    case CaptureKeyEvent::enter:
        return 36;
    case CaptureKeyEvent::space:
        return 49;
    case CaptureKeyEvent::tab:
        return 48;
    case CaptureKeyEvent::c:
        return 8;
    }
    return 0;
}

const std::vector<std::uint32_t>& CaptureEventTapController::sessionKeyCodes() {
    static const std::vector<std::uint32_t> codes{53, 126, 125, 123, 124, 36, 76, 49, 48, 8};
    return codes;
}

CaptureEventTapController::CaptureEventTapController(CaptureInputGrab& grab,
                                                     std::function<QPoint()> primaryOrigin, QObject* parent)
    : QObject(parent), m_grab(grab), m_primaryOrigin(std::move(primaryOrigin)) {}

CaptureEventTapController::~CaptureEventTapController() {
    stop();
}

bool CaptureEventTapController::start() {
    if (m_isRunning)
        return true;
    if (!m_grab.isAvailable()) {
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Capture event tap unavailable: accessibility permission not granted"));
        return false;
    }
    std::vector<std::uint32_t> refused;
    const auto result = m_grab.start(sessionKeyCodes(), refused);
    if (result != CaptureInputGrab::StartResult::running) {
        logErrorMessage(DiagnosticLogCategory::capture, QStringLiteral("Failed to create capture event tap"));
        return false;
    }
    if (!refused.empty()) {
        QStringList codes;
        for (std::uint32_t code : refused)
            codes << QString::number(code);
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Capture event tap: keys held by another application are left to it"),
                   LogContext{{QStringLiteral("keyCodes"), codes.join(QLatin1Char(','))}});
    }
    m_events = connect(&m_grab, &CaptureInputGrab::eventReceived, this, &CaptureEventTapController::handle);
    // Like a tap the system switched off: take the grab again and stay running.
    m_lost = connect(&m_grab, &CaptureInputGrab::grabLost, this, [this] { m_grab.regrab(); });
    m_isRunning = true;
    return true;
}

void CaptureEventTapController::stop() {
    if (!m_isRunning)
        return;
    disconnect(m_events);
    disconnect(m_lost);
    m_grab.stop();
    m_isRunning = false;
}

void CaptureEventTapController::handle(const CaptureInputEvent& event) {
    const QPointF location = event.rootLocation - QPointF(m_primaryOrigin ? m_primaryOrigin() : QPoint());
    using T = CaptureInputEvent::Type;
    if (const auto button = captureButtonEvent(event.type)) {
        if (m_delegate)
            m_delegate->eventTapDidReceiveButton(*button, location);
    } else if (event.type == T::mouseMoved) {
        if (m_delegate)
            m_delegate->eventTapDidObserveMouseMoved(location);
    } else if (event.type == T::keyDown || event.type == T::keyUp) {
        if (const auto key = captureKeyEvent(std::min<std::uint32_t>(event.keyCode, 65535));
            key && m_delegate) {
            if (event.type == T::keyDown)
                m_delegate->eventTapDidReceiveKey(*key);
            else
                m_delegate->eventTapDidReleaseKey(*key);
        }
    } else if (event.type == T::scrollWheel) {
        if (m_delegate)
            m_delegate->eventTapDidReceiveScroll(event.scrollDeltaY, event.hasPreciseScrollingDeltas,
                                                 event.isCommandDown);
    }
}
