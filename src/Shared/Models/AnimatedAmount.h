#pragma once

#include <QObject>

class QVariantAnimation;

// A value that moves from where it is toward a target: eased out over a duration, or on a damped
// spring, which may overshoot a little before it settles. A change mid-way starts from the current
// value; an unanimated one lands at once. Frames come from Qt's animation clock, which runs only
// while some animation does, so a value at rest costs nothing.
class AnimatedAmount : public QObject {
    Q_OBJECT
public:
    struct Curve {
        // Seconds of an ease-out; 0 for a spring of `response` seconds and `damping` fraction.
        double duration = 0;
        double response = 0;
        double damping = 1;
    };
    static constexpr Curve easeOut(double seconds) { return {seconds, 0, 1}; }
    static constexpr Curve spring(double response, double damping) { return {0, response, damping}; }

    explicit AnimatedAmount(Curve curve, double initial = 0, QObject* parent = nullptr);

    void setTarget(double target, bool animated);
    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isAnimating() const;
    // How long a change runs, in seconds: the duration, or until the spring has come to rest.
    double seconds() const { return m_seconds; }

Q_SIGNALS:
    void changed();

private:
    double progress(double t) const;

    Curve m_curve;
    double m_seconds = 0;
    double m_from = 0;
    double m_to = 0;
    double m_value = 0;
    QVariantAnimation* m_clock = nullptr;
};
