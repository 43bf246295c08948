#pragma once

#include <QImage>
#include <QWidget>

// The card's drop shadow: a sibling placed behind the card, drawn from a pre-blurred image of
// the card's rounded outline. The image is rebuilt only when the card's size or the screen's
// pixel ratio changes. Clicks pass through it to whatever lies beneath.
class QuickAccessCardShadowView : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessCardShadowView(double cornerRadius, QWidget* parent = nullptr,
                                       float shadowOpacity = 0.15f, double shadowRadius = 8,
                                       double shadowOffsetY = -4);

    void setCornerRadius(double radius);
    // Places the shadow around a card with this geometry (in the parent's coordinates).
    void follow(const QRect& cardGeometry);
    // Rebuilds the blurred outline when the bounds or the pixel ratio differ from the last build.
    void refreshShadowPath();
    // The card's own opacity, which its shadow shares.
    void setPaintOpacity(double opacity);
    double paintOpacity() const { return m_paintOpacity; }

    int margin() const;
    int rebuildCount() const { return m_rebuildCount; }
    qreal lastScale() const { return m_lastScale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius;
    float m_opacity;
    double m_radius;
    double m_offsetY;
    QSize m_lastBounds;
    qreal m_lastScale = 0;
    QImage m_shadow;
    int m_rebuildCount = 0;
    double m_paintOpacity = 1;
};
