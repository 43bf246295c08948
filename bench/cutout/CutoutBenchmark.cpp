// Mean IoU and time per image of the cut-out segmenters over the corpus that
// scripts/generate-cutout-corpus renders (ZR_CUTOUT_CORPUS). The model runs when
// ZR_SALIENT_OBJECT_MODEL names an ONNX salient-object network.
#include "Platform/Segmentation/OpenCV/SaliencyGrabCutSegmenter.h"
#include "Platform/Segmentation/OpenCV/SalientObjectModelSegmenter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

struct Sample {
    QString name;
    QImage image;
    QImage truth;
};

// Pairs each picture with the mask beside it: "cat.png" has the stem "cat", so its truth comes
// from "cat-mask.png". Entries come sorted by name, which keeps the order the same between runs.
std::vector<Sample> corpus() {
    std::vector<Sample> samples;
    const QDir dir(qEnvironmentVariable("ZR_CUTOUT_CORPUS"));
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (file.endsWith(QLatin1String("-mask.png")))
            continue;
        const QString stem = file.chopped(4);
        samples.push_back({stem, QImage(dir.filePath(file)),
                           QImage(dir.filePath(stem + QStringLiteral("-mask.png")))
                               .convertToFormat(QImage::Format_Grayscale8)});
    }
    return samples;
}

// Both images must be 8-bit grayscale, and the mask at least as large as the truth, whose size
// alone bounds the loops.
double iou(const QImage& mask, const QImage& truth) {
    qint64 both = 0, either = 0;
    for (int y = 0; y < truth.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        const uchar* t = truth.constScanLine(y);
        for (int x = 0; x < truth.width(); ++x) {
            // Values from 128 up count as foreground. A row of 255, 255, 0, 0 against 0, 255, 255,
            // 0 gives both = 1 and either = 3, an IoU of 1/3.
            const bool a = m[x] > 127, b = t[x] > 127;
            both += a && b;
            either += a || b;
        }
    }
    // Two masks without foreground agree fully, and the test also avoids dividing by zero.
    return either ? double(both) / double(either) : 1.0;
}

void measure(benchmark::State& state, ForegroundSegmenter& segmenter) {
    const std::vector<Sample> samples = corpus();
    if (samples.empty()) {
        state.SkipWithError("no corpus: set ZR_CUTOUT_CORPUS (scripts/bench-cutout does)");
        return;
    }
    double iouSum = 0, worst = 1, milliseconds = 0;
    QString worstName;
    for (auto _ : state) {
        // The sums restart with each pass, so the means below divide by one corpus size.
        iouSum = 0;
        milliseconds = 0;
        for (const Sample& s : samples) {
            QElapsedTimer timer;
            timer.start();
            auto mask = segmenter.foregroundMask(s.image);
            // Read before scoring, so msPerImage covers segmentation alone, while the benchmark's
            // own time also includes the conversion and the IoU.
            milliseconds += double(timer.nsecsElapsed()) / 1e6;
            // A segmenter that returns no mask scores 0 and stays in the mean: 0.9, 0.6 and a
            // failure give 0.5.
            const double score =
                mask ? iou(mask->mask.convertToFormat(QImage::Format_Grayscale8), s.truth) : 0.0;
            iouSum += score;
            if (qEnvironmentVariableIsSet("ZR_CUTOUT_VERBOSE"))
                std::fprintf(stderr, "%-36s IoU %.3f  %.0f ms\n", qPrintable(s.name), score,
                             double(timer.nsecsElapsed()) / 1e6);
            // On a tie the first name stays; if every image scores 1, the label names none.
            if (score < worst) {
                worst = score;
                worstName = s.name;
            }
        }
    }
    state.counters["meanIoU"] = iouSum / double(samples.size());
    state.counters["worstIoU"] = worst;
    state.counters["msPerImage"] = milliseconds / double(samples.size());
    state.counters["images"] = double(samples.size());
    state.SetLabel(QStringLiteral("worst: %1").arg(worstName).toStdString());
}

void BM_CutoutFallback(benchmark::State& state) {
    SaliencyGrabCutSegmenter segmenter;
    measure(state, segmenter);
}
// One iteration is one pass over the whole corpus.
BENCHMARK(BM_CutoutFallback)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CutoutModel(benchmark::State& state) {
    const QString path = qEnvironmentVariable("ZR_SALIENT_OBJECT_MODEL");
    QString error;
    // With no path nothing is loaded and error stays empty, so the skip message below is chosen by
    // the path.
    auto model = path.isEmpty() ? nullptr : SalientObjectModelSegmenter::load(path, &error);
    if (!model) {
        state.SkipWithError(path.isEmpty() ? "no salient-object model: set ZR_SALIENT_OBJECT_MODEL"
                                           : error.toStdString().c_str());
        return;
    }
    measure(state, *model);
}
BENCHMARK(BM_CutoutModel)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin on construction;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
