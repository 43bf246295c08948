/*
 * Tracks hover and selection for buttons that do their own drawing, and repaints when either
 * changes. Subclasses paint with backgroundColor and can react in hoverChanged.
 */
#include "InlineAreaHoverButton.h"

#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEnterEvent>
#include <QEvent>

InlineAreaHoverButton::InlineAreaHoverButton(ColorScheme scheme, QWidget* parent)
    : QAbstractButton(parent), m_scheme(scheme) {
    // Clicking must not take keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
}

void InlineAreaHoverButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QColor InlineAreaHoverButton::backgroundColor() const {
    if (m_selected)
        return QuorScreenshotTheme::selectedBackground(m_scheme);
    // Hover is still tracked while disabled, so the background returns on enabling without a new
    // enter event.
    if (m_hovering && isEnabled())
        return QuorScreenshotTheme::hoverBackground(m_scheme);
    return Qt::transparent;
}

void InlineAreaHoverButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    // Called after the flag is set, so an override already sees the new isHovering value.
    hoverChanged(true);
    update();
    QAbstractButton::enterEvent(event);
}

void InlineAreaHoverButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    hoverChanged(false);
    update();
    QAbstractButton::leaveEvent(event);
}

void InlineAreaHoverButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
