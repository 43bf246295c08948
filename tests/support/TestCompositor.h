#pragma once

#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <optional>

#include <csignal>
#include <sys/types.h>

// xcompmgr on the test display for the lifetime of the object, when `wanted`, for the compositing
// variants of the x11 tests. `isRunning()` once it owns the compositing-manager selection; false
// where xcompmgr is not installed (scripts/install-deps installs it).
class TestCompositor {
public:
    explicit TestCompositor(bool wanted = true) {
        if (!wanted || QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
            return;
        m_process.start(QStringLiteral("xcompmgr"), {});
        if (!m_process.waitForStarted(5000))
            return;
        m_pid = m_process.processId();
        m_running = waitUntil([] { return WindowSystem::hasCompositingManager(); }, 5000);
        QTest::qWait(200); // its first full repaint
    }
    ~TestCompositor() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        resume(); // a stopped process keeps the terminating signal pending
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
        waitUntil([] { return !WindowSystem::hasCompositingManager(); }, 3000);
    }
    TestCompositor(const TestCompositor&) = delete;
    TestCompositor& operator=(const TestCompositor&) = delete;

    bool isRunning() const { return m_running; }
    // False when it was wanted and did not come up.
    bool isReady() const { return m_running || m_process.program().isEmpty(); }

    // Stops it drawing, as a loaded machine can: the screen keeps its last frame until `resume`.
    // Safe to call from another thread; the process number is read while it runs, never 0.
    void pause() { send(SIGSTOP); }
    void resume() { send(SIGCONT); }

private:
    void send(int number) {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), number);
    }

    QProcess m_process;
    qint64 m_pid = 0;
    bool m_running = false;
};

// xcompmgr that runs at first or not, and then stops or starts: for the rows where a compositor
// comes or goes while our windows are up.
class ChangingCompositor {
public:
    // Under xcompmgr at first when `running`; false when it was wanted and did not start.
    bool begin(bool running) {
        if (running)
            m_compositor.emplace();
        return !running || m_compositor->isRunning();
    }
    // Stops it where it runs and starts it otherwise; false when it did not start.
    bool change() {
        if (m_compositor) {
            m_compositor.reset();
            return true;
        }
        return m_compositor.emplace().isRunning();
    }
    bool isRunning() const { return m_compositor.has_value(); }

private:
    std::optional<TestCompositor> m_compositor;
};
