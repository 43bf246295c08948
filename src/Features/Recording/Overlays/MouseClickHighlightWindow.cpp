/*
 * Keeps the click rings and the pointer halo as small records of window position and start time,
 * and derives each frame from the time it is given. The show, move and dismiss calls change those
 * records and then call contentChanged(), which repaints and ticks for as long as isAnimating()
 * holds. A held ring moves from `m_hold` to `m_fadingHolds` on release. Painting drops finished
 * rings, while the const queries skip them by the same end times.
 */
#include "MouseClickHighlightWindow.h"

#include "Platform/Geometry/CGRectMath.h"

#include <QEasingCurve>
#include <QPainter>
#include <algorithm>

namespace {

constexpr double holdInSeconds = 0.15;
constexpr double holdOutSeconds = 0.3;

double easeOut(double progress) {
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    // The clamp keeps a ring at its final value however long after its animation it is drawn.
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

QColor withAlpha(QColor color, double alpha) {
    // Replaces the colour's own alpha instead of multiplying it.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// A ring inscribed in a square of `side`, inset by half the line, as the layer is scaled.
void drawRing(QPainter& painter, const QPointF& center, double side, double lineWidth, const QColor& color,
              double scale, double opacity) {
    if (opacity <= 0 || scale <= 0)
        return;
    painter.save();
    painter.setOpacity(opacity);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, lineWidth * scale));
    const double radius = (side - lineWidth) / 2 * scale;
    painter.drawEllipse(center, radius, radius);
    painter.restore();
}

} // namespace

QColor MouseClickHighlightWindow::cursorHaloColor() {
    return QColor::fromRgbF(1.0f, 0.85f, 0.1f, 0.45f);
}

MouseClickHighlightWindow::MouseClickHighlightWindow(const QRectF& recordingRect,
                                                     const MouseHighlightConfiguration& configuration,
                                                     Environment environment)
    : RecordedOverlayWindow(recordingRect, std::move(environment)), m_config(configuration),
      m_recordingRect(recordingRect) {
    setObjectName(QStringLiteral("MouseClickHighlightWindow"));
    setWindowTitle(QStringLiteral("Recording click highlights"));
}

double MouseClickHighlightWindow::rippleStagger(double animationDuration, int rippleCount) {
    if (animationDuration <= 0)
        return 0.12;
    // Half of each ring's share of the duration, at most 0.12 s: 0.7 s and 3 rings give about
    // 0.117 s, while 1 ring would give 0.35 and is capped. The inner max avoids dividing by zero.
    return std::min(animationDuration / std::max(rippleCount, 1) * 0.5, 0.12);
}

MouseClickHighlightWindow::RingFrame MouseClickHighlightWindow::rippleFrame(double elapsed, double duration) {
    // A staggered ring waits here, invisible, until its own start.
    if (elapsed < 0)
        return {0.15, 0};
    // The easing drives opacity as well as size, so the peak at progress 0.25 comes after only
    // about 9% of the duration. At progress 0.625 the opacity is back to 0.4. With no duration the
    // ring is already at its end, with opacity 0.
    const double progress = duration > 0 ? easeOut(elapsed / duration) : 1;
    const double scale = 0.15 + (1.0 - 0.15) * progress;
    // Keyframes 0, 0.8, 0 at a quarter and at the end.
    const double opacity = progress < 0.25 ? 0.8 * progress / 0.25 : 0.8 * (1 - (progress - 0.25) / 0.75);
    return {scale, std::max(0.0, opacity)};
}

void MouseClickHighlightWindow::showClickEffect(const QPointF& at) {
    const double time = now();
    const QPointF center = viewPosition(at);
    const double stagger = rippleStagger(m_config.animationDuration, m_config.rippleCount);
    // All rings are queued at once with start times in the future; with 0.7 s and 3 rings they
    // begin at about 0, 0.117 and 0.233 s.
    for (int i = 0; i < m_config.rippleCount; ++i)
        m_ripples.push_back({center, time + stagger * i});
    // A new press replaces the held ring at once, without its fade.
    m_hold = Hold{center, time};
    contentChanged();
}

void MouseClickHighlightWindow::dismissClickEffect() {
    if (!m_hold)
        return;
    // The centre is copied before the reset, and the fade then runs on its own, so a new press can
    // set `m_hold` while older rings still fade.
    m_fadingHolds.push_back({m_hold->center, now()});
    m_hold.reset();
    contentChanged();
}

void MouseClickHighlightWindow::moveClickEffect(const QPointF& to) {
    if (!m_hold)
        return;
    m_hold->center = viewPosition(to);
    contentChanged();
}

void MouseClickHighlightWindow::setCursorHighlightEnabled(bool enabled, std::optional<QPointF> pointer) {
    if (enabled == m_halo.has_value())
        return;
    if (!enabled) {
        m_halo.reset();
        contentChanged();
        return;
    }
    // A new halo is hidden until a pointer position is known, so without `pointer` nothing is
    // drawn before the first moveCursorHighlight().
    m_halo = Halo{};
    if (pointer)
        moveCursorHighlight(*pointer);
}

void MouseClickHighlightWindow::moveCursorHighlight(const QPointF& to) {
    if (!m_halo)
        return;
    // The rectangle test needs the global point, while the stored centre is in window coordinates.
    m_halo->hidden = !CGRectMath::containsPoint(m_recordingRect, to);
    m_halo->center = viewPosition(to);
    contentChanged();
}

// Runs only when painting, so rippleCount() can still include ended rings until the next paint.
void MouseClickHighlightWindow::dropFinished(double time) {
    const double duration = std::max(m_config.animationDuration, 0.0);
    std::erase_if(m_ripples, [&](const Ripple& r) { return time >= r.begin + duration; });
    std::erase_if(m_fadingHolds, [&](const FadingHold& h) { return time >= h.fadeStart + holdOutSeconds; });
}

bool MouseClickHighlightWindow::isAnimating(double time) const {
    const double duration = std::max(m_config.animationDuration, 0.0);
    // A ring that has not begun yet also counts, which keeps the ticker running through the
    // stagger.
    const bool ripples = std::any_of(m_ripples.begin(), m_ripples.end(),
                                     [&](const Ripple& r) { return time < r.begin + duration; });
    const bool holds = std::any_of(m_fadingHolds.begin(), m_fadingHolds.end(),
                                   [&](const FadingHold& h) { return time < h.fadeStart + holdOutSeconds; });
    // A held ring moves only during its first 0.15 s; after that it stands still and needs no
    // ticks.
    return ripples || holds || (m_hold && time < m_hold->shownAt + holdInSeconds);
}

bool MouseClickHighlightWindow::showsSomething(double time) const {
    // The halo and a fully grown held ring are static, so isAnimating() alone would let the window
    // vanish under them.
    return (m_halo && !m_halo->hidden) || m_hold || isAnimating(time);
}

QRectF MouseClickHighlightWindow::contentBounds() const {
    // Rings that have ended are left out, whether or not a repaint has dropped them yet.
    const double time = now();
    const double duration = std::max(m_config.animationDuration, 0.0);
    QRectF bounds;
    const auto add = [&](const QPointF& center, double side) {
        const double r = side / 2 + m_config.ringWidth;
        bounds |= QRectF(center - QPointF(r, r), QSizeF(2 * r, 2 * r));
    };
    if (m_halo && !m_halo->hidden)
        add(m_halo->center, cursorHaloDiameter);
    for (const Ripple& ripple : m_ripples)
        if (time < ripple.begin + duration)
            add(ripple.center, m_config.highlightSize);
    if (m_hold)
        add(m_hold->center, m_config.holdCircleSize);
    for (const FadingHold& hold : m_fadingHolds)
        if (time < hold.fadeStart + holdOutSeconds)
            add(hold.center, m_config.holdCircleSize);
    return bounds;
}

void MouseClickHighlightWindow::paintContent(QPainter& painter, double time) {
    dropFinished(time);
    // The halo is painted first, so the rings lie on top of it.
    if (m_halo && !m_halo->hidden) {
        const double r = cursorHaloDiameter / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(cursorHaloColor());
        painter.drawEllipse(m_halo->center, r, r);
    }
    const QColor stroke = withAlpha(m_config.highlightColor, m_config.highlightOpacity);
    const double duration = std::max(m_config.animationDuration, 0.0);
    for (const Ripple& ripple : m_ripples) {
        const RingFrame frame = rippleFrame(time - ripple.begin, duration);
        drawRing(painter, ripple.center, m_config.highlightSize, m_config.ringWidth, stroke, frame.scale,
                 frame.opacity);
    }
    if (m_hold) {
        // Size and opacity share one eased value: halfway, at 0.075 s, it is 0.875, giving scale
        // 0.9375.
        const double in = easeOut((time - m_hold->shownAt) / holdInSeconds);
        drawRing(painter, m_hold->center, m_config.holdCircleSize, m_config.ringWidth, stroke, 0.5 + 0.5 * in,
                 in);
    }
    // Released rings fade at full size, starting from full opacity even if the press was too short
    // for them to grow in.
    for (const FadingHold& hold : m_fadingHolds)
        drawRing(painter, hold.center, m_config.holdCircleSize, m_config.ringWidth, stroke, 1,
                 1 - easeOut((time - hold.fadeStart) / holdOutSeconds));
}
