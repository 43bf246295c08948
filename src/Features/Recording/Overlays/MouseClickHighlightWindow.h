#pragma once

#include "MouseHighlightConfiguration.h"
#include "RecordedOverlayWindow.h"

#include <optional>
#include <vector>

// Rings that spread from each press, a ring under the pointer while the button is held, and a
// halo that follows the pointer, over the recorded rectangle. Points are global y-up.
class MouseClickHighlightWindow : public RecordedOverlayWindow {
    Q_OBJECT
public:
    static constexpr double cursorHaloDiameter = 44;
    static QColor cursorHaloColor();

    MouseClickHighlightWindow(const QRectF& recordingRect, const MouseHighlightConfiguration& configuration,
                              Environment environment);

    const MouseHighlightConfiguration& config() const { return m_config; }

    void showClickEffect(const QPointF& at);
    void dismissClickEffect();
    void moveClickEffect(const QPointF& to);
    void setCursorHighlightEnabled(bool enabled, std::optional<QPointF> pointer = std::nullopt);
    void moveCursorHighlight(const QPointF& to);

    // The delay between the rings of one press.
    static double rippleStagger(double animationDuration, int rippleCount);
    // One ring `elapsed` seconds after its own start: diameter scale and opacity.
    struct RingFrame {
        double scale;
        double opacity;
    };
    static RingFrame rippleFrame(double elapsed, double duration);

    int rippleCount() const { return int(m_ripples.size()); }
    bool hasHoldCircle() const { return m_hold.has_value(); }
    bool hasCursorHalo() const { return m_halo.has_value(); }

protected:
    void paintContent(QPainter& painter, double time) override;
    bool isAnimating(double time) const override;
    bool showsSomething(double time) const override;
    QRectF contentBounds() const override;

private:
    struct Ripple {
        QPointF center; // window coordinates
        double begin;
    };
    struct Hold {
        QPointF center;
        double shownAt;
    };
    struct FadingHold {
        QPointF center;
        double fadeStart;
    };
    struct Halo {
        QPointF center;
        bool hidden = true;
    };
    void dropFinished(double time);

    MouseHighlightConfiguration m_config;
    QRectF m_recordingRect;
    std::vector<Ripple> m_ripples;
    std::optional<Hold> m_hold;
    std::vector<FadingHold> m_fadingHolds;
    std::optional<Halo> m_halo;
};
