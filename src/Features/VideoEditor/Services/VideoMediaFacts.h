#pragma once

#include "Features/VideoEditor/Models/VideoEditorAudioTrackRole.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MovieStreamFacts.h"
#include "Services/Capture/Recording/RecordingMetadata.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"

#include <QCoroTask>
#include <QSizeF>
#include <QStringList>
#include <expected>
#include <optional>
#include <vector>

struct GIFMetadata;

// What the editor learns of a movie file when it loads it.
struct VideoMediaFacts {
    // None when the file gives no usable length (missing, negative or not finite): the document
    // then sets no trims and stays usable.
    std::optional<double> durationSeconds;
    bool hasVideoTrack = false;
    QSizeF naturalSize;             // the first video track as shown (rotation applied); 0 × 0 without one
    std::vector<int> audioTrackIDs; // in the file's track order
    double videoDataRate = 0;       // bits a second; 0 when unknown
    // The shortest frame the file holds, else one at its average rate; 0 when unknown.
    double frameSeconds = 0;

    static VideoMediaFacts from(const MovieStreamFacts& facts);
    // Read on a worker thread; the demuxer's text when the file is no readable movie.
    static QCoro::Task<std::expected<VideoMediaFacts, MediaError>> load(QString path);
};

namespace VideoMediaLoading {

// The roles the recording metadata gives the file's audio tracks (in the file's order): matched
// by track id when every track is named, else the stored role list when it has one entry per
// track; none when neither fits (the count rule decides then). A track id named twice
// keeps its first role. Metadata that names ids the file lacks is logged once.
std::optional<std::vector<RecordingAudioSourceTrackRole>>
recordedAudioTrackRoles(const std::vector<int>& trackIDs, const std::optional<RecordingMetadata>& metadata);

// The role of each of the movie's audio tracks (ids in the file's order): the recorded ones,
// else the count rule.
std::vector<VideoEditorAudioTrackRole> audioTrackRoles(const std::vector<int>& trackIDs,
                                                       const std::optional<RecordingMetadata>& metadata);

// Each role's `id`, in order.
QStringList roleIDs(const std::vector<VideoEditorAudioTrackRole>& roles);

// The contexts of "Video metadata loaded" and "GIF metadata loaded": sizes as whole numbers
// ("0x0" without a picture; a size that is not finite reads 0), the duration as "%.2fs".
LogContext videoMetadataContext(double durationSeconds, QSizeF naturalSize, int audioTracks,
                                const QStringList& roleIDs);
LogContext gifMetadataContext(const GIFMetadata& metadata);

} // namespace VideoMediaLoading
