// A 1280x720 movie handed to the launcher of a running instance → the movie's first frame shown
// in the video editor, beside ffplay opening the same file in a window of the editor's size. Both
// are timed the same way: from the spawn of the command to the moment a pixel probe at the
// middle of each window's picture shows the block of the run's colour that the movie carries in
// its middle. Each run has its own movie and colour, so no earlier window or
// frame can answer for it; the editor is closed through the window manager before the next run.
// Each editor then plays a second of its movie and is scrubbed along its frame strip, there and
// back, before it closes. Memory is counted three ways (RssAnon, PSS, VmRSS): ours while each
// editor shows its movie beside ffplay's while it plays the same, and the instance's once the last
// editor has gone (after its release, and again two minutes later, when the kernel's background
// work on huge pages would have filled freed ranges again) beside its idle figure before the first.
// Before all that, the first editor of a fresh instance (a third as many runs, each in an instance
// of its own that has settled after its start), beside ffplay on the same movie: what a person meets
// who opens a movie once, with nothing of the editor loaded yet.
// With --memory, instead: the peak and settled memory of an editor opened in a fresh instance on a
// 720p, a 1080p and a 4K movie and of five 1080p editors at once, each beside as many ffplays
// playing the same files, read every quarter second for 40 s; then SIGTERM while five estimates run.
// Usage: bench_video_editor_e2e <launcher> [runs] [--first-launch] [--memory]. scripts/bench-video-editor
// sets up the display.
#include "RecordingSupport.h"

#include <QApplication>
#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <X11/keysym.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace EndToEnd;

namespace {

// Mid saturation and value: the colour survives the movie's 4:2:0 and limited-range round trip.
QColor runColour(int run) {
    return QColor::fromHsv((run * 53) % 360, 190, 210);
}

bool looksLike(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) < 40 && std::abs(seen.green() - wanted.green()) < 40 &&
           std::abs(seen.blue() - wanted.blue()) < 40;
}

// Polls the screen's pixel at `probe` until it shows `colour` (or no longer does); ms or -1.
double untilProbe(QPoint probe, QColor colour, bool shown, Clock::time_point t0, int timeoutMs = 20000) {
    QScreen* screen = QGuiApplication::primaryScreen();
    while (msSince(t0) < timeoutMs) {
        const QColor seen = screen->grabWindow(0, probe.x(), probe.y(), 1, 1).toImage().pixelColor(0, 0);
        if (looksLike(seen, colour) == shown)
            return msSince(t0);
        ::usleep(1000);
    }
    return -1;
}

// Three seconds of moving test pattern at 30 fps, H.264 in MP4, with a block of `colour` over its
// middle third.
bool makeMovie(const QString& path, QColor colour) {
    const QString box =
        QStringLiteral("drawbox=x=427:y=240:w=426:h=240:color=0x%1:t=fill").arg(colour.name().mid(1));
    const auto run =
        runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=3", "-vf",
                    box.toStdString(), "-c:v", "libx264", "-pix_fmt", "yuv420p", path.toStdString()});
    return run.status == 0 && QFileInfo(path).size() > 0;
}

// Where the resident memory of `pid` lies: the allocator's heaps and other anonymous pages, and
// the pages of mapped files (the libraries' code mostly), in MB.
QString residentSplit(qint64 pid) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    double anonymousKb = 0, fileKb = 0;
    bool file = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-'))
            file = fields.size() >= 6 && fields[5].startsWith('/');
        else if (fields.size() >= 2 && fields[0] == "Rss:")
            (file ? fileKb : anonymousKb) += fields[1].toDouble();
    }
    return QStringLiteral("%1 MB anonymous, %2 MB of files")
        .arg(anonymousKb / 1024, 0, 'f', 1)
        .arg(fileKb / 1024, 0, 'f', 1);
}

// The movie handed to the running instance until its first frame shows at `probe`; ms or -1.
double editorFirstFrame(const QProcessEnvironment& env, const QString& launcher, const QString& movie,
                        QColor colour, QPoint probe) {
    QProcess request;
    request.setProcessEnvironment(env);
    const auto t0 = Clock::now();
    request.start(launcher, {movie});
    const double shown = untilProbe(probe, colour, true, t0);
    request.waitForFinished(5000);
    return shown;
}

// ffplay opening the movie in `window` until its first frame shows at `probe`, then closed; ms or -1.
// With `playing`, its memory once it has played a second.
double ffplayFirstFrame(const QProcessEnvironment& env, const QString& movie, QColor colour, QRect window,
                        QPoint probe, MemoryKb* playing = nullptr) {
    QProcess peer;
    peer.setProcessEnvironment(env);
    const auto t0 = Clock::now();
    peer.start(QStringLiteral("ffplay"),
               {"-hide_banner", "-loglevel", "quiet", "-an", "-noborder", "-left",
                QString::number(window.x()), "-top", QString::number(window.y()), "-x",
                QString::number(window.width()), "-y", QString::number(window.height()), movie});
    const double shown = untilProbe(probe, colour, true, t0);
    if (playing && shown >= 0) {
        ::usleep(1000000); // a second played, as ours was
        *playing = memoryKb(peer.processId());
    }
    peer.terminate();
    peer.waitForFinished(5000);
    untilProbe(probe, colour, false, Clock::now());
    ::usleep(300000);
    return shown;
}

// A movie of `seconds` at `size`, 30 fps, H.264 and AAC, as a person's movie is: a moving test
// pattern and a tone.
bool makeSizedMovie(const QString& path, const QString& size, int seconds) {
    const std::string length = std::to_string(seconds);
    const auto run = runProcess({"ffmpeg",    "-v",
                                 "error",     "-y",
                                 "-f",        "lavfi",
                                 "-i",        "testsrc2=s=" + size.toStdString() + ":r=30:d=" + length,
                                 "-f",        "lavfi",
                                 "-i",        "sine=f=440:d=" + length,
                                 "-c:v",      "libx264",
                                 "-preset",   "veryfast",
                                 "-pix_fmt",  "yuv420p",
                                 "-c:a",      "aac",
                                 "-shortest", path.toStdString()});
    return run.status == 0 && QFileInfo(path).size() > 0;
}

// The memory of a few processes, summed: the most each count reached while they were read every
// quarter second, and their mean over the last five seconds (what they settled at).
struct Weighed {
    MemoryKb peak{0, 0, 0}, settled{0, 0, 0};
};
constexpr int weighMs = 40000, settledMs = 5000;

Weighed weigh(const std::vector<qint64>& pids, Clock::time_point t0) {
    Weighed w;
    MemoryKb settledSum{0, 0, 0};
    int settledReads = 0;
    while (msSince(t0) < weighMs) {
        MemoryKb now{0, 0, 0};
        for (const qint64 pid : pids) {
            const MemoryKb m = memoryKb(pid);
            now.anonymous += std::max(0L, m.anonymous);
            now.proportional += std::max(0L, m.proportional);
            now.resident += std::max(0L, m.resident);
        }
        w.peak.anonymous = std::max(w.peak.anonymous, now.anonymous);
        w.peak.proportional = std::max(w.peak.proportional, now.proportional);
        w.peak.resident = std::max(w.peak.resident, now.resident);
        if (msSince(t0) >= weighMs - settledMs) {
            settledSum.anonymous += now.anonymous;
            settledSum.proportional += now.proportional;
            settledSum.resident += now.resident;
            ++settledReads;
        }
        ::usleep(250000);
    }
    if (settledReads > 0)
        w.settled = {settledSum.anonymous / settledReads, settledSum.proportional / settledReads,
                     settledSum.resident / settledReads};
    return w;
}

// Each movie handed to a fresh instance (settled after its launch), the instance weighed from the
// first request on; then as many ffplays playing the same movies in windows of the editor's size.
bool weighBesideFfplay(const char* row, const QString& launcher, const Folders& folders,
                       const std::vector<QString>& movies, QRect window) {
    QProcess instance;
    const auto env = launchInstance(instance, launcher, folders.home);
    if (!env)
        return false;
    ::usleep(6000000); // the launch's release has run
    const MemoryKb idle = memoryKb(instance.processId());
    const auto t0 = Clock::now();
    for (const QString& movie : movies) {
        QProcess request;
        request.setProcessEnvironment(*env);
        request.start(launcher, {movie});
        request.waitForFinished(10000);
    }
    const Weighed ours = weigh({instance.processId()}, t0);
    const bool opened =
        waitForCount(folders.home, QStringLiteral("Video metadata loaded"), int(movies.size()), 1000);
    instance.terminate();
    instance.waitForFinished(10000);
    if (!opened) {
        std::fprintf(stderr, "%s: not every editor opened\n%s\n", row,
                     qPrintable(logText(folders.home).right(3000)));
        return false;
    }
    std::vector<std::unique_ptr<QProcess>> peers;
    std::vector<qint64> pids;
    const auto p0 = Clock::now();
    for (const QString& movie : movies) {
        peers.push_back(std::make_unique<QProcess>());
        peers.back()->setProcessEnvironment(*env);
        peers.back()->start(QStringLiteral("ffplay"),
                            {"-hide_banner", "-loglevel", "quiet", "-an", "-loop", "0", "-noborder", "-left",
                             QString::number(window.x()), "-top", QString::number(window.y()), "-x",
                             QString::number(window.width()), "-y", QString::number(window.height()), movie});
        if (!peers.back()->waitForStarted())
            return false;
        pids.push_back(peers.back()->processId());
    }
    const Weighed peer = weigh(pids, p0);
    for (auto& p : peers) {
        p->terminate();
        p->waitForFinished(5000);
    }
    std::printf("%s, idle before %s\n  ours peak    %s\n  ffplay peak  %s\n  ours settled %s\n"
                "  ffplay settled %s\n",
                row, qPrintable(memoryText(idle)), qPrintable(memoryText(ours.peak)),
                qPrintable(memoryText(peer.peak)), qPrintable(memoryText(ours.settled)),
                qPrintable(memoryText(peer.settled)));
    std::fflush(stdout);
    return true;
}

// The sample files of the size estimates under way in the instance's runtime folder.
bool estimating(const QString& home) {
    return QDirIterator(home + QStringLiteral("/run"), {QStringLiteral("sample-*.mp4")}, QDir::Files,
                        QDirIterator::Subdirectories)
        .hasNext();
}

// Five editors whose size estimates run, then SIGTERM: the time until the process has gone.
double sigtermWhileEstimating(const QString& launcher, const Folders& folders,
                              const std::vector<QString>& movies) {
    QProcess instance;
    const auto env = launchInstance(instance, launcher, folders.home);
    if (!env)
        return -1;
    const int loaded = int(logText(folders.home).count(QStringLiteral("Video metadata loaded")));
    for (const QString& movie : movies) {
        QProcess request;
        request.setProcessEnvironment(*env);
        request.start(launcher, {movie});
        request.waitForFinished(10000);
    }
    if (!waitForCount(folders.home, QStringLiteral("Video metadata loaded"), loaded + int(movies.size()),
                      30000))
        return -1;
    // The estimates sample once the five frame strips have taken their turns.
    const auto waited = Clock::now();
    while (!estimating(folders.home) && msSince(waited) < 180000)
        ::usleep(5000);
    if (!estimating(folders.home))
        return -1;
    const auto t0 = Clock::now();
    ::kill(pid_t(instance.processId()), SIGTERM);
    instance.waitForFinished(10000);
    return msSince(t0);
}

// The memory rows alone: an editor on a 720p, a 1080p and a 4K movie, five on 1080p ones, each in
// a fresh instance beside as many ffplays; then SIGTERM while five estimates run.
int weighEditors(const Arguments& arguments, const Folders& folders, QRect window) {
    struct Size {
        const char* row;
        QString size;
        int seconds;
    };
    const std::vector<Size> sizes{{"one editor, 1280x720, 30 s", QStringLiteral("1280x720"), 30},
                                  {"one editor, 1920x1080, 30 s", QStringLiteral("1920x1080"), 30},
                                  {"one editor, 3840x2160, 10 s", QStringLiteral("3840x2160"), 10}};
    std::vector<QString> fullHd;
    for (const Size& size : sizes) {
        const QString movie = folders.out + QStringLiteral("/sized-%1.mp4").arg(size.size);
        if (!makeSizedMovie(movie, size.size, size.seconds)) {
            std::fprintf(stderr, "ffmpeg could not write %s\n", qPrintable(movie));
            return 1;
        }
        if (size.size.startsWith(QStringLiteral("1920")))
            for (int i = 0; i < 5; ++i) {
                fullHd.push_back(folders.out + QStringLiteral("/sized-1080p-%1.mp4").arg(i));
                QFile::remove(fullHd.back());
                QFile::copy(movie, fullHd.back());
            }
        if (!weighBesideFfplay(size.row, arguments.launcher, folders, {movie}, window))
            return 1;
    }
    if (!weighBesideFfplay("five editors, 1920x1080, 30 s each", arguments.launcher, folders, fullHd, window))
        return 1;
    std::vector<double> ends;
    for (int i = 0; i < std::max(3, arguments.runs); ++i) {
        const double end = sigtermWhileEstimating(arguments.launcher, folders, fullHd);
        if (end < 0)
            return failTimedOut("five estimates running", i, 180000);
        ends.push_back(end);
    }
    report("SIGTERM, five 1080p estimates running → gone", statsOf(ends));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    // --memory: the memory rows and the end while estimates run, alone.
    bool memoryOnly = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--memory") == 0) {
            memoryOnly = true;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
    const auto arguments = parseArguments(argc, argv, 15);
    if (!arguments)
        return 2;
    const int runs = std::max(1, arguments->runs);
    const int freshRuns = std::max(3, runs / 3);
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    std::vector<QString> movies;
    for (int i = 0; i < (memoryOnly ? 0 : runs + freshRuns); ++i) {
        movies.push_back(folders.out + QStringLiteral("/movie-%1.mp4").arg(i));
        if (!makeMovie(movies.back(), runColour(i))) {
            std::fprintf(stderr, "ffmpeg could not write %s\n", qPrintable(movies.back()));
            return 1;
        }
    }

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Both windows are 1200x800 and centred. ffplay's picture fills its window; the editor's
    // preview sits between its toolbar and its transport row, its middle at 30 % of the height.
    const QRect window(screen.center() - QPoint(600, 400), QSize(1200, 800));
    const QPoint peerProbe = screen.center();
    const QPoint probe(screen.center().x(), window.y() + window.height() * 3 / 10);
    // The frame strip runs across the window at 68 % of its height; its trim handles are its ends.
    const int stripY = window.y() + window.height() * 68 / 100;
    const QPoint stripFrom(window.x() + window.width() * 15 / 100, stripY),
        stripTo(window.x() + window.width() * 85 / 100, stripY);
    if (memoryOnly)
        return weighEditors(*arguments, folders, window);
    KeySender keys;
    Pointer pointer;

    std::vector<double> freshOurs, freshFfplay;
    for (int i = 0; i < freshRuns; ++i) {
        QProcess instance;
        const auto started = launchInstance(instance, arguments->launcher, folders.home);
        if (!started)
            return 1;
        ::usleep(6000000); // settled: the launch's release has run
        const QColor colour = runColour(runs + i);
        const QString& movie = movies[size_t(runs + i)];
        const double shown = editorFirstFrame(*started, arguments->launcher, movie, colour, probe);
        if (shown < 0) {
            std::fprintf(stderr, "last log lines:\n%s\n", qPrintable(logText(folders.home).right(3000)));
            return failTimedOut("fresh instance's first editor frame", i, 20000);
        }
        freshOurs.push_back(shown);
        keys.chord({XK_Alt_L, XK_F4});
        untilProbe(probe, colour, false, Clock::now());
        ::usleep(300000);
        const double peerShown = ffplayFirstFrame(*started, movie, colour, window, peerProbe);
        if (peerShown < 0)
            return failTimedOut("ffplay's first frame", i, 20000);
        freshFfplay.push_back(peerShown);
        instance.terminate();
        instance.waitForFinished(10000);
    }

    QProcess app;
    const auto launched = launchInstance(app, arguments->launcher, folders.home);
    if (!launched)
        return 1;

    // The instance's memory once the launch's release has run (3 s after it settles), and again once
    // the last editor's has (3 s after its window hid): what an editor's life leaves behind.
    const auto restedRssMb = [&] {
        ::usleep(6000000);
        return double(rssKb(app.processId())) / 1024;
    };
    const double idleMb = restedRssMb();
    const MemoryKb idle = memoryKb(app.processId());
    const QString idleSplit = residentSplit(app.processId());
    // Each run's figures while the movie shows, ours and ffplay's, summed.
    MemoryKb showing{0, 0, 0}, peerShowing{0, 0, 0};
    const auto add = [](MemoryKb& sum, const MemoryKb& m) {
        sum.anonymous += m.anonymous;
        sum.proportional += m.proportional;
        sum.resident += m.resident;
    };
    std::vector<double> ours, ffplay;
    for (int i = 0; i < runs; ++i) {
        const QColor colour = runColour(i);
        const double shown =
            editorFirstFrame(*launched, arguments->launcher, movies[size_t(i)], colour, probe);
        if (shown < 0) {
            std::fprintf(stderr, "last log lines:\n%s\n", qPrintable(logText(folders.home).right(3000)));
            return failTimedOut("editor's first frame", i, 20000);
        }
        ours.push_back(shown);
        // As a person would before closing: a second played, then a scrub there and back.
        keys.chord({XK_space});
        ::usleep(1000000);
        keys.chord({XK_space});
        pointer.drag(stripFrom, stripTo);
        pointer.drag(stripTo, stripFrom);
        ::usleep(300000);
        add(showing, memoryKb(app.processId()));
        keys.chord({XK_Alt_L, XK_F4}); // unchanged: closes without asking
        untilProbe(probe, colour, false, Clock::now());
        ::usleep(300000);
        MemoryKb peerPlaying{0, 0, 0};
        const double peerShown =
            ffplayFirstFrame(*launched, movies[size_t(i)], colour, window, peerProbe, &peerPlaying);
        if (peerShown < 0)
            return failTimedOut("ffplay's first frame", i, 20000);
        ffplay.push_back(peerShown);
        add(peerShowing, peerPlaying);
    }
    reportBeside("fresh instance's first editor → first frame", freshOurs, "ffplay → first frame",
                 freshFfplay, "ffplay");
    reportBeside("movie handed to launcher → first frame", ours, "ffplay → first frame", ffplay, "ffplay");
    const auto lastClosed = Clock::now();
    const double afterMb = restedRssMb();
    const MemoryKb after = memoryKb(app.processId());
    std::printf(
        "memory after %d editors opened and closed: %.1f MB (%s), idle before the first %.1f MB (%s), "
        "%+.1f MB\n",
        runs, afterMb, qPrintable(residentSplit(app.processId())), idleMb, qPrintable(idleSplit),
        afterMb - idleMb);
    const auto mean = [runs](MemoryKb sum) {
        return MemoryKb{sum.anonymous / runs, sum.proportional / runs, sum.resident / runs};
    };
    std::printf("memory while the movie shows, mean of %d: ours %s; ffplay %s\n", runs,
                qPrintable(memoryText(mean(showing))), qPrintable(memoryText(mean(peerShowing))));
    std::printf("memory idle before the first editor: %s\n", qPrintable(memoryText(idle)));
    std::printf("memory 6 s after the last editor closed: %s\n", qPrintable(memoryText(after)));
    const double wait = 120000 - msSince(lastClosed);
    if (wait > 0)
        ::usleep(useconds_t(wait * 1000));
    std::printf("memory 120 s after the last editor closed: %s (%s)\n",
                qPrintable(memoryText(memoryKb(app.processId()))),
                qPrintable(residentSplit(app.processId())));
    app.terminate();
    app.waitForFinished(10000);
    return 0;
}
