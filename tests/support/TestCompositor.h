#pragma once

#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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
        m_running = waitUntil([] { return WindowSystem::hasCompositingManager(); }, 5000);
        QTest::qWait(200); // its first full repaint
    }
    ~TestCompositor() {
        if (m_process.state() == QProcess::NotRunning)
            return;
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

private:
    QProcess m_process;
    bool m_running = false;
};
