// The stop pipeline's audio steps: the compatibility pass and the editor's audio-source copy.

#include "Platform/Media/MovieAudioMix.h"
#include "RecordingAudioCompatibilityExporter.h"
#include "RecordingMetadataStore.h"
#include "ScreenRecordingManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Shared category for the log entries written here, from the compatibility pass and from the
// handling of the editor's copy.
constexpr auto kAudioPassLog = DiagnosticLogCategory::recording;

// Log entries carry the file name without its folder: /a/b/take.mov gives take.mov.
QString lastComponent(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

} // namespace

// Folds the exporter's three outcomes into one result, so a failed pass never costs the recording.
// An error keeps the original URL with no editor source, a skipped pass gives the exporter's URL
// with no editor source, and a real mixdown gives both URLs. Without a writer URL the result is
// empty and nothing is run.
QCoro::Task<ScreenRecordingManager::RecordingAudioNormalizationResult>
ScreenRecordingManager::normalizeRecordingAudioForCompatibilityIfNeeded(std::optional<QUrl> writerURL) {
    if (!writerURL)
        co_return RecordingAudioNormalizationResult{};
    using Exporter = RecordingAudioCompatibilityExporter::FileType;
    // The pass has to write the container the writer produced: mp4 maps to mpeg4, and the other
    // formats go out as a QuickTime movie.
    const auto fileType = VideoFormats::fileType(m_videoFormat) == MovieWriterSettings::Container::mp4
                              ? Exporter::mpeg4
                              : Exporter::quickTimeMovie;
    auto pass = RecordingAudioCompatibilityExporter::normalizeIfNeeded(*writerURL, fileType, true, true);
    const auto result = co_await pass;
    const QString file = lastComponent(*writerURL);
    if (!result) {
        logWarning(kAudioPassLog,
                   QStringLiteral("Recording audio normalization failed; preserving original file"),
                   LogContext{{QStringLiteral("file"), file},
                              {QStringLiteral("error"), result.error().localizedDescription()}});
        co_return RecordingAudioNormalizationResult{writerURL, std::nullopt};
    }
    if (!result->didNormalize) {
        logDebug(kAudioPassLog, QStringLiteral("Recording audio normalization skipped"),
                 LogContext{{QStringLiteral("file"), file},
                            {QStringLiteral("audioTracks"), QString::number(result->audioTrackCount)}});
        co_return RecordingAudioNormalizationResult{result->outputURL, std::nullopt};
    }
    // Worked out for the log entry only; nothing below applies it to the audio.
    const float volume = RecordingAudioCompatibilityExporter::mixdownInputVolume(result->audioTrackCount);
    logInfo(kAudioPassLog, QStringLiteral("Recording audio normalized for compatibility"),
            LogContext{{QStringLiteral("file"), file},
                       {QStringLiteral("sourceAudioTracks"), QString::number(result->audioTrackCount)},
                       {QStringLiteral("outputAudioTracks"), QStringLiteral("1")},
                       {QStringLiteral("audioCodec"), QStringLiteral("aac-lc")},
                       {QStringLiteral("sampleRate"), QStringLiteral("48000")},
                       {QStringLiteral("channels"), QStringLiteral("2")},
                       {QStringLiteral("mixdownInputVolume"), QString::number(double(volume), 'f', 2)},
                       {QStringLiteral("editorAudioSource"), result->audioSourceURL
                                                                 ? lastComponent(*result->audioSourceURL)
                                                                 : QStringLiteral("nil")}});
    co_return RecordingAudioNormalizationResult{result->outputURL, result->audioSourceURL};
}

// Takes over the temporary copy: it is stored through RecordingMetadataStore and then deleted. The
// caller gets the stored URL, or nullopt when there was no copy or the store failed, and must not
// use the temporary URL afterwards.
std::optional<QUrl>
ScreenRecordingManager::storeRecordingAudioSourceIfNeeded(const std::optional<QUrl>& temporaryCopy) {
    if (!temporaryCopy)
        return std::nullopt;
    std::optional<QUrl> stored;
    if (auto copy = RecordingMetadataStore::storeAudioSource(*temporaryCopy)) {
        logInfo(kAudioPassLog, QStringLiteral("Stored editor audio source"),
                LogContext{{QStringLiteral("file"), lastComponent(*copy)}});
        stored = *copy;
    } else {
        logWarning(kAudioPassLog, QStringLiteral("Failed to store editor audio source"),
                   LogContext{{QStringLiteral("file"), lastComponent(*temporaryCopy)},
                              {QStringLiteral("error"), copy.error()}});
    }
    // Runs after success and failure alike, so a failed store leaves no temporary file behind
    // either.
    QFile::remove(temporaryCopy->toLocalFile());
    return stored;
}

// Pairs the source file's audio tracks with their roles by position, since the track list itself
// gives only IDs. With IDs 2 and 1 and two roles, track 1 gets the first role and track 2 the
// second. An unreadable file, a missing source or an empty role list gives an empty vector.
std::vector<RecordingAudioSourceTrack>
ScreenRecordingManager::recordingAudioSourceTracks(const std::optional<QUrl>& audioSource,
                                                   const std::vector<RecordingAudioSourceTrackRole>& roles) {
    if (!audioSource || roles.empty())
        return {};
    const QString file = lastComponent(*audioSource);
    auto tracks = MovieTrackList::read(audioSource->toLocalFile());
    if (!tracks) {
        logWarning(
            kAudioPassLog, QStringLiteral("Failed to inspect editor audio source tracks"),
            LogContext{{QStringLiteral("file"), file}, {QStringLiteral("error"), tracks.error().message}});
        return {};
    }
    std::vector<int> ids = tracks->audioTrackIDs;
    // The roles are matched in ascending ID order, so the order in which the reader lists the
    // tracks must not matter.
    std::stable_sort(ids.begin(), ids.end());
    // With unequal counts, say two tracks and one role, nothing tells which track the role belongs
    // to. No pairs are returned then, rather than a partial or shifted set.
    if (ids.size() != roles.size()) {
        logWarning(kAudioPassLog, QStringLiteral("Editor audio source role count mismatch"),
                   LogContext{{QStringLiteral("file"), file},
                              {QStringLiteral("audioTracks"), QString::number(ids.size())},
                              {QStringLiteral("roles"), QString::number(roles.size())}});
        return {};
    }
    std::vector<RecordingAudioSourceTrack> paired;
    for (size_t i = 0; i < ids.size(); ++i)
        paired.push_back({ids[i], roles[i]});
    return paired;
}

// Deletes a stored copy that no longer has a use. A failure, which includes a file already gone,
// is logged and not reported to the caller.
void ScreenRecordingManager::deleteStoredRecordingAudioSourceIfUnused(
    const std::optional<QUrl>& audioSource) {
    if (!audioSource)
        return;
    // A QFile object instead of the static remove, because errorString() is needed when the
    // removal fails.
    QFile file(audioSource->toLocalFile());
    if (file.remove())
        logDebug(kAudioPassLog, QStringLiteral("Removed unused editor audio source"),
                 LogContext{{QStringLiteral("file"), lastComponent(*audioSource)}});
    else
        logWarning(kAudioPassLog, QStringLiteral("Failed to remove unused editor audio source"),
                   LogContext{{QStringLiteral("file"), lastComponent(*audioSource)},
                              {QStringLiteral("error"), file.errorString()}});
}

// Compares two local files by resolved path, so a symbolic link and its target count as the same
// file.
bool ScreenRecordingManager::sameFilePath(const QUrl& a, const QUrl& b) {
    auto resolved = [](const QUrl& url) {
        const QString clean = QDir::cleanPath(url.toLocalFile());
        // canonicalFilePath() is empty for a file that does not exist. The cleaned path stands in
        // then, so /v/a/../b.mov and /v/b.mov still match before the file is written or after it
        // is deleted.
        const QString real = QFileInfo(clean).canonicalFilePath();
        return real.isEmpty() ? clean : real;
    };
    return resolved(a) == resolved(b);
}
