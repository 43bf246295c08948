// The video document's main-thread cost of the edits a person makes while looking at the preview,
// on a ten-minute recording with 60 cursor samples a second and 40 zoom segments (half automatic):
// an updateZoom of one automatic segment with its camera path rebuilt, undo and redo, and a
// settings change up to the start of its size estimate, which must never run on the main thread.
// And a draft of 1,000 zooms (half automatic) given back to a freshly opened document, as a start
// does: one change of the document, its camera paths built once, at most half a second.
// No program does this work, so the budgets are absolute: p95 at most one 60 Hz frame (16 ms).
// Usage: bench_video_document [--rounds N] [--json FILE]; exits 1 when a figure is over its budget.

#include "Features/VideoEditor/Document/VideoEditorDraft.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "support/FakeVideoEditorPlayer.h"

#include "BenchOptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double p95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::ceil(values.size() * 0.95)) - 1)];
}

RecordingMetadata recording() {
    std::mt19937 random(88);
    std::uniform_real_distribution<double> unit(0, 1);
    RecordingMetadata m;
    m.captureSize = {1920, 1080};
    m.samplesPerSecond = 60;
    double x = 0.5, y = 0.5, gx = 0.5, gy = 0.5;
    for (int i = 0; i < 600 * 60; ++i) {
        if (unit(random) < 0.01) {
            gx = unit(random);
            gy = unit(random);
        }
        x += (gx - x) * 0.08;
        y += (gy - y) * 0.08;
        m.mouseSamples.push_back({i / 60.0, x, y, true});
    }
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv, 60);
    const int rounds = options.rounds;

    QTemporaryDir folder;
    const QString moviePath = folder.filePath(QStringLiteral("recording.mov"));
    {
        QFile movie(moviePath);
        movie.open(QIODevice::WriteOnly);
        movie.resize(200 * 1000 * 1000);
    }
    const RecordingMetadata metadata = recording();
    VideoEditorState::Dependencies deps;
    deps.url = QUrl::fromLocalFile(moviePath);
    deps.loadRecordingMetadata = [&](const QUrl&) { return std::optional(metadata); };
    deps.makePlayer = [](const QUrl&) { return std::make_unique<FakeVideoEditorPlayer>(); };
    VideoEditorState doc(std::move(deps));
    doc.setMediaFacts(MediaTime(600 * 600, 600), {1920, 1080},
                      {VideoEditorAudioTrackRole::systemAudio(), VideoEditorAudioTrackRole::microphone()});
    std::vector<QUuid> automatic;
    for (int i = 0; i < 40; ++i) {
        const QUuid id = doc.addZoom(5 + i * 14.5);
        if (i % 2)
            doc.setZoomMode(id, ZoomType::manual);
        else
            automatic.push_back(id);
    }

    std::vector<double> zoomEdits, undos, settingsChanges;
    bool estimateOnMainThread = false;
    // Estimates published, not the notice that one has started (the same signal, while estimating).
    int estimates = 0;
    QObject::connect(&doc, &VideoEditorState::estimatedFileSizeChanged, &doc, [&] {
        if (!doc.isEstimating())
            ++estimates;
    });
    for (int r = 0; r < rounds; ++r) {
        const QUuid id = automatic[size_t(r) % automatic.size()];
        auto start = Clock::now();
        doc.updateZoom(id, {.zoomLevel = 2 + 0.01 * (r % 50)});
        zoomEdits.push_back(millisecondsSince(start));

        start = Clock::now();
        doc.undo();
        undos.push_back(millisecondsSince(start));
        start = Clock::now();
        doc.redo();
        undos.push_back(millisecondsSince(start));

        ExportSettings settings = doc.exportSettings();
        settings.quality = r % 2 ? ExportQuality::low : ExportQuality::high;
        const int before = estimates;
        start = Clock::now();
        doc.updateExportSettings(settings);
        settingsChanges.push_back(millisecondsSince(start));
        // An estimate made inside the call would have been published before it returned.
        estimateOnMainThread = estimateOnMainThread || estimates != before;
        QCoreApplication::processEvents();
    }
    const double zoomP95 = p95(zoomEdits), undoP95 = p95(undos), settingsP95 = p95(settingsChanges);

    // The draft of a document with a thousand zooms, half automatic, given to a new one.
    auto draft = VideoEditorDraft::of(doc);
    double draftMs = 0;
    if (draft) {
        draft->edit.zoomSegments.clear();
        for (int i = 0; i < 1000; ++i)
            draft->edit.zoomSegments.push_back(
                ZoomSegment({.id = QUuid::createUuid(),
                             .startTime = i * 0.59,
                             .duration = 0.5,
                             .zoomLevel = 2,
                             .zoomCenter = {0.5, 0.5},
                             .zoomType = i % 2 ? ZoomType::manual : ZoomType::auto_,
                             .followSpeed = 0.55,
                             .focusMargin = 0.45,
                             .isEnabled = true}));
        VideoEditorState::Dependencies again;
        again.url = QUrl::fromLocalFile(moviePath);
        again.loadRecordingMetadata = [&](const QUrl&) { return std::optional(metadata); };
        again.makePlayer = [](const QUrl&) { return std::make_unique<FakeVideoEditorPlayer>(); };
        VideoEditorState reopened(std::move(again));
        reopened.setMediaFacts(
            MediaTime(600 * 600, 600), {1920, 1080},
            {VideoEditorAudioTrackRole::systemAudio(), VideoEditorAudioTrackRole::microphone()});
        const auto start = Clock::now();
        draft->applyTo(reopened);
        draftMs = millisecondsSince(start);
        QCoreApplication::processEvents();
    }
    const bool within = zoomP95 <= 16 && undoP95 <= 16 && settingsP95 <= 16 && !estimateOnMainThread &&
                        draft && draftMs <= 500;
    std::printf("updateZoom of an automatic zoom with its path: p95 %.3f ms (budget 16)\n", zoomP95);
    std::printf("undo and redo: p95 %.3f ms (budget 16)\n", undoP95);
    std::printf(
        "settings change to its estimate's start: p95 %.3f ms (budget 16), estimate on the main thread: %s\n",
        settingsP95, estimateOnMainThread ? "yes" : "no");
    std::printf("a draft of 1000 zooms given back: %.3f ms (budget 500)\n", draftMs);
    std::printf("%s (%d rounds, 40 zooms, 10 min at 60 Hz)\n", within ? "within budget" : "OVER BUDGET",
                rounds);
    const QJsonObject ours{{QStringLiteral("zoom_edit_p95_ms"), zoomP95},
                           {QStringLiteral("undo_p95_ms"), undoP95},
                           {QStringLiteral("settings_p95_ms"), settingsP95},
                           {QStringLiteral("estimate_on_main_thread"), estimateOnMainThread},
                           {QStringLiteral("draft_of_1000_zooms_ms"), draftMs},
                           {QStringLiteral("rounds"), rounds}};
    if (!options.writeOurs(ours))
        return 2;
    return within ? 0 : 1;
}
