// Frame time while one annotation is dragged over a 4K screenshot carrying 200 annotations, beside
// a full repaint of the same canvas (every layer redrawn) as the baseline. A frame is one drag
// event and the repaint it asks for, painted by Qt's own repaint manager into the window's
// backing store, the image layer beneath included. Goal: under 8 ms (120 Hz).
#include "CanvasDragScene.h"

#include <benchmark/benchmark.h>

namespace {

using CanvasDragScene::Scene;

Scene& scene() {
    static Scene s;
    static const bool shown = (s.show(*s.host), true);
    (void)shown;
    return s;
}

void BM_DragOneAnnotationFrame(benchmark::State& bs) {
    Scene& s = scene();
    const QPointF grab = s.grabPoint();
    s.send(QEvent::MouseButtonPress, grab);
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : bs) {
        const double dx = (step++ % 40) * 3;
        s.send(QEvent::MouseMove, grab + QPointF(dx, dx / 2));
        QCoreApplication::processEvents();
    }
    s.send(QEvent::MouseButtonRelease, grab);
    QCoreApplication::processEvents();
    bs.counters["liveRectPixels"] =
        double(s.canvas->liveContentRect().width()) * s.canvas->liveContentRect().height();
}
BENCHMARK(BM_DragOneAnnotationFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FullRepaintFrame(benchmark::State& bs) {
    Scene& s = scene();
    for (auto _ : bs) {
        s.canvas->invalidateDrawing();
        s.host->repaint();
    }
}
BENCHMARK(BM_FullRepaintFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
