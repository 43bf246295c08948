// Scrubbing the editor's timeline beside ffmpeg's seek, in one run, on a 60 s 1080p30 screen-like
// movie with a key frame every 2 s: a press on the frame strip, 300 pointer moves at 120 a second
// across it and a rest, in an editor window on the offscreen platform with the real preview
// player. Measured per drag: the time from the last move to its frame painted in the preview
// (settle), the longest main-thread event during the drag (stall), and whether the settled frame
// equals `ffmpeg -ss t -frames:v 1`'s frame of that time (PSNR ≥ 40 dB). Peer: the exact seek to the
// final time through ffmpeg's libraries in this process, its picture converted at the preview's
// size (LibavSeekPeer.h), three times beside each drag.
// Usage: bench_timeline_scrub [--case Scrub] [--rounds N] [--movies DIR] [--json FILE].
#include "TimelineBench.h"

#include "BenchUser.h"
#include "LibavSeekPeer.h"
#include "ScreenMovie.h"
#include "ToolRun.h"
#include "support/ImagePsnr.h"

#include "Features/VideoEditor/Components/Timeline/VideoTimelineGeometry.h"
#include "Features/VideoEditor/Components/Timeline/VideoTimelineView.h"
#include "Features/VideoEditor/Components/Transport/ZoomableVideoPlayerSection.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Player/MovieVideoEditorPlayer.h"
#include "Platform/Audio/AudioPlayback.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/MoviePlayer.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <time.h>

namespace TimelineBench {
namespace {

std::map<QString, Case>& cases() {
    static std::map<QString, Case> all;
    return all;
}

double g_stallMaxNs = 0;
QString g_stallWhat;
QWidget* g_watched = nullptr;
QObject* g_harness = nullptr;
std::function<void()> g_painted;

// Times every top-level event the main thread dispatches.
class MeteredApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // The drag's own timer stands for the display: each move it sends, and what the loop runs
        // after it, is an event of its own, as when the moves come from the display one by one.
        if (m_depth == 0 && receiver == g_harness)
            return dispatch(receiver, event, 0);
        if (m_depth > 0) {
            // Events sent from inside another (a synthetic move from the drag's timer) are
            // counted within it; the longest of them is named beside it.
            if (m_depth > 1)
                return dispatch(receiver, event);
            const qint64 start = now();
            const int type = event->type();
            const bool result = dispatch(receiver, event);
            const qint64 took = now() - start;
            ++m_nested;
            if (took > m_nestedMax) {
                m_nestedMax = took;
                m_nestedWhat = QStringLiteral("%1 to %2")
                                   .arg(type)
                                   .arg(QString::fromLatin1(receiver->metaObject()->className()));
            }
            return result;
        }
        m_nested = 0;
        m_nestedMax = 0;
        m_nestedWhat.clear();
        const qint64 start = now(), cpuStart = threadCpu();
        const auto [waitsBefore, preemptionsBefore] = switches();
        const int type = event->type();
        const QString what = QString::fromLatin1(receiver->metaObject()->className());
        const bool result = dispatch(receiver, event);
        const double took = double(now() - start);
        if (took > g_stallMaxNs) {
            g_stallMaxNs = took;
            // Off the processor either waiting (a lock, the display) or preempted by a busy machine.
            const auto [waits, preemptions] = switches();
            g_stallWhat = QStringLiteral("%1 to %2 (on the processor %3 ms, %4 waits, %5 preemptions")
                              .arg(type)
                              .arg(what)
                              .arg(double(threadCpu() - cpuStart) / 1e6, 0, 'f', 1)
                              .arg(waits - waitsBefore)
                              .arg(preemptions - preemptionsBefore);
            if (m_nested > 0)
                g_stallWhat += QStringLiteral("; %1 events inside, the longest %2, %3 ms")
                                   .arg(m_nested)
                                   .arg(m_nestedWhat)
                                   .arg(double(m_nestedMax) / 1e6, 0, 'f', 1);
            g_stallWhat += QLatin1Char(')');
        }
        return result;
    }

private:
    bool dispatch(QObject* receiver, QEvent* event, int depth = 1) {
        m_depth += depth;
        const bool paint = event->type() == QEvent::Paint && receiver == g_watched;
        const bool result = QApplication::notify(receiver, event);
        m_depth -= depth;
        if (paint && g_painted)
            g_painted();
        return result;
    }
    static qint64 threadCpu() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    static std::pair<long, long> switches() {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_nvcsw, usage.ru_nivcsw};
    }
    int m_depth = 0, m_nested = 0;
    qint64 m_nestedMax = 0;
    QString m_nestedWhat;
};

} // namespace

bool registerCase(const QString& name, Case run) {
    cases()[name] = std::move(run);
    return true;
}

qint64 now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void resetStall() {
    g_stallMaxNs = 0;
}

double stallMaxMs() {
    return g_stallMaxNs / 1e6;
}

QString stallEvent() {
    return g_stallWhat;
}

void watchPaints(QWidget* widget, std::function<void()> painted) {
    g_watched = widget;
    g_painted = std::move(painted);
}

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

qint64 drag(Editor& editor, QPoint from, QPoint to, int moves, double perSecond,
            const std::function<void(qint64 sentAt)>& moved) {
    QWindow* window = editor.window->windowHandle();
    const QPoint origin = editor.timeline->mapTo(editor.window, QPoint(0, 0));
    QTest::mousePress(window, Qt::LeftButton, {}, origin + from);
    const qint64 start = now(), interval = qint64(1e9 / perSecond);
    qint64 lastMove = start;
    int sent = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    g_harness = &tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Each move at its own time, whatever the loop did meanwhile.
        while (sent < moves && now() >= start + interval * (sent + 1)) {
            ++sent;
            const qint64 sentAt = now();
            QTest::mouseMove(window, origin + from + (to - from) * sent / moves);
            if (moved)
                moved(sentAt);
            lastMove = now();
        }
        if (sent == moves)
            loop.quit();
    });
    tick.start();
    loop.exec();
    g_harness = nullptr;
    QTest::mouseRelease(window, Qt::LeftButton, {}, origin + to);
    return lastMove;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace TimelineBench

namespace {

using namespace TimelineBench;

// ffmpeg's frame at `seconds`.
QImage referenceFrame(const QString& movie, double seconds, const QString& scratch) {
    const QString png = QDir(scratch).filePath(QStringLiteral("reference.png"));
    QFile::remove(png);
    runFfmpeg({"-ss", QString::number(seconds, 'f', 6), "-i", movie, "-frames:v", "1", png});
    return QImage(png);
}

Report scrub(Editor& editor) {
    QTemporaryDir scratch;
    VideoEditorState& doc = *editor.document;
    const double duration = doc.timeline().durationSeconds(), width = editor.timeline->width();
    std::vector<double> settles, stalls, peers;
    int equal = 0, compared = 0;
    LibavSeekPeer peer(editor.moviePath);
    for (int round = 0; round < editor.rounds; ++round) {
        // From near the start to a different place each round, where a frame starts: the frame
        // shown at that time is then the first one ffmpeg's -ss gives.
        const QPoint from(int(width * 0.05), 30);
        QPoint to(int(width * (0.45 + 0.09 * (round % 5))), 30);
        const auto ticks = [&](int x) {
            return MediaTime::fromSeconds(VideoTimelineGeometry::timeForX(x, duration, width)).value();
        };
        while (ticks(to.x()) % (MediaTime::editTimescale / 30) != 0)
            to.rx()++;
        const double target = double(ticks(to.x())) / MediaTime::editTimescale;
        qint64 painted = 0;
        const auto showsTarget = [&] {
            const double shown = editor.player->frameTime().seconds().value_or(-1);
            return shown <= target + 1e-6 && shown > target - 1.0 / 30 - 1e-6;
        };
        watchPaints(editor.preview, [&] {
            if (!painted && showsTarget())
                painted = now();
        });
        resetStall();
        const auto statsBefore = editor.player->moviePlayer()->statistics();
        const qint64 lastMove = drag(editor, from, to, 300, 120);
        const double stall = stallMaxMs();
        const QString stallWhat = stallEvent();
        if (!runUntil([&] { return painted != 0; }, 20000)) {
            std::fprintf(stderr, "round %d: the frame at %.4f s was never painted\n", round, target);
            watchPaints(nullptr, {});
            continue;
        }
        watchPaints(nullptr, {});
        const auto statsAfter = editor.player->moviePlayer()->statistics();
        settles.push_back(double(painted - lastMove) / 1e6);
        stalls.push_back(stall);
        // The settled picture handed again at the movie's own size, as ffmpeg writes it; then the
        // preview asks for its own size again.
        editor.player->setOutputSize(QSize(1920, 1080));
        runUntil([&] { return editor.player->frame().width() == 1920; }, 5000);
        const QImage shown = editor.player->frame();
        QResizeEvent resized(editor.preview->size(), editor.preview->size());
        QCoreApplication::sendEvent(editor.preview, &resized);
        const double psnr = imagePsnr(shown, referenceFrame(editor.moviePath, target, scratch.path()));
        ++compared;
        if (psnr >= 40)
            ++equal;
        else
            std::fprintf(stderr, "round %d: the frame at %.4f s differs from ffmpeg's: %.1f dB\n", round,
                         target, psnr);
        // The peer beside each drag, so that both see the same load.
        std::vector<double> seeks;
        for (int i = 0; i < 3; ++i)
            seeks.push_back(peer.seekMs(target, editor.preview->size()));
        peers.push_back(median(seeks));
        std::printf("round %d: to %.3f s, settle %.1f ms, stall %.1f ms, %.1f dB, ffmpeg seek %.1f ms; "
                    "the player sought %lld key frames and decoded %lld pictures; longest event: %s\n",
                    round, target, settles.back(), stall, psnr, peers.back(),
                    (long long)(statsAfter.seeks - statsBefore.seeks),
                    (long long)(statsAfter.framesDecoded - statsBefore.framesDecoded), qPrintable(stallWhat));
        // The rest.
        runUntil([] { return false; }, 500);
    }
    Report report;
    report.ours = QJsonObject{
        {QStringLiteral("settle_median_ms"), median(settles)},
        {QStringLiteral("settle_max_ms"),
         settles.empty() ? 0 : *std::max_element(settles.begin(), settles.end())},
        {QStringLiteral("main_thread_stall_max_ms"),
         stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end())},
        {QStringLiteral("frames_equal"), compared > 0 && equal == compared && compared == editor.rounds},
        {QStringLiteral("drags"), int(settles.size())},
    };
    report.peer = QJsonObject{{QStringLiteral("seek_median_ms"), median(peers)}};
    return report;
}

TIMELINE_BENCH_CASE(Scrub, scrub);

// The document over the movie with its real preview player (silent: scrubbing plays no sound).
std::unique_ptr<VideoEditorState> openDocument(const QString& movie, UserDefaults& defaults) {
    VideoEditorState::Dependencies deps;
    deps.url = QUrl::fromLocalFile(movie);
    deps.loadRecordingMetadata = [](const QUrl&) { return std::optional<RecordingMetadata>(); };
    deps.makePlayer = [](const QUrl& asset) -> std::unique_ptr<VideoEditorPlayer> {
        return std::make_unique<MovieVideoEditorPlayer>(
            asset.toLocalFile(), [] { return std::unique_ptr<AudioPlaybackStream>(); });
    };
    deps.defaults = &defaults;
    deps.moveMetadataAssociation = [](const QUrl&, const QUrl&) -> std::expected<void, QString> {
        return {};
    };
    deps.backgroundImages = VideoEditorBackgroundImages::Dependencies{
        [](const QUrl&, auto done) { done(std::nullopt); },
        [](const QImage& image, double) { return std::optional(image); }};
    return std::make_unique<VideoEditorState>(std::move(deps));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredApplication app(argc, argv);
    QString folder = QDir::current().filePath(QStringLiteral("build/bench/video-movies")), jsonPath, only;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--movies")
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json")
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--case")
            only = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--rounds")
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    if (!only.isEmpty() && !cases().count(only)) {
        std::fprintf(stderr, "unknown case %s\n", qPrintable(only));
        return 2;
    }
    BenchUser::printHeader(BenchUser::User::returning);
    const QString movie = QDir(folder).filePath(QStringLiteral("screen-1080p30-silent.mp4"));
    if (!makeScreenMovie(movie, 60, {})) {
        std::fprintf(stderr, "the movie could not be made\n");
        return 1;
    }

    UserDefaults defaults{QString()};
    const auto doc = openDocument(movie, defaults);
    QCoro::waitFor(doc->loadMetadata());
    QCoro::waitFor(doc->extractFrames());
    if (!(doc->timeline().durationSeconds() > 0)) {
        std::fprintf(stderr, "the movie's facts could not be read\n");
        return 1;
    }
    // The editor's proportions: the preview above, the timeline under it.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    auto* preview = new ZoomableVideoPlayerSection(*doc, &window);
    auto* timeline = new VideoTimelineView(*doc, &window);
    column->addWidget(preview, 1);
    column->addWidget(timeline);
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    Editor editor{movie,    doc.get(), static_cast<MovieVideoEditorPlayer*>(&doc->player()), &window, preview,
                  timeline, rounds};
    // The first frame in place before anything is measured.
    runUntil([&] { return !editor.player->frame().isNull(); }, 20000);

    QJsonObject ours, peer;
    for (const auto& [name, run] : cases()) {
        if (!only.isEmpty() && name != only)
            continue;
        const Report r = run(editor);
        // The scrub's figures stand at the top; other cases under their names.
        if (name == QStringLiteral("Scrub")) {
            for (auto it = r.ours.begin(); it != r.ours.end(); ++it)
                ours[it.key()] = it.value();
            for (auto it = r.peer.begin(); it != r.peer.end(); ++it)
                peer[it.key()] = it.value();
        } else {
            ours[name] = r.ours;
            peer[name] = r.peer;
        }
    }
    const QJsonObject report{{QStringLiteral("ours"), ours},
                             {QStringLiteral("peer"), peer},
                             {QStringLiteral("load"), BenchUser::load()}};
    const QByteArray text = QJsonDocument(report).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }
    return 0;
}
