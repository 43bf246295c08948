#pragma once

#include "App/X11/EditorProcessSupport.h"
#include "support/FfmpegFixture.h"

#include <QProcess>

// The running application with video editor windows, found by their window role (an editor is
// titled with its file's name, which others may share).

inline QString windowProperty(const QString& id, const QString& property) {
    return run(QStringLiteral("xprop"), {"-id", id, property});
}

// The mapped video editor windows of the process `pid`.
inline QStringList videoEditorWindows(qint64 pid) {
    QStringList found;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (windowProperty(id, QStringLiteral("WM_WINDOW_ROLE"))
                .contains(QStringLiteral("\"video-editor\"")) &&
            isViewable(id))
            found << id;
    return found;
}

// The one mapped editor window of `pid`, waited for while `app` serves; empty unless exactly one
// showed. The id is the one the wait saw: a second search can miss a window for a moment.
inline QString awaitSoleEditor(QProcess& app, qint64 pid, int timeoutMs = 15000) {
    QString sole;
    waitServing(
        app,
        [&] {
            const QStringList ids = videoEditorWindows(pid);
            sole = ids.size() == 1 ? ids.first() : QString();
            return !sole.isEmpty();
        },
        timeoutMs);
    return sole;
}

// The window's title as the window manager shows it.
inline QString windowTitle(const QString& id) {
    const QString line = windowProperty(id, QStringLiteral("_NET_WM_NAME"));
    const qsizetype quote = line.indexOf(u'"');
    return quote < 0 ? QString() : line.mid(quote + 1).chopped(1);
}

// What ffprobe prints about a movie, trimmed. Waited for to its end: counting frames decodes the
// whole movie, which a loaded machine can stretch past the few seconds other tools get.
inline QString ffprobeOutput(const QStringList& args) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), QStringList{"-v", "error"} + args);
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// A movie made by ffmpeg: `seconds` long, `size`, one colour.
inline bool makeMovie(const QString& path, QSize size, const QString& colour, double seconds = 2,
                      const QStringList& extra = {}) {
    QStringList args{"-v",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("color=c=%1:s=%2x%3:d=%4:r=30")
                         .arg(colour)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(seconds)};
    args << extra << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", path};
    return makeWithFfmpeg(args, 60000, QProcess::SeparateChannels).ok;
}

// Whether most of the middle of `area` on the screen is close to `colour`.
inline bool showsColour(const QRect& area, QColor colour) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int close = 0, total = 0;
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 4)
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4; x += 4) {
            const QColor c = shot.pixelColor(x, y);
            ++total;
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++close;
        }
    return total > 0 && close * 2 > total;
}

class VideoEditorProcess : public EditorProcess {
protected:
    QStringList editors() const { return videoEditorWindows(app.processId()); }
    // Waits until exactly `count` editor windows are mapped; `seen` holds them then (a second
    // search can miss a window for a moment).
    bool awaitEditors(int count, int timeoutMs = 15000) {
        return waitWhileRunning(
            app,
            [&] {
                seen = editors();
                return seen.size() == count;
            },
            timeoutMs);
    }
    QStringList seen;
    // A window the application has just shown may ask for the keyboard once it is mapped: another
    // one activated before that request is served loses the focus to it again, and its key goes to
    // the new one. Waits until the application says the request of the `shown`-th editor window it
    // showed, if any, has gone out, and for the new window to hold the focus (at most a few
    // seconds: a window manager may refuse it), so that what is activated next keeps it.
    void awaitNewWindowFocus(const QString& id, int shown) {
        EXPECT_TRUE(waitLog(QStringLiteral("Window activation settled"), shown))
            << logText(home).toStdString();
        waitUntil([&] { return hasFocus(id); }, 5000);
    }
    // Alt+F4 on the window, as a person presses it, once the window has the keyboard (a window
    // that mapped just before may take it late, and the key would close that one); again when the
    // key was not taken. Done once the window has let the focus go: closed, or a question of its
    // own in front.
    static void closeWindow(const QString& id) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!activateAndAwaitFocus(id) || !hasFocus(id))
                continue;
            key(QStringLiteral("alt+F4"));
            if (waitUntil([&] { return !hasFocus(id); }, 3000))
                return;
        }
        ADD_FAILURE() << "Alt+F4 did not close " << id.toStdString();
    }
    // The player area of an editor window: between the toolbar and the transport row, above the
    // window's middle, where the preview sits.
    static QRect playerArea(const QRect& window) {
        return QRect(window.x() + window.width() / 4, window.y() + window.height() / 10, window.width() / 2,
                     window.height() * 2 / 5);
    }
};
