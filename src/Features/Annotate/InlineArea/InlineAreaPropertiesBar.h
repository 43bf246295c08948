#pragma once

#include "InlineAreaControlGeometry.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QList>
#include <QWidget>
#include <functional>

class InlineAreaColorSwatch;
class InlineAreaFontSizeCombo;
class InlineAreaPropertyButton;
class QLineEdit;
class SidebarSlider;

// The second panel of the compact toolbar: the properties of the current tool or of the selected
// annotations, one group of controls per kind. Every control writes straight into the drawing.
class InlineAreaPropertiesBar : public QWidget {
    Q_OBJECT
public:
    InlineAreaPropertiesBar(AnnotateState& state, AnnotateQuorPropertiesKind kind, double caretX,
                            InlineAreaEdge caretEdge, bool menuOpensUpward, InlineAreaEdge tooltipEdge,
                            ColorScheme scheme, QWidget* parent = nullptr);

    // Room for the caret beside the 40-point panel, on the caret's side.
    static constexpr double caretMargin = 6;

    AnnotateQuorPropertiesKind kind() const { return m_kind; }
    // The panel inside the widget, without the caret's room.
    QRectF panelRect() const;
    void setCaret(double caretX, InlineAreaEdge edge);
    QList<InlineAreaColorSwatch*> swatches() const { return m_swatches; }
    // The buttons of the group in order (dots, styles, effects, modes, shapes).
    QList<InlineAreaPropertyButton*> buttons() const;
    SidebarSlider* slider() const { return m_slider; }
    QLineEdit* watermarkField() const { return m_watermarkField; }
    InlineAreaFontSizeCombo* fontSizeCombo() const { return m_combo; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    AnnotateState& m_state;
    AnnotateQuorPropertiesKind m_kind;
    double m_caretX;
    InlineAreaEdge m_caretEdge;
    ColorScheme m_scheme;
    QList<std::pair<InlineAreaPropertyButton*, std::function<bool()>>> m_selectables;
    QList<InlineAreaColorSwatch*> m_swatches;
    InlineAreaPropertyButton* m_autoBlur = nullptr;
    InlineAreaFontSizeCombo* m_combo = nullptr;
    SidebarSlider* m_slider = nullptr;
    std::function<int()> m_sliderValue; // the slider's position for the value, which it also tells
    QLineEdit* m_watermarkField = nullptr;
    bool m_refreshing = false;
};
