#pragma once

#include "InlineAreaControlGeometry.h"
#include "InlineAreaHoverButton.h"

#include "Features/Annotate/Models/AnnotateQuorColor.h"
#include "Features/Annotate/Models/AnnotateQuorTextStyle.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <functional>
#include <optional>

class InlineAreaTooltip;

// A square button of the properties bar: a drawn label on the selected or hovered background,
// with a delayed tooltip. At least 28 points wide.
class InlineAreaPropertyButton : public InlineAreaHoverButton {
    Q_OBJECT
public:
    using LabelPainter = std::function<void(QPainter&, const QRectF& bounds, const QColor& iconColor)>;

    InlineAreaPropertyButton(const QString& tooltip, InlineAreaEdge tooltipEdge, ColorScheme scheme,
                             LabelPainter label, std::optional<double> width = 28, QWidget* parent = nullptr);
    InlineAreaTooltip& tooltip() const { return *m_tooltip; }

protected:
    void paintEvent(QPaintEvent*) override;
    void hoverChanged(bool hovering) override;

private:
    LabelPainter m_label;
    InlineAreaTooltip* m_tooltip;
};

// One palette colour: an 18-point tile, checked when it is the current colour.
class InlineAreaColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    InlineAreaColorSwatch(AnnotateQuorColor color, QWidget* parent = nullptr);
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }
    AnnotateQuorColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AnnotateQuorColor m_color;
    bool m_marked = false;
};

// The letter T as a text style shows it: plain, on a coloured tile, or hollow with a rim.
namespace InlineAreaTextStyleGlyph {
void paint(QPainter& p, const QRectF& bounds, AnnotateQuorTextStyle style, const QColor& color,
           const QColor& panel);
} // namespace InlineAreaTextStyleGlyph

// The current font size with a drop-down list of the offered sizes; it neither clamps nor snaps.
class InlineAreaFontSizeCombo : public QAbstractButton {
    Q_OBJECT
public:
    InlineAreaFontSizeCombo(double fontSize, bool opensUpward, ColorScheme scheme,
                            std::function<void(double)> onSelect, QWidget* parent = nullptr);
    ~InlineAreaFontSizeCombo() override;
    static QString faceText(double fontSize);
    bool isOpen() const { return m_menu != nullptr; }
    QWidget* menu() const { return m_menu; }
    // The size the menu shows in blue: the offered size within half a point, if any.
    static std::optional<double> highlightedSize(double fontSize);

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void toggle();

    double m_fontSize;
    bool m_opensUpward;
    ColorScheme m_scheme;
    std::function<void(double)> m_onSelect;
    QPointer<QWidget> m_menu;
};

// The caret that joins the properties bar to the toolbar button it belongs to.
namespace InlineAreaCaretShape {
QPainterPath path(const QRectF& rect, double caretX, InlineAreaEdge edge);
} // namespace InlineAreaCaretShape
