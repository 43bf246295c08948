/*
 * Turns the demuxer's stream facts into checked numbers and decides which role each audio track
 * plays. `load` runs the blocking read on a worker thread and passes a good result through `from`,
 * while a failed read keeps its error. `audioTrackRoles` asks `recordedAudioTrackRoles` first and
 * falls back to roles chosen from the track count alone. The remaining functions only format such
 * values for log entries.
 */
#include "VideoMediaFacts.h"

#include "GIFResizer.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QCoroFuture>
#include <QtConcurrentRun>
#include <cmath>
#include <map>
#include <memory>

VideoMediaFacts VideoMediaFacts::from(const MovieStreamFacts& facts) {
    VideoMediaFacts result;
    if (std::isfinite(facts.durationSeconds) && facts.durationSeconds > 0)
        result.durationSeconds = facts.durationSeconds;
    result.hasVideoTrack = facts.hasVideoTrack;
    result.naturalSize = QSizeF(facts.displayedSize());
    result.audioTrackIDs = facts.audioTrackIDs;
    // The finite test comes first because `std::max` alone would let positive infinity through; a
    // negative rate becomes 0.
    result.videoDataRate = std::isfinite(facts.videoDataRate) ? std::max(0.0, facts.videoDataRate) : 0;
    // The measured frame length wins over the average rate: 40 ms gives 0.04 s, and only without
    // it does 25 fps give the same 0.04. With neither, the field keeps its 0.
    if (std::isfinite(facts.videoFrameDurationMs) && facts.videoFrameDurationMs > 0)
        result.frameSeconds = facts.videoFrameDurationMs / 1000;
    else if (std::isfinite(facts.videoAverageFps) && facts.videoAverageFps > 0)
        result.frameSeconds = 1 / facts.videoAverageFps;
    return result;
}

QCoro::Task<std::expected<VideoMediaFacts, MediaError>> VideoMediaFacts::load(QString path) {
    // The worker holds its own copy of the path, so the read does not depend on the coroutine's
    // frame staying alive.
    auto reading = QtConcurrent::run([path]() -> std::expected<VideoMediaFacts, MediaError> {
        auto facts = MovieStreamFacts::read(path);
        if (!facts)
            return std::unexpected(facts.error());
        return from(*facts);
    });
    co_return co_await reading;
}

namespace VideoMediaLoading {

std::optional<std::vector<RecordingAudioSourceTrackRole>>
recordedAudioTrackRoles(const std::vector<int>& trackIDs, const std::optional<RecordingMetadata>& metadata) {
    const size_t n = trackIDs.size();
    if (n < 1 || !metadata || !metadata->audioSourceURL)
        return std::nullopt;
    if (!metadata->audioSourceTracks.empty()) {
        std::map<int, RecordingAudioSourceTrackRole> byID;
        for (const RecordingAudioSourceTrack& track : metadata->audioSourceTracks)
            byID.try_emplace(track.trackID, track.role); // a repeated id keeps its first role
        std::vector<RecordingAudioSourceTrackRole> roles;
        for (const int id : trackIDs)
            if (const auto found = byID.find(id); found != byID.end())
                roles.push_back(found->second);
        // A partial match is thrown away whole, since a shorter list would no longer line up with
        // the tracks: metadata ids 1 and 2 against movie ids 1 and 3 find one role for two tracks,
        // so the warning below is logged.
        if (roles.size() == n)
            return roles;
        QStringList named;
        for (const auto& [id, role] : byID)
            named << QString::number(id);
        QStringList present;
        for (const int id : trackIDs)
            present << QString::number(id);
        logWarning(DiagnosticLogCategory::editor,
                   QStringLiteral("Recording metadata names audio tracks the movie does not have"),
                   LogContext{{QStringLiteral("metadataTrackIDs"), named.join(u',')},
                              {QStringLiteral("movieTrackIDs"), present.join(u',')}});
    }
    // Also reached after a failed match by id. Here position alone pairs role and track, so equal
    // length is the one condition.
    if (metadata->audioSourceTrackRoles.size() == n)
        return metadata->audioSourceTrackRoles;
    return std::nullopt;
}

std::vector<VideoEditorAudioTrackRole> audioTrackRoles(const std::vector<int>& trackIDs,
                                                       const std::optional<RecordingMetadata>& metadata) {
    const auto recorded = recordedAudioTrackRoles(trackIDs, metadata);
    // The count rule needs nothing but the number of tracks, so it also serves a movie without
    // recording metadata.
    if (!recorded)
        return VideoEditorAudioTrackRole::roles(int(trackIDs.size()));
    std::vector<VideoEditorAudioTrackRole> roles;
    roles.reserve(recorded->size());
    // Each role other than the microphone is shown as system audio.
    for (const RecordingAudioSourceTrackRole role : *recorded)
        roles.push_back(role == RecordingAudioSourceTrackRole::microphone
                            ? VideoEditorAudioTrackRole::microphone()
                            : VideoEditorAudioTrackRole::systemAudio());
    return roles;
}

QStringList roleIDs(const std::vector<VideoEditorAudioTrackRole>& roles) {
    QStringList ids;
    for (const VideoEditorAudioTrackRole& role : roles)
        ids << role.id();
    return ids;
}

LogContext videoMetadataContext(double durationSeconds, QSizeF naturalSize, int audioTracks,
                                const QStringList& roleIDs) {
    return LogContext{{QStringLiteral("duration"), QString::number(durationSeconds, 'f', 2) + u's'},
                      {QStringLiteral("size"), LogText::size(naturalSize)},
                      {QStringLiteral("audioTracks"), QString::number(audioTracks)},
                      {QStringLiteral("audioTrackRoles"), roleIDs.join(u',')}};
}

LogContext gifMetadataContext(const GIFMetadata& metadata) {
    return LogContext{{QStringLiteral("size"), LogText::size(metadata.size())},
                      {QStringLiteral("frames"), QString::number(metadata.frameCount)}};
}

} // namespace VideoMediaLoading
