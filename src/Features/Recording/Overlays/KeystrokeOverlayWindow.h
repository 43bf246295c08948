#pragma once

#include "KeystrokeOverlayConfiguration.h"
#include "RecordedOverlayWindow.h"

#include <QFont>
#include <QTimer>

// The one keystroke badge of a recording, at a corner or edge centre of the recorded rectangle.
// It scales in with a key, pulses on the next ones, and fades out `displayDuration` after the last.
class KeystrokeOverlayWindow : public RecordedOverlayWindow {
    Q_OBJECT
public:
    static constexpr double horizontalPadding = 14;
    static constexpr double verticalPadding = 8;
    static constexpr double badgeCornerRadius = 8;
    static constexpr double fadeInSeconds = 0.15;
    static constexpr double pulseSeconds = 0.12;
    static constexpr double fadeOutSeconds = 0.4;

    KeystrokeOverlayWindow(const QRectF& recordingRect, const KeystrokeOverlayConfiguration& configuration,
                           Environment environment);

    const KeystrokeOverlayConfiguration& config() const { return m_config; }
    void showKeystroke(const QString& text);

    QString text() const { return m_text; }
    // The badge in window coordinates at its full size.
    QRectF badgeFrame() const;
    double badgeAlpha(double time) const;
    double badgeScale(double time) const;

protected:
    void paintContent(QPainter& painter, double time) override;
    bool isAnimating(double time) const override;
    // The badge at its largest, while it pulses.
    QRectF contentBounds() const override {
        const QRectF frame = badgeFrame();
        return m_text.isEmpty() ? QRectF()
                                : frame.adjusted(-frame.width() * 0.04, -frame.height() * 0.04,
                                                 frame.width() * 0.04, frame.height() * 0.04);
    }
    bool showsSomething(double time) const override {
        return !m_text.isEmpty() && (badgeAlpha(time) > 0 || isAnimating(time));
    }

private:
    struct AlphaRamp {
        double from = 0, to = 0, start = 0, duration = 0;
        bool easeIn = false;
    };
    double rampValue(const AlphaRamp& ramp, double time) const;

    KeystrokeOverlayConfiguration m_config;
    QFont m_font;
    QString m_text;
    QSizeF m_textSize;
    AlphaRamp m_alpha;
    double m_scaleInStart = -1;
    double m_pulseStart = -1;
    double m_fadeOutAt = -1;
    QTimer m_fadeOut;
};
