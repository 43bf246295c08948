#pragma once

#include "Services/Annotation/AnnotationToolType.h"

#include <QString>

#include <array>
#include <optional>

class AnnotateState;

// The two densities of the quick-properties strip and their sizes in points.
enum class QuickPropertiesDensity { regular, compact };

struct QuickPropertiesSizes {
    double rowSpacing;
    double horizontalPadding;
    double contextChipWidth;
    double groupSpacing;
    double controlButtonWidth;
    double sliderWidth;
    double selectionInfoWidth;
    double selectionStyleControlWidth;
    double selectionToolPickerWidth;
    double textSizeControlWidth;
    double strokeControlWidth;
    double cornerControlWidth;
    double opacityControlWidth;
    double rotationControlWidth;
    double watermarkTextControlWidth;
    double watermarkStyleControlWidth;
    double blurTypeControlWidth;
    // Favourites shown beside the colour button: stroke and fill, text background.
    int quickColorLimit;
    int textBackgroundQuickColorLimit;

    static QuickPropertiesSizes of(QuickPropertiesDensity density);
};

// The slots after the context chip, in the order the strip shows them.
enum class QuickPropertiesSlot {
    selectionInfo,
    selectionStyle,
    strokeColor,
    fillColor,
    textPresentation,
    textBackground,
    textFontSize,
    watermarkText,
    watermarkStyle,
    watermarkOpacity,
    watermarkRotation,
    blurType,
    autoRedact,
    spotlightOpacity,
    strokeWidth,
    cornerRadius,
    lineStyle,
    arrowStyle,
    textSnap,
};
inline constexpr int quickPropertiesSlotCount = 19;

struct QuickPropertiesSlotState {
    bool isVisible = false;
    bool isEnabled = false;
    bool showsLeadingDivider = false;
    bool operator==(const QuickPropertiesSlotState&) const = default;
};

// What the state says about the strip, read once per refresh.
struct QuickPropertiesFlags {
    qsizetype selectedCount = 0;
    std::optional<AnnotationToolType> tool;
    AnnotationToolType selectedTool = AnnotationToolType::selection;
    bool isAnnotateMode = true;
    bool showsSelectionStyle = false;
    bool hasImage = false;
    bool isRedactionScanning = false;
    bool isCropInteractionActive = false;
    bool strokeColor = false;
    bool fill = false;
    bool textPresentation = false;
    bool textBackground = false;
    bool textFontSize = false;
    bool watermark = false;
    bool blurType = false;
    bool spotlightOpacity = false;
    bool strokeWidth = false;
    bool cornerRadius = false;
    bool lineStyle = false;
    bool arrowStyle = false;
    bool highlighterTextSnapping = false;

    static QuickPropertiesFlags of(const AnnotateState& state);
};

// One whole row: the context chip and the nineteen slots.
struct QuickPropertiesRow {
    bool isIdle = false;
    QString chipIcon;
    QString chipTitle;
    bool chipIsSelectedItem = false;
    std::array<QuickPropertiesSlotState, quickPropertiesSlotCount> slots{};

    const QuickPropertiesSlotState& operator[](QuickPropertiesSlot slot) const { return slots[size_t(slot)]; }
};

// Which slots show, react and carry a divider, and what the chip says; `contextTitle` is the
// state's title of the active context.
QuickPropertiesRow quickPropertiesRow(const QuickPropertiesFlags& flags, const QString& contextTitle);
QuickPropertiesRow quickPropertiesRow(const AnnotateState& state);
