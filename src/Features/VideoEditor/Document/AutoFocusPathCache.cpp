/*
 * Keeps camera paths for automatic zooms between runs and builds only those whose inputs no longer
 * fit. Each run fills two fresh maps, one of paths and one of the inputs behind them, then swaps
 * both in together, which drops the entries of vanished segments.
 */
#include "Features/VideoEditor/Document/AutoFocusPathCache.h"

#include "Features/VideoEditor/Models/SegmentCoding.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace Engine = VideoEditorAutoFocusEngine;

// The settings must match exactly, but the times need only lie inside the covered range. If a path
// covers 9 to 15 s, a zoom moved to 9.5–13.5 s reuses it, while one at 8–12 s does not.
bool AutoFocusPathCache::Input::reusableFor(const ZoomSegment& s) const {
    return zoomType == s.zoomType && zoomLevel == s.zoomLevel && followSpeed == s.followSpeed &&
           focusMargin == s.focusMargin && coveredFrom <= s.startTime && s.endTime() <= coveredTo;
}

std::vector<QUuid> AutoFocusPathCache::rebuild(std::span<const ZoomSegment> segments,
                                               const RecordingMetadata* metadata, double videoDuration) {
    std::vector<QUuid> built;
    if (!metadata || metadata->mouseSamples.empty()) {
        m_paths.clear();
        m_inputs.clear();
        return built;
    }
    Engine::CameraPaths paths;
    QHash<QUuid, Input> inputs;
    for (const ZoomSegment& segment : segments) {
        if (!segment.isAutoMode())
            continue;
        const auto stored = m_inputs.constFind(segment.id);
        const auto path = m_paths.constFind(segment.id);
        if (stored != m_inputs.constEnd() && path != m_paths.constEnd() && stored->reusableFor(segment)) {
            // The stored input keeps the range the path was built for. Taking a new range from the
            // moved segment would let small moves add up beyond what the path covers.
            inputs.insert(segment.id, *stored);
            paths.insert(segment.id, *path);
            continue;
        }
        inputs.insert(segment.id, Input{segment.zoomType, segment.zoomLevel, segment.followSpeed,
                                        segment.focusMargin, segment.startTime - Engine::pathLeadSeconds,
                                        segment.endTime() + Engine::pathTailSeconds});
        AutoFocusCameraPath built_ = Engine::buildPath(*metadata, segment, videoDuration);
        // The quality figures go only to the log; a poor result does not reject the path.
        const auto quality = Engine::evaluatePathQuality(*metadata, segment, built_, 0.08);
        logDebug(
            DiagnosticLogCategory::editor, QStringLiteral("Auto-focus path rebuilt"),
            LogContext{{QStringLiteral("segmentId"), SegmentCoding::uuidText(segment.id)},
                       {QStringLiteral("sampleCount"), QString::number(quality.sampleCount)},
                       {QStringLiteral("lockAccuracy"), QString::number(quality.lockAccuracy, 'f', 3)},
                       {QStringLiteral("visibilityRate"), QString::number(quality.visibilityRate, 'f', 3)},
                       {QStringLiteral("meanError"), QString::number(quality.meanError, 'f', 4)}});
        paths.emplace(segment.id, std::move(built_));
        built.push_back(segment.id);
    }
    m_inputs = std::move(inputs);
    m_paths = std::move(paths);
    return built;
}
