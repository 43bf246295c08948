#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "RecordingResultView.h"

#include <QRectF>
#include <QSizeF>
#include <QWidget>

class RecordingResultModel;

// The floating panel that shows the result card over the recorded area: frameless, above
// everything, taking the keyboard without raising the rest of the application. Its shadow shows
// under a compositing manager; without one the window is the card alone, following one that
// starts or stops. Sizes and points are global y-up points (the displays' frames).
class RecordingResultWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr double shadowInset = 16;
    static constexpr double minimumWidth = 480;
    static constexpr double maximumWidth = 960;
    static constexpr double controlsHeight = 72;

    struct Environment {
        ColorScheme scheme = ColorScheme::light;
        bool composited = true;
        // The visible frame of the display the card goes on; empty: chosen from the monitors.
        std::optional<QRectF> screenFrame;
    };

    RecordingResultWindow(RecordingResultModel& model, const QRectF& anchorRect,
                          RecordingResultActions actions, Environment environment);

    // Shows the panel and gives it the keyboard.
    void present();
    QRectF anchorRect() const { return m_anchor; }
    // The card without its transparent margin, global y-up points.
    QRectF cardFrame() const { return m_card; }
    RecordingResultView* view() const { return m_view; }

    static QSizeF chromeSize(const QSizeF& anchorSize, const QRectF& screenFrame);
    static QPointF chromeOrigin(const QSizeF& size, const QRectF& anchorRect, const QRectF& screenFrame);
    // The window's frame: the card and its shadow's margin, less what of the margin lies past the
    // frame (a card held 10 points inside an edge would put the window past the screen's edge).
    static QRectF windowFrame(const QRectF& card, const QRectF& screenFrame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyShape(bool composited);

    QRectF m_anchor;
    QRectF m_card;
    // The card's place inside the window, widget coordinates.
    QRect m_cardInWindow;
    RecordingResultView* m_view = nullptr;
};
