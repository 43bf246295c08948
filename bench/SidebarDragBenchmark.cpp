// Frame time while one annotation is dragged over a 4K screenshot carrying 200 annotations, in a
// window that holds the editor's framing column beside the canvas: the column shown, and the same
// drag with it hidden, in one run. The column's snapshot keeps annotation edits away from it, so
// the goal is shown ≤ 1.05 × hidden.
#include "CanvasDragScene.h"

#include "Features/Annotate/Components/AnnotateSidebarView.h"
#include "Shared/Components/EditorKit/SidebarDialogs.h"
#include "Shared/Services/ColorPaletteStore.h"

#include <benchmark/benchmark.h>

#include <QHBoxLayout>

namespace {

using CanvasDragScene::Scene;

struct Window {
    Scene scene;
    ColorPaletteStore palette{scene.defaults};
    SystemWallpaperManager wallpapers{scene.defaults, SystemWallpaperManager::defaultResourceFolders(), {}};
    QWidget window;
    AnnotateSidebarView* sidebar;

    Window() {
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        sidebar = new AnnotateSidebarView(scene.state, SidebarDialogs::standard(), wallpapers, palette);
        sidebar->setFixedWidth(240);
        row->addWidget(sidebar);
        // The window owns the canvas host from here on.
        AnnotateCanvasView* host = scene.host.release();
        host->setParent(&window);
        row->addWidget(host, 1);
        window.resize(CanvasDragScene::width + 80 + 240, CanvasDragScene::height + 80);
        scene.show(window);
    }
};

Window& window() {
    static Window w;
    return w;
}

void drag(benchmark::State& bs, bool sidebarShown) {
    Window& w = window();
    w.sidebar->setVisible(sidebarShown);
    QCoreApplication::processEvents();
    Scene& s = w.scene;
    const QPointF grab = s.grabPoint();
    s.send(QEvent::MouseButtonPress, grab);
    QCoreApplication::processEvents();
    const int refreshes = w.sidebar->refreshCount();
    int step = 0;
    for (auto _ : bs) {
        const double dx = (step++ % 40) * 3;
        s.send(QEvent::MouseMove, grab + QPointF(dx, dx / 2));
        QCoreApplication::processEvents();
    }
    s.send(QEvent::MouseButtonRelease, grab);
    QCoreApplication::processEvents();
    bs.counters["sidebarRefreshes"] = w.sidebar->refreshCount() - refreshes;
}

void BM_DragWithSidebarHidden(benchmark::State& bs) {
    drag(bs, false);
}
void BM_DragWithSidebarShown(benchmark::State& bs) {
    drag(bs, true);
}
// Hidden first, shown second, then hidden again, so neither side has the warm caches alone.
BENCHMARK(BM_DragWithSidebarHidden)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DragWithSidebarShown)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DragWithSidebarHidden)
    ->Name("BM_DragWithSidebarHiddenAgain")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
