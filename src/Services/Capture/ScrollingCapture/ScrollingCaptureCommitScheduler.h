#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Runs one commit at a time; a newer request replaces the one waiting, so a burst of requests
// while a commit runs ends in one further commit, for the newest. Main thread.
class ScrollingCaptureCommitScheduler {
public:
    struct Request {
        std::int64_t sequenceNumber = 0;
        QString reason;
        std::optional<int> expectedSignedDeltaPixels;
        double requestedAt = 0;
    };
    using Operation = std::function<QCoro::Task<void>(Request)>;

    ScrollingCaptureCommitScheduler(std::function<void()> onRequestCoalesced, Operation operation,
                                    std::function<double()> clock);
    ~ScrollingCaptureCommitScheduler();
    ScrollingCaptureCommitScheduler(const ScrollingCaptureCommitScheduler&) = delete;
    ScrollingCaptureCommitScheduler& operator=(const ScrollingCaptureCommitScheduler&) = delete;

    Request schedule(const QString& reason, std::optional<int> expectedSignedDeltaPixels);
    void cancel();
    void discardPendingRequest();
    bool hasPendingWork() const;
    // Polls every 20 ms; returns once nothing runs or waits (also when the scheduler goes).
    QCoro::Task<void> waitForIdle();

private:
    struct State;
    static QCoro::Task<void> run(std::shared_ptr<State> state, std::shared_ptr<bool> cancelled);
    std::shared_ptr<State> m_state;
};
