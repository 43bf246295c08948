#pragma once

#include "MediaError.h"
#include "MovieWriter.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// A picture made by the compositing stage; `owner` keeps its planes alive until it is written.
struct MovieComposedFrame {
    MoviePlanarFrame frame;
    std::shared_ptr<const void> owner;
};

// A stretch of the kept range played at one rate, in seconds from the range start.
struct MovieExportSpan {
    double start = 0;
    double length = 0;
    double rate = 1;
};

// Re-encodes the part of a movie between two times into a new file: every frame whose time lies
// in the range (and the one on screen at its start), shifted to start at 0, turned upright,
// optionally scaled into a rectangle on black, and the sound of every track mixed into one.
struct MovieExportSettings {
    QString input;
    QString output; // written there only; the caller renames it into place
    MovieWriterSettings::Container container = MovieWriterSettings::Container::mp4;
    int64_t startMicros = 0;
    int64_t endMicros = 0;
    QSize outputSize;  // empty: the displayed (upright) size of the source
    QRect contentRect; // where the picture goes within `outputSize`; empty: all of it
    bool includeAudio = true;
    std::vector<float> trackGains; // per source audio track; missing ones are 1
    bool limitsAudio = true;       // a peak limiter after the sum, so a loud mix never clips
    // Constant-rate output re-timed through speed changes: frame k is shown at k × the source's
    // frame duration, picturing the source at `sourceSeconds(k × duration)` after the range start,
    // and there are round(`outputSeconds` ÷ duration) frames. Without it frames keep their own times.
    struct Retiming {
        std::function<double(double outputSeconds)> sourceSeconds;
        double outputSeconds = 0;
        std::vector<MovieExportSpan> spans; // in order, covering the range; the sound follows them
    };
    std::optional<Retiming> retiming;
    // With `retiming` or `compose`: the fewest frames a second where the picture moves between the
    // source's frames (a zoom's ease, a camera path, a speed change); a source with frames further
    // apart is rendered at this rate instead of its own; one with a regular rate keeps it. 0: the
    // source's own rate.
    double motionFrameRate = 0;
    // The rate the recording was made at (0: unknown), for a header whose rate is missing or
    // absurd.
    double recordedFrameRate = 0;
    // Called once per output frame, from several threads at once, with the upright source picture
    // at its own size and the frame's output time; none writes the source picture itself (it then
    // has `outputSize`). Set, `contentRect` is not used.
    std::function<std::optional<MovieComposedFrame>(const MoviePlanarFrame& source, double seconds)> compose;
    // The compositor adds colours of its own (a background), which are BT.709: the source picture
    // is converted to that matrix. Off, it adds only black, the same in every matrix, and the
    // source keeps its own matrix unconverted.
    bool composesInBt709 = true;
    int composeThreads = 0; // 0: from the cores
    // The decoder's and the encoder's threads at most, and the compositing's; 0: theirs to choose.
    // Work in the background (a size estimate's sample) keeps to a few beside the player's.
    int threads = 0;
    // The encoder's threads alone, where fewer than `threads`; 0: as `threads`.
    int encoderThreads = 0;
    // The decoder's alone, likewise.
    int decoderThreads = 0;
    // Rows of the output picture encoded alone, the rest left out (`bandHeight` 0: every row): a
    // size estimate encodes a large picture band by band, since the encoder's memory grows with
    // the picture it takes (a 4K encoder holds over half a gigabyte). Even, within the picture.
    int bandTop = 0;
    int bandHeight = 0;
    QString x264Preset = QStringLiteral("veryfast");
    int constantRateFactor = 20;
    int audioBitrate = 192000;
};

struct MovieExportResult {
    int64_t framesWritten = 0;
    int64_t framesUndecodable = 0;
    int64_t audioSamplesWritten = 0; // at 48 kHz
    bool hasAudio = false;
};

namespace MovieExport {
// Error code of an export stopped through its token.
constexpr int cancelledCode = -125; // -ECANCELED
// Blocks; `progress` (0…1) is called on the calling thread, as often as frames come.
std::expected<MovieExportResult, MediaError>
run(const MovieExportSettings& settings, const std::function<void(double)>& progress, std::stop_token stop);
} // namespace MovieExport
