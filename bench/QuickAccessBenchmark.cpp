// Times a capture file becoming a painted card of the quick-access stack, and measures what the
// stack keeps after many captures were shown and dismissed. Runs on the offscreen platform.
#include "Features/QuickAccess/Components/QuickAccessPanelController.h"
#include "Features/QuickAccess/Components/QuickAccessStackView.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QApplication>
#include <QCoroTask>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

QTemporaryDir* g_dir = nullptr;
UserDefaults* g_defaults = nullptr;
QString g_capture;

// Resident memory of this process as Linux reports it. For a line such as "VmRSS:   51200 kB",
// substr(6) drops the label, stol skips the blanks and stops at the unit, giving 51200. Without
// such a line the result is 0.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Builds a manager and hands out a plain pointer to the panel controller it owns, which is valid
// as long as the manager lives. The two stores are static: the first call creates them from
// g_defaults, which must be set by then, and later managers share them.
std::unique_ptr<QuickAccessManager> makeManager(QuickAccessPanelController** panelOut) {
    static QuickAccessActionConfigurationStore actions(*g_defaults);
    static QuickAccessActionShortcutStore shortcuts(*g_defaults);
    QuickAccessManager::Dependencies deps;
    deps.defaults = g_defaults;
    auto panel = std::make_unique<QuickAccessPanelController>();
    *panelOut = panel.get();
    deps.panel = std::move(panel);
    deps.actionConfiguration = &actions;
    deps.shortcutStore = &shortcuts;
    return std::make_unique<QuickAccessManager>(std::move(deps));
}

// Paints the stack into an image at once instead of waiting for a paint event. Without a panel, or
// a stack view in it, the image is null, which the timed benchmark treats as a failure.
QImage paintedStack(QuickAccessPanelController& panel) {
    auto* stack = panel.panel() ? panel.panel()->findChild<QuickAccessStackView*>() : nullptr;
    return stack ? stack->grab().toImage() : QImage();
}

// From the saved capture file to the card drawn in the panel: thumbnail decode and scale, the
// stack's insertion, the panel, and painting the column.
void BM_CaptureToPaintedCard(benchmark::State& state) {
    QuickAccessPanelController* panel = nullptr;
    auto manager = makeManager(&panel);
    for (auto _ : state) {
        // waitFor() runs an event loop until the coroutine has finished, so the card's item is
        // there when the next line paints the stack.
        auto item = QCoro::waitFor(manager->addScreenshot(QUrl::fromLocalFile(g_capture)));
        const QImage painted = paintedStack(*panel);
        benchmark::DoNotOptimize(painted.constBits());
        if (!item || painted.isNull()) {
            state.SkipWithError("no card");
            break;
        }
        // Dismissing is not timed, and it has to happen in each pass: otherwise the stack would
        // carry cards over and later passes would paint a different column from the first.
        state.PauseTiming();
        manager->dismissAll();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// Real time is used because waiting inside waitFor() takes time without using this thread's
// processor time.
BENCHMARK(BM_CaptureToPaintedCard)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 captures shown and dismissed: the resident memory the stack keeps afterwards.
void BM_FiveHundredCapturesShownAndDismissed(benchmark::State& state) {
    QuickAccessPanelController* panel = nullptr;
    auto manager = makeManager(&panel);
    // One capture at a time: shown, painted, dismissed, then the pending events handled, so that
    // queued work does not pile up over the 500 rounds and count as memory kept.
    auto cycle = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto item = QCoro::waitFor(manager->addScreenshot(QUrl::fromLocalFile(g_capture)));
            (void)paintedStack(*panel);
            if (item)
                manager->dismissCard(item->id);
            QCoreApplication::processEvents();
        }
    };
    for (auto _ : state) {
        cycle(20); // warm the caches and the allocator
        const long before = residentKiB();
        cycle(500);
        QCoreApplication::processEvents();
        const long after = residentKiB();
        state.counters["rss_before_KiB"] = double(before);
        state.counters["rss_after_KiB"] = double(after);
        // Can be negative when the allocator has given pages back to the system between the two
        // readings.
        state.counters["growth_KiB"] = double(after - before);
        // Zero means the manager holds no items any more, so growth beside it is not due to cards
        // still listed.
        state.counters["items_left"] = double(manager->items().size());
    }
}
// A single iteration already covers 520 captures, and a further one would overwrite the counters
// of the one before.
BENCHMARK(BM_FiveHundredCapturesShownAndDismissed)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    UserDefaults defaults(dir.filePath("defaults.json"));
    defaults.set(QuickAccessManager::enabledKey, true);
    // With automatic dismissal off, cards leave when the benchmark dismisses them and not in the
    // middle of a measurement.
    defaults.set(QuickAccessManager::autoDismissEnabledKey, false);
    g_defaults = &defaults;
    // A 1920 × 1080 capture like a desktop: gradient and text.
    QImage capture(1920, 1080, QImage::Format_RGB32);
    QPainter p(&capture);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(40, 60, 110));
    g.setColorAt(1, QColor(180, 120, 60));
    p.fillRect(capture.rect(), g);
    // Gives 27 lines of text, with baselines from 26 to 1066, all inside the 1080 rows.
    for (int y = 0; y < 1080; y += 40)
        p.drawText(20, y + 26, QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"));
    p.end();
    g_capture = dir.filePath("capture.png");
    capture.save(g_capture);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
