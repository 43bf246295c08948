/*
 * Turns the annotation state into a plain description of the quick-properties strip: its sizes for
 * a density, and for each slot whether it shows, reacts and has a divider before it. The state is
 * first copied into a flags struct, and the row is then computed from those flags and a title
 * alone, so the rules run without a live state. Most slots come from one table of rules evaluated
 * over an ordered chain of supported properties; the rest are set one by one. The chain's order
 * matters, because a divider depends on which properties come earlier.
 */
#include "QuickPropertiesLayout.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Shared/Localization/Texts/Annotate.h"
#include "Shared/Localization/Texts/AnnotateContext.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Styles/DesignTokens.h"

QuickPropertiesSizes QuickPropertiesSizes::of(QuickPropertiesDensity density) {
    // Nine blur types of one button each, 5 points apart, after the group's label.
    const auto blurWidth = [](double base, double button) { return base + button * 9 + 5 * 8; };
    // The blur control is 48 + 28 * 9 + 5 * 8 = 340 points wide here, and 40 + 24 * 9 + 40 = 296
    // in the compact density. A change to the button width or the number of blur types has to go
    // through blurWidth to stay in step.
    if (density == QuickPropertiesDensity::regular)
        return {.rowSpacing = 12,
                .horizontalPadding = Spacing::md,
                .contextChipWidth = 30,
                .groupSpacing = Spacing::sm,
                .controlButtonWidth = 28,
                .sliderWidth = 96,
                .selectionInfoWidth = 108,
                .selectionStyleControlWidth = 224,
                .selectionToolPickerWidth = 176,
                .textSizeControlWidth = 184,
                .strokeControlWidth = 184,
                .cornerControlWidth = 190,
                .opacityControlWidth = 220,
                .rotationControlWidth = 232,
                .watermarkTextControlWidth = 210,
                .watermarkStyleControlWidth = 142,
                .blurTypeControlWidth = blurWidth(48, 28),
                .quickColorLimit = 4,
                .textBackgroundQuickColorLimit = 3};
    // Any density other than regular ends here, so a new enum value would get the compact sizes
    // until it has a branch of its own.
    return {.rowSpacing = 6,
            .horizontalPadding = 10,
            .contextChipWidth = 30,
            .groupSpacing = 6,
            .controlButtonWidth = 24,
            .sliderWidth = 56,
            .selectionInfoWidth = 76,
            .selectionStyleControlWidth = 192,
            .selectionToolPickerWidth = 148,
            .textSizeControlWidth = 146,
            .strokeControlWidth = 146,
            .cornerControlWidth = 154,
            .opacityControlWidth = 184,
            .rotationControlWidth = 196,
            .watermarkTextControlWidth = 158,
            .watermarkStyleControlWidth = 124,
            .blurTypeControlWidth = blurWidth(40, 24),
            .quickColorLimit = 2,
            .textBackgroundQuickColorLimit = 1};
}

// Gathers everything the row needs in one pass. The designated initializers must keep the order in
// which the struct declares its fields, or C++ rejects them.
QuickPropertiesFlags QuickPropertiesFlags::of(const AnnotateState& s) {
    return {.selectedCount = s.quickPropertiesSelectedAnnotationCount(),
            .tool = s.quickPropertiesTool(),
            .selectedTool = s.toolStyle().selectedTool(),
            .isAnnotateMode = s.viewport().editorMode() == AnnotateEditorMode::annotate,
            .showsSelectionStyle = s.quickPropertiesShowsSelectionStyle(),
            .hasImage = s.hasImage(),
            .isRedactionScanning = s.imageTasks().isSensitiveRedactionScanning(),
            .isCropInteractionActive = s.isCropInteractionActive(),
            .strokeColor = s.quickPropertiesSupportsStrokeColor(),
            .fill = s.quickPropertiesSupportsFill(),
            .textPresentation = s.quickPropertiesSupportsTextPresentation(),
            .textBackground = s.quickPropertiesSupportsTextBackground(),
            .textFontSize = s.quickPropertiesSupportsTextFontSize(),
            .watermark = s.quickPropertiesSupportsWatermark(),
            .blurType = s.quickPropertiesSupportsBlurType(),
            .spotlightOpacity = s.quickPropertiesSupportsSpotlightOpacity(),
            .strokeWidth = s.quickPropertiesSupportsStrokeWidth(),
            .cornerRadius = s.quickPropertiesSupportsCornerRadius(),
            .lineStyle = s.quickPropertiesSupportsLineStyle(),
            .arrowStyle = s.quickPropertiesSupportsArrowStyle(),
            .highlighterTextSnapping = s.quickPropertiesSupportsHighlighterTextSnapping()};
}

namespace {

using Slot = QuickPropertiesSlot;

// The property chain that decides the dividers, in the strip's order.
enum class Link {
    // The values index the chain array in quickPropertiesRow, so a link added or moved here must
    // be added or moved there at the same position.
    strokeColor,
    fill,
    textPresentation,
    textBackground,
    textFontSize,
    watermark,
    blurType,
    spotlightOpacity,
    strokeWidth,
    cornerRadius,
    lineStyle,
    arrowStyle,
    // Not a property: it sizes the chain array, and passed to earlierThan it means "any link at
    // all".
    count
};

struct SlotRule {
    Slot slot;
    Link supportedBy;
    // Differs from supportedBy for textPresentation only: that slot shows when text presentation
    // is supported but reacts only when text background is supported too.
    Link enabledBy;
    // The named link itself does not count. With only the watermark supported, watermarkText names
    // watermark and gets no divider, while watermarkStyle names blurType, so the watermark counts
    // as earlier and a divider appears between the two.
    Link dividerAfter; // the divider shows when a link before this one is supported
};

// The slots that follow the chain's own rule; the others are special-cased below.
constexpr std::array kChainSlots{
    SlotRule{Slot::textPresentation, Link::textPresentation, Link::textBackground, Link::textPresentation},
    SlotRule{Slot::textBackground, Link::textBackground, Link::textBackground, Link::textBackground},
    SlotRule{Slot::textFontSize, Link::textFontSize, Link::textFontSize, Link::textFontSize},
    SlotRule{Slot::watermarkText, Link::watermark, Link::watermark, Link::watermark},
    SlotRule{Slot::watermarkStyle, Link::watermark, Link::watermark, Link::blurType},
    SlotRule{Slot::watermarkOpacity, Link::watermark, Link::watermark, Link::blurType},
    SlotRule{Slot::watermarkRotation, Link::watermark, Link::watermark, Link::blurType},
    SlotRule{Slot::blurType, Link::blurType, Link::blurType, Link::blurType},
    SlotRule{Slot::spotlightOpacity, Link::spotlightOpacity, Link::spotlightOpacity, Link::spotlightOpacity},
    SlotRule{Slot::strokeWidth, Link::strokeWidth, Link::strokeWidth, Link::strokeWidth},
    SlotRule{Slot::cornerRadius, Link::cornerRadius, Link::cornerRadius, Link::cornerRadius},
    SlotRule{Slot::lineStyle, Link::lineStyle, Link::lineStyle, Link::lineStyle},
    SlotRule{Slot::arrowStyle, Link::arrowStyle, Link::arrowStyle, Link::arrowStyle},
};

} // namespace

// Every slot starts hidden, disabled and without a divider, so a branch sets only what differs
// from that.
QuickPropertiesRow quickPropertiesRow(const QuickPropertiesFlags& f, const QString& contextTitle) {
    QuickPropertiesRow row;
    auto& slots = row.slots;
    // Slots are found by their enum value, which is why the slot count in the header has to match
    // the number of enum values.
    const auto at = [&](Slot s) -> QuickPropertiesSlotState& { return slots[size_t(s)]; };

    // With neither a selected annotation nor a tool, the strip is idle: the chip describes the
    // selection tool or the defaults, and the selection style is the one slot that can show.
    if (f.selectedCount == 0 && !f.tool) {
        row.isIdle = true;
        const bool selection = f.selectedTool == AnnotationToolType::selection;
        row.chipIcon =
            selection ? icon(AnnotationToolType::selection) : QStringLiteral("slider.horizontal.3");
        row.chipTitle = selection ? L10n::Annotate::selectionTool()
                                  : L10n::AnnotateContext::defaults(L10n::AnnotateUI::annotation());
        // The order is visible, enabled, leading divider. Outside annotate mode the style still
        // shows but does not react.
        at(Slot::selectionStyle) = {f.showsSelectionStyle, f.isAnnotateMode, false};
        return row;
    }

    row.chipIcon = f.tool ? icon(*f.tool) : QStringLiteral("slider.horizontal.3");
    row.chipTitle = contextTitle;
    row.chipIsSelectedItem = f.selectedCount > 0;

    // Must list the flags in the order of Link. A missing entry would still compile and read as
    // false at the end, shifting the meaning of the links after the gap.
    const std::array<bool, size_t(Link::count)> chain{
        f.strokeColor,  f.fill,         f.textPresentation, f.textBackground,
        f.textFontSize, f.watermark,    f.blurType,         f.spotlightOpacity,
        f.strokeWidth,  f.cornerRadius, f.lineStyle,        f.arrowStyle};
    const auto supported = [&](Link l) { return chain[size_t(l)]; };
    const auto earlierThan = [&](Link l) {
        // Strictly before the link: with only strokeColor and strokeWidth supported, strokeWidth
        // gets a divider because of strokeColor, but strokeColor would not get one from itself.
        for (size_t i = 0; i < size_t(l); ++i)
            if (chain[i])
                return true;
        return false;
    };

    // The style gives way to the concrete controls. Text presentation and spotlight opacity are
    // not part of the test, so support for either of them alone leaves the style visible.
    const bool showsStyle = f.showsSelectionStyle && !f.strokeColor && !f.fill && !f.textBackground &&
                            !f.textFontSize && !f.watermark && !f.blurType && !f.strokeWidth &&
                            !f.cornerRadius && !f.lineStyle && !f.arrowStyle;
    const bool showsInfo = f.selectedCount > 0 && showsStyle;
    at(Slot::selectionInfo) = {showsInfo, true, false};
    // The info slot is the only thing that can stand before the style, so it alone decides the
    // divider.
    at(Slot::selectionStyle) = {showsStyle, f.isAnnotateMode, showsInfo};
    at(Slot::strokeColor) = {f.strokeColor, f.strokeColor, false};
    at(Slot::fillColor) = {f.fill, f.fill, f.strokeColor};
    // The divider is worked out apart from visibility: with only strokeColor supported, lineStyle
    // ends up hidden with its divider flag set. Whoever draws the row must look at isVisible
    // first.
    for (const SlotRule& rule : kChainSlots)
        at(rule.slot) = {supported(rule.supportedBy), supported(rule.enabledBy),
                         earlierThan(rule.dividerAfter)};
    // Shown exactly when the blur types are, which stand right before it, so its divider needs no
    // test. It reacts only with an image, in annotate mode, and while neither a scan nor a crop is
    // in progress.
    at(Slot::autoRedact) = {f.blurType,
                            f.blurType && f.hasImage && !f.isRedactionScanning && f.isAnnotateMode &&
                                !f.isCropInteractionActive,
                            true};
    // Text snapping is not a link of the chain; it comes last, so any supported link earns it a
    // divider.
    at(Slot::textSnap) = {f.highlighterTextSnapping, true, earlierThan(Link::count)};
    return row;
}

QuickPropertiesRow quickPropertiesRow(const AnnotateState& state) {
    return quickPropertiesRow(QuickPropertiesFlags::of(state), state.quickPropertiesContextTitle());
}
