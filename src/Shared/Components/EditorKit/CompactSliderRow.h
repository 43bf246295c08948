#pragma once

#include "SidebarSlider.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// The sidebar's labelled slider with a typed-value field; a fraction (a range of at most 1) is
// shown and typed as a whole number of percent (its sign would not fit the field) and heard as a
// percentage, anything else as a whole number. While the thumb moves only the preview
// hook hears of it; the value is written once, at release, or when a typed number is applied.
class CompactSliderRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = SidebarSlider::steps;

    CompactSliderRow(const QString& label, double minimum, double maximum, std::function<double()> value,
                     std::function<void(double)> commit, std::function<void(bool, double)> onDragging = {},
                     QWidget* parent = nullptr);

    // The document's value changed elsewhere: shown unless a drag is in progress.
    void refresh();

    double localValue() const { return m_localValue; }
    bool isDragging() const { return m_isDragging; }
    SidebarSlider* slider() const { return m_slider; }
    QLineEdit* field() const { return m_field; }

    // The thumb grabbed, moved and released.
    void beginDrag();
    void dragTo(double value);
    void endDrag();
    // The field's text read and applied, as Return and focus loss do.
    void applyTextValue();

    // A number in the C locale's notation over the whole text ("1e2" yes; " 5", "5,0", "nan" no).
    static std::optional<double> parseNumber(const QString& text);
    // Rounded to a whole number, as "%.0f" prints it, whatever the process locale.
    static QString formatWhole(double value);

private:
    void setLocalValue(double value);
    int sliderPosition(double value) const;
    double shownNumber(double value) const;
    QString shownText(double value) const;

    double m_minimum;
    double m_maximum;
    bool m_percent;
    std::function<double()> m_value;
    std::function<void(double)> m_commit;
    std::function<void(bool, double)> m_onDragging;
    double m_localValue = 0;
    bool m_isDragging = false;
    bool m_movingSlider = false;
    SidebarSlider* m_slider;
    QLineEdit* m_field;
};
