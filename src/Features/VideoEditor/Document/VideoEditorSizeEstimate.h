#pragma once

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"

#include <QSize>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class VideoEditorState;

// A guess of an export's file size. A movie's picture takes what the export's own encoder made of a
// few short stretches of the kept range at the chosen size (samplePicture): each stretch starts
// with a key frame, so the key frames are counted as often as the encoder places them and the
// other pictures by their average; the screen's content decides how much a smaller size saves,
// which no rule of the picture's side or area foretells; the plain picture is counted as the
// source changed over all of it against over its stretches (what its own encoder spent), since a
// person's recording sends frames only as the screen changes. Its sound is the
// export's one AAC track, at what the encoder spent on a stretch from the kept range's start where
// the source's sound there is like the rest of it (the encoder keeps to the rate its first frames
// set), else on the sampled stretches' sound (a silent track costs next to nothing), else at its
// bit rate; the container at what it took of the sampled stretches' files. A GIF takes what a
// sample of its frames resized as the resize writes them gave (GIFResizer::estimateSize).
namespace VideoEditorSizeEstimate {

// What the encoder spent on a movie's picture (and sound) in the sampled stretches.
struct PictureSample {
    double keyFrameBytes = 0; // a stretch's first picture, on average
    double frameBytes = 0;    // every other picture, on average
    double framesPerSecond = 0;
    // What the encoder spent a second on the source's sound at its own level; none when the sample
    // wrote none (the source has no sound, or a sample made without it).
    std::optional<double> soundBytesPerSecond{};
    // What the container spent a second beside the pictures and the sound: its header and the
    // index of every picture and sound packet, most of a tiny movie's file.
    double containerBytesPerSecond = 0;
    bool operator==(const PictureSample&) const = default;
};

struct Inputs {
    std::optional<int64_t> sourceFileSize; // none when it cannot be read
    bool isGIF = false;
    MediaTime duration;
    MediaTime trimmedDuration;
    QSizeF naturalSize;
    ExportSettings settings;
    int audioTracks = 0;
    MediaTime outputDuration{};              // after speed changes; invalid or zero: the trimmed duration
    std::optional<int64_t> resizedGIFSize{}; // a GIF's sampled resize; none: no estimate
    std::optional<PictureSample> picture{}; // a movie's sampled picture at the chosen size; none: no estimate
    std::optional<PictureSample> wholePicture{}; // the same at the movie's own size, for the baseline
};

inline constexpr int64_t smallestEstimate = 1024;
// x264's longest run between key frames, which the export leaves as it is.
inline constexpr int keyFrameInterval = 250;
inline constexpr int sampleStretches = 4;
inline constexpr double sampleStretchSeconds = 1.5;
// A part of the range shorter than a stretch is sampled by itself, down to this.
inline constexpr double minimumStretchSeconds = 0.25;
// The sound's stretch from the kept range's start, where no other starts there.
inline constexpr double soundStretchSeconds = 1.0;
// The zooms' eases sampled at most, each whole with this much of what comes before and after it.
inline constexpr int easeSamples = 4;
inline constexpr double easeContextSeconds = 0.25;
// The decoder's, the encoder's and the compositing's threads of a sample at most.
inline constexpr int sampleThreads = 2;
// The encoder's alone: at a band's size it does a small part of a pass's work (decoding the whole
// picture is most of it), and each thread more holds frames of its own (28 MB at a 4K band).
inline constexpr int sampleEncoderThreads = 1;
// The decoder's alone: each frame thread more holds pictures of its own (a third more of a 4K
// decoder's memory), beside the encoder's and the player's.
inline constexpr int sampleDecoderThreads = 1;
// A larger picture is encoded in bands of rows, one after another, none of more pixels than this:
// the encoder's memory grows with its picture (about 90 MB a million pixels with its look-ahead),
// and beside the player a sample's decoder and encoder held more than a player of that movie
// (bands of twice these pixels: a 1080p editor's 123 MB against ffplay's 108). Each band is
// encoded as the picture is (its rows start on the picture's 16-row blocks), so the bands' bytes
// sum to the picture's, but for the headers each band's pictures carry.
inline constexpr int64_t sampleBandPixels = 320 * 720;
// Each band decodes the stretch again: past this many the decoding costs more than the memory it
// saves (a 4K picture's bands hold half a million pixels each).
inline constexpr int mostSampleBands = 16;
// The most a band's picture spends on its headers alone (its length, its unit's and its slice's
// headers): a still band's picture takes about 22 bytes.
inline constexpr double bandHeaderBytes = 32;

// The rows of each band of a picture of `size` (its even rows; tops and heights even, in order,
// covering them once): one band when it is small.
struct Band {
    int top = 0, height = 0;
    bool operator==(const Band&) const = default;
};
std::vector<Band> sampleBands(QSize size);

// Bytes: 0 when the source's size or length is unknown or nothing was sampled, else at least 1024.
int64_t estimate(const Inputs& inputs);
// What the export panel's hint compares the estimate with: a GIF's own file (what the resize
// replaces), a movie's export at its own size; 0 when unknown.
int64_t baseline(const Inputs& inputs);
// Whether a GIF is written at another size than its own, the resize's sides cut to whole pixels.
bool resizesGIF(const Inputs& inputs);

// The document's export as the sample encodes it: its picture only, at the speed of the source
// (the output's length comes from the inputs), so edits of the sound or the speed reuse a sample.
VideoEditorExporter::Job samplingJob(const VideoEditorState& state);
// Encodes `sampleStretches` stretches spread over `job`'s kept range (the whole range when it is
// shorter) the way the export does, into a folder that the launch and the quit sweep: over its
// plain part, its zooms' holds and their eases apart, each counted for its share of the range. None
// when the source cannot be encoded or `goOn` turns false.
std::optional<PictureSample> samplePicture(const VideoEditorExporter::Job& job,
                                           const std::function<bool()>& goOn = {});

// The application ends: every estimate under way stops at its next packet, and those waiting
// for their turn do not start. For good.
void stopEveryEstimate();
bool estimatesStopped();

// Samples kept for the jobs and the source file they were made from, the latest few.
struct SampledPicture {
    VideoEditorExporter::Job job;
    int64_t fileSize = 0;
    int64_t modified = 0;
    PictureSample sample;
};
using SampledPictures = std::vector<SampledPicture>;
// The kept sample for `job` while the source file is unchanged, else a new one, kept.
std::optional<PictureSample> samplePicture(const VideoEditorExporter::Job& job, SampledPictures& kept,
                                           const std::function<bool()>& goOn = {});

} // namespace VideoEditorSizeEstimate
