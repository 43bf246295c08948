#pragma once

#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"

#include <QProcess>

// xcompmgr on the test display for the lifetime of the object, when `wanted`; the compositing
// variants of the x11 tests run beside the plain ones.
class TestCompositor {
public:
    explicit TestCompositor(bool wanted) {
        if (!wanted)
            return;
        m_process.start(QStringLiteral("xcompmgr"), {});
        m_running = m_process.waitForStarted(5000) &&
                    waitUntil([] { return WindowSystem::hasCompositingManager(); }, 5000);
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

    // False when it was wanted and did not come up.
    bool isReady() const { return m_running || m_process.program().isEmpty(); }

private:
    QProcess m_process;
    bool m_running = false;
};
