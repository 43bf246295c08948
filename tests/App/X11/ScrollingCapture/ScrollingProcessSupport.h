#pragma once

// What the scrolling-capture process tests share: our chrome found by its window title, and
// clicks as a person makes them.
#include "App/X11/ProcessTestSupport.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QProcess>
#include <QRect>
#include <QTest>
#include <QVariantMap>

#include <csignal>

// Our viewable window of exactly this title, in root coordinates; empty when none is mapped.
inline QRect mappedWindow(const QString& title) {
    return windowGeometry("^" + title + "$");
}

inline constexpr int chromeInset = 14; // the panels' shadow margin

inline void clickAtPoint(QPoint p, const QString& button = QStringLiteral("1")) {
    // The press comes where the server has put the pointer: the move is done before it.
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", button});
}

// Presses the panel's start button once it shows; the first frame is in once the preview shows.
inline bool pressStartAndAwaitPreview(QProcess& app) {
    if (!waitServing(
            app, [] { return !mappedWindow(QStringLiteral("scrolling-capture.start")).isEmpty(); }, 5000))
        return false;
    // Where it stays: a panel that has just mapped may still be moved into place.
    const auto button = settled([] { return mappedWindow(QStringLiteral("scrolling-capture.start")); },
                                [](const QRect& r) { return !r.isEmpty(); });
    if (!button)
        return false;
    clickAtPoint(button->center());
    return waitServing(
        app, [] { return !mappedWindow(QStringLiteral("scrolling-capture.preview")).isEmpty(); }, 8000);
}

// A result-bar button of the session over `region`: edit, download, close, copy from the left.
// False when no bar shows where it stays.
[[nodiscard]] inline bool pressResultButton(const QRect& region, int index) {
    const auto bar = settled([] { return mappedWindow(QStringLiteral("scrolling-capture.result-bar")); },
                             [](const QRect& r) { return !r.isEmpty(); });
    if (!bar)
        return false;
    // Below the region the tooltip band hangs under the bar, above it over the bar.
    const int band = bar->center().y() > region.bottom() ? 0 : 34 + 6;
    clickAtPoint(bar->topLeft() + QPoint(chromeInset + 4 + index * 36 + 16, chromeInset + band + 20));
    return true;
}

// The instance a session runs in: its own home, exporting to Out without asking, and its log.
struct ScrollingInstance {
    TempHome home;
    QProcess app;

    explicit ScrollingInstance(const QVariantMap& settings = {}) {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
        defaults.set(QStringLiteral("download.asksForLocation"), false);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            defaults.set(it.key(), it.value());
        defaults.synchronize();
    }
    ~ScrollingInstance() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            app.waitForFinished(5000);
        }
    }
    QString log() const { return logText(home); }
    bool waitForLog(const QString& line, int timeoutMs = 15000, int count = 1) {
        return waitServing(
            app, [&] { return log().count(line) >= count; }, timeoutMs);
    }
};
