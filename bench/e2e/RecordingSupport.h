#pragma once

// What the recording benchmarks share: a pointer driven through XTest, the instance's log and
// its windows, found by title through the window tree.
#include "EndToEndSupport.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTest>

namespace EndToEnd {

class Pointer {
public:
    Pointer() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~Pointer() { xcb_disconnect(m_c); }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;
    void moveTo(QPoint p) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(p.x()), int16_t(p.y()),
                            0);
        xcb_flush(m_c);
    }
    void press() {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    void release() {
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    void drag(QPoint from, QPoint to) {
        moveTo(from);
        QTest::qWait(100);
        press();
        for (int i = 1; i <= 8; ++i) {
            QTest::qWait(30);
            moveTo(from + (to - from) * i / 8);
        }
        QTest::qWait(60);
        release();
    }
    void click() {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
};

inline bool waitForCount(const QString& home, const QString& text, int count, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (logText(home).count(text) >= count)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// The rectangle of the window `id` (xdotool's number).
inline QRect windowGeometry(const QString& id) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id});
    p.waitForFinished(5000);
    QRect r;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const int v = line.section(u'=', 1).toInt();
        if (line.startsWith("X="))
            r.moveLeft(v);
        else if (line.startsWith("Y="))
            r.moveTop(v);
        else if (line.startsWith("WIDTH="))
            r.setWidth(v);
        else if (line.startsWith("HEIGHT="))
            r.setHeight(v);
    }
    return r;
}

// The rectangle of our viewable window whose title begins with `title`; empty while there is none.
inline QRect windowRect(const QString& title) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title});
    p.waitForFinished(5000);
    const QString id = QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    return id.isEmpty() ? QRect() : windowGeometry(id);
}

// Starts the instance in `home` and waits until it has launched; the environment it runs in.
inline std::optional<QProcessEnvironment> launchInstance(QProcess& app, const QString& launcher,
                                                         const QString& home) {
    QProcessEnvironment env;
    for (const std::string& s : environmentFor(home)) {
        const size_t eq = s.find('=');
        env.insert(QString::fromStdString(s.substr(0, eq)), QString::fromStdString(s.substr(eq + 1)));
    }
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(launcher, {});
    if (!app.waitForStarted() ||
        !waitForCount(home, QStringLiteral("App launch sequence started"), 1, 30000)) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(launcher));
        return std::nullopt;
    }
    QTest::qWait(2000);
    return env;
}

// The `run`-th (0-based) recording request by URL and a drag from `from` to `to` on its selection
// overlay; true once the record panel is up and settled.
inline bool openRecordPanel(const QProcessEnvironment& env, const QString& launcher, const QString& home,
                            int run, Pointer& pointer, QPoint from, QPoint to) {
    QProcess request;
    request.setProcessEnvironment(env);
    request.start(launcher, {QStringLiteral("zurivedizoduvu://record/screen")});
    request.waitForFinished(20000);
    if (!waitForCount(home, QStringLiteral("Area selection window activated {"), run + 1, 10000)) {
        std::fprintf(stderr, "run %d: no selection overlay\n", run);
        return false;
    }
    QTest::qWait(300);
    pointer.drag(from, to);
    if (!waitForCount(home, QStringLiteral("Recording panel shown {"), run + 1, 10000)) {
        std::fprintf(stderr, "run %d: no record panel\n%s\n", run, qPrintable(logText(home).right(3000)));
        return false;
    }
    QTest::qWait(400);
    return true;
}

} // namespace EndToEnd
