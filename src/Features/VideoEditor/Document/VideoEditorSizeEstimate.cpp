#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Models/ExportQuality.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Platform/Media/MoviePictureBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <limits>

namespace VideoEditorSizeEstimate {

namespace {

double pictureBytes(const PictureSample& sample, double seconds) {
    const double frames = std::round(seconds * sample.framesPerSecond);
    if (!(frames > 0))
        return 0;
    const double keys = std::ceil(frames / keyFrameInterval);
    return keys * sample.keyFrameBytes + std::max(frames - keys, 0.0) * sample.frameBytes;
}

} // namespace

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
        value = pictureBytes(*in.picture, output) + (sound ? soundRate * output : 0);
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
    const int stretches = kept > sampleStretches * sampleStretchSeconds ? sampleStretches : 1;
    const double length = stretches == 1 ? kept : sampleStretchSeconds;
    double keyBytes = 0, otherBytes = 0, pictures = 0, keys = 0;
    std::optional<double> soundBytes;
    for (int i = 0; i < stretches; ++i) {
        const double from =
            std::clamp(start + kept * (i + 0.5) / stretches - length / 2, start, end - length);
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
        // The source's sound at its own level: what it costs, silent or loud, whatever the volumes.
        settings->includeAudio = true;
        settings->trackGains.clear();
        std::stop_source stop;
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
        keyBytes += double(read->pictures.front().bytes);
        keys += 1;
        for (size_t p = 1; p < read->pictures.size(); ++p)
            otherBytes += double(read->pictures[p].bytes);
        pictures += double(read->pictures.size());
        if (read->soundBytes)
            soundBytes = soundBytes.value_or(0) + double(*read->soundBytes);
        QFile::remove(output);
    }
    PictureSample sample;
    sample.keyFrameBytes = keyBytes / keys;
    sample.frameBytes = pictures > keys ? otherBytes / (pictures - keys) : 0;
    sample.framesPerSecond = pictures / (stretches * length);
    if (soundBytes)
        sample.soundBytesPerSecond = *soundBytes / (stretches * length);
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
