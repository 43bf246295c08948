// The GIF case: a GIF document resized to half its sides, our resize beside the ffmpeg command line
// doing the same (scale, palettegen, paletteuse), and the export panel's size estimate and its
// "smaller" hint beside the file our resize wrote. The GIF is made once from the screen movie
// (8 s at 10 fps, 960 × 540, ffmpeg's palette), so it holds the changed rectangles ffmpeg stores,
// while our resize writes every frame whole.
#include "Features/VideoEditor/Components/Export/VideoExportDimensionRules.h"
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Services/GIFResizer.h"

#include "ExportChecks.h"
#include "ScreenMovie.h"
#include "ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

// Returns the process's exit status, 0 or 1. The movie's length is fixed here, so --seconds has no
// effect on this case.
int runGIFResizeCase(const QString& folder, const QString& jsonPath) {
    const QString movie = QDir(folder).filePath(QStringLiteral("screen-8s-silent.mp4"));
    if (!makeScreenMovie(movie, 8, {}))
        return 1;
    const QString source = QDir(folder).filePath(QStringLiteral("screen-960x540.gif"));
    // QFileInfo gives size 0 for a missing file, so this one test covers both absent and empty; a
    // GIF already there is reused. The frames are split because they are needed twice, once to
    // build the palette and once to be drawn with it. 8 s at 10 fps makes about 80 frames.
    if (QFileInfo(source).size() <= 0 &&
        !runFfmpeg({"-i", movie, "-filter_complex",
                    "fps=10,scale=960:540,split[a][b];[a]palettegen[p];[b][p]paletteuse", source}))
        return 1;
    const QString outFolder = QDir(folder).filePath(QStringLiteral("out-gif"));
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    const QString ours = QDir(outFolder).filePath(QStringLiteral("ours.gif"));
    const QString peer = QDir(outFolder).filePath(QStringLiteral("peer.gif"));

    // Must agree with the scale in the filter that makes the source. The 50 % preset turns it into
    // the 480 × 270 that the estimate, our resize and the peer all share.
    const QSizeF natural(960, 540);
    ExportSettings settings;
    settings.dimensionPreset = ExportDimensionPreset::percent50;
    const QSizeF target = settings.exportSize(natural);

    // The document samples the file once and estimates every later size from that sample.
    QElapsedTimer timer;
    timer.start();
    const auto sample = GIFResizer::sample(QUrl::fromLocalFile(source));
    const double sampleSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    // Assigned rather than chosen by ?: whose empty arm GCC's flow analysis takes for unset bytes.
    std::optional<qint64> estimated;
    // A failed sample leaves the optional empty. The resize still runs, and the check after it
    // ends the case.
    if (sample)
        estimated = GIFResizer::estimateSize(*sample, target);
    const double estimateSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const auto resized =
        GIFResizer::resizeSynchronously(QUrl::fromLocalFile(source), target, QUrl::fromLocalFile(ours), {});
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    // Both results are needed from here on: the file for its real size, the estimate for the
    // figure compared with it. Testing them after the clock is read keeps this out of ourSeconds.
    if (!resized || !estimated) {
        std::fprintf(stderr, "our resize or estimate failed\n");
        return 1;
    }
    timer.restart();
    // The peer scales first and builds its palette from the small frames, to the same target as
    // ours.
    const bool peerDone =
        runFfmpeg({"-i", source, "-filter_complex",
                   QStringLiteral("scale=%1:%2,split[a][b];[a]palettegen[p];[b][p]paletteuse")
                       .arg(int(target.width()))
                       .arg(int(target.height())),
                   peer});
    const double peerSeconds = timer.nsecsElapsed() / 1e9;

    VideoEditorSizeEstimate::Inputs inputs;
    inputs.isGIF = true;
    inputs.sourceFileSize = QFileInfo(source).size();
    inputs.naturalSize = natural;
    // These have to be the settings the target was computed from, because the estimate passed in
    // just below holds for that size only.
    inputs.settings = settings;
    inputs.resizedGIFSize = estimated;
    const qint64 estimate = VideoEditorSizeEstimate::estimate(inputs);
    const qint64 baseline = VideoEditorSizeEstimate::baseline(inputs);
    const qint64 written = QFileInfo(ours).size(), peerWritten = peerDone ? QFileInfo(peer).size() : 0;
    // Signed: 900,000 bytes estimated for a file of 1,000,000 gives −10 %.
    const double error = written > 0 ? 100.0 * double(estimate - written) / double(written) : 0;
    // The hint comes from the estimate and the true reduction from the written file, both against
    // the same baseline, so they differ only through the estimate and the rules for showing a
    // hint. With no hint to show, the optional is empty and counts as 0 below.
    const auto hint = VideoExportDimensionRules::shownReduction(settings, estimate, baseline);
    const int trueReduction = VideoExportDimensionRules::reductionPercentage(written, baseline);
    // imageCount gives −1 on an error, so a peer file that can't be read doesn't match a real
    // frame count.
    const int ourFrames = QImageReader(ours).imageCount(), peerFrames = QImageReader(peer).imageCount();

    std::printf("case GIF, %s (%lld bytes, %d frames) to %d × %d\n", qPrintable(QFileInfo(source).fileName()),
                qlonglong(baseline), QImageReader(source).imageCount(), int(target.width()),
                int(target.height()));
    std::printf("ours  %.2f s  %d frames  %lld bytes\n", ourSeconds, ourFrames, qlonglong(written));
    std::printf("peer  %.2f s  %d frames  %lld bytes  (ffmpeg)\n", peerSeconds, peerFrames,
                qlonglong(peerWritten));
    std::printf("ratio %.2f× the peer's time\n", ourSeconds / std::max(peerSeconds, 1e-9));
    std::printf(
        "size estimate %lld bytes (sampling %.2f s once, then %.2f s a size), file %lld bytes (%+.1f %%)\n",
        qlonglong(estimate), sampleSeconds, estimateSeconds, qlonglong(written), error);
    // The 75 % is what the area alone would suggest: half of each side leaves 0.5 × 0.5 = 25 % of
    // the pixels.
    std::printf("hint ~%d%% smaller, the file is %d%% smaller than the GIF (the pixels' share said 75%%)\n",
                hint.value_or(0), trueReduction);
    const QJsonObject report{
        {QStringLiteral("ours"), QJsonObject{{QStringLiteral("seconds"), ourSeconds},
                                             {QStringLiteral("frames"), ourFrames},
                                             {QStringLiteral("bytes"), written}}},
        {QStringLiteral("peer"), QJsonObject{{QStringLiteral("seconds"), peerSeconds},
                                             {QStringLiteral("frames"), peerFrames},
                                             {QStringLiteral("bytes"), peerWritten}}},
        {QStringLiteral("checks"), QJsonObject{{QStringLiteral("size_estimate_error_percent"), error},
                                               {QStringLiteral("sample_seconds"), sampleSeconds},
                                               {QStringLiteral("estimate_seconds"), estimateSeconds},
                                               {QStringLiteral("hint_percent"), hint.value_or(0)},
                                               {QStringLiteral("true_reduction_percent"), trueReduction}}}};
    // Comes before the verdict, so the figures are kept even when a check fails.
    if (!jsonPath.isEmpty()) {
        QFile out(jsonPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(report).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
    }
    // The estimate may be off by 25 % either way, but the hint is bounded on one side only. With a
    // true reduction of 74 %, a hint of 80 % promises 6 points too much and fails, while 60 %
    // promises less than the file delivers and passes. Times don't enter into it.
    return ourFrames == peerFrames && std::abs(error) <= 25 && hint.value_or(0) - trueReduction <= 5 ? 0 : 1;
}
