#pragma once

// A running instance on the test display driven through the record road, and what its movie holds.
#include "App/X11/AccessibleControls.h"
#include "App/X11/EditorProcessSupport.h"
#include "App/X11/ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/ImagePsnr.h"
#include "support/LogFileTimes.h"
#include "support/PeerSkip.h"
#include "support/TestCompositor.h"
#include "support/TestMonitors.h"
#include "support/TestScreenContent.h"
#include "support/TestTone.h"
#include "support/TestWindowProcess.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <span>
#include <sys/statvfs.h>
#include <unistd.h>

inline QByteArray toolOutput(const QString& tool, const QStringList& args) {
    if (tool == QLatin1String("xdotool"))
        if (const auto windows = xdotoolLookup(args))
            return windows->toUtf8();
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

inline bool succeeds(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The ids of our viewable windows whose title begins with `name`.
inline QStringList visibleRecordingWindows(const QString& name) {
    QStringList ids = QString::fromUtf8(toolOutput(QStringLiteral("xdotool"),
                                                   {"search", "--onlyvisible", "--name", "^" + name}))
                          .split(u'\n', Qt::SkipEmptyParts);
    // xdotool matches titles regardless of case, and an editor of "recording-….mp4" is no
    // window of the recorder's.
    ids.removeIf([&](const QString& id) {
        return !QString::fromUtf8(toolOutput(QStringLiteral("xdotool"), {"getwindowname", id}))
                    .startsWith(name);
    });
    return ids;
}

inline QRect recordingWindowGeometry(const QString& id) {
    const QString out =
        QString::fromUtf8(toolOutput(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id}));
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : out.split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith("X="))
            x = value.toInt();
        else if (line.startsWith("Y="))
            y = value.toInt();
        else if (line.startsWith("WIDTH="))
            w = value.toInt();
        else if (line.startsWith("HEIGHT="))
            h = value.toInt();
    }
    return {x, y, w, h};
}

// The frame the recorder's last "Recording bar shown" line in `log` gives (its shadow margin
// included); empty without one.
inline QRect loggedRecordingBar(const QString& log) {
    static const QRegularExpression frame(
        QStringLiteral("Recording bar shown \\{frame=(-?\\d+),(-?\\d+),(\\d+)x(\\d+)\\}"));
    QRegularExpressionMatch last;
    for (auto it = frame.globalMatch(log); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return {};
    return {last.captured(1).toInt(), last.captured(2).toInt(), last.captured(3).toInt(),
            last.captured(4).toInt()};
}

// The recording bar once it is where the recorder put it: its "Recording bar shown" line after the
// first `shownBefore` of them, and the X server's geometry of our "Recording controls" window the
// same. Until then the window may still be the record panel, or on its way. Empty when it never is.
inline QRect awaitPlacedRecordingBar(QProcess& app, const std::function<QString()>& log,
                                     qsizetype shownBefore, int timeoutMs = 15000) {
    QRect placed;
    const bool there = waitServing(
        app,
        [&] {
            const QString text = log();
            if (text.count(QStringLiteral("Recording bar shown {")) <= shownBefore)
                return false;
            placed = loggedRecordingBar(text);
            const QStringList ids = visibleRecordingWindows(QStringLiteral("Recording controls"));
            return !placed.isEmpty() && !ids.isEmpty() && recordingWindowGeometry(ids.first()) == placed;
        },
        timeoutMs);
    return there ? placed : QRect();
}

inline QImage rootGrab(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

inline void pressAt(QPoint p) {
    // The press comes where the server has put the pointer: the move is done before it.
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "1"});
}

inline bool recordingHasSound() {
    if (qEnvironmentVariable("PULSE_SERVER").isEmpty())
        return false;
    // A server on a loaded machine may leave one question unanswered.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (TestTone::pactl({QStringLiteral("info")}))
            return true;
    return false;
}

// The pixels of the drawing tools' default red in `within` of `image`.
inline int strokePixels(const QImage& image, const QRect& within) {
    int red = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110 ? 1 : 0;
        }
    return red;
}

struct MovieFacts {
    QSize size;
    double duration = 0;
    int audioStreams = 0;
};

inline MovieFacts movieFacts(const QString& movie) {
    MovieFacts f;
    const QString out = QString::fromUtf8(
        toolOutput(QStringLiteral("ffprobe"),
                   {"-v", "error", "-show_entries", "stream=codec_type,width,height:format=duration", "-of",
                    "default=noprint_wrappers=1", movie}));
    for (const QString& line : out.split(u'\n')) {
        if (line.startsWith("width="))
            f.size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("height="))
            f.size.setHeight(line.mid(7).toInt());
        else if (line.startsWith("duration="))
            f.duration = line.mid(9).toDouble();
        else if (line == "codec_type=audio")
            ++f.audioStreams;
    }
    return f;
}

inline QImage movieLastFrame(const QString& movie, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("last.png"));
    toolOutput(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-sseof", "-1", "-i", movie, "-update", "1", png});
    return QImage(png);
}

// The rectangle `rect` (movie pixels) of each of the movie's first `count` frames.
inline std::vector<QImage> movieFirstFrames(const QString& movie, const QRect& rect, int count) {
    const QByteArray rgb =
        toolOutput(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-i", movie, "-an", "-frames:v", QString::number(count), "-vf",
                    QStringLiteral("format=rgb24,crop=%1:%2:%3:%4")
                        .arg(rect.width())
                        .arg(rect.height())
                        .arg(rect.x())
                        .arg(rect.y()),
                    "-fps_mode", "passthrough", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    std::vector<QImage> frames;
    const qsizetype size = qsizetype(rect.width()) * rect.height() * 3;
    for (qsizetype at = 0; at + size <= rgb.size(); at += size)
        frames.push_back(QImage(reinterpret_cast<const uchar*>(rgb.constData() + at), rect.width(),
                                rect.height(), rect.width() * 3, QImage::Format_RGB888)
                             .copy());
    return frames;
}

// The seconds the instance recorded, by its own log: from the start to the stop request, less the
// pause between the n-th "Recording paused" and "Recording resumed" lines.
inline std::optional<double> recordedSeconds(const QString& log, int pauses = 0) {
    const auto started = logLineTime(log, QStringLiteral("Recording started {"));
    const auto stopped = logLineTime(log, QStringLiteral("Recording stop requested {"));
    if (!started || !stopped)
        return std::nullopt;
    qint64 ms = *stopped - *started;
    for (int n = 0; n < pauses; ++n) {
        const auto paused = logLineTime(log, QStringLiteral("Recording paused"), n);
        const auto resumed = logLineTime(log, QStringLiteral("Recording resumed"), n);
        if (!paused || !resumed)
            return std::nullopt;
        ms -= *resumed - *paused;
    }
    return double(ms) / 1000;
}

// The presentation times of the movie's frames, counted from the video stream's start, and the
// length the movie's container gives.
struct MovieTimeline {
    std::vector<double> frames;
    double duration = 0;
};

inline MovieTimeline movieTimeline(const QString& movie) {
    MovieTimeline timeline;
    const auto field = [&](const QStringList& entries) {
        return QString::fromUtf8(toolOutput(QStringLiteral("ffprobe"),
                                            QStringList{"-v", "error", "-select_streams", "v:0"} + entries +
                                                QStringList{"-of", "csv=p=0", movie}))
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList start = field({"-show_entries", "stream=start_time"});
    const double origin = start.isEmpty() ? 0 : start.first().toDouble();
    for (const QString& t : field({"-show_entries", "frame=best_effort_timestamp_time"}))
        timeline.frames.push_back(t.section(u',', 0, 0).toDouble() - origin);
    const QStringList duration =
        QString::fromUtf8(toolOutput(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                                 "format=duration", "-of", "csv=p=0", movie}))
            .split(u'\n', Qt::SkipEmptyParts);
    timeline.duration = duration.isEmpty() ? 0 : duration.first().toDouble();
    return timeline;
}

// The movie's n-th frame as ffmpeg decodes it.
inline QImage movieFrame(const QString& movie, int n, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(n));
    toolOutput(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-i", movie, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n), "-vsync",
                "0", "-frames:v", "1", png});
    return QImage(png);
}

// A window whose colour runs once round the hue circle every second, so that each frame of a
// recording of it tells its time.
class HueClockWindow : public QWidget {
public:
    HueClockWindow() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromHsv(int(m_clock.elapsed() * 360 / 1000 % 360), 255, 230));
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

struct RecordingInstance {
    TempHome home;
    QString exportFolder = home.filePath(QStringLiteral("Out"));
    QProcess app;
    qsizetype m_barsBefore = 0; // the bars shown before the last press of Record

    explicit RecordingInstance(const QVariantMap& settings = {}) {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            defaults.set(it.key(), it.value());
        defaults.synchronize();
    }
    ~RecordingInstance() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(5000);
        }
    }
    bool start() { return startAndAwaitLaunch(app, home); }
    bool waitForLog(const QString& line, int timeoutMs = 15000) {
        return waitServing(
            app, [&] { return logText(home).contains(line); }, timeoutMs);
    }
    QString log() const { return logText(home); }
    QString logSinceLast(const QString& marker) const { return ::logSinceLast(log(), marker); }
    bool pickWindowAt(QPoint p) { return ::pickWindowAt(app, home, p); }
    // Without a compositor the drawing surface takes the presses over the rectangle through its
    // catcher; with one its shape takes them, and there is nothing to wait for.
    bool waitForDrawingPointer(bool composited) {
        return composited ||
               waitServing(
                   app,
                   [&] {
                       return logSinceLast(QStringLiteral("Annotation overlay press catcher {"))
                           .startsWith(QStringLiteral("Annotation overlay press catcher {covers=true}"));
                   },
                   10000);
    }
    // The bar's pen pressed, until the instance has drawing on; and again, until it is off.
    bool switchPenOn() {
        return pressPen(QStringLiteral("Enable annotations"),
                        QStringLiteral("Annotation overlay modes {enabled=true, shortcuts=false}"));
    }
    bool switchPenOff() {
        return pressPen(QStringLiteral("Disable annotations"),
                        QStringLiteral("Annotation overlay modes {enabled=false, shortcuts=false}"));
    }
    bool pressPen(const QString& name, const QString& modes) {
        const QList<QRect> pen = awaitControl(name);
        if (pen.isEmpty())
            return false;
        const qsizetype before = log().count(modes);
        pressAt(pen.first().center());
        return waitForMore(modes, before);
    }
    // The pencil picked by its key, as a person does it with the pen on: Shift held past its 0.3 s
    // until the instance has seen the time pass, then "p", and Shift let go once the surface took
    // the tool (the release may reach the instance before the key does). True once it did.
    bool pickPencilByKey() { return pickToolByKey(QStringLiteral("p"), QStringLiteral("pencil")); }
    // The same for the tool whose one-key shortcut is `key` and whose raw name is `tool`.
    bool pickToolByKey(const QString& key, const QString& tool) {
        const QString held = QStringLiteral("Annotation overlay modes {enabled=true, shortcuts=true}");
        const QString free = QStringLiteral("Annotation overlay modes {enabled=true, shortcuts=false}");
        const QString applied =
            QStringLiteral("Annotation overlay tool applied {enabled=true, tool=%1}").arg(tool);
        const qsizetype heldBefore = log().count(held), freeBefore = log().count(free),
                        appliedBefore = log().count(applied);
        xdotool({"keydown", "shift"});
        bool picked = waitForMore(held, heldBefore);
        if (picked) {
            xdotool({"key", key});
            picked = waitForMore(applied, appliedBefore, 5000);
        }
        xdotool({"keyup", "shift"});
        // Shift let go: the next tool's hold starts from the mode switched off again.
        return picked && waitForMore(free, freeBefore);
    }
    // Until the log holds `line` more than `before` times.
    bool waitForMore(const QString& line, qsizetype before, int timeoutMs = 15000) {
        return waitServing(
            app, [&] { return log().count(line) > before; }, timeoutMs);
    }
    QStringList movies() const {
        QStringList found;
        for (const QString& f : filesUnder(exportFolder))
            if (f.endsWith(QStringLiteral(".mp4")) || f.endsWith(QStringLiteral(".mov")))
                found << f;
        return found;
    }
    // The selection overlay is up, then a drag from `from` to `to` gives the panel.
    // The selection overlay mapped on the screen: a press before it is there reaches the window
    // under it instead.
    bool waitForSelectionOverlay() {
        return waitServing(
            app, [&] { return selectionOverlayReady(log()); }, 15000);
    }
    bool selectArea(const QString& route, QPoint from, QPoint to, bool pressOnArrival = false) {
        if (!::send(home, route) || !waitForLog(QStringLiteral("Area selection window activated {")) ||
            !waitForSelectionOverlay())
            return false;
        drag(from, to, pressOnArrival);
        return waitForPanel(QStringLiteral("Recording panel shown {"));
    }
    // The panel `shownLog` announces, once it listens to the keys and the selection overlay has let
    // go of the keyboard and the pointer: until then the next key or click goes to the overlay.
    bool waitForPanel(const QString& shownLog) {
        return waitServing(
                   app,
                   [&] {
                       const QString since = logSinceLast(shownLog);
                       return since.startsWith(shownLog) &&
                              since.contains(QStringLiteral("Recording key monitors started"));
                   },
                   15000) &&
               waitServing(app, inputIsFree, 10000);
    }
    QRect controls() const {
        const QStringList ids = visibleRecordingWindows(QStringLiteral("Recording controls"));
        return ids.isEmpty() ? QRect() : recordingWindowGeometry(ids.first());
    }
    // The panel or bar where it stays: mapped, off the origin a new window maps at first, and in the
    // same place for 100 ms. Empty when it never gets there.
    QRect settledControls(int timeoutMs = 5000) {
        return settled([&] { return controls(); },
                       [](const QRect& r) { return !r.isEmpty() && r.topLeft() != QPoint(0, 0); }, 100,
                       timeoutMs)
            .value_or(QRect());
    }
    // The panel's record button: the top row, inside the 16-point shadow margin and the panel's insets.
    bool pressRecord() {
        const QRect panel = settledControls();
        if (panel.isEmpty())
            return false;
        m_barsBefore = log().count(QStringLiteral("Recording bar shown {"));
        pressAt(panel.topLeft() + QPoint(16 + 150, 16 + 16 + 18));
        return true;
    }
    bool waitForRecording() { return waitForLog(QStringLiteral("Recording started {"), 20000); }
    // The bar of the recording the last press started, once the X server has it where the recorder
    // put it (the panel turns into it after the start); empty when it never gets there.
    QRect placedBar() {
        return awaitPlacedRecordingBar(
            app, [&] { return log(); }, m_barsBefore);
    }
    bool stopWithShortcut() {
        xdotool({"key", "shift+alt+r"});
        return waitForLog(QStringLiteral("Recording stopped {hasOutput=true"), 30000);
    }
    // Launches and records the area from `from` to `to`, until the recording has started.
    ::testing::AssertionResult startRecordingArea(QPoint from, QPoint to) {
        if (!start())
            return ::testing::AssertionFailure() << "no launch\n" << log().toStdString();
        if (!selectArea(QStringLiteral("zurivedizoduvu://record/screen"), from, to) || !pressRecord() ||
            !waitForRecording())
            return ::testing::AssertionFailure() << "no recording\n" << log().toStdString();
        return ::testing::AssertionSuccess();
    }
    // Launches, records the area from `from` to `to` while `during` runs and stops the recording.
    ::testing::AssertionResult recordArea(QPoint from, QPoint to, const std::function<void()>& during) {
        if (auto started = startRecordingArea(from, to); !started)
            return started;
        during();
        if (!stopWithShortcut())
            return ::testing::AssertionFailure() << "no stop\n" << log().toStdString();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult recordArea(QPoint from, QPoint to, int milliseconds) {
        return recordArea(from, to, [milliseconds] { QTest::qWait(milliseconds); });
    }
    // The result panel, once it is mapped and has the keyboard; empty when it never gets there.
    QString focusedResultPanel(int timeoutMs = 15000) {
        QString panel;
        waitServing(
            app,
            [&] {
                const QStringList ids = visibleRecordingWindows(QStringLiteral("Recording result"));
                panel = ids.isEmpty() ? QString() : ids.first();
                return !panel.isEmpty() && run(QStringLiteral("xdotool"), {"getwindowfocus"}) == panel;
            },
            timeoutMs);
        return run(QStringLiteral("xdotool"), {"getwindowfocus"}) == panel ? panel : QString();
    }
    bool waitForResultPanelClosed() {
        return waitServing(
            app, [] { return visibleRecordingWindows(QStringLiteral("Recording")).isEmpty(); }, 10000);
    }
    QString description(const QString& name) const {
        const QStringList found = accessibleDescriptions(app.processId(), name);
        return found.isEmpty() ? QString() : found.first();
    }
    // The save panel of a download, mapped and with the keyboard.
    bool waitForSavePanel() {
        return waitServing(
            app,
            [] {
                const QStringList ids = visibleRecordingWindows(QStringLiteral("Save As"));
                return ids.size() == 1 && run(QStringLiteral("xdotool"), {"getwindowfocus"}) == ids.first();
            },
            10000);
    }
    // Types `path` into the save panel as its file name and accepts it.
    void chooseInSavePanel(const QString& path) {
        key(QStringLiteral("ctrl+a"));
        xdotool({"type", "--delay", "5", path});
        key(QStringLiteral("Return"));
    }
    QStringList gifs() const {
        QStringList found;
        for (const QString& f : filesUnder(exportFolder))
            if (f.endsWith(QStringLiteral(".gif")))
                found << f;
        return found;
    }
    // The history's rows of what is not deleted, `columns` of each as sqlite3 lists them.
    QString historyRows(const QString& columns) const {
        return QString::fromUtf8(
                   toolOutput(
                       QStringLiteral("sqlite3"),
                       {home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db")),
                        QStringLiteral("SELECT %1 FROM captureHistoryRecord WHERE isDeleted = 0")
                            .arg(columns)}))
            .trimmed();
    }
    // Where the control an assistive tool finds by `name` shows, once it does (5 s at most).
    QList<QRect> awaitControl(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
        QList<QRect> found;
        waitServing(
            app, [&] { return !(found = accessibleExtents(app.processId(), name, role)).isEmpty(); }, 5000);
        return found;
    }
    // The metadata records in the application's stores.
    QStringList metadataRecords() const {
        QStringList found;
        for (const QString& f : filesUnder(home.filePath(QStringLiteral(".local/share"))))
            if (f.contains(QStringLiteral("/Entries/")))
                found << f;
        return found;
    }
};

// The remembered area as the running instance saved it, in root coordinates of a 1080-high primary.
inline std::optional<QRect> savedArea(const TempHome& home) {
    QFile file(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QVariantMap area = UserDefaults::readStored(file.readAll())
                                 .values.value(QStringLiteral("recording.lastAreaRect"))
                                 .toMap();
    if (area.isEmpty())
        return std::nullopt;
    const int x = qRound(area.value("x").toDouble()), y = qRound(area.value("y").toDouble());
    const int w = qRound(area.value("width").toDouble()), h = qRound(area.value("height").toDouble());
    return QRect(x, 1080 - y - h, w, h);
}

inline ::testing::AssertionResult waitForSavedArea(RecordingInstance& instance, const QRect& expected) {
    if (waitServing(
            instance.app, [&] { return savedArea(instance.home) == expected; }, 6000))
        return ::testing::AssertionSuccess();
    const auto saved = savedArea(instance.home);
    if (!saved)
        return ::testing::AssertionFailure() << "no saved area";
    return ::testing::AssertionFailure()
           << "saved " << saved->x() << "," << saved->y() << " " << saved->width() << "x" << saved->height();
}

// The most seconds an "mm:ss" description shows among the showing controls of `pid`: the time
// on the recording's bar, read as an assistive tool reads it; -1 while none shows. Any reading at
// or past a mark counts, since one walk of the tree may take longer than a second of the clock.
inline int recordingClockSeconds(qint64 pid) {
    static const QRegularExpression time(QStringLiteral(R"(^(\d\d):(\d\d)$)"));
    int seconds = -1;
    forEachApplication(pid, [&](AtspiAccessible* app) {
        forEachAccessibleWhile(app, [&](AtspiAccessible* node) {
            if (node != app && !hasState(node, ATSPI_STATE_SHOWING))
                return false;
            if (gchar* about = atspi_accessible_get_description(node, nullptr)) {
                const auto m = time.match(QString::fromUtf8(about));
                if (m.hasMatch())
                    seconds = std::max(seconds, m.captured(1).toInt() * 60 + m.captured(2).toInt());
                g_free(about);
            }
            return true;
        });
    });
    return seconds;
}
