// The zoom pipeline beside the ffmpeg command lines doing the same work, in one run, on a 1080p30
// screen-like movie with a 1 kHz tone whose pointer box moves on a known path. Same encoder
// choices on both sides (x264 veryfast CRF 20, AAC 192k, default threads).
// AutoZoom: automatic zooms at level 2 over 40 of 60 s following cursor samples of that path (60 a
// second), beside ffmpeg cropping exactly the rectangles of our camera path, frame by frame (sent to
// its crop filter), and scaling them to 1920 × 1080; zoompan following the pointer as a second peer.
// Checks, read from the written movies: 1800 frames each, our zoomed frames show what the
// peer's do (PSNR at a dozen zoomed frames seen at an eighth of their size: ours crops at
// fractions of a pixel, the peer at whole ones, which moves sharp text by up to a pixel), and the
// camera each zoomed frame shows, found from where the pointer box lands in it, within 0.3 source
// pixels (median) of the camera computed from the pointer samples.
// Speed: 2× over 20…40 s, beside trim/setpts/atempo/concat. Checks: 1500 frames each, the sound
// within one AAC frame of the picture, the tone within 2 % of its pitch.
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Models/ExportQuality.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"
#include "Features/VideoEditor/Services/ZoomCompositor.h"

#include "ExportChecks.h"
#include "ScreenMovie.h"
#include "ToolRun.h"
#include "support/ImagePsnr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

// The pointer box's top-left corner: slow sweeps across most of the screen.
const ScreenPointerPath kPointer{QStringLiteral("948+560*sin(2*PI*t/24)"),
                                 QStringLiteral("524+260*sin(2*PI*t/17)")};
QPointF pointerAt(double t) {
    return {948 + 560 * std::sin(2 * M_PI * t / 24), 524 + 260 * std::sin(2 * M_PI * t / 17)};
}
// The crop's top-left corner centred on the pointer, as the zoompan peer's expressions of t.
const QString kCropX = QStringLiteral("948+12+560*sin(2*PI*t/24)-480");
// Seen at an eighth, the same rectangles give 26–32 dB, a crop one frame's motion away under 18.
constexpr double kSameFrameDb = 24;
constexpr QSize kComparedSize{240, 135};
const QString kCropY = QStringLiteral("524+16+260*sin(2*PI*t/17)-270");

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system, every thread
    int frames = 0;
    QString file;

    QJsonObject json() const {
        return {{QStringLiteral("seconds"), seconds},
                {QStringLiteral("cpu_seconds"), cpuSeconds},
                {QStringLiteral("frames"), frames},
                {QStringLiteral("file"), file}};
    }
};

// CPU seconds of this process or of its waited-for children so far.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QStringList encoderArguments() {
    const ExportEncoderPreset preset = exportPreset(ExportQuality::high);
    return {"-c:v",    preset.videoEncoder,
            "-preset", preset.encoderPreset,
            "-crf",    QString::number(preset.constantRateFactor),
            "-c:a",    preset.audioEncoder,
            "-b:a",    QString::number(preset.audioBitRate)};
}

Run timedPeer(const QStringList& arguments, const QString& file) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    const bool done = runFfmpeg(arguments + encoderArguments() + QStringList{file});
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, cpuSeconds(RUSAGE_CHILDREN) - cpu, done ? frameCount(file) : 0, file};
}

std::optional<Run> timedOurs(const VideoEditorExporter::Job& job, const QString& file) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const auto exported = VideoEditorExporter::exportSynchronously(job, file, {}, {});
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double used = cpuSeconds(RUSAGE_SELF) - cpu;
    if (!exported) {
        std::fprintf(stderr, "our export failed: %s\n", qPrintable(exported.error().detail));
        return std::nullopt;
    }
    return Run{seconds, used, frameCount(file), file};
}

// The first sound track decoded as mono floats at 48 kHz.
std::vector<float> sound(const QString& movie) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", movie, "-map", "0:a:0", "-ac", "1", "-ar", "48000", "-f", "f32le", "-"});
    p.waitForFinished(-1);
    const QByteArray raw = p.readAllStandardOutput();
    std::vector<float> out(size_t(raw.size()) / sizeof(float));
    std::memcpy(out.data(), raw.constData(), out.size() * sizeof(float));
    return out;
}

double frequency(const std::vector<float>& samples, double from, double to) {
    const size_t a = size_t(from * 48000), b = std::min(samples.size(), size_t(to * 48000));
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return b > a ? crossings / 2.0 / (double(b - a) / 48000) : 0;
}

void print(const char* name, const Run& run, const Run& peer) {
    std::printf("%-13s %.2f s  %d frames  (%.2f× the peer's time; CPU %.1f s, %.2f× the peer's)\n", name,
                run.seconds, run.frames, run.seconds / std::max(peer.seconds, 1e-9), run.cpuSeconds,
                run.cpuSeconds / std::max(peer.cpuSeconds, 1e-9));
}

bool writeReport(const QString& path, const QJsonObject& report) {
    if (path.isEmpty())
        return true;
    QFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(report).toJson()) >= 0)
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// A movie's luma planes, one frame after another, from an ffmpeg decoding it.
class LumaFrames {
public:
    LumaFrames(const QString& movie, QSize size) : m_size(size) {
        m_decoder.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", movie, "-map", "0:v:0", "-f",
                                                   "rawvideo", "-pix_fmt", "gray", "-"});
        m_decoder.closeWriteChannel();
    }
    ~LumaFrames() {
        m_decoder.kill();
        m_decoder.waitForFinished(-1);
    }
    // The next frame, or false at the end.
    bool next(QByteArray& frame) {
        const qint64 bytes = qint64(m_size.width()) * m_size.height();
        frame.resize(bytes);
        qint64 have = 0;
        while (have < bytes) {
            const qint64 got = m_decoder.read(frame.data() + have, bytes - have);
            if (got < 0)
                return false;
            have += got;
            if (have < bytes && got == 0 && !m_decoder.waitForReadyRead(-1) &&
                m_decoder.bytesAvailable() == 0)
                return false;
        }
        return true;
    }

private:
    QProcess m_decoder;
    QSize m_size;
};

// The centre of the dark box inside `area` of a luma frame, weighted by how much darker than the
// area's border each pixel is; nothing where the border is not one even tone (text or the video
// inset next to the pointer) or the area leaves the frame.
std::optional<QPointF> boxCentre(const QByteArray& frame, QSize size, QRect area) {
    if (!QRect(QPoint(0, 0), size).contains(area))
        return std::nullopt;
    const auto at = [&](int x, int y) { return int(uint8_t(frame[qsizetype(y) * size.width() + x])); };
    int low = 255, high = 0, sum = 0, count = 0;
    const auto border = [&](int x, int y) {
        const int v = at(x, y);
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        ++count;
    };
    for (int x = area.left(); x <= area.right(); ++x) {
        border(x, area.top());
        border(x, area.bottom());
    }
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        border(area.left(), y);
        border(area.right(), y);
    }
    if (high - low > 12)
        return std::nullopt;
    const double background = double(sum) / count;
    double mass = 0, mx = 0, my = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double d = std::max(0.0, background - at(x, y) - 6);
            mass += d;
            mx += d * (x + 0.5);
            my += d * (y + 0.5);
        }
    if (mass <= 0)
        return std::nullopt;
    return QPointF(mx / mass, my / mass);
}

struct CameraDistance {
    int frames = 0;                        // zoomed frames where the pointer box could be found
    double median = 0, p90 = 0, worst = 0; // source pixels
};

// Per zoomed frame of `movie`: the box's centre in the source frame, taken through the crop the
// camera computed from the pointer samples shows, against where the movie shows it. Their distance,
// over the crop's scale, is how far the movie's camera is from that camera, in source pixels.
CameraDistance cameraDistance(const QString& source, const QString& movie, const std::vector<QRectF>& crops,
                              QSize size) {
    LumaFrames from(source, size), shown(movie, size);
    QByteArray a, b;
    std::vector<double> distances;
    for (size_t k = 0; k < crops.size() && from.next(a) && shown.next(b); ++k) {
        const QRectF crop = crops[k];
        if (crop.isEmpty())
            continue;
        const QPointF pointer = pointerAt(k / 30.0);
        const QRect around(int(pointer.x()) - 6, int(pointer.y()) - 6, screenPointerSize.width() + 13,
                           screenPointerSize.height() + 13);
        const auto centre = boxCentre(a, size, around);
        if (!centre)
            continue;
        const double scale = size.width() / crop.width();
        const QPointF expected = (*centre - crop.topLeft()) * scale;
        const QSizeF box = QSizeF(screenPointerSize) * scale;
        const QRect window(int(expected.x() - box.width() / 2 - 12),
                           int(expected.y() - box.height() / 2 - 12), int(box.width() + 25),
                           int(box.height() + 25));
        const auto found = boxCentre(b, size, window);
        if (!found)
            continue;
        const QPointF off = (*found - expected) / scale;
        distances.push_back(std::hypot(off.x(), off.y()));
    }
    CameraDistance d;
    d.frames = int(distances.size());
    if (distances.empty())
        return d;
    std::sort(distances.begin(), distances.end());
    d.median = distances[distances.size() / 2];
    d.p90 = distances[distances.size() * 9 / 10];
    d.worst = distances.back();
    return d;
}

// The whole 1080p movie at the high quality, nothing edited yet.
VideoEditorExporter::Job wholeMovieJob(const QString& source, int seconds) {
    VideoEditorExporter::Job job;
    job.sourceURL = job.assetURL = job.originalURL = QUrl::fromLocalFile(source);
    job.trimStart = MediaTime::fromSeconds(0);
    job.trimEnd = MediaTime::fromSeconds(seconds);
    job.naturalSize = QSizeF(1920, 1080);
    job.exportSettings.quality = ExportQuality::high;
    return job;
}

// An automatic zoom at level 2 following the recorded pointer.
void addAutomaticZoom(VideoEditorExporter::Job& job, const RecordingMetadata& metadata, double start,
                      double duration, double followSpeed, double focusMargin, int seconds) {
    ZoomSegment zoom({.id = QUuid::createUuid(),
                      .startTime = start,
                      .duration = duration,
                      .zoomLevel = 2,
                      .zoomCenter = {0.5, 0.5},
                      .zoomType = ZoomType::auto_,
                      .followSpeed = followSpeed,
                      .focusMargin = focusMargin,
                      .isEnabled = true});
    job.zooms.append(zoom);
    job.cameraPaths.insert(zoom.id, VideoEditorAutoFocusEngine::buildPath(metadata, zoom, seconds));
}

// The export panel's size estimate of a job, as the document works it out, beside the file the
// export wrote.
struct SizeEstimate {
    qint64 estimate = 0, written = 0;
    double sampleSeconds = 0;
    double ratio() const { return written > 0 ? double(estimate) / double(written) : 0; }
    void print() const {
        std::printf("size estimate %lld bytes, file %lld bytes (×%.2f), sampled in %.2f s\n",
                    qlonglong(estimate), qlonglong(written), ratio(), sampleSeconds);
    }
};

SizeEstimate sizeEstimate(const VideoEditorExporter::Job& job, const QString& written, int audioTracks) {
    VideoEditorExporter::Job sampling = job;
    sampling.exportSettings.audioMode = AudioExportMode::mute;
    VideoEditorSizeEstimate::Inputs inputs;
    inputs.sourceFileSize = QFileInfo(job.sourceURL.toLocalFile()).size();
    const double kept = job.trimEnd.seconds().value_or(0) - job.trimStart.seconds().value_or(0);
    inputs.duration = inputs.trimmedDuration = MediaTime::fromSeconds(kept);
    inputs.naturalSize = job.naturalSize;
    inputs.settings = job.exportSettings;
    inputs.audioTracks = audioTracks;
    SizeEstimate figure;
    QElapsedTimer timer;
    timer.start();
    inputs.picture = VideoEditorSizeEstimate::samplePicture(sampling);
    figure.sampleSeconds = timer.nsecsElapsed() / 1e9;
    figure.estimate = VideoEditorSizeEstimate::estimate(inputs);
    figure.written = QFileInfo(written).size();
    return figure;
}

int autoZoom(const QString& source, const QString& outFolder, int seconds, const QString& jsonPath) {
    const QSizeF size(1920, 1080);
    VideoEditorExporter::Job job = wholeMovieJob(source, seconds);
    job.hasZooms = true;
    RecordingMetadata metadata;
    metadata.captureSize = size;
    metadata.samplesPerSecond = 60; // as a recording's
    for (int i = 0; i <= seconds * 60; ++i) {
        const double t = i / 60.0;
        const QPointF centre =
            pointerAt(t) + QPointF(screenPointerSize.width() / 2.0, screenPointerSize.height() / 2.0);
        metadata.mouseSamples.push_back({t, centre.x() / size.width(), centre.y() / size.height(), true});
    }
    // Two thirds of the movie zoomed, in two automatic zooms of a third each.
    const double third = std::min(30.0, seconds / 3.0);
    for (const double start : {seconds / 12.0, seconds / 2.0 + seconds / 12.0})
        addAutomaticZoom(job, metadata, start, third, 0.2, 0.2, seconds);

    // Our camera, frame by frame, as commands to the peer's crop: the rectangle each frame shows,
    // the whole frame where it is not zoomed. (The null filter between makes the scaler see each
    // new crop size.)
    ZoomCompositor compositor(job.zooms, job.cameraPaths, size, 1.0 / 30, job.zoomTransitionDuration, {}, 0,
                              0);
    const QString commands = QDir(outFolder).filePath(QStringLiteral("peer-crops.txt"));
    std::vector<int> zoomedFrames;
    std::vector<QRectF> cameraCrops; // per frame, the camera's crop where zoomed
    {
        QFile file(commands);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(commands));
            return 1;
        }
        QRect last;
        for (int k = 0; k < seconds * 30; ++k) {
            const double t = k / 30.0;
            const VideoEditorCameraState state = compositor.cameraState(t);
            QRect crop(QPoint(0, 0), size.toSize());
            cameraCrops.emplace_back();
            if (state.zoomLevel > ZoomFrameRenderer::minimumRenderableZoomLevel) {
                const QRectF r = ZoomCalculator::calculateCropRect(state.center, state.zoomLevel, size);
                cameraCrops.back() = r;
                crop = QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                             int(std::lround(r.height())));
                zoomedFrames.push_back(k);
            }
            if (crop == last)
                continue;
            last = crop;
            file.write(QStringLiteral("%1 crop w %2, crop h %3, crop x %4, crop y %5;\n")
                           .arg(std::max(0.0, t - 0.0005), 0, 'f', 4)
                           .arg(crop.width())
                           .arg(crop.height())
                           .arg(crop.x())
                           .arg(crop.y())
                           .toUtf8());
        }
    }

    const auto ours = timedOurs(job, QDir(outFolder).filePath(QStringLiteral("ours-autozoom.mp4")));
    if (!ours)
        return 1;
    const SizeEstimate estimate = sizeEstimate(job, ours->file, 1);
    const Run peer = timedPeer(
        {"-i", source, "-vf",
         QStringLiteral("sendcmd=f='%1',crop=1920:1080:0:0:exact=1,null,scale=1920:1080").arg(commands)},
        QDir(outFolder).filePath(QStringLiteral("peer-crop.mp4")));
    // zoompan names the input's time "it".
    const Run zoompan =
        timedPeer({"-i", source, "-vf",
                   QStringLiteral("zoompan=z=2:d=1:s=1920x1080:fps=30:x='%1':y='%2'")
                       .arg(QString(kCropX).replace(QStringLiteral("*t/"), QStringLiteral("*it/")),
                            QString(kCropY).replace(QStringLiteral("*t/"), QStringLiteral("*it/")))},
                  QDir(outFolder).filePath(QStringLiteral("peer-zoompan.mp4")));

    // A dozen zoomed frames of the two written movies side by side.
    const auto frameOf = [&](const QString& movie, int k) {
        const QString png = QDir(outFolder).filePath(QStringLiteral("frame.png"));
        QFile::remove(png);
        runFfmpeg({"-ss", QString::number(k / 30.0, 'f', 6), "-i", movie, "-frames:v", "1", png});
        return QImage(png).scaled(kComparedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    double worstDb = zoomedFrames.empty() ? 0 : 1e9;
    for (size_t i = 0; i < 12 && !zoomedFrames.empty(); ++i) {
        const int k = zoomedFrames[i * (zoomedFrames.size() - 1) / 11];
        worstDb = std::min(worstDb, imagePsnr(frameOf(ours->file, k), frameOf(peer.file, k)));
    }
    const int same = worstDb >= kSameFrameDb ? 1 : 0;
    const CameraDistance camera = cameraDistance(source, ours->file, cameraCrops, size.toSize());
    const CameraDistance peerCamera = cameraDistance(source, peer.file, cameraCrops, size.toSize());
    std::printf("case AutoZoom, %d s source, zooms at level 2 over %.0f s\n", seconds, 2 * third);
    print("ours", *ours, peer);
    print("peer", peer, peer);
    print("peer_zoompan", zoompan, peer);
    std::printf(
        "%zu zoomed frames; ours against the peer's at a dozen of them, at an eighth: %.1f dB at worst\n",
        zoomedFrames.size(), worstDb);
    const auto printCamera = [](const char* name, const CameraDistance& d) {
        std::printf(
            "%s camera against the one computed from the pointer samples, at %d zoomed frames: median "
            "%.2f px, 90th percentile %.2f px, worst %.2f px\n",
            name, d.frames, d.median, d.p90, d.worst);
    };
    printCamera("our", camera);
    printCamera("the peer's", peerCamera);
    estimate.print();
    const auto cameraJson = [](const CameraDistance& d) {
        return QJsonObject{{QStringLiteral("frames"), d.frames},
                           {QStringLiteral("median_px"), d.median},
                           {QStringLiteral("p90_px"), d.p90},
                           {QStringLiteral("worst_px"), d.worst}};
    };
    // Frames enough for a median: the box is found where plain background surrounds it, about a
    // fifth of the zoomed frames.
    const bool cameraFollows = camera.frames >= int(zoomedFrames.size()) / 10 && camera.median <= 0.3;
    const QJsonObject report{{QStringLiteral("ours"), ours->json()},
                             {QStringLiteral("peer"), peer.json()},
                             {QStringLiteral("peer_zoompan"), zoompan.json()},
                             {QStringLiteral("checks"),
                              QJsonObject{{QStringLiteral("zoomed_frames_equal_peer"), same},
                                          {QStringLiteral("worst_zoomed_frame_db"), worstDb},
                                          {QStringLiteral("zoomed_frames"), int(zoomedFrames.size())},
                                          {QStringLiteral("size_estimate_ratio"), estimate.ratio()},
                                          {QStringLiteral("camera_distance"), cameraJson(camera)},
                                          {QStringLiteral("peer_camera_distance"), cameraJson(peerCamera)}}}};
    if (!writeReport(jsonPath, report))
        return 1;
    return ours->frames == seconds * 30 && peer.frames == ours->frames && same == 1 && cameraFollows ? 0 : 1;
}

// ffmpeg's `inputs` through `graph` (its picture "[v]") with the second input's sound, encoded as
// our recorder encodes (x264 veryfast, AAC) with `encoding`'s choices, written beside `path` and
// renamed into place.
bool writeRecording(const QString& path, const QStringList& inputs, const QString& graph,
                    const QStringList& encoding) {
    std::fprintf(stderr, "making %s…\n", qPrintable(path));
    const QString partial = path + QStringLiteral(".partial.mp4");
    const bool made = runFfmpeg(inputs +
                                QStringList{"-filter_complex", graph, "-map", "[v]", "-map", "1:a", "-c:v",
                                            "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"} +
                                encoding + QStringList{"-c:a", "aac", "-b:a", "128k", partial}) &&
                      QFile::rename(partial, path);
    QFile::remove(partial);
    return made;
}

// A recording of a still desktop as the recorder writes one at 60 a second: a window of text that
// does not move, two small clocks that change every frame and the pointer crossing slowly.
bool makeDesktopRecording(const QString& path, int seconds) {
    if (QFileInfo(path).size() > 0)
        return true;
    const QString text = path + QStringLiteral(".lines.txt");
    QFile lines(text);
    if (!lines.open(QIODevice::WriteOnly))
        return false;
    for (int i = 1; i <= 30; ++i)
        lines.write(QStringLiteral("Line %1 of a document left open, with a few words and numbers %2\n")
                        .arg(i)
                        .arg(i * 37)
                        .toUtf8());
    lines.close();
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QString d = QString::number(seconds);
    const QString graph =
        QStringLiteral(
            "color=c=black:s=%3x%4:r=60:d=%5[box];[0:v]drawbox=x=iw*0.04:y=ih*0.06:w=iw*0.5:h=ih*0.86:"
            "color=white:t=fill,drawtext=fontfile=%1:textfile=%2:x=w*0.06:y=h*0.14:fontsize=24:"
            "fontcolor=0x202030:line_spacing=6,drawtext=fontfile=%1:text='%{pts\\:hms}':x=w*0.86:y=h*0.02:"
            "fontsize=22:fontcolor=0x202030,drawtext=fontfile=%1:text='%{eif\\:n\\:d}':x=w*0.70:y=h*0.5:"
            "fontsize=22:fontcolor=0x202030[ui];[ui][box]overlay=x=%6:y=%7[v]")
            .arg(font, text)
            .arg(screenPointerSize.width())
            .arg(screenPointerSize.height())
            .arg(seconds)
            .arg(kPointer.x, kPointer.y);
    const bool made = writeRecording(path,
                                     {"-f", "lavfi", "-i", "color=c=0xe8eaef:s=1920x1080:r=60:d=" + d, "-f",
                                      "lavfi", "-i", "anullsrc=r=48000:cl=stereo:d=" + d},
                                     graph, {"-crf", "18", "-g", "60"});
    QFile::remove(text);
    return made;
}

// A person's recording, as our recorder writes one: a detailed still backdrop (a fractal) with a
// window whose text scrolls and a pointer that moves in bursts of 1.5 s every 5 s, frames sent only
// when the screen changes and at least every half second (60 a second in a burst, 2 between: 14 on
// average), a faint room noise recorded beside it.
bool makePersonsRecording(const QString& path, int seconds) {
    if (QFileInfo(path).size() > 0)
        return true;
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QString d = QString::number(seconds);
    const QString moving = QStringLiteral("lt(mod(t\\,5)\\,1.5)");
    const QString graph =
        QStringLiteral(
            "color=c=black:s=%1x%2:r=60:d=%3[box];"
            "[0:v]drawbox=x=iw*0.30:y=ih*0.20:w=iw*0.40:h=ih*0.55:color=white:t=fill,"
            "drawtext=fontfile=%4:text='Notes, a list of things to do and numbers':x=w*0.32:"
            "y=h*0.25-40*(floor(t/5)*1.5+min(mod(t\\,5)\\,1.5)):fontsize=24:fontcolor=0x202030[ui];"
            "[ui][box]overlay=x='if(%5\\,600+400*sin(t)\\,600+400*sin(floor(t/5)*5+1.5))':"
            "y='if(%5\\,500+200*cos(t)\\,500+200*cos(floor(t/5)*5+1.5))',"
            "mpdecimate=hi=1:lo=1:frac=0:max=30[v]")
            .arg(screenPointerSize.width())
            .arg(screenPointerSize.height())
            .arg(seconds)
            .arg(font, moving);
    return writeRecording(path,
                          {"-f", "lavfi", "-i",
                           "mandelbrot=s=1920x1080:rate=60:end_pts=0,loop=loop=-1:size=1,trim=duration=" + d,
                           "-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.003:r=48000:d=" + d},
                          graph, {"-fps_mode", "vfr", "-crf", "20", "-g", "120"});
}

// A tiny still movie: 3 s of one small picture with a tone, as a person trims a clip down to.
bool makeTinyStillMovie(const QString& path) {
    if (QFileInfo(path).size() > 0)
        return true;
    const QString partial = path + QStringLiteral(".partial.mp4");
    const bool made = runFfmpeg({"-f",        "lavfi",
                                 "-i",        "testsrc2=s=320x240:r=30,trim=end_frame=1,loop=loop=89:size=1",
                                 "-f",        "lavfi",
                                 "-i",        "sine=f=440:r=48000:d=3",
                                 "-c:v",      "libx264",
                                 "-preset",   "veryfast",
                                 "-pix_fmt",  "yuv420p",
                                 "-c:a",      "aac",
                                 "-b:a",      "128k",
                                 "-shortest", partial}) &&
                      QFile::rename(partial, path);
    QFile::remove(partial);
    return made;
}

// The size estimate after three automatic zooms of the zoom track's length (2 s), as a person adds
// them on a recording, against the file the export writes: with the zooms over three of the
// estimate's sampled stretches and between them.
int zoomEstimate(const QString& folder, const QString& outFolder, int seconds, const QString& jsonPath) {
    const QString desktop = QDir(folder).filePath(QStringLiteral("desktop-recording-%1s.mp4").arg(seconds));
    const QString person = QDir(folder).filePath(QStringLiteral("persons-recording-%1s.mp4").arg(seconds));
    const QString tiny = QDir(folder).filePath(QStringLiteral("tiny-still.mp4"));
    if (!makeDesktopRecording(desktop, seconds) || !makePersonsRecording(person, seconds) ||
        !makeTinyStillMovie(tiny))
        return 1;
    const QSizeF size(1920, 1080);
    RecordingMetadata metadata;
    metadata.captureSize = size;
    metadata.samplesPerSecond = 60;
    metadata.framesPerSecond = 60;
    for (int i = 0; i <= seconds * 60; ++i) {
        const double t = i / 60.0;
        const QPointF centre =
            pointerAt(t) + QPointF(screenPointerSize.width() / 2.0, screenPointerSize.height() / 2.0);
        metadata.mouseSamples.push_back({t, centre.x() / size.width(), centre.y() / size.height(), true});
    }
    struct Layout {
        const char* name;
        const QString& source;
        double centres[3];
        SizeEstimate figure{};
    };
    Layout layouts[] = {{"over the sampled stretches", desktop, {1.0 / 8, 3.0 / 8, 5.0 / 8}},
                        {"between the sampled stretches", desktop, {1.0 / 4, 1.0 / 2, 3.0 / 4}},
                        {"on a person's recording, over", person, {1.0 / 8, 3.0 / 8, 5.0 / 8}},
                        {"on a person's recording, between", person, {1.0 / 4, 1.0 / 2, 3.0 / 4}},
                        {"none, a tiny still movie", tiny, {}}};
    double worst = 1;
    for (Layout& layout : layouts) {
        const bool zoomed = &layout.source != &tiny;
        VideoEditorExporter::Job job = wholeMovieJob(layout.source, zoomed ? seconds : 3);
        if (!zoomed)
            job.naturalSize = QSizeF(320, 240);
        job.hasZooms = zoomed;
        job.captureFramesPerSecond = metadata.framesPerSecond;
        // As the zoom track adds one: 2 s around the playhead, its camera quick to follow.
        for (const double centre : layout.centres)
            if (zoomed)
                addAutomaticZoom(job, metadata, centre * seconds - 1, 2, 0.55, 0.45, seconds);
        const auto ours = timedOurs(job, QDir(outFolder).filePath(QStringLiteral("ours-zoomed.mp4")));
        if (!ours)
            return 1;
        layout.figure = sizeEstimate(job, ours->file, 1);
        const double ratio = layout.figure.ratio();
        worst = std::max(worst, std::max(ratio, 1 / std::max(ratio, 1e-9)));
        QFile::remove(ours->file);
    }
    std::printf("case ZoomEstimate, %d s recordings (a still desktop at 60 fps, a person's at 14 fps on "
                "average), three automatic zooms of 2 s; a 3 s tiny still movie\n",
                seconds);
    QJsonObject checks;
    for (const Layout& layout : layouts) {
        std::printf("zooms %-30s ", layout.name);
        layout.figure.print();
        checks.insert(QString::fromLatin1(layout.name).replace(u' ', u'_') + QStringLiteral("_ratio"),
                      layout.figure.ratio());
    }
    std::printf("worst estimate %.2f× off the file (goal: within 1.25×)\n", worst);
    checks.insert(QStringLiteral("worst_ratio"), worst);
    if (!writeReport(jsonPath, QJsonObject{{QStringLiteral("checks"), checks}}))
        return 1;
    return worst <= 1.25 ? 0 : 1;
}

int speed(const QString& source, const QString& outFolder, int seconds, const QString& jsonPath) {
    const double from = seconds / 3.0, to = 2 * seconds / 3.0;
    VideoEditorExporter::Job job = wholeMovieJob(source, seconds);
    job.hasSpeed = true;
    job.speedMap =
        SpeedTimeMap(std::vector{SpeedSegment(QUuid::createUuid(), from, to - from, 2, true)}, 0, seconds);

    const auto ours = timedOurs(job, QDir(outFolder).filePath(QStringLiteral("ours-speed.mp4")));
    if (!ours)
        return 1;
    const QString a = QString::number(from), b = QString::number(to);
    const QString graph =
        QStringLiteral(
            "[0:v]trim=0:%1,setpts=PTS-STARTPTS[v0];[0:v]trim=%1:%2,select='not(mod(n\\,2))',"
            "setpts=(PTS-STARTPTS)/2[v1];"
            "[0:v]trim=%2,setpts=PTS-STARTPTS[v2];[0:a]atrim=0:%1,asetpts=PTS-STARTPTS[a0];"
            "[0:a]atrim=%1:%2,asetpts=PTS-STARTPTS,atempo=2[a1];[0:a]atrim=%2,asetpts=PTS-STARTPTS[a2];"
            "[v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[v][a]")
            .arg(a, b);
    const Run peer = timedPeer({"-i", source, "-filter_complex", graph, "-map", "[v]", "-map", "[a]"},
                               QDir(outFolder).filePath(QStringLiteral("peer-speed.mp4")));

    const auto measure = [&](const Run& run, double& gapMs, double& pitchPct) {
        const std::vector<float> samples = sound(run.file);
        gapMs = std::abs(double(samples.size()) / 48000 - run.frames / 30.0) * 1000;
        // Inside the 2× stretch, which plays from `from` to `from` + its half on the output.
        const double half = (to - from) / 2;
        pitchPct = std::abs(frequency(samples, from + half / 4, from + half * 3 / 4) - 1000) / 10;
    };
    double gap = 0, pitch = 0, peerGap = 0, peerPitch = 0;
    measure(*ours, gap, pitch);
    measure(peer, peerGap, peerPitch);
    const int expected = int(std::lround((seconds - (to - from) / 2) * 30));
    std::printf("case Speed, %d s source, 2× over %.0f…%.0f s (%d frames expected)\n", seconds, from, to,
                expected);
    print("ours", *ours, peer);
    print("peer", peer, peer);
    std::printf(
        "sound against picture: ours %.1f ms, the peer's %.1f ms; pitch error ours %.2f %%, the peer's "
        "%.2f %%\n",
        gap, peerGap, pitch, peerPitch);
    const QJsonObject report{
        {QStringLiteral("ours"), ours->json()},
        {QStringLiteral("peer"), peer.json()},
        {QStringLiteral("checks"), QJsonObject{{QStringLiteral("audio_video_gap_ms"), gap},
                                               {QStringLiteral("pitch_error_pct"), pitch},
                                               {QStringLiteral("peer_audio_video_gap_ms"), peerGap},
                                               {QStringLiteral("peer_pitch_error_pct"), peerPitch}}}};
    if (!writeReport(jsonPath, report))
        return 1;
    const double aacFrameMs = 1024.0 / 48;
    return ours->frames == expected && peer.frames == expected && gap <= aacFrameMs && pitch <= 2 ? 0 : 1;
}

} // namespace

int runZoomExportCase(const QString& benchCase, const QString& folder, int seconds, const QString& jsonPath) {
    // A folder per case, so that a run of the other case leaves this one's files to be read.
    const QString outFolder = QDir(folder).filePath(QStringLiteral("out-") + benchCase.toLower());
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    if (benchCase == QStringLiteral("ZoomEstimate"))
        return zoomEstimate(folder, outFolder, seconds, jsonPath);
    const QString source = QDir(folder).filePath(QStringLiteral("screen-pointer-box-%1s.mp4").arg(seconds));
    if (!makeScreenMovie(source, seconds, {QStringLiteral("aevalsrc=0.3*sin(2*PI*1000*t):s=48000")},
                         QStringLiteral("192k"), kPointer))
        return 1;
    return benchCase == QStringLiteral("AutoZoom") ? autoZoom(source, outFolder, seconds, jsonPath)
                                                   : speed(source, outFolder, seconds, jsonPath);
}
