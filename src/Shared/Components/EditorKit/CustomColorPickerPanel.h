#pragma once

#include "Shared/Extensions/Binding.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QPushButton;

// 0 for a value at most 0, 1 above 1, anything else (not-a-number included) unchanged.
double clamped(double value);

// Hue, saturation, brightness and opacity, each kept in 0…1; hue 0 and 1 are both red.
struct HSBAColor {
    double hue = 0;
    double saturation = 1;
    double brightness = 1;
    double alpha = 1;

    HSBAColor(double hue, double saturation, double brightness, double alpha);
    // An sRGB colour's components; opaque red for a colour that does not convert. A grey's
    // undefined hue reads as 0.
    explicit HSBAColor(const QColor& color);
    QColor color() const;
    bool operator==(const HSBAColor&) const = default;
};

// The saturation and brightness square: a press or drag at a point picks both.
class ColorSpectrumField : public QWidget {
    Q_OBJECT
public:
    ColorSpectrumField(HSBAColor& hsba, std::function<void()> onChange, QWidget* parent = nullptr);
    // What a pointer at `location` in a field of `size` picks: saturation, then brightness.
    static std::pair<double, double> valuesAt(QPointF location, QSizeF size);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    void updateHSBA(QPointF location);

    HSBAColor& m_hsba;
    std::function<void()> m_onChange;
};

// The hue and opacity tracks: a capsule with a round thumb; a press or drag at x picks x / width.
class ColorTrackSlider : public QWidget {
    Q_OBJECT
public:
    enum class Kind { hue, alpha };
    ColorTrackSlider(Kind kind, HSBAColor& hsba, std::function<void()> onChange, QWidget* parent = nullptr);

    static double valueAt(double x, double width);
    // Where the thumb's leading edge stands for `value` on a track `width` wide.
    static double thumbLeading(double value, double width);
    static constexpr double thumbSide = 14;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    void pick(double x);

    Kind m_kind;
    HSBAColor& m_hsba;
    std::function<void()> m_onChange;
};

// Mixes a colour by hue, saturation, brightness and opacity. Every movement writes the host's draft
// and selected colours, so whatever shows the selection follows live; Cancel and Apply only call
// the host, which decides what is kept.
class CustomColorPickerPanel : public QWidget {
    Q_OBJECT
public:
    CustomColorPickerPanel(Binding<QColor> selectedColor, Binding<QColor> draftColor,
                           std::function<void()> onCancel, std::function<void()> onApply,
                           QWidget* parent = nullptr);

    const HSBAColor& hsba() const { return m_hsba; }
    ColorSpectrumField* spectrumField() const { return m_spectrum; }
    ColorTrackSlider* hueSlider() const { return m_hue; }
    ColorTrackSlider* alphaSlider() const { return m_alpha; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* applyButton() const { return m_apply; }
    // Apply is offered while the draft is not clear.
    void updateApplyEnabled();

protected:
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void applyDraftColor();
    void syncHSBA(const QColor& color);

    Binding<QColor> m_selectedColor;
    Binding<QColor> m_draftColor;
    std::function<void()> m_onCancel;
    std::function<void()> m_onApply;
    HSBAColor m_hsba;
    ColorSpectrumField* m_spectrum;
    ColorTrackSlider* m_hue;
    ColorTrackSlider* m_alpha;
    QPushButton* m_cancel;
    QPushButton* m_apply;
};
