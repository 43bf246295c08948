// The video editor's side panels at the two moments a person feels them: opening the left column
// with the 12 built-in and 20 added wallpapers up to its first paint (thumbnails come from the
// service's cache or show a placeholder; decoding runs off the main thread), first with a cold
// cache (in a window already on screen) and then reopened; and a 5 s drag of the system-audio slider at 120
// moves a second, which must start at most one size estimate per 60 Hz frame. No program does this, so the
// budgets are absolute: the open p95 within one 60 Hz frame (16.7 ms), estimates at most one a frame. Usage:
// bench_video_panels [--rounds N] [--json FILE]; exits 1 when a figure is over its budget.

#include "Features/VideoEditor/Components/Export/VideoExportAudioSection.h"
#include "Features/VideoEditor/Components/Inspector/VideoEditorLeftSidebar.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/DefaultWallpaperButton.h"
#include "Shared/Components/EditorKit/SidebarDialogs.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "support/FakeVideoEditorPlayer.h"

#include "BenchOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double p95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::ceil(values.size() * 0.95)) - 1)];
}

// Constructed, shown and painted once, as the window's first frame with the column does.
double openAndPaint(VideoEditorState& doc, VideoBackgroundSidebarView::Services services) {
    const auto start = Clock::now();
    VideoEditorLeftSidebar column(doc, services);
    column.resize(VideoEditorLeftSidebar::columnWidth, 900);
    column.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    (void)column.grab();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchOptions options = BenchOptions::parse(argc, argv, 30);

    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    SystemWallpaperManager wallpapers(defaults, SystemWallpaperManager::defaultResourceFolders(), {});
    wallpapers.loadDefaultWallpapers();
    for (int i = 0; i < 20; ++i) {
        // Camera-sized pictures, so a decode on the main thread would show.
        QImage picture(3000, 2000, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 17, 180, 200));
        const QString path = folder.filePath(QStringLiteral("added-%1.jpg").arg(i));
        picture.save(path, "JPEG", 90);
        wallpapers.addCustomWallpaper(QUrl::fromLocalFile(path));
    }
    ColorPaletteStore palette(defaults);
    const VideoBackgroundSidebarView::Services services{wallpapers, palette, SidebarDialogs::standard()};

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
    deps.defaults = &defaults;
    VideoEditorState doc(std::move(deps));
    doc.setMediaFacts(MediaTime(60 * 600, 600), {1920, 1080},
                      {VideoEditorAudioTrackRole::systemAudio(), VideoEditorAudioTrackRole::microphone()});

    // The column opens in an editor window that is already on screen: the fonts and the style are
    // loaded. Its first open finds no thumbnail in the cache (the manager's preloads still run).
    {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new QLabel(QStringLiteral("Editor")));
        row->addWidget(new QLineEdit(QStringLiteral("12")));
        row->addWidget(new QSlider(Qt::Horizontal));
        row->addWidget(new QPushButton(QStringLiteral("Save")));
        // The editor's toolbar draws symbols of the icon theme.
        auto* symbol = new QLabel;
        symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(u"info.circle", 16, Qt::black)));
        row->addWidget(symbol);
        window.show();
        (void)window.grab();
    }
    const double cold = openAndPaint(doc, services);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<double> reopen;
    for (int r = 0; r < options.rounds; ++r)
        reopen.push_back(openAndPaint(doc, services));
    const double reopenP95 = p95(reopen);
    std::vector<double> sorted = reopen;
    std::sort(sorted.begin(), sorted.end());
    const double reopenMedian = sorted[sorted.size() / 2];

    // The drag, on the real event loop: a move every 1/120 s for 5 s.
    ExportSettings custom = doc.exportSettings();
    custom.audioMode = AudioExportMode::custom;
    doc.updateExportSettings(custom);
    QCoreApplication::processEvents();
    VideoExportAudioSection section(doc);
    QSlider* slider = section.rows().front().slider;
    QSignalSpy estimates(&doc, &VideoEditorState::exportSettingsChanged);
    int moves = 0;
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    mover.setInterval(1000 / 120);
    QElapsedTimer dragClock;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        slider->setValue(moves++ % 200);
        if (dragClock.elapsed() >= 5000) {
            mover.stop();
            app.quit();
        }
    });
    slider->setSliderDown(true);
    dragClock.start();
    mover.start();
    app.exec();
    slider->setSliderDown(false);
    Q_EMIT slider->sliderReleased();
    const double seconds = dragClock.elapsed() / 1000.0;
    const double frames = seconds * 60;
    const double perFrame = estimates.count() / frames;

    const bool within = cold <= 16.7 && reopenP95 <= 16.7 && perFrame <= 1.0;
    std::printf(
        "left column, 12 built-in + 20 added wallpapers, open to first paint: cold %.2f ms, reopen p95 "
        "%.2f ms (median %.2f; budget 16.7)\n",
        cold, reopenP95, reopenMedian);
    std::printf(
        "system-audio drag, %d moves in %.2f s: %lld estimates started, %.2f a 60 Hz frame (budget 1)\n",
        moves, seconds, qlonglong(estimates.count()), perFrame);
    std::printf("%s (%d rounds)\n", within ? "within budget" : "OVER BUDGET", options.rounds);
    const QJsonObject ours{{QStringLiteral("open_cold_ms"), cold},
                           {QStringLiteral("open_reopen_p95_ms"), reopenP95},
                           {QStringLiteral("open_reopen_median_ms"), reopenMedian},
                           {QStringLiteral("drag_moves"), moves},
                           {QStringLiteral("drag_estimates"), qint64(estimates.count())},
                           {QStringLiteral("drag_estimates_per_frame"), perFrame},
                           {QStringLiteral("rounds"), options.rounds}};
    if (!options.writeOurs(ours))
        return 2;
    return within ? 0 : 1;
}
