/*
 * Paints an add tile as a graphics effect: the fill first, then the widget's own pixels, then the
 * dashed outline on top. Colours are read from the target's palette at each draw. The factory
 * function looks for an effect of this type on the view and updates it, and creates one only when
 * there is none.
 */
#include "Shared/Styles/ActionButtonStyle.h"

#include "Shared/Styles/DesignTokens.h"

#include <QPainter>
#include <QWidget>

ActionButtonStyle::ActionButtonStyle(QWidget* target, double cornerRadius)
    : WidgetStyleEffect(target), m_cornerRadius(cornerRadius) {}

void ActionButtonStyle::setCornerRadius(double radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    update();
}

void ActionButtonStyle::draw(QPainter* painter) {
    const QPalette palette = target() ? target()->palette() : QGuiApplication::palette();
    const QRectF tile = centredSquare(sourceBoundingRect(Qt::LogicalCoordinates));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(isHovering() ? SidebarColors::actionButtonHover(palette)
                                   : SidebarColors::actionButton(palette));
    painter->drawRoundedRect(tile, m_cornerRadius, m_cornerRadius);

    const SourceLayer layer = sourceLayer();
    if (!layer.pixmap.isNull())
        painter->drawPixmap(layer.offset, layer.pixmap);

    QPen dashed(withOpacity(PlatformColors::primary(palette), isHovering() ? 0.5 : 0.3), 1.0,
                Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({4.0, 4.0}); // in pen widths: 4 points drawn, 4 open
    dashed.setDashOffset(0);
    dashed.setMiterLimit(10);
    painter->setPen(dashed);
    painter->setBrush(Qt::NoBrush);
    // Half of the 1 point pen width. A stroke is centred on its path, so a path on the tile's edge
    // would put half the line outside. The radius shrinks by the same amount to keep the corners
    // concentric, 8 becoming 7.5, and stops at 0.
    const double inset = 0.5;
    const double radius = std::max(0.0, m_cornerRadius - inset);
    painter->drawRoundedRect(tile.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->restore();
}

ActionButtonStyle* actionButtonStyle(QWidget* view, double cornerRadius) {
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lifts any maximum set earlier, which would otherwise keep the tile from filling its space.
    view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (auto* existing = qobject_cast<ActionButtonStyle*>(view->graphicsEffect())) {
        existing->setCornerRadius(cornerRadius);
        return existing;
    }
    return new ActionButtonStyle(view, cornerRadius);
}
