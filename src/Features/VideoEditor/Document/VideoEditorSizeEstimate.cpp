#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Models/ExportQuality.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Platform/Media/MediaDecodeTurns.h"
#include "Platform/Media/MoviePictureBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stop_token>
#include <utility>

namespace VideoEditorSizeEstimate {

namespace {

double pictureBytes(const PictureSample& sample, double seconds) {
    const double frames = std::round(seconds * sample.framesPerSecond);
    if (!(frames > 0))
        return 0;
    const double keys = std::ceil(frames / keyFrameInterval);
    return keys * sample.keyFrameBytes + std::max(frames - keys, 0.0) * sample.frameBytes;
}

// Seconds from the kept range's start.
struct Span {
    double from = 0, to = 0;
};
using Spans = std::vector<Span>;

// In order, overlapping ones joined.
Spans merged(Spans spans) {
    std::ranges::sort(spans, {}, &Span::from);
    Spans out;
    for (const Span& span : spans) {
        if (!(span.to > span.from))
            continue;
        if (!out.empty() && span.from <= out.back().to)
            out.back().to = std::max(out.back().to, span.to);
        else
            out.push_back(span);
    }
    return out;
}

// What of `spans` lies outside `taken`, both merged.
Spans without(const Spans& spans, const Spans& taken) {
    Spans out;
    for (Span rest : spans) {
        for (const Span& t : taken) {
            if (t.to <= rest.from || t.from >= rest.to)
                continue;
            if (t.from > rest.from)
                out.push_back({rest.from, t.from});
            rest.from = t.to;
            if (!(rest.to > rest.from))
                break;
        }
        if (rest.to > rest.from)
            out.push_back(rest);
    }
    return out;
}

double lengthOf(const Spans& spans) {
    double total = 0;
    for (const Span& span : spans)
        total += span.to - span.from;
    return total;
}

// The parts of the kept range the encoder spends on differently: the plain picture (0); zooms
// holding their level (1), whose picture moves only with an automatic camera; zooms easing in or
// out (2), where every frame is the whole screen at another scale, several times the cost of
// any other.
enum Part : size_t { plain, holding, easing, partCount };

std::array<Spans, partCount> partsOf(const VideoEditorExporter::Job& job, double kept) {
    Spans zoomed, eases;
    for (const ZoomSegment& zoom : job.zooms) {
        if (!zoom.isEnabled)
            continue;
        const double from = std::max(0.0, zoom.startTime),
                     to = std::min(kept, zoom.startTime + zoom.duration);
        const double ease = ZoomCalculator::transitionSeconds(zoom, job.zoomTransitionDuration);
        zoomed.push_back({from, to});
        eases.push_back({from, std::min(to, zoom.startTime + ease)});
        eases.push_back({std::max(from, zoom.startTime + zoom.duration - ease), to});
    }
    std::array<Spans, partCount> parts;
    parts[easing] = merged(eases);
    parts[holding] = without(merged(zoomed), parts[easing]);
    parts[plain] = without({{0, kept}}, merged(zoomed));
    return parts;
}

// What the source's encoder spent on its pictures between two of its times, key frames left out:
// how much the screen changed there. A person's recording sends frames only as the screen changes,
// so a stretch may land on a burst of typing or on a still screen, and the export spends as the
// screen changed.
double changeBytes(const MoviePictureBytes& source, double from, double to) {
    double bytes = 0;
    for (const MoviePictureBytes::Picture& picture : source.pictures)
        if (!picture.isKeyFrame && picture.seconds >= from && picture.seconds < to)
            bytes += double(picture.bytes);
    return bytes;
}

// How much more the screen changed a second over all of a part than over its sampled stretches,
// held to a few times either way: a still screen's stretches say little of a burst's cost.
constexpr double mostChangeFactor = 8;
double changeFactor(double partBytes, double partSeconds, double sampledBytes, double sampledSeconds) {
    if (!(partBytes > 0 && partSeconds > 0 && sampledBytes > 0 && sampledSeconds > 0))
        return 1;
    return std::clamp((partBytes / partSeconds) / (sampledBytes / sampledSeconds), 1 / mostChangeFactor,
                      mostChangeFactor);
}

struct Stretch {
    double from = 0, length = 0; // encoded, from the kept range's start
    Part part = plain;
    // The pictures that count, from the stretch's start: an ease is encoded with what comes before
    // and after it, since the encoder spends on a picture by how much the next ones take from it
    // (the last of an ease-out, which the still picture after it is made from, costs most).
    double countFrom = 0, countTo = std::numeric_limits<double>::infinity();
    // Encoded for its sound alone: its pictures and its file count for nothing else.
    bool soundOnly = false;
};

struct SoundSpent {
    double bytes = 0, seconds = 0;
    void add(double b, double s) {
        bytes += b;
        seconds += s;
    }
};

// Whether the source's own encoder spent on its sound between `from` and `to` a second at least
// most of what it spent over the kept range: the same kind of sound.
bool startIsLikeTheRest(const MoviePictureBytes& source, double from, double to, double end) {
    double first = 0, whole = 0;
    for (const MoviePictureBytes::SoundPacket& packet : source.soundPackets)
        if (packet.seconds >= from && packet.seconds < end) {
            whole += double(packet.bytes);
            if (packet.seconds < to)
                first += double(packet.bytes);
        }
    constexpr double mostOf = 0.75;
    return to > from && end > from && whole > 0 && first / (to - from) >= mostOf * whole / (end - from);
}

// Whether a stretch starts where the export does, at the kept range's start.
bool startsTheRange(const Stretch& stretch) {
    return stretch.from <= 1e-6;
}

// Where the sampled stretches go. Placed by the range alone, they land on the zooms or miss them
// as it happens, and the estimate was a fraction or a multiple of the file: so the plain picture
// and the zooms' holds share `sampleStretches` stretches, one at least each and the rest by length
// (the largest share left takes the next), and a few eases spread over the zooms are sampled
// whole, since they differ from zoom to zoom by what they enlarge; each part counts for as long
// as it lasts.
std::vector<Stretch> plannedStretches(const VideoEditorExporter::Job& job, double kept,
                                      std::array<double, partCount>& shares) {
    shares = {};
    if (!(kept > sampleStretches * sampleStretchSeconds)) {
        shares[plain] = 1;
        return {{0, kept, plain}};
    }
    const auto parts = partsOf(job, kept);
    std::array<double, partCount> lengths{};
    for (size_t part = 0; part < partCount; ++part) {
        lengths[part] = lengthOf(parts[part]);
        shares[part] = lengths[part] / kept;
    }
    std::array<int, partCount> counts{};
    int given = 0;
    for (const Part part : {plain, holding})
        if (lengths[part] > 0) {
            counts[part] = 1;
            ++given;
        }
    for (; given < sampleStretches; ++given) {
        const Part next = counts[holding] > 0 && lengths[holding] / (counts[holding] + 1) >
                                                     lengths[plain] / (counts[plain] + 1)
                              ? holding
                              : plain;
        ++counts[next];
    }
    std::vector<Stretch> stretches;
    for (const Part part : {plain, holding})
        for (int i = 0; i < counts[part]; ++i) {
            // The middle of its share of the part, laid along the part's spans.
            double at = lengths[part] * (i + 0.5) / counts[part];
            const Span* span = &parts[part].back();
            for (const Span& s : parts[part]) {
                if (at <= s.to - s.from) {
                    span = &s;
                    break;
                }
                at -= s.to - s.from;
            }
            const double centre = std::min(span->from + at, span->to);
            // Within its span, shortened to fit a short one, and never below a few frames.
            const double length =
                std::clamp(span->to - span->from, minimumStretchSeconds, sampleStretchSeconds);
            const bool fits = span->to - span->from >= length;
            const double low = fits ? span->from : 0, high = fits ? span->to - length : kept - length;
            stretches.push_back({std::clamp(centre - length / 2, low, std::max(low, high)), length, part});
        }
    // Eases in and out alike: every one when there are few, else evenly chosen.
    const Spans& eases = parts[easing];
    const size_t sampled = std::min(eases.size(), size_t(easeSamples));
    for (size_t i = 0; i < sampled; ++i) {
        const Span& ease = eases[std::min(
            eases.size() - 1, size_t((double(i) + 0.5) * double(eases.size()) / double(sampled)))];
        const double length = std::max(ease.to - ease.from, minimumStretchSeconds);
        const double counted = std::clamp(ease.from, 0.0, std::max(0.0, kept - length));
        const double from = std::max(0.0, counted - easeContextSeconds);
        const double to = std::min(kept, counted + length + easeContextSeconds);
        stretches.push_back({from, to - from, easing, counted - from, counted - from + length});
    }
    return stretches;
}

// What a border between two bands costs: on a key picture, and on each other picture counted.
struct BorderCost {
    double key = 0, perPicture = 0;
};

// The border's cost measured on the `middle` band cut in two: what the halves, after the bands in
// `spent` (each band's key picture and other pictures), spent beyond the whole band.
BorderCost borderCost(const std::vector<std::pair<double, double>>& spent, size_t bands, size_t middle,
                      double counted) {
    if (spent.size() < bands + 2)
        return {};
    return {std::max(0.0, spent[bands].first + spent[bands + 1].first - spent[middle].first),
            counted > 0
                ? std::max(0.0, spent[bands].second + spent[bands + 1].second - spent[middle].second) /
                      counted
                : 0};
}

// What the bands spent: their sum less what a border costs, once for each border, over `counted`
// other pictures. Never less than the costliest band spent: a picture costs at least what any of its
// rows do.
std::pair<double, double> bandsSpent(const std::vector<std::pair<double, double>>& spent, size_t bands,
                                     const std::optional<BorderCost>& border, double counted) {
    double key = 0, rest = 0, keyAtLeast = 0, restAtLeast = 0;
    for (size_t b = 0; b < bands && b < spent.size(); ++b) {
        key += spent[b].first;
        rest += spent[b].second;
        keyAtLeast = std::max(keyAtLeast, spent[b].first);
        restAtLeast = std::max(restAtLeast, spent[b].second);
    }
    if (!border || bands < 2)
        return {key, rest};
    const double borders = double(bands - 1);
    return {std::max(keyAtLeast, key - borders * border->key),
            std::max(restAtLeast, rest - borders * border->perPicture * counted)};
}

std::stop_source& ending() {
    static std::stop_source source;
    return source;
}

} // namespace

void stopEveryEstimate() {
    ending().request_stop();
}

bool estimatesStopped() {
    return ending().stop_requested();
}

int64_t estimate(const Inputs& in) {
    if (!in.sourceFileSize)
        return 0;
    double value = 0;
    if (in.isGIF) {
        if (!resizesGIF(in))
            value = double(*in.sourceFileSize);
        else if (in.resizedGIFSize)
            value = double(*in.resizedGIFSize);
        else
            return 0;
    } else {
        if (!(in.duration.seconds().value_or(0) > 0) || !in.picture)
            return 0;
        const double T = in.trimmedDuration.seconds().value_or(0);
        const double output = in.outputDuration.seconds().value_or(0) > 0 ? *in.outputDuration.seconds() : T;
        const ExportEncoderPreset preset = exportPreset(in.settings.quality);
        const bool sound = in.audioTracks > 0 && in.settings.audioMode != AudioExportMode::mute;
        const double soundRate = in.picture->soundBytesPerSecond.value_or(preset.audioBitRate / 8.0);
        value = pictureBytes(*in.picture, output) + (sound ? soundRate * output : 0) +
                in.picture->containerBytesPerSecond * output;
    }
    // Beyond what an int64 holds (or not a number) no estimate is sound.
    if (!(value < 9.2e18))
        return value >= 9.2e18 ? std::numeric_limits<int64_t>::max() : 0;
    return std::max(int64_t(std::trunc(value)), smallestEstimate);
}

bool resizesGIF(const Inputs& in) {
    const QSizeF size = in.settings.exportSize(in.naturalSize);
    return std::trunc(size.width()) != std::trunc(in.naturalSize.width()) ||
           std::trunc(size.height()) != std::trunc(in.naturalSize.height());
}

int64_t baseline(const Inputs& in) {
    if (in.isGIF)
        return in.sourceFileSize.value_or(0);
    Inputs whole = in;
    whole.settings.dimensionPreset = ExportDimensionPreset::original;
    whole.picture =
        in.settings.dimensionPreset == ExportDimensionPreset::original ? in.picture : in.wholePicture;
    return estimate(whole);
}

std::vector<Band> sampleBands(QSize size) {
    const int width = size.width() & ~1, height = size.height() & ~1;
    if (width <= 0 || height <= 0)
        return {};
    // Whole 16-row blocks, as the encoder cuts the picture; one block at least.
    constexpr int block = 16;
    const int most = std::max<int>(block, int(sampleBandPixels / width) / block * block);
    if (height <= most)
        return {{0, height}};
    const int count = std::min((height + most - 1) / most, mostSampleBands);
    const int rows = ((height + count - 1) / count + block - 1) / block * block;
    std::vector<Band> bands;
    for (int top = 0; top < height; top += rows)
        bands.push_back({top, std::min(rows, height - top)});
    return bands;
}

VideoEditorExporter::Job samplingJob(const VideoEditorState& state) {
    using Exporter = VideoEditorExporter;
    Exporter::Job job = state.exportJob();
    if (job.hasSpeed) {
        const double start = job.trimStart.seconds().value_or(0), end = job.trimEnd.seconds().value_or(0);
        auto moved = Exporter::outputZooms(state.zoomSegments(), state.autoFocusPaths(), start, end,
                                           std::nullopt, end - start);
        job.zooms = std::move(moved.zooms);
        job.cameraPaths = std::move(moved.cameraPaths);
        job.hasSpeed = false;
        job.speedMap.reset();
    }
    // The picture alone: the sound's choices neither change it nor call for a new sample.
    const ExportSettings chosen = job.exportSettings;
    job.exportSettings = ExportSettings{};
    job.exportSettings.quality = chosen.quality;
    job.exportSettings.dimensionPreset = chosen.dimensionPreset;
    job.exportSettings.customWidth = chosen.customWidth;
    job.exportSettings.customHeight = chosen.customHeight;
    job.exportSettings.aspectRatioLocked = chosen.aspectRatioLocked;
    job.exportSettings.audioMode = AudioExportMode::mute;
    job.audioTrackRoles.clear();
    return job;
}

std::optional<PictureSample> samplePicture(const VideoEditorExporter::Job& job,
                                           const std::function<bool()>& goOn) {
    using Exporter = VideoEditorExporter;
    const double start = job.trimStart.seconds().value_or(0), end = job.trimEnd.seconds().value_or(0);
    const double kept = end - start;
    if (!(kept > 0))
        return std::nullopt;
    // In the instance's private render folder, which its launch and its quit sweep: a process ended
    // during an estimate leaves no sample of the person's movie behind.
    const std::optional<QString> folder = SharedRenderFolder::makeSubfolder(QStringLiteral("size-estimate-"));
    if (!folder)
        return std::nullopt;
    const auto removeFolder = qScopeGuard([&] { QDir(*folder).removeRecursively(); });
    std::array<double, partCount> shares{};
    std::vector<Stretch> stretches = plannedStretches(job, kept, shares);
    std::optional<MoviePictureBytes> source;
    double pictures = 0, seconds = 0, containerBytes = 0;
    // What the sound's encoder spent over the stretches, and over those from the kept range's start.
    SoundSpent spread, fromStart;
    if (std::ranges::none_of(stretches, startsTheRange)) {
        const auto read = MoviePictureBytes::read(job.assetURL.toLocalFile());
        if (read && read->soundBytes)
            stretches.push_back({0, std::min(kept, soundStretchSeconds), plain, 0, 0, true});
        source = read.value_or(MoviePictureBytes{});
    }
    // Per part: the stretches' first pictures and the others, in bytes and in number; and how much
    // the source changed over the sampled stretches and their seconds.
    std::array<double, partCount> keyBytes{}, otherBytes{}, keys{}, others{}, sampledChange{},
        sampledSeconds{};
    // What a border between bands costs, per part: measured on its first stretch, since each pass
    // decodes the stretch again (a 4K sample's ten passes a stretch outlasted the editor's opening).
    std::array<std::optional<BorderCost>, partCount> borders{};
    for (size_t i = 0; i < stretches.size(); ++i) {
        const double from = start + stretches[i].from, length = stretches[i].length;
        const size_t kind = stretches[i].part;
        Exporter::Job part = job;
        part.trimStart = MediaTime::fromSeconds(from);
        part.trimEnd = MediaTime::fromSeconds(from + length);
        auto moved = Exporter::outputZooms(job.zooms, job.cameraPaths, from - start, from + length - start,
                                           std::nullopt, length);
        part.zooms = std::move(moved.zooms);
        part.cameraPaths = std::move(moved.cameraPaths);
        const QString output = QDir(*folder).filePath(QStringLiteral("sample-%1.mp4").arg(i));
        auto settings = Exporter::movieSettings(part, output);
        if (!settings)
            return std::nullopt;
        if (!source)
            source = MoviePictureBytes::read(settings->input).value_or(MoviePictureBytes{});
        // A few threads, in turn with the other editors' background decoding: the sample runs
        // beside the player and the frame strip as a movie opens.
        settings->threads = sampleThreads;
        settings->encoderThreads = sampleEncoderThreads;
        settings->decoderThreads = sampleDecoderThreads;
        const QSize picture =
            settings->outputSize.isEmpty() ? job.naturalSize.toSize() : settings->outputSize;
        std::vector<Band> bands = sampleBands(picture);
        // A stretch for its sound alone needs a picture, not this one.
        if (stretches[i].soundOnly && !bands.empty())
            bands = {{0, std::min(bands.front().height, 16)}};
        const bool banded = bands.size() > 1 || (stretches[i].soundOnly && !bands.empty());
        if (bands.empty())
            bands = {{}}; // a size the job does not know: the picture whole
        // A border between bands costs what the encoder spends where a band's pictures cannot
        // borrow from the rows beyond it: measured on the middle band cut in two, and taken off
        // for every border.
        const size_t middle = bands.size() / 2;
        const bool measuresBorder = banded && bands.size() > 1 && !stretches[i].soundOnly &&
                                    bands[middle].height >= 4 * 16 && !borders[kind];
        std::vector<Band> passes = bands;
        if (measuresBorder) {
            const int upper = bands[middle].height / 32 * 16;
            passes.push_back({bands[middle].top, upper});
            passes.push_back({bands[middle].top + upper, bands[middle].height - upper});
        }
        // Per band (and the two halves after them), its key picture's bytes and its others'.
        std::vector<std::pair<double, double>> spent;
        double counted = 0; // the other pictures of the stretch that count
        for (size_t b = 0; b < passes.size(); ++b) {
            const bool first = b == 0;
            settings->bandTop = banded ? passes[b].top : 0;
            settings->bandHeight = banded ? passes[b].height : 0;
            // The source's sound at its own level: what it costs, silent or loud, whatever the
            // volumes; once a stretch.
            settings->includeAudio = first;
            settings->trackGains.clear();
            const auto turn = MediaDecodeTurns::take(goOn);
            if (!turn)
                return std::nullopt;
            std::stop_source stop;
            // The end of the application stops the encoding at its next packet, not at its next picture.
            const std::stop_callback ended(ending().get_token(), [&stop] { stop.request_stop(); });
            const auto written = MovieExport::run(
                *settings,
                [&](double) {
                    if (goOn && !goOn())
                        stop.request_stop();
                },
                stop.get_token());
            if (!written || (goOn && !goOn()))
                return std::nullopt;
            const auto read = MoviePictureBytes::read(output);
            if (!read || read->pictures.empty())
                return std::nullopt;
            const auto removeOutput = qScopeGuard([&] { QFile::remove(output); });
            if (first && read->soundBytes) {
                if (startsTheRange(stretches[i]))
                    fromStart.add(double(*read->soundBytes), length);
                if (!stretches[i].soundOnly)
                    spread.add(double(*read->soundBytes), length);
            }
            if (stretches[i].soundOnly)
                continue;
            // Every band's pictures add to the picture's bytes; the pictures, their times and the
            // container are counted once, from the first band's file. Each band's picture carries
            // the headers the whole picture's carries once: what a band's emptiest picture took (a
            // still screen's, nothing but them), up to what headers take, is left out of the others.
            double headers = 0;
            if (!first) {
                headers = bandHeaderBytes;
                for (size_t p = 1; p < read->pictures.size(); ++p)
                    headers = std::min(headers, double(read->pictures[p].bytes));
            }
            double key = std::max(0.0, double(read->pictures.front().bytes) - headers), rest = 0;
            // Half a frame early: a picture's time is rounded to the file's clock.
            const double halfFrame = 0.5 * length / double(read->pictures.size());
            for (size_t p = 1; p < read->pictures.size(); ++p) {
                const double at = read->pictures[p].seconds + halfFrame;
                if (at >= stretches[i].countFrom && at < stretches[i].countTo) {
                    rest += std::max(0.0, double(read->pictures[p].bytes) - headers);
                    counted += first ? 1 : 0;
                }
            }
            spent.emplace_back(key, rest);
            if (!first)
                continue;
            keys[kind] += 1;
            pictures += double(read->pictures.size());
            seconds += length;
            const double countedFrom = from + stretches[i].countFrom,
                         countedTo = from + std::min(length, stretches[i].countTo);
            sampledChange[kind] += changeBytes(*source, countedFrom, countedTo);
            sampledSeconds[kind] += countedTo - countedFrom;
            double stored = 0;
            for (const auto& p : read->pictures)
                stored += double(p.bytes);
            if (read->soundBytes)
                stored += double(*read->soundBytes);
            containerBytes += std::max(0.0, double(QFileInfo(output).size()) - stored);
        }
        if (stretches[i].soundOnly)
            continue;
        if (measuresBorder)
            borders[kind] = borderCost(spent, bands.size(), middle, counted);
        const auto [key, rest] = bandsSpent(spent, bands.size(), borders[kind], counted);
        others[kind] += counted;
        keyBytes[kind] += key;
        otherBytes[kind] += rest;
    }
    // The plain picture costs as the screen changed over all of it; a hold's camera and an ease's
    // scale move the picture whatever the screen did.
    std::array<double, partCount> factors{1, 1, 1};
    if (stretches.size() > 1 && source && !source->pictures.empty()) {
        double change = 0;
        const auto parts = partsOf(job, kept);
        for (const Span& span : parts[plain])
            change += changeBytes(*source, start + span.from, start + span.to);
        factors[plain] =
            changeFactor(change, lengthOf(parts[plain]), sampledChange[plain], sampledSeconds[plain]);
    }
    PictureSample sample;
    for (size_t kind = 0; kind < partCount; ++kind) {
        if (keys[kind] > 0)
            sample.keyFrameBytes += shares[kind] * keyBytes[kind] / keys[kind];
        if (others[kind] > 0)
            sample.frameBytes += shares[kind] * factors[kind] * otherBytes[kind] / others[kind];
    }
    sample.framesPerSecond = pictures / seconds;
    sample.containerBytesPerSecond = containerBytes / seconds;
    // The sound's encoder keeps to the rate it chose on its first frames (a faint noise costs half
    // as much again begun mid-recording as from its start): where the source's sound at the start
    // is like the rest of it, the export spends what the stretch from the start did. A quiet start
    // (a recording's first second before anyone speaks) says nothing of the rest.
    const SoundSpent& sound =
        fromStart.seconds > 0 && source &&
                startIsLikeTheRest(*source, start, start + std::min(kept, soundStretchSeconds), end)
            ? fromStart
            : spread;
    if (sound.seconds > 0)
        sample.soundBytesPerSecond = sound.bytes / sound.seconds;
    return sample;
}

std::optional<PictureSample> samplePicture(const VideoEditorExporter::Job& job, SampledPictures& kept,
                                           const std::function<bool()>& goOn) {
    const QFileInfo file(job.assetURL.toLocalFile());
    const int64_t size = file.size(), modified = file.lastModified().toMSecsSinceEpoch();
    for (const SampledPicture& s : kept)
        if (s.job == job && s.fileSize == size && s.modified == modified)
            return s.sample;
    auto sample = samplePicture(job, goOn);
    if (!sample)
        return std::nullopt;
    // The chosen size and the movie's own, with a few steps back.
    constexpr size_t keptSamples = 6;
    if (kept.size() >= keptSamples)
        kept.erase(kept.begin());
    kept.push_back({job, size, modified, *sample});
    return sample;
}

} // namespace VideoEditorSizeEstimate
