// Undo checkpoints of an editor document: with 500 annotations on a 5K image a checkpoint, an
// undo and a redo must cost the same whatever the image size, since they copy no pixels.
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class SilentLogger : public DiagnosticLogger {
public:
    SilentLogger() { setSharedOverride(this); }
    ~SilentLogger() override { setSharedOverride(nullptr); }

protected:
    void submit(DiagnosticLogEntry) override {}
};

std::unique_ptr<AnnotateState> documentWith(UserDefaults& defaults, QSize imageSize, int annotations) {
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    auto state =
        std::make_unique<AnnotateState>(std::make_shared<const QImage>(std::move(image)), std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, false, defaults);
    QList<AnnotationItem> items;
    for (int i = 0; i < annotations; ++i) {
        AnnotationProperties p;
        p.strokeColor = Qt::red;
        items.append(
            {QUuid::createUuid(), AnnotationType::Rectangle{}, QRectF(i % 50 * 90, i / 50 * 90, 80, 60), p});
    }
    state->document().setAnnotations(items);
    state->document().setSelectedAnnotationIds({items.first().id});
    return state;
}

// Arguments: image width, image height, number of annotations.
void BM_CheckpointUndoRedo(benchmark::State& bench) {
    SilentLogger logger;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    auto state = documentWith(defaults, QSize(bench.range(0), bench.range(1)), bench.range(2));
    for (auto _ : bench) {
        // A nudge is one checkpoint plus one edit of the list, as an arrow key makes it.
        state->nudgeSelectedAnnotation(1, 0);
        state->history().undo();
        state->history().redo();
    }
    bench.counters["undoDepth"] = double(state->history().undoDepth());
}

void BM_RotationCheckpoint(benchmark::State& bench) {
    SilentLogger logger;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    auto state = documentWith(defaults, QSize(bench.range(0), bench.range(1)), bench.range(2));
    for (auto _ : bench) {
        auto snapshot = state->currentRotationSnapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}

} // namespace

BENCHMARK(BM_CheckpointUndoRedo)->Args({640, 360, 500})->Args({5120, 2880, 50})->Args({5120, 2880, 500});
BENCHMARK(BM_RotationCheckpoint)->Args({640, 360, 500})->Args({5120, 2880, 500});

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
