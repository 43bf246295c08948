#pragma once

#include "Shared/Components/EditorKit/SidebarSlider.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AnnotateMockupState;
class QAbstractButton;
class QLabel;

// A labelled slider bound straight to one mockup value: each move writes it. The value is shown
// with a fixed number of decimals and a full stop, whatever the process locale.
class MockupSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = SidebarSlider::steps;

    MockupSlider(const QString& label, double minimum, double maximum, int decimals, const QString& suffix,
                 std::function<double()> value, std::function<void(double)> write, QWidget* parent = nullptr);
    void refresh();
    void moveTo(double value);
    QLabel* valueLabel() const { return m_valueLabel; }
    SidebarSlider* slider() const { return m_slider; }

    // "%.Nf" followed by `suffix`, locale-free: -45 with one decimal and "°" is "-45.0°".
    static QString format(double value, int decimals, const QString& suffix = {});

private:
    double m_minimum;
    double m_maximum;
    int m_decimals;
    QString m_suffix;
    std::function<double()> m_value;
    std::function<void(double)> m_write;
    QLabel* m_valueLabel;
    SidebarSlider* m_slider;
    bool m_moving = false;
};

// The sidebar's mockup controls: rotation about the three axes, perspective depth and a reset.
// They follow every mockup change of the document.
class MockupControlsSection : public QWidget {
    Q_OBJECT
public:
    explicit MockupControlsSection(AnnotateMockupState& mockup, QWidget* parent = nullptr);
    void refresh();
    const QList<MockupSlider*>& sliders() const { return m_sliders; }
    QAbstractButton* resetButton() const { return m_reset; }

private:
    QPointer<AnnotateMockupState> m_mockup;
    QList<MockupSlider*> m_sliders;
    QAbstractButton* m_reset;
};
