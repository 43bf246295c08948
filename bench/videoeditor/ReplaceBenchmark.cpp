// Replacing a movie's file from the editor's save sheet beside the ffmpeg command line
// re-encoding the same file at the same settings (x264 veryfast CRF 20, AAC 192k, default
// threads), in one run: a 20 s 1080p30 screen-like movie with one sound track. Ours is timed from
// Return on the "Save Edited Video" sheet to the file replaced (the snapshot, the export, its
// check and the rename included). Checks: frame counts and no partial file beside the movie.
// Usage: bench_video_replace [--seconds N] [--movies DIR] [--json FILE].
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveFlow.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveServices.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveSheets.h"
#include "Features/VideoEditor/Models/ExportQuality.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeVideoEditorPlayer.h"
#include "support/FakeVideoEditorServices.h"

#include "BenchUser.h"
#include "ScreenMovie.h"
#include "ToolRun.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Has ffprobe decode the whole first video stream and count its pictures, rather than trust a
// count stored in the container. The csv format leaves the bare number; output that is empty or
// not a number becomes 0.
int frameCount(const QString& movie) {
    return runTool(QStringLiteral("ffprobe"),
                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", movie})
        .out.trimmed()
        .toInt();
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin. It
    // also overrides a value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString folder = QDir::current().filePath(QStringLiteral("build/bench/video-replace"));
    QString jsonPath;
    int seconds = 20;
    // Each option consumes the next argument as its value; an option standing last without one is
    // ignored.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--movies" && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--json" && i + 1 < argc)
            jsonPath = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(2, std::atoi(argv[++i]));
    }
    QDir().mkpath(folder);
    BenchUser::printHeader(BenchUser::User::returning);
    // The length is part of the name, so runs with different --seconds values do not share a
    // source: 20 gives screen-20s-one-track.mp4.
    const QString source = QDir(folder).filePath(QStringLiteral("screen-%1s-one-track.mp4").arg(seconds));
    if (!makeScreenMovie(source, seconds, {QStringLiteral("aevalsrc=0.3*sin(2*PI*440*t):s=48000")}))
        return 1;
    const QString work = QDir(folder).filePath(QStringLiteral("replace"));
    // Emptied first because QFile::copy does not overwrite an existing file, and because the
    // listing at the end must show only what this run left.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString movie = QDir(work).filePath(QStringLiteral("movie.mp4"));
    const QString peer = QDir(folder).filePath(QStringLiteral("peer.mp4"));
    // The save replaces this copy; the source stays as it was for the ffmpeg run and the reference
    // frame count.
    QFile::copy(source, movie);
    const int sourceFrames = frameCount(source);

    UserDefaults defaults{QString()};
    VideoEditorState::Dependencies deps;
    deps.url = QUrl::fromLocalFile(movie);
    deps.loadRecordingMetadata = [](const QUrl&) { return std::optional<RecordingMetadata>(); };
    deps.makePlayer = [](const QUrl&) { return std::make_unique<FakeVideoEditorPlayer>(); };
    // The state gets a pointer, so `defaults` is declared before it and is destroyed after it.
    deps.defaults = &defaults;
    deps.moveMetadataAssociation = [](const QUrl&, const QUrl&) -> std::expected<void, QString> {
        return {};
    };
    VideoEditorState state(std::move(deps));
    // Runs the event loop until the coroutine ends, so the settings read next are those after
    // loading.
    QCoro::waitFor(state.loadMetadata());
    ExportSettings high = state.exportSettings();
    high.quality = ExportQuality::high;
    state.updateExportSettings(high);

    QWidget window;
    window.resize(1200, 800);
    window.show();
    InertVideoEditorSaveServices services;
    // Set by the flow's second callback, and the only sign of completion that the wait loop below
    // looks at.
    bool closed = false;
    VideoEditorSaveFlow flow(state, services, {[&] { return &window; }, [&] { closed = true; }});
    QElapsedTimer timer;
    flow.showSaveConfirmation();
    // The sheet has to be up as soon as showSaveConfirmation returns, as no events are processed
    // in between. If the active modal widget is not a message box, a visible one among the
    // top-level windows is taken.
    auto* sheet = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!sheet) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                sheet = box;
    }
    if (!sheet) {
        std::fprintf(stderr, "no save sheet\n");
        return 1;
    }
    // Started after the sheet is found, so building and showing it is not counted.
    timer.start();
    QTest::keyClick(sheet, Qt::Key_Return);
    // Gives up after 600000 ms, ten minutes; `closed` then tells a finished save from a timeout.
    while (!closed && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    if (!closed) {
        std::fprintf(stderr, "the replace did not finish\n");
        return 1;
    }

    // The same quality as set on the state above, so both encoders work from one preset.
    const ExportEncoderPreset preset = exportPreset(ExportQuality::high);
    timer.restart();
    // Reads the source, since `movie` already holds our re-encoded result. It starts after our
    // export has ended, so the two do not compete for the processor.
    const bool peerDone =
        runFfmpeg({"-i", source, "-c:v", preset.videoEncoder, "-preset", preset.encoderPreset, "-crf",
                   QString::number(preset.constantRateFactor), "-c:a", preset.audioEncoder, "-b:a",
                   QString::number(preset.audioBitRate), peer});
    const double peerSeconds = timer.nsecsElapsed() / 1e9;

    // A failed ffmpeg run counts as 0 frames, whatever partial file it left.
    const int ourFrames = frameCount(movie), peerFrames = peerDone ? frameCount(peer) : 0;
    // Hidden files are listed too, so a leftover with a leading dot would show up.
    const QStringList left = QDir(work).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    std::printf("%d s 1080p30 movie, one sound track, %d frames\n", seconds, sourceFrames);
    std::printf("ours  %.2f s  %d frames  (Return on the sheet to the file replaced)\n", ourSeconds,
                ourFrames);
    std::printf("peer  %.2f s  %d frames  (ffmpeg)\n", peerSeconds, peerFrames);
    // 5 s against 4 s prints 1.25. The lower bound on the divisor prevents a division by zero.
    std::printf("ratio %.2f× the peer's time (goal ≤ 1.25×)\n", ourSeconds / std::max(peerSeconds, 1e-9));
    std::printf("files left in the movie's folder: %s\n", qPrintable(left.join(QStringLiteral(", "))));
    const QJsonObject report{{QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ourSeconds},
                                                                  {QStringLiteral("frames"), ourFrames}}},
                             {QStringLiteral("peer"), QJsonObject{{QStringLiteral("seconds"), peerSeconds},
                                                                  {QStringLiteral("frames"), peerFrames}}},
                             {QStringLiteral("ratio"), ourSeconds / std::max(peerSeconds, 1e-9)}};
    // Written before the checks decide the exit code, so a run that fails them still leaves its
    // figures.
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(report).toJson()) < 0)
            return 1;
    }
    // Success needs both outputs to match the source's frame count and movie.mp4 to be alone in
    // its folder. The ratio is reported but does not affect the exit code.
    return ourFrames == sourceFrames && peerFrames == sourceFrames && left == QStringList{"movie.mp4"} ? 0
                                                                                                       : 1;
}
