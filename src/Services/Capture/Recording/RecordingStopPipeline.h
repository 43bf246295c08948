#pragma once

#include "Platform/ScreenCapture/RecordingFrameStream.h"
#include "RecordingSession.h"

#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

class TempCaptureManager;

// Where a recording's frames spent their time, stage by stage: on the grabbing thread, then in the
// writer's converter and encoder.
struct RecordingStageTimes {
    RecordingFrameStream::StageTimes stream;
    StageTiming conversion, encoding;
    // Deadlines at which nothing had changed: no frame was due, none is missing.
    int64_t idleDeadlines = 0;
    // Frames grabbed that repeated the picture before (a compositing manager not yet redrawn):
    // held, not written, and idle as well.
    int64_t repeatedFrames = 0;
};

// The steps of a stop that need no recorder: the movie moved from the writer's folder into the
// save folder (or the recovery folder), and the frame facts logged.
class RecordingStopPipeline {
public:
    // Where the movie ended up; `preserveWriterOutput`: no move worked, so the writer's folder
    // keeps the movie and must not be cleaned up.
    struct FinalOutput {
        std::optional<QUrl> url;
        bool preserveWriterOutput = false;
    };
    // Runs on a worker: a move to another file system copies the whole movie.
    static FinalOutput finalizeOutput(const QUrl& writerURL, const std::optional<QUrl>& finalOutputURL,
                                      TempCaptureManager* tempCaptures);
    // Moves a movie to `to`, or to the next free "_n" name beside it; never replaces a file.
    static std::expected<QUrl, QString> moveOutput(const QUrl& from, const QUrl& to);

    // Frames lost (refused, failed or never grabbed) of those due, in percent.
    static double dropRatePercent(const RecordingSession::VideoWriteStats& stats, int64_t missedFrames);
    // The frames lost per stage that overran ("grab 2, wake 1", "none"), and the runs of lost
    // frames by their time in the movie ("4.517 s grab 1 (17.31 ms); ...", "none").
    static QString lostByStageText(const std::array<int64_t, FrameDeadlines::kStages>& lost);
    static QString overrunsText(std::vector<FrameDeadlines::Overrun> runs);
    // Reads the movie's facts: call it off the main thread.
    static void logFrameDiagnostics(const std::optional<QUrl>& outputURL,
                                    const RecordingSession::VideoWriteStats& stats, int fps,
                                    int64_t missedFrames, const RecordingStageTimes& times = {});

    // The path with links resolved, or made absolute where it does not exist.
    static QString canonicalPath(const QString& path);
};
