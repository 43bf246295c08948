#pragma once

#include "Models/HistoryBackgroundStyle.h"

#include <QWidget>

class QPainter;

// Paints a history surface in its background style, clipped to a rounded rectangle. The HUD style
// is a translucent fill with its tints and glows where a compositing manager shows it; without one,
// and for the solid style, the opaque window-surface colour.
class HistoryBackdropView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryBackdropView(QWidget* parent = nullptr);

    void setStyle(HistoryBackgroundStyle style);
    HistoryBackgroundStyle style() const { return m_style; }
    void setDark(bool dark);
    void setCornerRadius(double radius);
    void setTranslucent(bool translucent);

    // The same painting into any rectangle (the content view and the renders use it).
    static void paint(QPainter& painter, const QRectF& rect, HistoryBackgroundStyle style, bool dark,
                      double cornerRadius, bool translucent);
    // The opaque colour of the solid style.
    static QColor solidColor(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryBackgroundStyle m_style = HistoryBackgroundStyle::hud;
    bool m_dark = false;
    bool m_translucent = false;
    double m_cornerRadius = 0;
};
