/*
 * Draws a sidebar item as a rounded square: the clipped content, then a hover tint, then a border.
 * Selection wins over hover for both tint and border. The setters ask for a repaint only when a
 * value really changes, so the factory function can be called repeatedly on a view that already
 * has this effect.
 */
#include "Shared/Styles/SidebarItemStyle.h"

#include "Shared/Styles/DesignTokens.h"

#include <QPainter>
#include <QWidget>

SidebarItemStyle::SidebarItemStyle(QWidget* target, bool isSelected, double cornerRadius)
    : WidgetStyleEffect(target), m_isSelected(isSelected), m_cornerRadius(cornerRadius) {}

void SidebarItemStyle::setSelected(bool selected) {
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

void SidebarItemStyle::setCornerRadius(double radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    update();
}

void SidebarItemStyle::draw(QPainter* painter) {
    const QPalette palette = target() ? target()->palette() : QGuiApplication::palette();
    const QRectF tile = centredSquare(sourceBoundingRect(Qt::LogicalCoordinates));
    QPainterPath shape;
    shape.addRoundedRect(tile, m_cornerRadius, m_cornerRadius);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawSourceClipped(painter, sourceLayer(), shape);
    // The tint lies over the content, so it has to be faint. itemHover already carries an opacity
    // of 0.1 and withOpacity multiplies, so an opaque text colour ends at 0.1 * 0.35 = 0.035.
    if (isHovering() && !m_isSelected)
        painter->fillPath(shape, withOpacity(SidebarColors::itemHover(palette), 0.35));

    // Stays empty for an item neither selected nor hovered, which then gets no outline.
    std::optional<QColor> border;
    if (m_isSelected)
        border = SidebarColors::borderSelected(palette);
    else if (isHovering())
        border = SidebarColors::borderHover(palette);
    if (border) {
        const double width = Size::strokeSelected;
        QPen pen(*border, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Moving the path in by half the line, 2 / 2 = 1, keeps the whole stroke inside the tile.
        // The radius follows, 6 becoming 5, and stops at 0.
        const double inset = width / 2;
        const double radius = std::max(0.0, m_cornerRadius - inset);
        painter->drawRoundedRect(tile.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    painter->restore();
}

SidebarItemStyle* sidebarItemStyle(QWidget* view, bool isSelected, double cornerRadius) {
    // The cast gives null both for a view without an effect and for one with another type of
    // effect; either way a new one is made.
    if (auto* existing = qobject_cast<SidebarItemStyle*>(view->graphicsEffect())) {
        existing->setSelected(isSelected);
        existing->setCornerRadius(cornerRadius);
        return existing;
    }
    return new SidebarItemStyle(view, isSelected, cornerRadius);
}
