/*
 * Maps the output modes to fixed text keys and back, and to localized names for display.
 */
#include "RecordingOutputMode.h"

#include "Shared/Localization/Texts/QuorRecord.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"

namespace RecordingOutputModes {

QString rawValue(RecordingOutputMode mode) {
    return mode == RecordingOutputMode::gif ? QStringLiteral("gif") : QStringLiteral("video");
}

std::optional<RecordingOutputMode> fromRawValue(const QString& raw) {
    // Compares against rawValue itself, so both directions agree for each mode listed in allCases.
    // Matching is case-sensitive: "GIF" yields none.
    for (RecordingOutputMode mode : allCases)
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

QString displayName(RecordingOutputMode mode) {
    return mode == RecordingOutputMode::gif ? L10n::RecordingToolbar::outputGIF() : L10n::QuorRecord::mp4();
}

} // namespace RecordingOutputModes
