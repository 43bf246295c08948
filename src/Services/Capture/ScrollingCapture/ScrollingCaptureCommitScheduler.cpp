#include "ScrollingCaptureCommitScheduler.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <chrono>

struct ScrollingCaptureCommitScheduler::State {
    std::function<void()> onRequestCoalesced;
    Operation operation;
    std::function<double()> clock;
    std::shared_ptr<bool> runnerCancelled; // the runner exists while this is set
    std::optional<Request> current;
    std::optional<Request> pending;
    std::int64_t nextSequenceNumber = 0;
    bool alive = true;
};

ScrollingCaptureCommitScheduler::ScrollingCaptureCommitScheduler(std::function<void()> onRequestCoalesced,
                                                                 Operation operation,
                                                                 std::function<double()> clock)
    : m_state(std::make_shared<State>()) {
    m_state->onRequestCoalesced = std::move(onRequestCoalesced);
    m_state->operation = std::move(operation);
    m_state->clock = std::move(clock);
}

ScrollingCaptureCommitScheduler::~ScrollingCaptureCommitScheduler() {
    cancel();
    m_state->alive = false;
}

ScrollingCaptureCommitScheduler::Request ScrollingCaptureCommitScheduler::schedule(const QString& reason,
                                                                                   std::optional<int> delta) {
    State& s = *m_state;
    ++s.nextSequenceNumber;
    if (s.pending && s.onRequestCoalesced)
        s.onRequestCoalesced();
    Request request{s.nextSequenceNumber, reason, delta, s.clock ? s.clock() : 0};
    s.pending = request;
    if (!s.runnerCancelled) {
        auto cancelled = std::make_shared<bool>(false);
        s.runnerCancelled = cancelled;
        // Like a task that starts on a later turn of the loop, never inside the caller.
        std::weak_ptr<State> weak = m_state;
        QTimer::singleShot(0, QCoreApplication::instance(), [weak, cancelled] {
            if (auto state = weak.lock()) {
                [[maybe_unused]] auto task = run(state, cancelled);
            }
        });
    }
    return request;
}

QCoro::Task<void> ScrollingCaptureCommitScheduler::run(std::shared_ptr<State> state,
                                                       std::shared_ptr<bool> cancelled) {
    while (!*cancelled && state->alive && state->pending) {
        Request request = *state->pending;
        state->pending.reset();
        state->current = request;
        auto operation = state->operation;
        if (operation) {
            auto running = operation(request);
            co_await running;
        }
        if (!*cancelled)
            state->current.reset();
    }
    if (!*cancelled) {
        state->runnerCancelled.reset();
        state->current.reset();
    }
}

void ScrollingCaptureCommitScheduler::cancel() {
    State& s = *m_state;
    if (s.runnerCancelled)
        *s.runnerCancelled = true;
    s.runnerCancelled.reset();
    s.current.reset();
    s.pending.reset();
}

void ScrollingCaptureCommitScheduler::discardPendingRequest() {
    m_state->pending.reset();
}

bool ScrollingCaptureCommitScheduler::hasPendingWork() const {
    return m_state->current || m_state->pending || m_state->runnerCancelled;
}

QCoro::Task<void> ScrollingCaptureCommitScheduler::waitForIdle() {
    std::shared_ptr<State> state = m_state;
    while (state->alive && (state->current || state->pending || state->runnerCancelled)) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await pause;
    }
}
