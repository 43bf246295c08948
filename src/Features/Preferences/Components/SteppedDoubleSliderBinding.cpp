/*
 * Maps a double setting onto integer slider positions through a resolution. A move is multiplied
 * back into a value, stepped and stored; a stored value is clamped and divided into a position,
 * without being rewritten.
 */
#include "SteppedDoubleSliderBinding.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Extensions/SteppedBinding.h"

#include <QSlider>
#include <cmath>

SteppedDoubleSliderBinding::SteppedDoubleSliderBinding(UserDefaults& defaults, const Setting<double>& setting,
                                                       double lower, double upper, double step,
                                                       double resolution, QSlider* slider)
    : SettingBinding(defaults, setting.name(), slider), m_slider(slider), m_default(setting.defaultValue),
      m_lower(lower), m_upper(upper), m_step(step), m_resolution(resolution) {
    // A range of 0.5 to 2.0 at resolution 0.05 gives positions 10 to 40. Rounding matters because
    // 0.3 / 0.1 falls just below 3 and would truncate to 2.
    m_slider->setRange(int(std::lround(lower / resolution)), int(std::lround(upper / resolution)));
    // Needs the range, which would otherwise limit the position shown, and comes before the
    // connection so that setting up stores nothing.
    start();
    const Binding<double> target =
        stepped(Binding<double>{[this] { return value(); }, [this](double v) { store(v); }}, m_step, m_lower,
                m_upper);
    connect(m_slider, &QSlider::valueChanged, this,
            [this, target](int position) { target(double(position) * m_resolution); });
}

double SteppedDoubleSliderBinding::value() const {
    return m_defaults.optionalDouble(key()).value_or(m_default);
}

double SteppedDoubleSliderBinding::valueFor(int position) const {
    return steppedValue(double(position) * m_resolution, m_step, m_lower, m_upper);
}

std::optional<QVariant> SteppedDoubleSliderBinding::showStored() {
    const double stored = value();
    // A value that is not a number sits at the start; the slider clamps the rest.
    const double clamped = std::isfinite(stored) ? std::clamp(stored, m_lower, m_upper) : m_lower;
    const int position = int(std::lround(clamped / m_resolution));
    if (m_slider->value() == position)
        return std::nullopt;
    m_slider->setValue(position);
    // The value as stored, even when the slider shows it clamped.
    return stored;
}
