#pragma once

#include "Services/Annotation/LineDashStyle.h"

#include <QWidget>

// A 16 × 12 preview of a line dash style for the style buttons, drawn in the surrounding text
// colour so the toolbar can tint the chosen one.
class LineStyleIcon : public QWidget {
    Q_OBJECT
public:
    explicit LineStyleIcon(LineDashStyle style, QWidget* parent = nullptr);

    LineDashStyle style() const { return m_style; }
    void setStyle(LineDashStyle style);
    QSize sizeHint() const override { return {16, 12}; }
    // Draws the icon with its top-left corner at `origin`.
    static void paint(QPainter& p, LineDashStyle style, QPointF origin, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineDashStyle m_style;
};
