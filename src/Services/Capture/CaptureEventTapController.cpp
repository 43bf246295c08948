/*
 * Turns the raw pointer and keyboard events of an input grab into calls on one delegate. start()
 * takes the grab for the codes in sessionKeys and connects its signals once it runs; from then on
 * each event passes through handle(), which sorts it by type and translates it with
 * captureButtonEvent or captureKeyEvent. stop() cuts the signals and ends the grab, and
 * m_isRunning makes a repeated start or stop do nothing.
 */
#include "CaptureEventTapController.h"

#include "Platform/Keyboard/VirtualKey.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

// Moves, wheel turns and keys give nothing, which is how handle() tells button events from the
// rest.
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

namespace {

// The session keys and their stored codes; the keypad's Enter is a second Return.
constexpr std::pair<CaptureKeyEvent, std::uint32_t> sessionKeys[] = {
    {CaptureKeyEvent::escape, VirtualKey::escape},
    {CaptureKeyEvent::upArrow, VirtualKey::upArrow},
    {CaptureKeyEvent::downArrow, VirtualKey::downArrow},
    {CaptureKeyEvent::leftArrow, VirtualKey::leftArrow},
    {CaptureKeyEvent::rightArrow, VirtualKey::rightArrow},
    {CaptureKeyEvent::enter, VirtualKey::returnKey},
    {CaptureKeyEvent::enter, VirtualKey::keypadEnter},
    {CaptureKeyEvent::space, VirtualKey::space},
    {CaptureKeyEvent::tab, VirtualKey::tab},
    {CaptureKeyEvent::c, VirtualKey::c}};

} // namespace

// Return and the keypad's Enter both come back as enter. A code outside the table gives nothing,
// and handle() drops that event.
std::optional<CaptureKeyEvent> captureKeyEvent(std::uint32_t keyCode) {
    for (const auto& [key, code] : sessionKeys)
        if (code == keyCode)
            return key;
    return std::nullopt;
}

std::uint32_t captureKeyCode(CaptureKeyEvent key) {
    for (const auto& [k, code] : sessionKeys)
        if (k == key)
            return code; // the first: Return for enter
    // Each CaptureKeyEvent value has an entry above; a new one without an entry would end up here.
    return 0;
}

const std::vector<std::uint32_t>& CaptureEventTapController::sessionKeyCodes() {
    // Built on the first call and kept, so the returned reference stays valid. It holds ten codes
    // for nine keys, because both Enter keys must be grabbed.
    static const std::vector<std::uint32_t> codes = [] {
        std::vector<std::uint32_t> out;
        for (const auto& [key, code] : sessionKeys)
            out.push_back(code);
        return out;
    }();
    return codes;
}

CaptureEventTapController::CaptureEventTapController(CaptureInputGrab& grab,
                                                     std::function<QPoint()> primaryOrigin, QObject* parent)
    : QObject(parent), m_grab(grab), m_primaryOrigin(std::move(primaryOrigin)) {}

CaptureEventTapController::~CaptureEventTapController() {
    // The grab is only referenced, so destroying this object would not end it by itself.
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
    // Filled by the grab with the codes it could not take. They do not make the start fail: the
    // session runs without those keys.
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
    // Connected only once the grab runs, so the early returns above leave nothing to disconnect.
    m_events = connect(&m_grab, &CaptureInputGrab::eventReceived, this, &CaptureEventTapController::handle);
    // Like a tap the system switched off: take the grab again and stay running.
    m_lost = connect(&m_grab, &CaptureInputGrab::grabLost, this, [this] { m_grab.regrab(); });
    m_isRunning = true;
    return true;
}

void CaptureEventTapController::stop() {
    if (!m_isRunning)
        return;
    // The signals go first: a grabLost sent while the grab stops would otherwise call regrab() and
    // take the input again.
    disconnect(m_events);
    disconnect(m_lost);
    m_grab.stop();
    m_isRunning = false;
}

void CaptureEventTapController::handle(const CaptureInputEvent& event) {
    // With the primary display at (1920, 0) on the root, the root point (2000, 50) becomes (80,
    // 50). The origin is asked for at each event, so a changed display layout is followed; without
    // a function it counts as (0, 0).
    const QPointF location = event.rootLocation - QPointF(m_primaryOrigin ? m_primaryOrigin() : QPoint());
    using T = CaptureInputEvent::Type;
    if (const auto button = captureButtonEvent(event.type)) {
        if (m_delegate)
            m_delegate->eventTapDidReceiveButton(*button, location);
    } else if (event.type == T::mouseMoved) {
        if (m_delegate)
            m_delegate->eventTapDidObserveMouseMoved(location);
    } else if (event.type == T::keyDown || event.type == T::keyUp) {
        // Codes above 65535 are looked up as 65535. Unlike the pointer events, keys reach the
        // delegate without a location.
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
