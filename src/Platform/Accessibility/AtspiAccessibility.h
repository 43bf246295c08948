#pragma once

#include "Accessibility.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <atomic>
#include <memory>
#include <sys/types.h>

// Accessibility over AT-SPI2. libatspi runs in a helper process of its own
// (zurivedizoduvu-accessibility, AtspiHelperMain.cpp): no program on the accessibility bus can
// then have a thread of ours dispatch libatspi's connections, and a helper that does not answer in
// time is ended. Callers on any thread wait for the answer, one request at a time.
class AtspiAccessibility : public Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    bool isTrusted() override;
    void requestTrust() override;
    std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
    elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) override;

private:
    enum class Start { ready, unavailable, failed };
    Start startHelper();
    void stopHelper();
    enum class Read { line, ended, late };
    Read readLine(QByteArray& line, const QElapsedTimer& since);

    QMutex m_mutex;
    // isTrusted is asked for every pointer position; the answer is kept for a moment.
    std::optional<bool> m_trusted;
    QElapsedTimer m_trustedAge;

    // The helper, used under m_helperMutex; isTrusted never waits for it.
    QMutex m_helperMutex;
    pid_t m_helper = -1;
    int m_socket = -1;
    QByteArray m_received;
    // When the helper last found no accessibility bus: it is not asked again for a while.
    QElapsedTimer m_unavailableAge;
    std::atomic<bool> m_unavailable{false};
};
