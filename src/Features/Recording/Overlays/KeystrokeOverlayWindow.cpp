/*
 * Draws a badge with the latest keystroke over the recorded area and animates it from the clock.
 * showKeystroke() notes start times, and badgeAlpha() and badgeScale() work out the look for the
 * time that paintContent() is given. A new badge fades and grows in, a key pressed while it is
 * fully shown makes it pulse, and the fade-out begins at m_fadeOutAt. While the badge just stands,
 * isAnimating() is false, so the single-shot timer has to call contentChanged() when the fade-out
 * is due.
 */
#include "KeystrokeOverlayWindow.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

double eased(QEasingCurve::Type type, double progress) {
    return QEasingCurve(type).valueForProgress(std::clamp(progress, 0.0, 1.0));
}

} // namespace

KeystrokeOverlayWindow::KeystrokeOverlayWindow(const QRectF& recordingRect,
                                               const KeystrokeOverlayConfiguration& configuration,
                                               Environment environment)
    : RecordedOverlayWindow(recordingRect, std::move(environment)), m_config(configuration) {
    setObjectName(QStringLiteral("KeystrokeOverlayWindow"));
    setWindowTitle(QStringLiteral("Recording keystrokes"));
    // Rounded to whole pixels and at least 1, because QFont needs a pixel size above 0.
    m_font.setPixelSize(std::max(1, int(std::lround(m_config.fontSize))));
    m_font.setWeight(QFont::Medium);
    m_fadeOut.setSingleShot(true);
    m_fadeOut.setTimerType(Qt::PreciseTimer);
    connect(&m_fadeOut, &QTimer::timeout, this, [this] {
        // A timer may fire a little early; the fade starts on the clock's time, not before it,
        // or the window would stop repainting with the badge still shown.
        const double remaining = m_fadeOutAt - now();
        if (remaining > 0) {
            // Rounded up, so 0.4 ms left waits 1 ms; cut down to 0 it would fire again and again
            // until the time came.
            m_fadeOut.start(int(std::ceil(remaining * 1000)));
            return;
        }
        contentChanged();
    });
}

void KeystrokeOverlayWindow::showKeystroke(const QString& text) {
    const double time = now();
    m_text = text;
    const QFontMetricsF metrics(m_font);
    m_textSize = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    // Taken before m_alpha and m_fadeOutAt change below, since it is computed from them. A badge
    // caught at 0.5 in its fade-out comes back from 0.5 without a jump.
    const double alpha = badgeAlpha(time);
    if (alpha < 1) {
        m_alpha = {alpha, 1, time, fadeInSeconds, false};
        m_scaleInStart = time;
        // badgeScale() looks at the pulse first, so one left over would hide the growth.
        m_pulseStart = -1;
    } else {
        m_alpha = {1, 1, time, 0, false};
        m_pulseStart = time;
    }
    // One fade-out pending at a time: a new key moves it.
    m_fadeOutAt = time + m_config.displayDuration;
    // Starting a running QTimer restarts it. 1.5 s gives 1500 ms, and a negative duration counts
    // as 0.
    m_fadeOut.start(int(std::max(0.0, m_config.displayDuration) * 1000));
    contentChanged();
}

// Holds the first value before the ramp starts and the last one after it ends; a zero length
// switches at once. Halfway from 1 to 0 with easeIn, the eased progress is 0.25 and the result
// 0.75.
double KeystrokeOverlayWindow::rampValue(const AlphaRamp& ramp, double time) const {
    if (ramp.duration <= 0 || time >= ramp.start + ramp.duration)
        return time < ramp.start ? ramp.from : ramp.to;
    const double p = eased(ramp.easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad,
                           (time - ramp.start) / ramp.duration);
    return ramp.from + (ramp.to - ramp.from) * p;
}

double KeystrokeOverlayWindow::badgeAlpha(double time) const {
    // A negative m_fadeOutAt stands for no badge at all; isAnimating() reads it the same way.
    if (m_fadeOutAt < 0)
        return 0;
    if (time < m_fadeOutAt)
        return rampValue(m_alpha, time);
    // Starts from the alpha reached at m_fadeOutAt, so a display time shorter than the fade-in
    // does not make the badge jump to full strength first.
    const AlphaRamp out{rampValue(m_alpha, m_fadeOutAt), 0, m_fadeOutAt, fadeOutSeconds, true};
    return rampValue(out, time);
}

double KeystrokeOverlayWindow::badgeScale(double time) const {
    if (m_pulseStart >= 0 && time >= m_pulseStart && time < m_pulseStart + pulseSeconds) {
        // 1.0, 1.06, 1.0 at key times 0, 0.4, 1.
        const double p = eased(QEasingCurve::InOutQuad, (time - m_pulseStart) / pulseSeconds);
        // Rises over the first 0.4 of the eased progress and falls over the other 0.6: p = 0.2
        // gives 1.03 on the way up, p = 0.7 gives 1.03 on the way down.
        return p < 0.4 ? 1 + 0.06 * p / 0.4 : 1.06 - 0.06 * (p - 0.4) / 0.6;
    }
    if (m_scaleInStart >= 0 && time >= m_scaleInStart && time < m_scaleInStart + fadeInSeconds)
        return 0.9 + 0.1 * eased(QEasingCurve::OutQuad, (time - m_scaleInStart) / fadeInSeconds);
    return 1;
}

// Gives the unscaled frame, with y growing downwards. In an 800 x 600 window with offset 40, a 100
// x 30 badge sits at (350, 530) for bottomCenter and at (660, 40) for topRight.
QRectF KeystrokeOverlayWindow::badgeFrame() const {
    const QSizeF size(m_textSize.width() + 2 * horizontalPadding, m_textSize.height() + 2 * verticalPadding);
    const double d = m_config.edgeOffset;
    const double w = width(), h = height();
    // The values for bottomCenter; the other cases change only the coordinate that differs.
    double x = (w - size.width()) / 2, y = h - d - size.height();
    switch (m_config.position) {
    case KeystrokeOverlayPosition::bottomCenter:
        break;
    case KeystrokeOverlayPosition::bottomLeft:
        x = d;
        break;
    case KeystrokeOverlayPosition::bottomRight:
        x = w - d - size.width();
        break;
    case KeystrokeOverlayPosition::topCenter:
        y = d;
        break;
    case KeystrokeOverlayPosition::topLeft:
        x = d;
        y = d;
        break;
    case KeystrokeOverlayPosition::topRight:
        x = w - d - size.width();
        y = d;
        break;
    }
    return QRectF(QPointF(x, y), size);
}

bool KeystrokeOverlayWindow::isAnimating(double time) const {
    if (m_fadeOutAt < 0)
        return false;
    // Covers the growth as well, which shares its start and length with the fade-in. After a pulse
    // the ramp has length 0, so this is false.
    const bool fadingIn = time < m_alpha.start + m_alpha.duration;
    const bool pulsing = m_pulseStart >= 0 && time < m_pulseStart + pulseSeconds;
    const bool fadingOut = time >= m_fadeOutAt && time < m_fadeOutAt + fadeOutSeconds;
    return fadingIn || pulsing || fadingOut;
}

void KeystrokeOverlayWindow::paintContent(QPainter& painter, double time) {
    // Without a compositor no fade can show: a faint badge is left out of the shape altogether,
    // so the badge comes at full strength at once instead of a fifth into its fade-in.
    const bool fadingIn = time < m_alpha.start + m_alpha.duration && m_alpha.to > m_alpha.from;
    const double alpha = !isComposited() && fadingIn ? 1.0 : badgeAlpha(time);
    if (alpha <= 0 || m_text.isEmpty())
        return;
    const QRectF frame = badgeFrame();
    const double scale = badgeScale(time);
    painter.save();
    painter.setOpacity(alpha);
    // Scales grow from the middle of the badge.
    painter.translate(frame.center());
    painter.scale(scale, scale);
    // Moves the origin to the badge's top left corner, so background and text are laid out from
    // (0, 0) whatever the position and scale.
    painter.translate(-frame.width() / 2, -frame.height() / 2);
    QPainterPath background;
    background.addRoundedRect(QRectF(QPointF(), frame.size()), badgeCornerRadius, badgeCornerRadius);
    painter.fillPath(background, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.85f));
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    // One point above the vertical centre.
    const QRectF textRect(horizontalPadding, verticalPadding - 1, m_textSize.width(), m_textSize.height());
    // TextDontClip keeps glyphs whole where they reach beyond the measured size.
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextDontClip, m_text);
    painter.restore();
}
