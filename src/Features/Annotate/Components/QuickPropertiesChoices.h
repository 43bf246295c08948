/*
 * Offers builder functions that each return a new chooser, a control whose chips read and write
 * through what the caller passes in. No parent is given to the control, so the caller has to place
 * it in a widget that will own it. Whatever the bindings reach must stay usable for as long as the
 * control can be clicked or refreshed.
 */
#pragma once

#include "Features/Annotate/Components/QuickPropertiesControls.h"
#include "Features/Annotate/State/AnnotateQuickBinding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/ArrowBendDirection.h"
#include "Services/Annotation/ArrowEndpointStyle.h"
#include "Services/Annotation/ArrowStyle.h"
#include "Services/Annotation/ArrowType.h"
#include "Services/Annotation/BlurType.h"
#include "Services/Annotation/LineDashStyle.h"
#include "Services/Annotation/TextPresentation.h"
#include "Services/Annotation/WatermarkStyle.h"

// The choosers of the quick-properties strip, each wired to the state's quick bindings.
namespace QuickPropertiesChoices {

// The spacing applies to the control as well as to each group in it.
struct Sizes {
    double buttonWidth;
    double groupSpacing;
};

QuickPropertiesChoiceControl* textPresentation(std::function<TextPresentation()> selected,
                                               std::function<void(TextPresentation)> onSelect, Sizes sizes);
QuickPropertiesChoiceControl* textSnap(const AnnotateQuickBinding<bool>& isEnabled, Sizes sizes);
QuickPropertiesChoiceControl* watermarkStyle(const AnnotateQuickBinding<WatermarkStyle>& selected,
                                             Sizes sizes);
QuickPropertiesChoiceControl* blurType(const AnnotateQuickBinding<BlurType>& selected, Sizes sizes);
// Takes the state itself because the chip runs an action on it; the state may be destroyed before
// the control.
QuickPropertiesChoiceControl* autoRedact(AnnotateState& state, Sizes sizes);
QuickPropertiesChoiceControl* lineStyle(const AnnotateQuickBinding<LineDashStyle>& selected, Sizes sizes);

struct ArrowBindings {
    AnnotateQuickBinding<ArrowStyle> style;
    AnnotateQuickBinding<ArrowType> type;
    AnnotateQuickBinding<ArrowBendDirection> bendDirection;
    AnnotateQuickBinding<ArrowEndpointStyle> startHead;
    AnnotateQuickBinding<ArrowEndpointStyle> endHead;
    // Both are called at each refresh, the first time while arrowStyle is still building, so they
    // must be set: calling an empty std::function throws.
    std::function<bool()> showsBendDirection;
    std::function<bool()> showsEndpoints;
};
QuickPropertiesChoiceControl* arrowStyle(const ArrowBindings& bindings, Sizes sizes);

// The bend chip's tooltip: "Flip bend: Normal" or "Flip bend: Reversed".
QString bendTooltip(ArrowBendDirection direction);

} // namespace QuickPropertiesChoices
