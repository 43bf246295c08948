#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QPointF>
#include <QWidget>
#include <optional>

// The toolbar's grip: six dots; dragging it moves the selection.
class InlineAreaDragger : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumDragDistance = 2;

    explicit InlineAreaDragger(ColorScheme scheme, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 32}; }
    static QColor dotColor(ColorScheme scheme);

Q_SIGNALS:
    // Translation from the press, in points; the location in the window.
    void moveChanged(QPointF translation, QPointF windowLocation);
    void moveEnded(QPointF translation);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    ColorScheme m_scheme;
    bool m_hovering = false;
    std::optional<QPointF> m_pressGlobal;
    bool m_dragging = false;
};
