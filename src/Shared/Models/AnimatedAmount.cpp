#include "AnimatedAmount.h"

#include "SpringMotion.h"

#include <QVariantAnimation>
#include <cmath>

namespace {

double easeOutCubic(double t, double duration) {
    if (!(t > 0))
        return 0;
    if (t >= duration)
        return 1;
    const double x = 1 - t / duration;
    return 1 - x * x * x;
}

} // namespace

AnimatedAmount::AnimatedAmount(Curve curve, double initial, QObject* parent)
    : QObject(parent), m_curve(curve), m_from(initial), m_to(initial), m_value(initial),
      m_clock(new QVariantAnimation(this)) {
    if (m_curve.duration > 0) {
        m_seconds = m_curve.duration;
    } else {
        // Settles well within a few seconds for any spring the views use.
        m_seconds = 0.001;
        while (m_seconds < 5 && !SpringMotion::settled(m_seconds, m_curve.response, m_curve.damping))
            m_seconds += 0.001;
    }
    // The clock runs linearly through the seconds; the curve is applied here, so that a change
    // mid-way can start from the current value.
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(m_seconds);
    m_clock->setDuration(int(std::ceil(m_seconds * 1000)));
    connect(m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        m_value = m_from + (m_to - m_from) * progress(t.toDouble());
        Q_EMIT changed();
    });
    connect(m_clock, &QVariantAnimation::finished, this, [this] {
        m_value = m_to;
        Q_EMIT changed();
    });
}

double AnimatedAmount::progress(double t) const {
    if (t >= m_seconds)
        return 1;
    if (m_curve.duration > 0)
        return easeOutCubic(t, m_curve.duration);
    return SpringMotion::position(t, m_curve.response, m_curve.damping);
}

bool AnimatedAmount::isAnimating() const {
    return m_clock->state() != QAbstractAnimation::Stopped;
}

void AnimatedAmount::setTarget(double target, bool animated) {
    if (target == m_to && (isAnimating() || m_value == target))
        return;
    m_clock->stop();
    m_from = m_value;
    m_to = target;
    if (!animated || m_value == target)
        m_value = target;
    else
        m_clock->start();
    // Also at the start of a change: a view may need to show what is about to move.
    Q_EMIT changed();
}
