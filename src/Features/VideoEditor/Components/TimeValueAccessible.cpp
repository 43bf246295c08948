/*
 * Makes a widget that is also a TimeValueControl readable as a slider. Once install has registered
 * the factory, Qt calls it for an object and gets a TimeAccessible that reads the control afresh
 * on each query. notifyChanged is the other direction: the control's owner calls it after a
 * change, and the event carries the new seconds.
 */
#include "Features/VideoEditor/Components/TimeValueAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

class TimeAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    TimeAccessible(QWidget* widget, const TimeValueControl& control)
        : QAccessibleWidget(widget, QAccessible::Slider), m_control(control) {}

    // Through void* the compiler can no longer adjust the pointer between the two bases, so the
    // cast to the value interface has to happen here.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return m_control.accessibleSeconds(); }
    // Moved by the keys, not set from outside.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return m_control.accessibleMaximumSeconds(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    // The same object as the widget, seen through its other base.
    const TimeValueControl& m_control;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A cross-cast between unrelated bases, null for ordinary widgets.
    if (const auto* control = dynamic_cast<const TimeValueControl*>(widget))
        return new TimeAccessible(widget, *control);
    return nullptr;
}

} // namespace

namespace TimeValueAccessible {

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

void notifyChanged(QWidget* control) {
    const auto* time = dynamic_cast<const TimeValueControl*>(control);
    if (!time || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(control, time->accessibleSeconds());
    QAccessible::updateAccessibility(&event);
}

} // namespace TimeValueAccessible
