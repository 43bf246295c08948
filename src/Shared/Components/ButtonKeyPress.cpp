/*
 * Filters the events of the whole application and acts on those that reach the focused button of
 * its one window. A key comes through twice: first as a ShortcutOverride, which is accepted to
 * keep it from the shortcuts, then as the KeyPress that does the work.
 */
#include "ButtonKeyPress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

ButtonKeyPress::ButtonKeyPress(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

bool ButtonKeyPress::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !m_window || button->window() != m_window || !button->hasFocus())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, so that one is let through; with Ctrl, Shift or
    // Alt the key is left alone.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!isReturn && key->key() != Qt::Key_Space)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // The key goes to the button, not to a shortcut of the window.
        event->accept();
        return true;
    }
    if (!isReturn)
        return false; // the button presses itself on Space
    if (button->isEnabled())
        button->animateClick();
    // Return is used up even when the button is disabled, so it goes no further.
    return true;
}
