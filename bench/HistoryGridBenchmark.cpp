// The expanded history grid over 10 000 records: a search keystroke to the grid laid out anew
// (the 150 ms pause of typing excluded: timed from the debounced text's evaluation), and the frame
// time of scrolling the grid (scroll, lay the visible cards out, paint). No Linux tool has such a
// view; the goals are 10 ms and 8 ms (a 120 Hz frame). Runs on the offscreen platform.
#include "Features/History/Components/HistoryExpandedGridView.h"
#include "Features/History/Components/HistoryScrollController.h"
#include "Features/History/ViewModels/HistorySearchViewModel.h"
#include "Services/History/HistoryThumbnailGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTemporaryDir* g_dir = nullptr;
HistoryThumbnailGenerator* g_thumbnails = nullptr;

QList<CaptureHistoryRecord> tenThousandRecords() {
    QList<CaptureHistoryRecord> records;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const char* words[] = {"Screenshot", "Recording", "Invoice", "Dashboard", "Terminal", "Browser"};
    for (int i = 0; i < 10'000; ++i) {
        CaptureHistoryRecord r;
        r.id = QUuid::createUuid();
        r.fileName = QStringLiteral("%1 %2.png").arg(QString::fromLatin1(words[i % 6])).arg(i);
        r.filePath = g_dir->filePath(r.fileName);
        r.captureType = i % 7 == 0 ? CaptureHistoryType::video : CaptureHistoryType::screenshot;
        r.duration = r.captureType == CaptureHistoryType::video ? std::optional(12.5) : std::nullopt;
        r.capturedAt = now.addSecs(-60 * i);
        records << r;
    }
    return records;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Each iteration types one more letter (or takes one back) and waits for the grid to show the
// result; the time runs from the evaluation's start to the grid's layout.
void BM_SearchKeystrokeToGrid(benchmark::State& state) {
    HistorySearchViewModel model;
    HistoryExpandedGridView grid(nullptr, nullptr, g_thumbnails);
    grid.resize(1000, 590);
    grid.show();
    const QList<CaptureHistoryRecord> records = tenThousandRecords();
    model.setRecords(records);
    QElapsedTimer clock;
    QEventLoop loop;
    // One timer, stopped by each result: a stray time-out of an earlier keystroke would end a
    // later wait early and time the debounce instead of the keystroke.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool shown = false;
    QObject::connect(&model, &HistorySearchViewModel::evaluationStarted, &model, [&] { clock.start(); });
    QObject::connect(&model, &HistorySearchViewModel::filteredRecordsChanged, &model, [&] {
        grid.setRecords(model.filteredRecords());
        shown = true;
        timeout.stop();
        loop.quit();
    });
    timeout.start(2000);
    loop.exec(); // the first text passes the debounce
    const QStringList texts{QStringLiteral("s"),
                            QStringLiteral("sc"),
                            QStringLiteral("scr"),
                            QStringLiteral("sc"),
                            QStringLiteral("1"),
                            QStringLiteral("12"),
                            QString()};
    std::vector<double> samples;
    std::vector<std::vector<double>> byText(size_t(texts.size()));
    int n = 0;
    for (auto _ : state) {
        const int index = n++ % int(texts.size());
        shown = false;
        model.setSearchText(texts.at(index));
        timeout.start(3000);
        loop.exec();
        if (!shown) {
            state.SkipWithError("the grid never showed the search's result");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        byText[size_t(index)].push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    // Which texts the slow keystrokes were: the shown records change with some more than others.
    std::fprintf(stderr, "search text → median ms:");
    for (qsizetype i = 0; i < texts.size(); ++i)
        std::fprintf(stderr, " \"%s\" %.1f;", qPrintable(texts.at(i)), percentile(byText[size_t(i)], 0.5));
    std::fprintf(stderr, "\n");
}
BENCHMARK(BM_SearchKeystrokeToGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// One frame of scrolling: 18 points further down (a wheel line), the visible cards built or
// moved, and the grid painted at a 1 × scale.
void BM_ScrollFrame(benchmark::State& state) {
    HistoryExpandedGridView grid(nullptr, nullptr, g_thumbnails);
    grid.resize(1000, 590);
    grid.show();
    grid.setRecords(tenThousandRecords());
    QImage frame(grid.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> samples;
    QElapsedTimer clock;
    double offset = 0;
    for (auto _ : state) {
        clock.start();
        offset += 18;
        grid.scrollController()->scrollTo(offset);
        QPainter p(&frame);
        grid.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        QCoreApplication::processEvents(); // the cards' file checks and loads answer between frames
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    QDir().mkpath(dir.filePath(QStringLiteral("thumbs")));
    HistoryThumbnailGenerator thumbnails(
        HistoryThumbnailGenerator::Dependencies{dir.filePath(QStringLiteral("thumbs")), nullptr, {}});
    g_thumbnails = &thumbnails;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
