#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Shared/Models/AspectRatioOption.h"

#include <QSizeF>
#include <QString>
#include <array>
#include <optional>

// What the export panels and the background panel write into the export choices and show of
// them: one copy of the settings in, the changed copy out, so the panels' bindings are plain
// functions of the document's values.
namespace VideoExportDimensionRules {

// The smallest custom side a typed entry may give: movies and GIFs.
inline constexpr int movieMinimumSide = 100;
inline constexpr int gifMinimumSide = 16;

// The seven ratio presets of the ratio row, in order.
inline constexpr std::array ratioPresets{ExportDimensionPreset::ratio1x1, ExportDimensionPreset::ratio4x3,
                                         ExportDimensionPreset::ratio3x4, ExportDimensionPreset::ratio3x2,
                                         ExportDimensionPreset::ratio2x3, ExportDimensionPreset::ratio16x9,
                                         ExportDimensionPreset::ratio9x16};

// "1920 × 1080", fractions truncated.
QString sizeForm(QSizeF size);
// The export size with its ratio, "1920 × 1080 (16:9)"; "—" for an empty size when `dashWhenEmpty`.
QString exportSizeText(const ExportSettings& settings, QSizeF naturalSize, bool dashWhenEmpty);
// A size with its ratio in the same form.
QString sizeText(QSizeF size, bool dashWhenEmpty);
std::optional<QString> exportAspectRatioText(const ExportSettings& settings, QSizeF naturalSize);

// The preset menu: Custom seeds the custom size from the source every time it is chosen.
ExportSettings choosingPreset(ExportSettings settings, ExportDimensionPreset preset, QSizeF naturalSize);
// A ratio button: the preset alone.
ExportSettings choosingRatioPreset(ExportSettings settings, ExportDimensionPreset preset);
// A typed side, raised to `minimumSide`; with the lock on the other side follows the stored shape.
// Entries and the side computed from them stay within the encoder's largest side.
ExportSettings enteringWidth(ExportSettings settings, qint64 width, int minimumSide);
ExportSettings enteringHeight(ExportSettings settings, qint64 height, int minimumSide);
ExportSettings togglingLock(ExportSettings settings);

// How much smaller the estimated file is than `baseline` (VideoEditorState::estimateBaseline), in
// whole percent: the bytes the file takes, not the pixels it loses (a GIF at half its sides keeps
// far more than a quarter of its bytes). 0 while either is unknown.
int reductionPercentage(qint64 estimate, qint64 baseline);
// The hint shows for a percent or ratio preset that saves at least 1 %.
std::optional<int> shownReduction(const ExportSettings& settings, qint64 estimate, qint64 baseline);

// The background panel's canvas ratio, expressed as the export preset.
std::optional<AspectRatioOption> selectedAspectRatioOption(ExportDimensionPreset preset);
// The orientation a landscape or portrait ratio preset implies; none for the others.
std::optional<AspectRatioOrientation> orientationForPreset(ExportDimensionPreset preset);
ExportSettings applyingBackgroundRatio(ExportSettings settings, AspectRatioOption option,
                                       AspectRatioOrientation orientation, QSizeF naturalSize);

} // namespace VideoExportDimensionRules
