/*
 * Draws a view clipped to an outlined circle and scales it about its centre. A hover change
 * animates from the current scale to the target scale, and each step stores the new scale and asks
 * for a repaint; a selection change stops the animation and jumps to the target. Drawing only
 * reads the stored scale.
 */
#include "Shared/Styles/ColorSwatchStyle.h"

#include "Shared/Styles/DesignTokens.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

ColorSwatchStyle::ColorSwatchStyle(QWidget* target, bool isSelected)
    : WidgetStyleEffect(target), m_isSelected(isSelected), m_animation(new QVariantAnimation(this)) {
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        updateBoundingRect();
        update();
    });
}

void ColorSwatchStyle::setSelected(bool selected) {
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    // Only hover animates; a change of selection shows at once.
    m_animation->stop();
    // The selection must be stored before this, since targetScale reads it: a hovered swatch drops
    // from 1.1 to 1.0 when selected.
    m_scale = targetScale();
    update();
}

void ColorSwatchStyle::hoverChanged() {
    m_animation->stop();
    const double target = targetScale();
    // With no distance to cover, as for a selected swatch that stays at 1.0, a repaint is enough.
    if (target == m_scale) {
        update();
        return;
    }
    // Starting from the current scale keeps a reversal smooth: a pointer that leaves at 1.06
    // shrinks the swatch from 1.06, with no jump to 1.1.
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(target);
    m_animation->start();
    update();
}

// Sized for the full growth, not the current scale, so it covers each animation step: a 20 by 20
// source gets 20 * 0.05 + 2 = 3 on each side.
QRectF ColorSwatchStyle::boundingRectFor(const QRectF& sourceRect) const {
    // Room for the grown swatch and the outline that straddles its edge.
    const double margin = std::max(sourceRect.width(), sourceRect.height()) * 0.05 + Size::strokeSelected;
    return sourceRect.adjusted(-margin, -margin, margin, margin);
}

void ColorSwatchStyle::draw(QPainter* painter) {
    const QPalette palette = target() ? target()->palette() : QGuiApplication::palette();
    const QRectF swatch = centredSquare(sourceBoundingRect(Qt::LogicalCoordinates));
    QPainterPath circle;
    circle.addEllipse(swatch);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre = swatch.center();
    // Scaling works about the origin, so the centre is moved there and back. The outline below is
    // drawn under the same transform and grows with the content.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    drawSourceClipped(painter, sourceLayer(), circle);

    QColor border;
    if (m_isSelected)
        border = SidebarColors::borderSelected(palette);
    else if (isHovering())
        border = SidebarColors::borderHover(palette);
    else
        border = withOpacity(PlatformColors::secondary(palette), 0.3);
    QPen pen(border, m_isSelected ? Size::strokeSelected : Size::strokeDefault);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(swatch);
    painter->restore();
}

ColorSwatchStyle* colorSwatchStyle(QWidget* view, bool isSelected) {
    if (auto* existing = qobject_cast<ColorSwatchStyle*>(view->graphicsEffect())) {
        existing->setSelected(isSelected);
        return existing;
    }
    return new ColorSwatchStyle(view, isSelected);
}
