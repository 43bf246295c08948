#include "SidebarSlider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Heard as a slider whose value is the one its owner shows, not the position.
class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(SidebarSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return slider()->spoken().number; }
    // Moved by the keys and the pointer, which write the document, not set from outside.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return slider()->spoken().maximum; }
    QVariant minimumValue() const override { return slider()->spoken().minimum; }
    QVariant minimumStepSize() const override { return slider()->spoken().unit; }

private:
    SidebarSlider* slider() const { return static_cast<SidebarSlider*>(widget()); }
};

QAccessibleInterface* sliderFactory(const QString&, QObject* object) {
    if (auto* slider = qobject_cast<SidebarSlider*>(object))
        return new SliderAccessible(slider);
    return nullptr;
}

} // namespace

SidebarSlider::SidebarSlider(const QString& accessibleName, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    // Before the name: naming makes the slider's accessible, which the factory must build.
    static const bool installed = [] {
        QAccessible::installFactory(&sliderFactory);
        return true;
    }();
    (void)installed;
    setRange(0, steps);
    setPageStep(steps / 10);
    setAccessibleName(accessibleName);
    // Focus from a click or Tab, never from the wheel.
    setFocusPolicy(Qt::StrongFocus);
}

int SidebarSlider::position(double value, double minimum, double maximum) {
    if (maximum <= minimum)
        return 0;
    const double t = std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
    return int(std::lround(t * steps));
}

double SidebarSlider::value(int position, double minimum, double maximum) {
    return minimum + (maximum - minimum) * position / steps;
}

bool SidebarSlider::passWheelUnlessFocused(QWidget* control, QWheelEvent* event) {
    if (control->hasFocus())
        return false;
    event->ignore();
    return true;
}

void SidebarSlider::wheelEvent(QWheelEvent* event) {
    if (passWheelUnlessFocused(this, event))
        return;
    QSlider::wheelEvent(event);
}

void SidebarSlider::setKeyUnit(double unit, double minimum, double maximum) {
    m_unit = unit;
    m_minimum = minimum;
    m_maximum = maximum;
}

double SidebarSlider::unitOf(double minimum, double maximum) {
    return maximum - minimum <= 1 ? 0.01 : 1;
}

void SidebarSlider::keyPressEvent(QKeyEvent* event) {
    int units = 0;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        units = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        units = -1;
        break;
    case Qt::Key_PageUp:
        units = 10;
        break;
    case Qt::Key_PageDown:
        units = -10;
        break;
    default:
        break;
    }
    if (units == 0) {
        QSlider::keyPressEvent(event);
        return;
    }
    // Shift, the keypad or any other modifier: the same step as the plain key, since a finer
    // one would move the value by less than it shows.
    if (isRightToLeft() && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left))
        units = -units;
    event->accept();
    if (m_unit <= 0 || m_maximum <= m_minimum) {
        // The owner's positions are its units: a single step is one, a page ten.
        const bool page = std::abs(units) == 10;
        triggerAction(units > 0 ? (page ? SliderPageStepAdd : SliderSingleStepAdd)
                                : (page ? SliderPageStepSub : SliderSingleStepSub));
        return;
    }
    // From the whole unit the value shows: a value a drag left between units lands on one.
    const double now = value(sliderPosition(), m_minimum, m_maximum);
    const double next = std::clamp((std::round(now / m_unit) + units) * m_unit, m_minimum, m_maximum);
    if (std::abs(next - now) < 1e-9)
        return;
    Q_EMIT keyStepped(next);
}

void SidebarSlider::setSpokenRange(double minimum, double maximum, double unit) {
    m_hasSpoken = true;
    m_spoken.minimum = minimum;
    m_spoken.maximum = maximum;
    m_spoken.unit = unit;
}

void SidebarSlider::setSpokenValue(double number, const QString& text) {
    m_hasSpoken = true;
    const bool changed = number != m_spoken.number;
    m_spoken.number = number;
    if (accessibleDescription() != text)
        setAccessibleDescription(text);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, number);
        QAccessible::updateAccessibility(&event);
    }
}

SidebarSlider::Spoken SidebarSlider::spoken() const {
    if (m_hasSpoken)
        return m_spoken;
    return {double(QSlider::value()), double(minimum()), double(maximum()), double(singleStep())};
}
