// The details popover of the editor's toolbar on a file system that takes 2 s to answer (a stalled
// network mount): the key I to the popover shown and painted, and the read returning to its rows.
// The read runs on a worker, so the opening must not wait for it. No program does this, so the
// budget is absolute: the opening at most 50 ms in every round.
// Usage: bench_video_details_popover [--rounds N] [--json FILE] (offscreen); exits 1 over budget.

#include "Features/VideoEditor/Components/Inspector/VideoDetailsSidebarView.h"
#include "Features/VideoEditor/Components/Transport/VideoEditorToolbarView.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "support/FakeVideoEditorPlayer.h"
#include "support/WaitUntil.h"

#include "BenchOptions.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv, 5);

    QTemporaryDir folder;
    const QString moviePath = folder.filePath(QStringLiteral("recording.mov"));
    {
        QFile movie(moviePath);
        movie.open(QIODevice::WriteOnly);
        movie.resize(50 * 1000 * 1000);
    }
    VideoEditorState::Dependencies deps;
    deps.url = QUrl::fromLocalFile(moviePath);
    deps.loadRecordingMetadata = [](const QUrl&) { return std::optional<RecordingMetadata>(); };
    deps.makePlayer = [](const QUrl&) { return std::make_unique<FakeVideoEditorPlayer>(); };
    VideoEditorState doc(std::move(deps));
    doc.setMediaFacts(MediaTime(600 * 60, 600), {1920, 1080}, {});

    QWidget window;
    auto* toolbar = new VideoEditorToolbarView(doc, &window);
    toolbar->setFileAttributesReader([](const QString& path) {
        QThread::msleep(2000);
        return VideoFileAttributes::read(path);
    });
    window.resize(900, 60);
    window.show();
    // A returning user's editor: fonts and symbols are loaded before the first press.
    VideoDetailsSidebarView(doc, [](const QString&) { return VideoFileAttributes::unknown(); }).grab();

    std::vector<double> openings, reads;
    bool blockedMainThread = false;
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    for (int r = 0; r < options.rounds; ++r) {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window)) {
            std::fprintf(stderr, "the window did not become active\n");
            return 2;
        }
        const auto start = Clock::now();
        QTest::keyClick(&window, Qt::Key_I);
        QWidget* popover = toolbar->popover();
        if (!popover) {
            std::fprintf(stderr, "no popover opened\n");
            return 2;
        }
        popover->grab();
        openings.push_back(millisecondsSince(start));
        auto* details = popover->findChild<VideoDetailsSidebarView*>();
        blockedMainThread = blockedMainThread || !details->isReadingAttributes();
        bool read = false;
        QObject::connect(details, &VideoDetailsSidebarView::attributesRead, [&] { read = true; });
        if (!waitUntil([&] { return read; }, 10000)) {
            std::fprintf(stderr, "the file rows were never filled in\n");
            return 2;
        }
        reads.push_back(millisecondsSince(start));
        doc.setVideoInfoSidebarVisible(false);
        QCoreApplication::processEvents();
    }
    const double worst = *std::max_element(openings.begin(), openings.end());
    const double readWorst = *std::max_element(reads.begin(), reads.end());
    const bool within = worst <= 50 && !blockedMainThread;
    std::printf("I to the popover painted: worst %.1f ms of %d rounds (budget 50)\n", worst, options.rounds);
    std::printf("file rows filled in after %.0f ms (the reader takes 2000), main thread blocked on it: %s\n",
                readWorst, blockedMainThread ? "yes" : "no");
    std::printf("%s\n", within ? "within budget" : "OVER BUDGET");
    const QJsonObject ours{{QStringLiteral("popover_open_worst_ms"), worst},
                           {QStringLiteral("rows_filled_worst_ms"), readWorst},
                           {QStringLiteral("main_thread_blocked"), blockedMainThread},
                           {QStringLiteral("rounds"), options.rounds}};
    if (!options.writeOurs(ours))
        return 2;
    return within ? 0 : 1;
}
