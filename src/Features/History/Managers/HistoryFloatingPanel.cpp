#include "HistoryFloatingPanel.h"

#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QTextEdit>
#include <QTimer>

namespace {

// The modifiers that decide a key; Caps Lock and the keypad flag are left out, since X reports
// NumLock on most desktops and neither is a modifier the user holds.
std::uint64_t heldModifiers(std::uint64_t flags) {
    return flags & 0xFFFF0000ull & ~(EventFlags::capsLock | EventFlags::numericPad);
}

} // namespace

HistoryFloatingPanel::HistoryFloatingPanel(const QRect& frame, KeyTargets keys)
    : QWidget(nullptr), m_keys(std::move(keys)) {
    setObjectName(QStringLiteral("historyFloatingPanel"));
    setWindowTitle(QStringLiteral("History"));
    setAccessibleName(QStringLiteral("History"));
    WindowSystem::makeTranslucent(this, [this](bool composited) {
        m_translucent = composited;
        if (composited)
            clearMask();
        else
            updateShape();
        update();
    });
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    WindowSystem::setWindowLevel(this, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
    setGeometry(frame);
}

void HistoryFloatingPanel::setPinned(bool pinned) {
    // Both levels keep the panel above normal windows; pinning changes only when it hides.
    m_pinned = pinned;
}

void HistoryFloatingPanel::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    updateShape();
    update();
}

void HistoryFloatingPanel::setContent(QWidget* content) {
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
}

QWidget* HistoryFloatingPanel::takeContent() {
    QWidget* content = m_content;
    m_content = nullptr;
    if (content) {
        content->hide();
        content->setParent(nullptr);
    }
    return content;
}

bool HistoryFloatingPanel::isTextInputActive() const {
    QWidget* focus = focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus);
}

bool HistoryFloatingPanel::handleKey(QKeyEvent* qtEvent) {
    const std::optional<KeyEvent> key = KeyEvent::fromQt(*qtEvent, ModifierDomain::application);
    if (!key || key->type != KeyEvent::Type::keyDown)
        return false;
    if (key->keyCode == VirtualKey::escape)
        return m_keys.escape && m_keys.escape();
    if (isTextInputActive())
        return false;
    const std::uint64_t held = heldModifiers(key->modifierFlags);
    if (held == EventFlags::command) {
        if (key->keyCode == VirtualKey::c) {
            Q_EMIT copySelection();
            return true;
        }
        if (key->keyCode == VirtualKey::a) {
            Q_EMIT selectAll();
            return true;
        }
        if (key->keyCode == VirtualKey::p) {
            if (m_keys.togglePin)
                m_keys.togglePin();
            return true;
        }
    }
    if (m_keys.toggleModeShortcut) {
        if (const std::optional<ShortcutConfig> shortcut = m_keys.toggleModeShortcut()) {
            const std::optional<ShortcutConfig> pressed = ShortcutConfig::fromEvent(*key);
            if (pressed && pressed->keyCode == shortcut->keyCode &&
                pressed->modifiers == shortcut->modifiers) {
                if (m_keys.togglePresentationMode)
                    m_keys.togglePresentationMode();
                return true;
            }
        }
    }
    // The function flag is implied for the navigation keys; it does not count as held here.
    if ((held & ~EventFlags::function) == 0) {
        if (key->keyCode == VirtualKey::deleteKey || key->keyCode == VirtualKey::forwardDelete) {
            Q_EMIT deleteSelection();
            return true;
        }
        if (key->keyCode == VirtualKey::returnKey || key->keyCode == VirtualKey::keypadEnter) {
            Q_EMIT activateSelection();
            return true;
        }
    }
    return false;
}

void HistoryFloatingPanel::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool HistoryFloatingPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        // Reported a turn later, only while this window still exists and has not taken the keyboard
        // back meanwhile: the focus can pass through another of our windows while the panel appears.
        QPointer<HistoryFloatingPanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->isActiveWindow() && self->onDidResignKey)
                self->onDidResignKey();
        });
    }
    return QWidget::event(event);
}

void HistoryFloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    updateShape();
}

void HistoryFloatingPanel::updateShape() {
    if (m_translucent)
        return;
    setMask(WindowSystem::roundedShape(rect(), m_cornerRadius));
}

void HistoryFloatingPanel::paintEvent(QPaintEvent*) {
    // The content paints the backdrop; this only clears what lies under it.
    if (m_translucent)
        return;
    QPainter(this).fillRect(rect(), palette().window());
}
