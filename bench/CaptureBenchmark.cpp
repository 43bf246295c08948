// Times a full-screen capture to PNG on the X display of $DISPLAY, beside scrot and maim on the
// same display and screen content. scripts/bench starts one Xvfb per screen size.
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/PngEncoding.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "support/TestScreenContent.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

// Benchmark functions receive nothing but their State, so main hands them its objects through
// these pointers. They own nothing: main sets them before the benchmarks run, and its locals
// outlive the run.
QTemporaryDir* g_dir = nullptr;
X11ScreenCaptureBackend* g_backend = nullptr;
ScreenCaptureManager* g_manager = nullptr;

void BM_GrabEncodeWrite(benchmark::State& state) {
    const QRect frame = g_backend->displays().front().frame;
    const QString path = g_dir->filePath("zr.png");
    for (auto _ : state) {
        auto image = g_backend->grabRoot(frame);
        const auto bytes = PngEncoding::encode(*image, {.threads = int(state.range(0))});
        // Removing the old file makes each iteration create a new one instead of replacing the
        // previous one. The removal is part of the measured time here and in the Qt variant alike.
        QFile::remove(path);
        benchmark::DoNotOptimize(FileOperations::writeAtomically(path, *bytes));
        // Each iteration overwrites the counter, so the report shows the size of the last file,
        // not a sum.
        state.counters["bytes"] = double(bytes->size());
    }
    state.SetLabel(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()).toStdString());
}

// Qt's own writer (libpng, one thread), for comparison.
void BM_GrabQtEncodeWrite(benchmark::State& state) {
    const QRect frame = g_backend->displays().front().frame;
    const QString path = g_dir->filePath("qt.png");
    for (auto _ : state) {
        auto image = g_backend->grabRoot(frame);
        QByteArray bytes;
        // Encoding into memory lets the bytes go through the same writeAtomically call as in
        // BM_GrabEncodeWrite, which leaves the encoder as the difference between the two figures.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(*image);
        QFile::remove(path);
        benchmark::DoNotOptimize(FileOperations::writeAtomically(path, bytes));
        state.counters["bytes"] = double(bytes.size());
    }
}

void BM_EngineCaptureAllDisplays(benchmark::State& state) {
    const QUrl folder = QUrl::fromLocalFile(g_dir->filePath("engine"));
    for (auto _ : state) {
        // waitFor runs an event loop until the capture task completes, so the iteration covers the
        // whole asynchronous path and not just its start.
        auto result = QCoro::waitFor(
            g_manager->captureAllDisplays(folder, QString("bench"), ImageFormat::png(), false,
                                          CaptureExclusions{}, false, nullptr, std::nullopt, {}));
        // The clean-up is kept out of the timing. It also frees the name "bench" in the folder, so
        // the next iteration meets the same conditions.
        state.PauseTiming();
        for (const QUrl& url : result.savedURLs)
            QFile::remove(url.toLocalFile());
        state.ResumeTiming();
    }
}

// The time includes starting the process, as it would for a user of the tool. A tool that is not
// installed, takes more than 60 seconds or exits with a nonzero code marks the benchmark as
// failed, and the others still run.
void runTool(benchmark::State& state, const QString& program, const QStringList& args,
             const QString& output) {
    for (auto _ : state) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError((program + " failed").toStdString().c_str());
            return;
        }
    }
    state.counters["bytes"] = double(QFileInfo(output).size());
}

void BM_Scrot(benchmark::State& state) {
    // -o lets scrot overwrite the same file on each iteration. Without it, scrot picks another
    // name when the file exists, and the size read from this path would be that of an earlier run.
    runTool(state, "scrot", {"-o", g_dir->filePath("scrot.png")}, g_dir->filePath("scrot.png"));
}
void BM_Maim(benchmark::State& state) {
    runTool(state, "maim", {g_dir->filePath("maim.png")}, g_dir->filePath("maim.png"));
}

// Argument: encoder threads.
BENCHMARK(BM_GrabEncodeWrite)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(BM_GrabQtEncodeWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_EngineCaptureAllDisplays)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Real time is needed here: the work happens in a child process, which the CPU time of this thread
// would not show.
BENCHMARK(BM_Scrot)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Maim)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    X11ScreenCaptureBackend backend;
    g_backend = &backend;
    UserDefaults defaults(dir.filePath("defaults.json"));
    ScreenCaptureManager::Dependencies deps;
    deps.backend = &backend;
    deps.defaults = &defaults;
    deps.appIdentityIssues = [] { return QStringList{}; };
    // The check is left out of construction so that it can be awaited below, and it is finished
    // before the first timed capture.
    deps.checkPermissionOnCreation = false;
    ScreenCaptureManager manager(deps);
    g_manager = &manager;
    QCoro::waitFor(manager.checkPermission());

    TestScreenContent::DesktopWindow desktop;
    // Covers the first display, the same frame that the grab benchmarks read, so every contender
    // encodes the same picture.
    desktop.setGeometry(backend.displays().front().frame);
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::fprintf(stderr, "the pattern window was not exposed; timings cover an empty screen\n");
    QTest::qWait(300);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
