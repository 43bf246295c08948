/*
 * Paints a gradient preset as a rounded tile that can be shown as selected. The shared sidebar
 * style is applied on construction and again when the selection really changes, while painting
 * fills only the gradient.
 */
#include "GradientPresetButton.h"

#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/SidebarItemStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientPresetButton::GradientPresetButton(GradientPreset preset, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset), m_isSelected(isSelected) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(L10n::Common::gradients());
    // Every tile has the same accessible name, so the description is what tells the presets apart.
    setAccessibleDescription(toRaw(preset));
    sidebarItemStyle(this, isSelected, Size::radiusMd);
}

void GradientPresetButton::setSelected(bool selected) {
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    sidebarItemStyle(this, selected, Size::radiusMd);
}

void GradientPresetButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const auto c = colors(m_preset);
    // The colours run corner to corner, from the first at the top left to the second at the bottom
    // right.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, c[0]);
    g.setColorAt(1, c[1]);
    QPainterPath path;
    path.addRoundedRect(r, Size::radiusMd, Size::radiusMd);
    p.fillPath(path, g);
}
