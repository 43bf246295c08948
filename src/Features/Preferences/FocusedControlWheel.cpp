#include "FocusedControlWheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

// The controls whose value a wheel changes; a scroll bar's wheel is the scrolling itself.
bool takesAValueFromTheWheel(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

} // namespace

FocusedControlWheel::FocusedControlWheel(QWidget* root) : QObject(root), m_root(root) {
    // On the application, so that controls of panes built later follow the rule as well.
    qApp->installEventFilter(this);
}

FocusedControlWheel::~FocusedControlWheel() {
    qApp->removeEventFilter(this);
}

bool FocusedControlWheel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Polish && type != QEvent::Wheel) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!m_root || !takesAValueFromTheWheel(widget) || !m_root->isAncestorOf(widget))
        return false;
    if (type == QEvent::Polish) {
        // Qt hands the focus to a wheel focus control before the wheel reaches it.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    // Not taken here, the wheel goes on to the parents: the pane's scroll area scrolls.
    event->ignore();
    return true;
}
