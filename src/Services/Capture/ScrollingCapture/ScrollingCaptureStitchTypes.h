/*
 * Value types that carry a frame's result out of the stitcher: an update bundles the outcome, the
 * session counters, a safety verdict and optional alignment details, and the alignment path has
 * text names converted both ways. They hold no logic beyond small factories, a test and two
 * rounding helpers.
 */
#pragma once

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

enum class ScrollingCaptureMergeDirection { unresolved, appendFromBottom, appendFromTop };

enum class ScrollingCaptureAlignmentPath {
    initialFrame,
    fastGuided,
    guidedVision,
    recoveryVision,
    noMovement,
    duplicateBoundary,
    alignmentFailed,
    heightLimit
};
QString rawValue(ScrollingCaptureAlignmentPath path);
std::optional<ScrollingCaptureAlignmentPath> scrollingCaptureAlignmentPath(const QString& raw);

struct ScrollingCaptureStitchOutcome {
    enum class Kind { appended, initialized, ignoredNoMovement, ignoredAlignmentFailed, reachedHeightLimit };
    Kind kind = Kind::initialized;
    int deltaY = 0; // rows added, for `appended`

    static ScrollingCaptureStitchOutcome appended(int rows) { return {Kind::appended, rows}; }
    static ScrollingCaptureStitchOutcome of(Kind kind) { return {kind, 0}; }
    bool operator==(const ScrollingCaptureStitchOutcome&) const = default;
};

struct ScrollingCaptureStitchSafety {
    enum class Kind { confirmed, tentative, unsafe };
    Kind kind = Kind::confirmed;
    QString reason;

    // A tentative verdict is not unsafe, so a caller that must tell it from a confirmed one has to
    // read `kind`.
    bool isUnsafe() const { return kind == Kind::unsafe; }
    bool operator==(const ScrollingCaptureStitchSafety&) const = default;
};

struct ScrollingCaptureAlignmentDebugInfo {
    ScrollingCaptureAlignmentPath path = ScrollingCaptureAlignmentPath::initialFrame;
    bool usedVisionEstimate = false;
    double confidence = 0;
    std::optional<double> pixelScore;
    std::optional<double> totalScore;
    std::optional<int> appendDeltaY;
    int visionAgreementCount = 0;
};

struct ScrollingCaptureStitchUpdate {
    ScrollingCaptureStitchOutcome outcome;
    // Present when a merged image was asked for and could be built, or when one was already
    // cached; empty otherwise.
    std::optional<QImage> mergedImage;
    int acceptedFrameCount = 0;
    std::int64_t outputHeight = 0;
    int matchFailureCount = 0;
    ScrollingCaptureMergeDirection mergeDirection = ScrollingCaptureMergeDirection::unresolved;
    bool likelyReachedBoundary = false;
    ScrollingCaptureStitchSafety safety;
    std::optional<ScrollingCaptureAlignmentDebugInfo> alignmentDebug;
};

struct VisionAlignmentEstimate {
    int deltaPixels = 0;
    int agreementCount = 0;
    int sampleCount = 0;
    int spreadPixels = 0;
    bool operator==(const VisionAlignmentEstimate&) const = default;
};

// Rows placed at a fraction of a span, as the searches place them.
namespace StitchRows {
// Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
inline int truncated(double value) {
    return int(std::trunc(value));
}
// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
inline int roundedHalfAway(double value) {
    return int(std::round(value));
}
} // namespace StitchRows
