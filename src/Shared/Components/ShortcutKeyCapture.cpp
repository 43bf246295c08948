/*
 * Captures key presses through an event filter on the whole application while a recording is
 * active. start() and stop() pair the hot-key suspension with its end, and interrupt() is the path
 * for endings the owner did not ask for. The suppression object is not owned and must outlive the
 * capture, as the destructor may still call it.
 */
#include "ShortcutKeyCapture.h"

#include "ShortcutRecordingSuppression.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

ShortcutKeyCapture::ShortcutKeyCapture(ModifierDomain domain, ShortcutRecordingSuppression* suppression,
                                       std::function<void(const KeyEvent&)> onKeyDown, QObject* parent)
    : QObject(parent), m_domain(domain), m_suppression(suppression), m_onKeyDown(std::move(onKeyDown)) {}

bool ShortcutKeyCapture::isClearKey(const KeyEvent& event) {
    constexpr std::uint64_t modifiers =
        EventFlags::shift | EventFlags::control | EventFlags::option | EventFlags::command;
    // Other flags are ignored. With Command held, for instance, the key is not a clear key and can
    // be recorded.
    return (event.keyCode == 51 || event.keyCode == 117) && !(event.modifierFlags & modifiers);
}

ShortcutKeyCapture::~ShortcutKeyCapture() {
    stop();
}

void ShortcutKeyCapture::start() {
    if (m_active || !QCoreApplication::instance())
        return;
    m_active = true;
    if (m_suppression) {
        m_suppression->beginTemporaryShortcutSuppression();
        m_didSuspend = true;
    }
    // With a parent that is not a widget there is no window to watch, and deactivation does not
    // end the capture.
    if (auto* row = qobject_cast<QWidget*>(parent()))
        m_window = row->window();
    m_quitConnection =
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { interrupt(); });
    QCoreApplication::instance()->installEventFilter(this);
}

void ShortcutKeyCapture::interrupt() {
    if (!m_active)
        return;
    // Stopping first means the callback sees an inactive capture and may call stop() again without
    // effect.
    stop();
    if (m_onInterrupted)
        m_onInterrupted();
}

void ShortcutKeyCapture::stop() {
    if (!m_active)
        return;
    m_active = false;
    disconnect(m_quitConnection);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    if (m_didSuspend) {
        // The flag is cleared before the call, so one suspension cannot be ended twice.
        m_didSuspend = false;
        if (m_suppression)
            m_suppression->endTemporaryShortcutSuppression();
    }
}

bool ShortcutKeyCapture::eventFilter(QObject* watched, QEvent* event) {
    if (!m_active)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::WindowDeactivate && watched == m_window) {
        interrupt();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override tells Qt to deliver the key as an ordinary press instead of
        // triggering a shortcut; that press is then caught below.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto key = KeyEvent::fromQt(*static_cast<QKeyEvent*>(event), m_domain);
        // Modifier keys alone are flag changes: not key-downs, and not consumed.
        if (key && key->type == KeyEvent::Type::flagsChanged)
            return QObject::eventFilter(watched, event);
        if (key && m_onKeyDown)
            m_onKeyDown(*key);
        // The press is consumed even if it could not be translated or the handler has just stopped
        // the capture, so the Escape that ends a recording does not also close a dialog.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
