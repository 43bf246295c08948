// The history hot key's work on a warm instance: the floating panel shown and its compact strip
// painted with ten cached thumbnails, from toggle() to the painted content; median and p95 of 20.
// The X server's delivery of the key is not in it. No Linux tool has such a panel; the goal is the
// selection overlay's, under 50 ms. Runs on the offscreen platform.
#include "Features/History/Components/HistoryCardView.h"
#include "Features/History/Components/HistoryCompactCarouselView.h"
#include "Features/History/Components/HistoryFloatingContentView.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/DatabaseManager.h"
#include "Services/History/HistoryThumbnailGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Finishes the panel's slides at once: the strip is painted as soon as the panel maps.
class InstantAnimator : public HistoryPanelAnimator {
public:
    // Ignores the duration and the easing curve and calls done() before returning, so whatever the
    // caller does after a slide happens within the same call. Without a frame the panel keeps its
    // geometry and just the opacity changes.
    void animate(QWidget* panel, std::optional<QRect> frame, double opacity, int, const QEasingCurve&,
                 std::function<void()> done) override {
        if (frame)
            panel->setGeometry(*frame);
        panel->setWindowOpacity(opacity);
        done();
    }
};

QTemporaryDir* g_dir = nullptr;

// Handles events until the condition holds or the time is up. The condition is tested first, so
// one that holds already costs no pass through the event loop. processEvents() does not sleep when
// the queue is empty, so this polls busily and notices the change quickly.
void spin(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_ToggleToPaintedStrip(benchmark::State& state) {
    UserDefaults defaults(g_dir->filePath(QStringLiteral("defaults.json")));
    CaptureHistoryStore::Dependencies storeDeps;
    storeDeps.userDefaults = &defaults;
    // Runs when the store asks for its database. A failure to prepare it is handed on as the
    // error, otherwise the manager's pool is returned.
    storeDeps.prepareDatabase =
        []() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
        auto manager = DatabaseManager::prepare();
        if (!manager)
            return std::unexpected(manager.error());
        return (*manager)->dbPool();
    };
    storeDeps.thumbnailsDirectory = g_dir->filePath(QStringLiteral("thumbs"));
    storeDeps.scheduling = ObservationScheduling::immediate;
    CaptureHistoryStore store(std::move(storeDeps));
    HistoryThumbnailGenerator thumbnails(
        HistoryThumbnailGenerator::Dependencies{g_dir->filePath(QStringLiteral("thumbs")), nullptr, {}});
    for (int i = 0; i < 10; ++i) {
        QImage capture(1920, 1080, QImage::Format_RGB32);
        // Hue steps of 36 degrees give 0, 36, up to 324, so the ten captures all differ in colour.
        capture.fill(QColor::fromHsv(i * 36, 160, 200));
        QPainter(&capture).fillRect(200, 200, 800, 400, Qt::white);
        const QString path = g_dir->filePath(QStringLiteral("capture-%1.png").arg(i));
        capture.save(path);
        store.addCapture(QUrl::fromLocalFile(path), CaptureHistoryType::screenshot);
    }
    // The preload below takes its list from the store, so all ten records have to be there first.
    spin([&] { return store.records().size() == 10; }, 10000);
    thumbnails.preloadThumbnails(store.records());
    // Counts the callbacks that bring an image; one that brings none leaves the count short of
    // ten. The lambdas hold this local by reference while the event loop runs.
    int cached = 0;
    for (const CaptureHistoryRecord& r : store.records())
        thumbnails.loadThumbnailImage(r, [&](std::optional<QImage> image) { cached += image ? 1 : 0; });
    spin([&] { return cached == 10; }, 20000);

    // Declared before the manager, which gets a pointer to it, and therefore destroyed after it.
    InstantAnimator animator;
    HistoryFloatingManager::Dependencies deps;
    deps.defaults = &defaults;
    deps.panel.animator = &animator;
    // Stays null until the manager calls makeContent, and allPainted reads it by reference to
    // learn whether the view exists yet.
    HistoryFloatingContentView* content = nullptr;
    deps.makeContent = [&](HistoryFloatingManager& manager) -> QWidget* {
        HistoryFloatingContentView::Dependencies c;
        c.manager = &manager;
        c.store = &store;
        c.thumbnails = &thumbnails;
        c.defaults = &defaults;
        content = new HistoryFloatingContentView(c);
        return content;
    };
    HistoryFloatingManager manager(std::move(deps));
    // True once each visible card has its thumbnail. Cards out of view do not hold it up, while a
    // missing view or an empty strip counts as not painted, so the wait cannot end before the
    // cards are made.
    const auto allPainted = [&] {
        if (!content)
            return false;
        const QList<HistoryCardView*> cards = content->carousel()->cards();
        return !cards.isEmpty() && std::all_of(cards.cbegin(), cards.cend(), [](HistoryCardView* card) {
            return !card->isVisible() || card->hasThumbnail();
        });
    };
    // Warm: the content view and its first thumbnails exist before the timed shows.
    manager.toggle();
    spin(allPainted, 10000);
    // The second toggle hides the panel again. The wait after it matters because toggle() acts on
    // the current state: the first timed call has to find the panel hidden in order to show it.
    manager.toggle();
    spin([&] { return !manager.panelController().isVisible(); }, 5000);

    std::vector<double> samples;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        manager.toggle();
        spin(allPainted, 5000);
        // grab() renders the panel into a pixmap on the spot, so the sample contains a full paint
        // whether or not the platform has delivered its own paint event.
        const QImage painted = manager.panelController().panel()->grab().toImage();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(painted.constBits());
        samples.push_back(ms);
        // The time is handed over by hand, which leaves the hiding below out of the result.
        state.SetIterationTime(ms / 1000);
        manager.toggle();
        spin([&] { return !manager.panelController().isVisible(); }, 5000);
    }
    std::sort(samples.begin(), samples.end());
    // With 20 samples the median is index 10, the upper of the two middle values, and p95 is index
    // 19, the slowest run.
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, size_t(0.95 * double(samples.size())))];
}
BENCHMARK(BM_ToggleToPaintedStrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    g_dir = &dir;
    // The database and the logs go to the temporary home.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    QApplication app(argc, argv);
    QDir().mkpath(dir.filePath(QStringLiteral("thumbs")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
