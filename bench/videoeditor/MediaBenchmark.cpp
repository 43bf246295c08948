// The editor's media work beside the ffmpeg command line, in one run:
// - the frame strip of a 60 s 1080p30 recording with a key frame every 2 s (the default
//   profile's 25 frames) beside 25 `ffmpeg -ss t -i … -frames:v 1 -vf scale=120:68:…` thumbnails
//   run one after another, as a script would; each of our thumbnails against ffmpeg's (PSNR of
//   the luma, and of RGB beside);
// - the resize of a 300-frame 800 × 600 GIF (varying delays, three loops) to 50 % beside ffmpeg
//   with scale, palettegen (one global palette) and paletteuse; frame count, delays and loop
//   count read back by ffprobe and by our reader, SSIM against the source scaled.
// Usage: bench_video_media [--movies DIR] [--json FILE]. The inputs are made with ffmpeg in DIR
// when missing. No instance is started: the user is the returning one and does not matter here.
#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Features/VideoEditor/Services/VideoFrameStrip.h"
#include "Services/Media/GIF/GIFImageSequence.h"

#include "BenchUser.h"
#include "ToolRun.h"
#include "support/ImagePsnr.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace {

// PSNR of the luma alone: whether a thumbnail is the same frame. ffmpeg's thumbnail pipeline
// scales the chroma planes on their own and upsamples them again, so its colour edges differ from
// ours (which interpolates chroma to every output pixel) by a few dB whatever the frame.
double lumaPsnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 0;
    const auto luma = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const double d = luma(x.pixel(col, row)) - luma(y.pixel(col, row));
            sum += d * d;
        }
    const double mse = sum / (double(x.width()) * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// A light desktop with a window of moving text and a playing inset, 30 frames a second.
const QString screenFilter = QStringLiteral(
    "[0:v]drawbox=x=iw*0.04:y=ih*0.06:w=iw*0.5:h=ih*0.86:color=white:t=fill,"
    "drawbox=x=iw*0.06:y=ih*0.2+mod(t*40\\,ih*0.6):w=iw*0.4:h=ih*0.02:color=0x303040:t=fill[ui];"
    "[ui][1:v]overlay=x=W*0.58+sin(t)*W*0.05:y=H*0.3+cos(t)*H*0.05,"
    "drawbox=x=mod(t*190\\,iw-40):y=ih*0.7:w=24:h=32:color=black:t=fill");

bool makeRecording(const QString& path) {
    if (QFileInfo(path).size() > 0)
        return true;
    return runFfmpeg({"-f",
                      "lavfi",
                      "-i",
                      "color=c=0xe8eaef:s=1920x1080:r=30:d=60",
                      "-f",
                      "lavfi",
                      "-i",
                      "testsrc2=s=640x360:r=30:d=60",
                      "-filter_complex",
                      screenFilter,
                      "-c:v",
                      "libx264",
                      "-preset",
                      "veryfast",
                      "-crf",
                      "20",
                      "-g",
                      "60",
                      "-keyint_min",
                      "60",
                      "-sc_threshold",
                      "0",
                      "-pix_fmt",
                      "yuv420p",
                      path});
}

// 300 frames whose delays run 6, 6, 3 cs over and over, one palette for the whole file.
bool makeGIF(const QString& path, const QString& folder) {
    if (QFileInfo(path).size() > 0)
        return true;
    const QString movie = QDir(folder).filePath(QStringLiteral("gif-source.mp4"));
    const QString palette = QDir(folder).filePath(QStringLiteral("gif-palette.png"));
    return runFfmpeg({"-f", "lavfi", "-i", "color=c=0xe8eaef:s=800x600:r=30:d=10", "-f", "lavfi", "-i",
                      "testsrc2=s=266x200:r=30:d=10", "-filter_complex", screenFilter, "-c:v", "libx264",
                      "-crf", "16", "-pix_fmt", "yuv420p", movie}) &&
           runFfmpeg({"-i", movie, "-vf", "palettegen", palette}) &&
           runFfmpeg({"-i", movie, "-i", palette, "-lavfi",
                      "[0:v]setpts=(5*N+mod(N\\,3))/100/TB[v];[v][1:v]paletteuse", "-fps_mode", "passthrough",
                      "-loop", "3", path});
}

double movieDuration(const QString& path) {
    const ToolRun r = runTool(QStringLiteral("ffprobe"),
                              {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    return r.out.trimmed().toDouble();
}

QJsonObject stripFigures(const QString& folder) {
    const QString movie = QDir(folder).filePath(QStringLiteral("recording-1080p30.mp4"));
    if (!makeRecording(movie))
        return {};
    const double duration = movieDuration(movie);
    MediaFrameReader& reader = MediaFrameReader::shared();
    (void)reader.openedDecoders(); // the module is loaded before the clock starts, as in the editor

    const int decodersBefore = reader.openedDecoders();
    QElapsedTimer timer;
    timer.start();
    const auto strip = QCoro::waitFor(VideoFrameStrip::extract(movie, QSizeF(1920, 1080), duration));
    const double ours = seconds(timer);
    const int decoders = reader.openedDecoders() - decodersBefore;

    // The peer: one process per thumbnail, the last one asked for half a frame before the last
    // frame starts (ffmpeg gives nothing past it).
    const auto times = VideoFrameStrip::times(strip.profile.frameCount, duration);
    const QString peerFolder = QDir(folder).filePath(QStringLiteral("strip-peer"));
    QDir().mkpath(peerFolder);
    timer.restart();
    for (size_t i = 0; i < times.size(); ++i) {
        const double at = std::min(times[i], duration - 1.5 / 30);
        runFfmpeg({"-ss", QString::number(at, 'f', 4), "-i", movie, "-frames:v", "1", "-vf",
                   "scale=120:68:force_original_aspect_ratio=decrease",
                   QDir(peerFolder).filePath(QStringLiteral("%1.png").arg(i))});
    }
    const double peer = seconds(timer);

    double psnrMin = 99, rgbPsnrMin = 99;
    bool sizesDiffer = false;
    for (size_t i = 0; i < times.size(); ++i) {
        const QImage theirs(QDir(peerFolder).filePath(QStringLiteral("%1.png").arg(i)));
        if (i >= strip.frames.size() || theirs.isNull()) {
            psnrMin = 0;
            continue;
        }
        // ffmpeg rounds 67.5 rows up where we keep 67: compare at its size then.
        QImage mine = strip.frames[i];
        if (mine.size() != theirs.size()) {
            sizesDiffer = true;
            mine = mine.scaled(theirs.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        psnrMin = std::min(psnrMin, lumaPsnr(mine, theirs));
        rgbPsnrMin = std::min(rgbPsnrMin, imagePsnr(mine, theirs));
    }
    const QSize size = strip.frames.empty() ? QSize() : strip.frames.front().size();
    std::printf("strip   ours %.3f s (%zu frames of %dx%d, %d decoder, %s)  ffmpeg %.3f s  ratio %.2f  "
                "psnr_min %.1f dB (luma; RGB %.1f dB)%s\n",
                ours, strip.frames.size(), size.width(), size.height(), decoders,
                qPrintable(strip.profile.strategy), peer, ours / peer, psnrMin, rgbPsnrMin,
                sizesDiffer ? " (compared at ffmpeg's size)" : "");
    return {{QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ours},
                                                 {QStringLiteral("frames"), qint64(strip.frames.size())},
                                                 {QStringLiteral("decoders"), decoders},
                                                 {QStringLiteral("psnr_min"), psnrMin},
                                                 {QStringLiteral("psnr_rgb_min"), rgbPsnrMin}}},
            {QStringLiteral("peer"), QJsonObject{{QStringLiteral("seconds"), peer}}}};
}

struct GIFFacts {
    int frames = 0;
    std::vector<int> delays; // centiseconds
    int loopCount = -1;
};

GIFFacts ourReading(const QString& path) {
    GIFFacts facts;
    auto sequence = GIFImageSequence::open(path);
    if (!sequence)
        return facts;
    facts.loopCount = sequence->loopCount();
    while (auto frame = sequence->next()) {
        ++facts.frames;
        facts.delays.push_back(int(std::lround(frame->delaySeconds * 100)));
    }
    return facts;
}

GIFFacts ffprobeReading(const QString& path) {
    GIFFacts facts;
    const ToolRun r =
        runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "packet=duration", "-of", "csv=p=0", path});
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        ++facts.frames;
        facts.delays.push_back(line.trimmed().toInt()); // the GIF demuxer's time base is 1/100 s
    }
    // The loop block as written: ffprobe does not show it.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(4096);
        if (const qsizetype at = head.indexOf("NETSCAPE2.0"); at >= 0 && at + 15 < head.size())
            facts.loopCount = std::uint8_t(head.at(at + 13)) | std::uint8_t(head.at(at + 14)) << 8;
    }
    return facts;
}

double ssim(const QString& gif, const QString& source, QSize size) {
    const ToolRun r = runTool(QStringLiteral("ffmpeg"),
                              {"-hide_banner", "-nostats", "-i", gif, "-i", source, "-lavfi",
                               QStringLiteral("[1:v]scale=%1:%2:flags=bicubic[ref];[0:v][ref]ssim")
                                   .arg(size.width())
                                   .arg(size.height()),
                               "-f", "null", "-"});
    const auto match = QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(r.err);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

QJsonObject gifFigures(const QString& folder) {
    const QString source = QDir(folder).filePath(QStringLiteral("screen-800x600.gif"));
    if (!makeGIF(source, folder))
        return {};
    const QSize target(400, 300);
    const QString ours = QDir(folder).filePath(QStringLiteral("ours-400x300.gif"));
    const QString theirs = QDir(folder).filePath(QStringLiteral("ffmpeg-400x300.gif"));
    (void)GIFResizer::metadata(QUrl::fromLocalFile(source)); // the module and the plugin are loaded first

    QElapsedTimer timer;
    timer.start();
    const auto resized =
        GIFResizer::resizeSynchronously(QUrl::fromLocalFile(source), target, QUrl::fromLocalFile(ours), {});
    const double ourSeconds = seconds(timer);
    if (!resized)
        std::fprintf(stderr, "resize failed: %s\n", qPrintable(resized.error().localizedDescription()));

    timer.restart();
    runFfmpeg({"-i", source, "-lavfi",
               QStringLiteral("scale=%1:%2,split[a][b];[a]palettegen[p];[b][p]paletteuse")
                   .arg(target.width())
                   .arg(target.height()),
               "-fps_mode", "passthrough", "-loop", "3", theirs});
    const double peerSeconds = seconds(timer);

    const GIFFacts before = ourReading(source), afterOurs = ourReading(ours);
    const GIFFacts probedBefore = ffprobeReading(source), probedOurs = ffprobeReading(ours);
    const bool framesEqual =
        before.frames == 300 && afterOurs.frames == before.frames && probedOurs.frames == probedBefore.frames;
    const bool delaysEqual = afterOurs.delays == before.delays && probedOurs.delays == probedBefore.delays;
    const bool loopEqual = before.loopCount == 3 && afterOurs.loopCount == 3 && probedOurs.loopCount == 3;
    const double ourSsim = ssim(ours, source, target), peerSsim = ssim(theirs, source, target);
    std::printf("gif     ours %.3f s (frames %s, delays %s, loop %s, ssim %.4f)  ffmpeg %.3f s (ssim %.4f)  "
                "ratio %.2f\n",
                ourSeconds, framesEqual ? "equal" : "DIFFER", delaysEqual ? "equal" : "DIFFER",
                loopEqual ? "equal" : "DIFFERS", ourSsim, peerSeconds, peerSsim, ourSeconds / peerSeconds);
    return {{QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ourSeconds},
                                                 {QStringLiteral("frames_equal"), framesEqual},
                                                 {QStringLiteral("delays_equal"), delaysEqual},
                                                 {QStringLiteral("loop_equal"), loopEqual},
                                                 {QStringLiteral("ssim"), ourSsim}}},
            {QStringLiteral("peer"),
             QJsonObject{{QStringLiteral("seconds"), peerSeconds}, {QStringLiteral("ssim"), peerSsim}}}};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QDir::current().filePath(QStringLiteral("build/bench/video-media"));
    QString jsonPath;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--movies" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
    }
    QDir().mkpath(folder);
    BenchUser::printHeader(BenchUser::User::returning);
    const QJsonObject report{{QStringLiteral("strip"), stripFigures(folder)},
                             {QStringLiteral("gif"), gifFigures(folder)}};
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(report).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }
    return report.value(QStringLiteral("strip")).toObject().isEmpty() ||
                   report.value(QStringLiteral("gif")).toObject().isEmpty()
               ? 1
               : 0;
}
