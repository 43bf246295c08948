// Times trigger → selection overlays painted on every monitor over the frozen backdrop, on the
// X display of $DISPLAY (scripts/bench-selection makes two monitors, 1920×1080 + 2560×1440), 30
// runs, for the selection overlay and for the in-place annotation overlay (the default area
// capture); then the same for `flameshot gui` to its overlay on screen. Then the commit of a
// selection over eight windows of other processes: mouse-up → the stills the file is cut from,
// for the frozen road (a crop of the frozen session) beside the live one (the overlay leaves, the
// screen is grabbed), and the lazy freeze of a monitor the pointer reaches after the start. Prints
// median and p95. The defaults are a returning user's unless
// `--first-launch` is given; a run that times out fails the benchmark.
#include "BenchUser.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateCoordinator.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotatePanel.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateRootView.h"
#include "Features/Annotate/InlineArea/InlineAreaAnnotateSession.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/OverlayPresentation.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "support/TestScreenContent.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Counts the paints of the overlay views since the last reset.
class PaintCounter : public QObject {
public:
    // A set, so a view that paints twice still counts once and the size can be compared with the
    // number of views expected.
    QSet<QObject*> painted;
    // The filter sees the event before the view does, and returning false lets the view go on to
    // paint. Delivery is synchronous, so once processEvents() has returned, a recorded view has
    // handled its paint event.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted.insert(o);
        return false;
    }
};

struct Stats {
    double median, p95;
};

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty. For 30
// samples the median is index 15 and p95 is index 28 (ceil(28.5) - 1), the second slowest; for 15
// samples they are index 7 and index 14, the slowest.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.95)) - 1)]};
}

// A viewable top-level window of another process that covers `size` at least.
bool fullScreenWindowOfOthersShown(const QSize& size, const QSet<qint64>& before) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    p.waitForFinished(2000);
    const auto lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.startsWith(QLatin1String("0x")))
            continue;
        // Each window line of xwininfo begins with the id in hexadecimal; base 16 accepts the 0x
        // prefix.
        const qint64 id = t.section(QLatin1Char(' '), 0, 0).toLongLong(nullptr, 16);
        if (before.contains(id))
            continue;
        const auto m = QRegularExpression(QStringLiteral("(\\d+)x(\\d+)\\+")).match(t);
        // The threshold is half of each side: with a root of 4480x1440, a window of 2240x720
        // passes.
        if (m.hasMatch() && m.captured(1).toInt() >= size.width() / 2 &&
            m.captured(2).toInt() >= size.height() / 2) {
            // The list of children also contains unmapped windows, so a second call asks for this
            // window's map state. IsViewable means that the window and all its ancestors are
            // mapped.
            QProcess a;
            a.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
            a.waitForFinished(2000);
            if (QString::fromUtf8(a.readAllStandardOutput()).contains(QLatin1String("IsViewable")))
                return true;
        }
    }
    return false;
}

std::vector<FrozenDisplaySnapshot> freezeAll(ScreenCaptureManager& manager) {
    std::vector<FrozenDisplaySnapshot> stills;
    // A display whose still fails is left out without an error, so a caller that needs them all
    // has to compare the count with the number of screens.
    for (const CaptureScreen& s : manager.screens())
        if (auto still = manager.captureFastDisplaySnapshot(s.displayID, false, CaptureExclusions{}, true))
            stills.push_back(*still);
    return stills;
}

// One window of another process: `--window x,y,w,h #rrggbb` shows it until killed.
int showWindow(const QStringList& args) {
    // Argument 0 is the program and 1 the switch, so 2 holds the geometry, such as 60,60,300,300,
    // and 3 the colour. Missing parts become 0 through value().
    const QStringList g = args.value(2).split(QLatin1Char(','));
    TestScreenContent::PatternWindow window(QImage(), QColor(args.value(3)));
    window.setGeometry(g.value(0).toInt(), g.value(1).toInt(), g.value(2).toInt(), g.value(3).toInt());
    window.show();
    return QApplication::exec();
}

// Presses at `from` and drags to `to` through the overlay's own pointer events.
void dragOut(AreaSelectionController& controller, QPointF from, QPointF to) {
    // The window under the press gets all four events, even if the drag ends on another monitor.
    // The button stays down: the caller sends the release itself and can start its clock just
    // before it. From (80,80) to (1280,640) the pointer passes through (680,360).
    AreaSelectionWindow* w = controller.window(from);
    using P = AreaSelectionWindowDelegate::Pointer;
    controller.areaSelectionWindowPointerEvent(w, P::moved, from);
    controller.areaSelectionWindowPointerEvent(w, P::down, from);
    controller.areaSelectionWindowPointerEvent(w, P::dragged, (from + to) / 2);
    controller.areaSelectionWindowPointerEvent(w, P::dragged, to);
}

// A run that gave no result within its time: the benchmark fails rather than take the sample.
int timedOut(const char* what, int run) {
    // Runs are counted from zero in the loops and from one in the message. The result is meant as
    // main's exit code.
    std::printf("FAILED %s: run %d timed out\n", what, run + 1);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const BenchUser::User user = BenchUser::takeFromArguments(argc, argv);
    QApplication app(argc, argv);
    // The benchmark starts itself with this switch to get windows that belong to other processes.
    // The check comes after QApplication, which a window needs, and before the header, so a helper
    // prints none.
    if (argc >= 4 && QByteArray(argv[1]) == "--window")
        return showWindow(QApplication::arguments());
    BenchUser::printHeader(user);
    const int runs = 30;
    QTemporaryDir dir;
    X11ScreenCaptureBackend backend;
    UserDefaults defaults(dir.filePath("d.json"));
    BenchUser::seed(defaults, user);
    ScreenCaptureManager::Dependencies deps;
    deps.backend = &backend;
    deps.defaults = &defaults;
    deps.appIdentityIssues = [] { return QStringList{}; };
    deps.checkPermissionOnCreation = false;
    ScreenCaptureManager manager(deps);
    // The check on creation is switched off above, so it runs here and is finished before the
    // first still is taken.
    QCoro::waitFor(manager.checkPermission());
    const auto displays = backend.displays();
    // The union of all monitors: 1920x1080 at (0,0) and 2560x1440 at (1920,0) give 4480x1440.
    QRect root;
    for (const auto& d : displays)
        root |= d.frame;
    std::printf("monitors: %zu, root %dx%d\n", displays.size(), root.width(), root.height());

    TestScreenContent::DesktopWindow desktop;
    desktop.setGeometry(root);
    desktop.show();
    if (!QTest::qWaitForWindowExposed(&desktop))
        std::printf("the desktop window was not exposed\n");
    // Exposure tells that the window is on screen, not that its content has been drawn, so a
    // little more time passes before the first freeze.
    QTest::qWait(300);

    auto cdeps = AreaSelectionController::systemDependencies(manager, defaults);
    cdeps.observeScreenChanges = false;
    AreaSelectionController controller(cdeps);
    controller.prepareWindowPool(); // at launch, as the status menu does
    PaintCounter counter;
    // The filter is installed once, since the runs below reuse the pooled windows and expect as
    // many painted views as the pool has windows.
    for (const auto& [id, w] : controller.windowPool())
        w->overlayView()->installEventFilter(&counter);

    std::vector<double> ours;
    for (int i = 0; i < runs; ++i) {
        // Without this the views of the previous run would satisfy the wait at once.
        counter.painted.clear();
        QElapsedTimer t;
        t.start();
        // Freezing every display is part of the trigger.
        const auto stills = freezeAll(manager);
        // A missing still would make the run cheaper than a real trigger, so it ends the benchmark
        // instead of giving a sample.
        if (stills.size() != manager.screens().size()) {
            std::printf("freeze failed\n");
            return 1;
        }
        AreaSelectionController::SessionOptions options;
        options.backdrops = FrozenAreaCaptureSession::fromSnapshots(stills)->backdrops();
        controller.startSelection(SelectionMode::screenshot, options, [](auto) {});
        // Ends when the last overlay has painted or after five seconds; the check that follows
        // tells the two apart.
        while (size_t(counter.painted.size()) < controller.windowPool().size() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (size_t(counter.painted.size()) < controller.windowPool().size())
            return timedOut("trigger -> overlays painted", i);
        // A round trip on Qt's connection: the server has drawn the flushed overlays.
        OverlayPresentation::system().onScreenWindowNumbers();
        ours.push_back(t.nsecsElapsed() / 1e6);
        // Taking the overlays down and the pause after it lie outside the clock, and the next
        // freeze should not have the old overlays in it.
        controller.cancelSelection();
        QTest::qWait(100);
    }
    const Stats o = stats(ours);
    std::printf("zurivedizoduvu trigger -> overlays painted: median %.1f ms, p95 %.1f ms (%d runs)\n",
                o.median, o.p95, runs);

    // The in-place overlay: freeze, then one panel per monitor with the root view painted.
    InlineAreaAnnotateCoordinator::Dependencies inlineDeps;
    inlineDeps.defaults = &defaults;
    inlineDeps.colorScheme = [] { return ColorScheme::light; };
    // Asked through the manager at each call, so the manager has to outlive the coordinator.
    inlineDeps.screens = [&manager] { return manager.screens(); };
    inlineDeps.observeScreenChanges = false;
    InlineAreaAnnotateCoordinator inlineCoordinator(inlineDeps);
    inlineCoordinator.prepareWindowPool();
    std::vector<double> inlineRuns;
    for (int i = 0; i < runs; ++i) {
        counter.painted.clear();
        QElapsedTimer t;
        t.start();
        const auto stills = freezeAll(manager);
        InlineAreaAnnotateRequest request;
        request.screens = manager.screens();
        request.primaryDisplayID = request.screens.empty() ? 0 : request.screens.front().displayID;
        request.frozenSession = FrozenAreaCaptureSession::fromSnapshots(stills);
        request.backdrops = request.frozenSession->backdrops();
        inlineCoordinator.start(request, [](CaptureResult) {});
        // The panels are known once start() has returned, so the counter is attached here and
        // counts the paints from this point on.
        const auto panels = inlineCoordinator.activeWindows();
        for (auto* panel : panels)
            panel->rootView()->installEventFilter(&counter);
        while (counter.painted.size() < panels.size() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Without any panel the loop above ends immediately, as 0 < 0 is false, and the run would
        // look very fast; the empty case is therefore a failure too.
        if (panels.isEmpty() || counter.painted.size() < panels.size())
            return timedOut("in-place trigger -> panels painted", i);
        OverlayPresentation::system().onScreenWindowNumbers();
        inlineRuns.push_back(t.nsecsElapsed() / 1e6);
        if (!panels.isEmpty())
            panels.front()->session().cancel();
        QTest::qWait(100);
    }
    const Stats in = stats(inlineRuns);
    std::printf("zurivedizoduvu in-place trigger -> panels painted: median %.1f ms, p95 %.1f ms (%d runs)\n",
                in.median, in.p95, runs);

    // flameshot: the daemon runs already; the trigger is the command a shortcut would run.
    std::vector<double> peer;
    // Windows that exist before the first trigger are ignored later. The benchmark's own desktop
    // window covers the whole root and would otherwise be taken for the overlay.
    QSet<qint64> before;
    {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        p.waitForFinished(2000);
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("0x")))
                before.insert(line.trimmed().section(QLatin1Char(' '), 0, 0).toLongLong(nullptr, 16));
    }
    // Without the environment variable the loop does not run, peer stays empty and the comparison
    // is not printed.
    for (int i = 0; i < runs && qEnvironmentVariableIsSet("ZR_BENCH_FLAMESHOT"); ++i) {
        QElapsedTimer t;
        t.start();
        QProcess::startDetached(QStringLiteral("flameshot"), {QStringLiteral("gui")});
        bool shown = false;
        // Each look at the screen starts xwininfo, so the samples include the time of that query
        // besides the 2 ms pauses.
        while (!(shown = fullScreenWindowOfOthersShown(root.size(), before)) && t.elapsed() < 10000)
            QThread::msleep(2);
        if (!shown)
            return timedOut("flameshot gui -> overlay on screen", i);
        peer.push_back(t.nsecsElapsed() / 1e6);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        // Waits for the overlay to go, with at most 200 pauses of 10 ms. An overlay still on
        // screen would be taken for the next run's result at once.
        for (int w = 0; w < 200 && fullScreenWindowOfOthersShown(root.size(), before); ++w)
            QThread::msleep(10);
        QThread::msleep(200);
    }
    if (!peer.empty()) {
        const Stats f = stats(peer);
        std::printf("flameshot gui -> overlay on screen: median %.1f ms, p95 %.1f ms (%zu runs)\n", f.median,
                    f.p95, peer.size());
        // Above 1 means that flameshot took longer: 120 ms against 40 ms prints x3.00.
        std::printf("ratio flameshot / ours (median): x%.2f selection, x%.2f in-place\n", f.median / o.median,
                    f.median / in.median);
    }

    // The commit over eight windows of other processes, on the primary monitor. Our own desktop
    // window goes: the application hides its windows before a selection.
    desktop.hide();
    std::vector<std::unique_ptr<QProcess>> others;
    const QColor colours[] = {Qt::red,     Qt::green,  Qt::blue, Qt::cyan,
                              Qt::magenta, Qt::yellow, Qt::gray, Qt::white};
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        // Four columns and two rows of 300x300 windows, 320 apart across and 340 down: number 5
        // goes to (380,400). They do not overlap, so each one is visible.
        p->start(QApplication::applicationFilePath(),
                 {QStringLiteral("--window"),
                  QStringLiteral("%1,%2,300,300").arg(60 + (i % 4) * 320).arg(60 + (i / 4) * 340),
                  colours[i].name()});
        others.push_back(std::move(p));
    }
    QTest::qWait(1500);
    {
        // Printed for the reader to compare with the eight started; a different count does not
        // stop the run.
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        tree.waitForFinished(2000);
        std::printf(
            "windows of other processes shown: %lld\n",
            qlonglong(QString::fromUtf8(tree.readAllStandardOutput()).count(QStringLiteral("300x300+"))));
    }
    const CaptureScreen primary = manager.screens().front();
    // With the primary monitor at (0,0) this spans (80,80) to (1280,640), while the windows span
    // (60,60) to (1320,700), so the selection cuts into all eight.
    const QRectF selected(primary.frame.x() + 80, primary.frame.y() + 80, 1200, 560);
    const QPointF from = selected.topLeft(), to = selected.bottomRight();
    // Blocks until the stills of the selected display are there, so the time of the grab falls
    // inside the callback that calls it.
    const auto liveStills = [&manager](const AreaSelectionResult& r) {
        return QCoro::waitFor(manager.captureDisplaySnapshots(
            QSet<quint32>{r.displayID}, false, CaptureExclusions{.ownApplication = true}, nullptr));
    };
    const int commitRuns = 15;
    std::vector<double> frozenCommits, liveCommits;
    for (int i = 0; i < commitRuns; ++i) {
        const auto stills = freezeAll(manager);
        AreaSelectionController::SessionOptions options;
        options.backdrops = FrozenAreaCaptureSession::fromSnapshots(stills)->backdrops();
        // Kept in a local because the callback cuts from it at mouse-up, long after
        // startSelection() has returned.
        const auto session = FrozenAreaCaptureSession::fromSnapshots(stills);
        QElapsedTimer t;
        bool cut = false;
        // A cancelled selection brings no result and leaves cut false. A crop that fails does the
        // same.
        controller.startSelection(
            SelectionMode::screenshot, options, [&](std::optional<AreaSelectionResult> r) {
                cut = r && FrozenAreaCaptureSession::cropImage(session->allSnapshots(), *r, 1.0).has_value();
            });
        // Gives the overlay time to come up before it gets pointer events; neither this nor the
        // drag is timed.
        QTest::qWait(150);
        dragOut(controller, from, to);
        t.start();
        controller.areaSelectionWindowPointerEvent(controller.window(to),
                                                   AreaSelectionWindowDelegate::Pointer::up, to);
        // No events are handled between the release and this check, so the callback has to run
        // inside the pointer call for the sample to count.
        if (!cut)
            return timedOut("commit, frozen road", i);
        frozenCommits.push_back(t.nsecsElapsed() / 1e6);
        QTest::qWait(100);
    }
    for (int i = 0; i < commitRuns; ++i) {
        AreaSelectionController::SessionOptions options;
        options.dismissesAfterSelection = false; // the live road takes its stills next
        QElapsedTimer t;
        bool taken = false;
        controller.startSelection(
            SelectionMode::screenshot, options,
            [&](std::optional<AreaSelectionResult> r) { taken = r && liveStills(*r).has_value(); });
        QTest::qWait(150);
        dragOut(controller, from, to);
        t.start();
        controller.areaSelectionWindowPointerEvent(controller.window(to),
                                                   AreaSelectionWindowDelegate::Pointer::up, to);
        if (!taken)
            return timedOut("commit, live road", i);
        liveCommits.push_back(t.nsecsElapsed() / 1e6);
        // The overlay was told not to dismiss itself after the selection, so the session is ended
        // here, outside the clock.
        controller.cancelSelection();
        QTest::qWait(100);
    }
    // The lazy freeze: only the primary monitor is frozen at the start, and the pointer reaching
    // another one takes that display's still with its overlay out of the way (as the area
    // capture's frozen session does): the pointer's move there -> the still.
    std::vector<double> lazyFreezes;
    const std::vector<CaptureScreen> screens = manager.screens();
    // The first monitor other than the primary one. With a single monitor this is end(), the loop
    // below is skipped and the report says that no run completed.
    const auto second = std::find_if(screens.begin(), screens.end(), [&](const CaptureScreen& s) {
        return s.displayID != primary.displayID;
    });
    for (int i = 0; i < commitRuns && second != screens.end(); ++i) {
        const auto still =
            manager.captureFastDisplaySnapshot(primary.displayID, false, CaptureExclusions{}, true);
        if (!still)
            return timedOut("lazy freeze, primary still", i);
        AreaSelectionController::SessionOptions options;
        // The other displays get no backdrop here, so their stills are left to the activation
        // callback below.
        options.backdrops.insert(
            primary.displayID,
            *FrozenAreaCaptureSession::fromSnapshots({*still})->backdrop(primary.displayID));
        bool taken = false;
        // The grab runs inside withDisplayOverlayHidden(), which hands its result back. A grab
        // that fails leaves taken false and ends the benchmark.
        options.onDisplayActivationRequested = [&](quint32 id) {
            taken = controller
                        .withDisplayOverlayHidden(id,
                                                  [&] {
                                                      return manager.captureFastDisplaySnapshot(
                                                          id, false, CaptureExclusions{}, false);
                                                  })
                        .has_value();
        };
        controller.startSelection(SelectionMode::screenshot, options, [](auto) {});
        QTest::qWait(150);
        const QPointF there = second->frame.center();
        QElapsedTimer t;
        t.start();
        // The move alone has to trigger the callback, since taken is read right after it without
        // handling further events.
        controller.areaSelectionWindowPointerEvent(controller.window(there),
                                                   AreaSelectionWindowDelegate::Pointer::moved, there);
        if (!taken)
            return timedOut("lazy freeze", i);
        lazyFreezes.push_back(t.nsecsElapsed() / 1e6);
        controller.cancelSelection();
        QTest::qWait(100);
    }
    // The helpers sit in their event loop until killed; waiting afterwards lets each process be
    // collected.
    for (auto& p : others) {
        p->kill();
        p->waitForFinished(2000);
    }
    // The dependency is a function that may be unset, so it is tested before it is called; unset
    // is reported as no compositor.
    const bool compositing = cdeps.hasCompositor && cdeps.hasCompositor();
    std::printf("commit over 8 windows (%s):\n", compositing ? "compositor" : "no compositor");
    for (const auto& [name, values] : std::vector<std::pair<const char*, std::vector<double>*>>{
             {"frozen road (crop)", &frozenCommits},
             {"live road (overlay leaves, grab)", &liveCommits},
             {"lazy freeze of another monitor (pointer there -> its still)", &lazyFreezes}}) {
        // stats() needs at least one sample, and the lazy freeze has none on a single monitor.
        if (values->empty()) {
            std::printf("  %s: no run completed\n", name);
            continue;
        }
        const Stats c = stats(*values);
        std::printf("  %s: median %.1f ms, p95 %.1f ms (%zu runs)\n", name, c.median, c.p95, values->size());
    }
    return 0;
}
