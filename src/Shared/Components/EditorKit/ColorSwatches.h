#pragma once

#include "Shared/Extensions/Binding.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>

class ColorPaletteStore;
class CustomColorPickerPanel;

// The round colour samples of the colour grids and popovers.
namespace ColorSwatchPainting {
// A disc of `color` (empty when it is clear) with an inner ring: the accent colour 2 points wide
// when selected, else the secondary colour at 35 %. A clear colour carries the "slash.circle"
// marker at `markerSize` points, and an outline of its own when `outlinesClear` is set.
void paintCircle(QPainter& p, const QRectF& rect, const QColor& color, bool isSelected, double markerSize,
                 bool outlinesClear = false);
// The clear colour's "slash.circle" marker at `markerSize` points, centred in `rect`.
void paintClearMarker(QPainter& p, const QRectF& rect, double markerSize);
// The dashed "add a colour" disc with its plus.
void paintAdd(QPainter& p, const QRectF& rect, double plusSize, double ringOpacity = 0.45);
// The delete badge: a white cross on a secondary disc over a small backing disc.
void paintDeleteBadge(QPainter& p, const QRectF& rect, double backingSide);
} // namespace ColorSwatchPainting

// A passive sample of the grids: `size` points across, or without a size the square its cell
// offers.
class ColorSample : public QWidget {
    Q_OBJECT
public:
    explicit ColorSample(std::optional<double> size, QWidget* parent = nullptr);
    std::optional<double> size() const { return m_size; }
    bool hasHeightForWidth() const override { return !m_size; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;

private:
    std::optional<double> m_size;
};

// A colour sample. With a size it draws its own ring; without one it takes the swatch look of
// the design tokens (outline, hover growth).
class ColorSwatchCircle : public ColorSample {
    Q_OBJECT
public:
    ColorSwatchCircle(QColor color, bool isSelected, std::optional<double> size, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    bool isSelected() const { return m_isSelected; }
    void set(QColor color, bool isSelected);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
    bool m_isSelected;
};

// The dashed "add a colour" sample.
class AddColorSwatch : public ColorSample {
    Q_OBJECT
public:
    using ColorSample::ColorSample;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A swatch of the grids; with `onDelete` it carries a delete badge over its top-trailing corner,
// whose click deletes and does not choose.
class ColorSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatchButton(QColor color, bool isSelected, std::optional<double> size,
                      std::function<void()> onDelete, std::function<void()> action,
                      QWidget* parent = nullptr);
    QColor color() const { return m_swatch->color(); }
    bool isSelected() const { return m_swatch->isSelected(); }
    ColorSwatchCircle* swatch() const { return m_swatch; }
    QAbstractButton* deleteButton() const { return m_delete; }
    // Symbol sizes for a swatch of `size`: the cross, its backing disc, the plus, the clear marker.
    static double deleteCrossSize(std::optional<double> size);
    static double deleteBackingSize(std::optional<double> size);
    static double plusSize(std::optional<double> size);
    static double clearMarkerSize(std::optional<double> size);

    bool hasHeightForWidth() const override { return !m_size; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override;

private:
    std::optional<double> m_size;
    ColorSwatchCircle* m_swatch;
    QAbstractButton* m_delete = nullptr;
};

// The button that ends a colour grid: it opens the custom colour panel in a popover and runs a
// draft. While the draft is open the host's selected colour follows it; Apply keeps it and adds it
// to the custom colours, anything else that closes the popover puts the remembered colour back.
class CustomColorPickerControl : public QAbstractButton {
    Q_OBJECT
public:
    CustomColorPickerControl(Binding<QColor> selectedColor, Binding<QColor> draftColor,
                             std::optional<double> swatchSize, ColorPaletteStore& paletteStore,
                             QWidget* parent = nullptr);
    ~CustomColorPickerControl() override;

    bool showsPicker() const { return m_popover != nullptr; }
    QWidget* popover() const { return m_popover; }
    CustomColorPickerPanel* panel() const;
    std::optional<QColor> originalSelectedColor() const { return m_originalSelectedColor; }
    // The host's selected colour changed: the draft follows unless the colour is clear.
    void selectedColorChanged();

    void beginCustomColorDraft();
    void cancelCustomColorDraft();
    void cancelCustomColorDraftIfNeeded();
    void applyCustomColorDraft();

    QSize sizeHint() const override;

    bool hasHeightForWidth() const override { return !m_swatchSize; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void syncDraftColor(const QColor& color);
    void closePopover();
    // The face: the draft as a selected swatch while the popover is open, else the add swatch.
    void updateLabel();

    Binding<QColor> m_selectedColor;
    Binding<QColor> m_draftColor;
    std::optional<double> m_swatchSize;
    ColorPaletteStore& m_store;
    std::optional<QColor> m_originalSelectedColor;
    QPointer<QWidget> m_popover;
    ColorSwatchCircle* m_draftFace;
    AddColorSwatch* m_addFace;
};
