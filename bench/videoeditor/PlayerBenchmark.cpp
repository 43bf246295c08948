// The editor's preview player beside the ffmpeg tools, in the same run, on a 60 s 1080p30
// screen-like movie with a key frame every 2 s and two tones on two sound tracks:
// - exact seeks: the time from a seek to its frame handed out in RGB32, beside the same done through
//   ffmpeg's libraries in this process (LibavSeekPeer.h: the movie open, seek to the key frame
//   before, every picture decoded up to t, converted once), seek by seek in turn so that both see
//   the same load; every frame shown is compared with the frame `ffmpeg -ss t` extracts;
// - playback: the CPU seconds of 10 s at 1× with both tracks to the sound server and frames scaled
//   to 1280 × 720, beside `ffplay -autoexit -t 10 -x 1280 -y 720` on the same display and server.
// Arguments: --movies DIR (where the movie is made when missing), --json FILE, --seeks N.
#include "LibavSeekPeer.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Media/MoviePlayer.h"
#include "ScreenMovie.h"
#include "support/ImagePsnr.h"
#include "support/TestTone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 30;

bool run(const QString& program, const QStringList& arguments, int timeoutMs = -1) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ffmpeg(const QStringList& arguments) {
    return run(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
}

// 440 Hz on the first sound track, 1000 Hz on the second.
QString screenMovie(const QString& folder) {
    const QString movie = QDir(folder).filePath(QStringLiteral("screen-1080p30-two-tracks.mp4"));
    return makeScreenMovie(movie, 60,
                           {QStringLiteral("sine=frequency=440:sample_rate=48000"),
                            QStringLiteral("sine=frequency=1000:sample_rate=48000")},
                           QStringLiteral("128k"))
               ? movie
               : QString();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The latest frame a player handed out, with its seek's serial; the benchmark waits on it.
struct FrameSlot {
    std::mutex mutex;
    std::condition_variable arrived;
    QImage image;
    uint64_t serial = 0;
    bool have = false;
    int64_t frames = 0;

    MoviePlayer::Callbacks callbacks() {
        MoviePlayer::Callbacks c;
        c.onFrame = [this](const QImage& frame, double, uint64_t s) {
            std::lock_guard lock(mutex);
            image = frame;
            serial = s;
            have = true;
            ++frames;
            arrived.notify_all();
        };
        return c;
    }
    bool waitFor(uint64_t wanted) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return have && serial == wanted; });
    }
};

struct SeekFigures {
    std::vector<double> ours, peer;
    int equal = 0, compared = 0;
};

SeekFigures measureSeeks(const QString& movie, int count, const QString& scratch) {
    SeekFigures figures;
    // Frame starts, so that the frame on screen at t and the first frame from t are the same one.
    std::mt19937 random(89);
    std::uniform_int_distribution<int> frameNumbers(1, 60 * kRate - 2);
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(std::floor(double(frameNumbers(random)) / kRate * 1e6) / 1e6);

    LibavSeekPeer peer(movie);
    if (!peer.ready())
        std::fprintf(stderr, "the peer cannot open the movie\n");
    FrameSlot slot;
    auto player = MoviePlayer::open(movie, slot.callbacks());
    if (!player) {
        std::fprintf(stderr, "cannot open the movie: %s\n", qPrintable(player.error().message));
        return figures;
    }
    slot.waitFor(0);
    for (double t : times) {
        figures.peer.push_back(peer.seekMs(t));
        QElapsedTimer timer;
        timer.start();
        (*player)->seek(t);
        if (!slot.waitFor((*player)->seekSerial())) {
            std::fprintf(stderr, "no frame for the seek to %.4f\n", t);
            continue;
        }
        figures.ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        QImage shown;
        {
            std::lock_guard lock(slot.mutex);
            shown = slot.image;
        }
        const QString png = QDir(scratch).filePath(QStringLiteral("reference.png"));
        QFile::remove(png);
        ffmpeg({"-ss", QString::number(t, 'f', 6), "-i", movie, "-frames:v", "1", png});
        const double psnr = imagePsnr(shown, QImage(png));
        ++figures.compared;
        if (psnr >= 40)
            ++figures.equal;
        else
            std::fprintf(stderr, "the frame at %.4f differs: %.1f dB\n", t, psnr);
    }
    return figures;
}

// What the test speakers play, from their monitor, while `during` runs.
std::vector<float> recordMonitor(const std::function<void()>& during) {
    QProcess parec;
    parec.start(QStringLiteral("parec"), {"--device=zr_test_speakers.monitor", "--format=float32le",
                                          "--rate=48000", "--channels=2", "--raw", "--latency-msec=20"});
    if (!parec.waitForStarted(5000))
        return {};
    QByteArray bytes;
    while (bytes.isEmpty() && parec.waitForReadyRead(5000))
        bytes += parec.readAllStandardOutput();
    during();
    parec.waitForReadyRead(300);
    bytes += parec.readAllStandardOutput();
    parec.kill();
    parec.waitForFinished(2000);
    bytes += parec.readAllStandardOutput();
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

struct PlaybackFigures {
    double cpuSeconds = 0;
    int64_t frames = 0;
    int tracksHeard = 0;
};

PlaybackFigures measureOurPlayback(const QString& movie, double seconds) {
    PlaybackFigures figures;
    FrameSlot slot;
    MoviePlayer::Callbacks callbacks = slot.callbacks();
    callbacks.openSound = []() -> std::unique_ptr<AudioPlaybackStream> {
        auto stream = AudioCapture::shared().playbackStream();
        if (!stream)
            std::fprintf(stderr, "no sound output: %s\n", qPrintable(stream.error()));
        return stream ? std::move(*stream) : nullptr;
    };
    auto player = MoviePlayer::open(movie, std::move(callbacks));
    if (!player)
        return figures;
    (*player)->setOutputSize(QSize(1280, 720));
    slot.waitFor(0);
    std::vector<float> heard = recordMonitor([&] {
        const double before = selfCpuSeconds();
        (*player)->play();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < qint64(seconds * 1000))
            QThread::msleep(20);
        (*player)->pause();
        figures.cpuSeconds = selfCpuSeconds() - before;
    });
    {
        std::lock_guard lock(slot.mutex);
        figures.frames = slot.frames;
    }
    for (double hertz : {440.0, 1000.0})
        if (TestTone::goertzel(heard, hertz, 48000) > 0.005)
            ++figures.tracksHeard;
    std::fprintf(stderr, "heard %.4f at 440 Hz, %.4f at 1000 Hz\n", TestTone::goertzel(heard, 440, 48000),
                 TestTone::goertzel(heard, 1000, 48000));
    return figures;
}

double measureFfplay(const QString& movie, double seconds) {
    const double before = childrenCpuSeconds();
    run(QStringLiteral("ffplay"),
        {"-hide_banner", "-loglevel", "error", "-autoexit", "-t", QString::number(seconds), "-x", "1280",
         "-y", "720", movie},
        int(seconds * 1000) + 30000);
    return childrenCpuSeconds() - before;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
               : QString();
}

} // namespace

// Closing a player in the middle of a long seek: the time the closing caller waits, in ms (its
// decode thread ends by itself).
double measureCloseDuringSeek(const QString& movie) {
    auto player = MoviePlayer::open(movie, MoviePlayer::Callbacks{});
    if (!player)
        return -1;
    (*player)->seek(59.9);
    QThread::msleep(30);
    QElapsedTimer timer;
    timer.start();
    player->reset();
    return double(timer.nsecsElapsed()) / 1e6;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder = QStringLiteral("build/bench/video-movies"), json;
    int seeks = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--movies")
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--json")
            json = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--seeks")
            seeks = std::max(1, std::atoi(argv[++i]));
    }
    const QString movie = screenMovie(folder);
    if (movie.isEmpty()) {
        std::fprintf(stderr, "the movie could not be made\n");
        return 1;
    }
    QTemporaryDir scratch;
    const QString loadBefore = loadAverage();
    const SeekFigures seek = measureSeeks(movie, seeks, scratch.path());
    const PlaybackFigures ours = measureOurPlayback(movie, 10);
    const double peerCpu = measureFfplay(movie, 10);
    const double closeMs = measureCloseDuringSeek(movie);

    const double oursMedian = percentile(seek.ours, 0.5), peerMedian = percentile(seek.peer, 0.5);
    const QJsonObject report{
        {QStringLiteral("ours"),
         QJsonObject{{QStringLiteral("seek_median_ms"), oursMedian},
                     {QStringLiteral("seek_p95_ms"), percentile(seek.ours, 0.95)},
                     {QStringLiteral("frames_equal"), seek.compared > 0 && seek.equal == seek.compared},
                     {QStringLiteral("frames_compared"), seek.compared},
                     {QStringLiteral("playback_cpu_seconds"), ours.cpuSeconds},
                     {QStringLiteral("playback_frames"), qint64(ours.frames)},
                     {QStringLiteral("tracks_heard"), ours.tracksHeard},
                     {QStringLiteral("close_during_seek_ms"), closeMs}}},
        {QStringLiteral("peer"), QJsonObject{{QStringLiteral("seek_median_ms"), peerMedian},
                                             {QStringLiteral("seek_p95_ms"), percentile(seek.peer, 0.95)},
                                             {QStringLiteral("playback_cpu_seconds"), peerCpu}}},
        {QStringLiteral("load_average"), loadBefore + QStringLiteral(" → ") + loadAverage()},
    };
    const QByteArray text = QJsonDocument(report).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    if (!json.isEmpty()) {
        QFile out(json);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(json));
    }
    return 0;
}
