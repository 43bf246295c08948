#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The one road out of the process. Every way of quitting (the tray's Quit and its shortcut, a
// termination signal, the relaunch, a launch gate's Quit) asks here, and the road logs who asked.
// A quit a person asked for first asks the open editors about their unsaved changes, one at a
// time (any of them can cancel it); a signal asks nothing, since nobody is there to answer. Then
// what must end first ends (a recording is stopped and saved, a save being written finishes),
// each within its own bound, and every event loop ends, modal ones included: a window that
// refuses its close event cannot keep the process running. Main thread.
class AppTermination : public QObject {
    Q_OBJECT
public:
    // `endEventLoops` ends the process's event loops (QCoreApplication::exit(0) by default).
    explicit AppTermination(std::function<void()> endEventLoops = {}, QObject* parent = nullptr);
    ~AppTermination() override;
    static AppTermination& shared();

    // Asked, in the order added, when a person quits: calls `answer` once, true to go on, false to
    // keep the application running.
    using Answer = std::function<void(bool proceed)>;
    using Question = std::function<void(Answer answer)>;
    void addQuestion(Question question);

    // Runs once the quit is certain, beside the other steps; the process ends when each has called
    // `done`, or when its `timeoutMs` have passed.
    using Done = std::function<void()>;
    using Step = std::function<void(Done done)>;
    void addStep(const QString& name, Step step, int timeoutMs);

    // Work that must finish before the process ends (a file still being written): the road waits
    // until every hold has been let go, at most the longest bound among those still held.
    class Hold {
    public:
        Hold() = default;
        bool isHeld() const { return m_token != nullptr; }

    private:
        friend class AppTermination;
        std::shared_ptr<void> m_token;
    };
    Hold hold(const QString& what, int timeoutMs = holdTimeoutMs);
    static constexpr int holdTimeoutMs = 10000;

    struct Request {
        QString by; // what asked: "menu", "SIGTERM", "relaunch", …
        // A signal asks nothing.
        bool asks = true;
        // Runs once nothing can cancel the quit any more, before the steps; a text returned says
        // why it failed and cancels the quit (a relaunch whose new process did not start).
        std::function<std::optional<QString>()> handOver;
        // Told when this request does not end the process: its reason.
        std::function<void(const QString& reason)> onCancelled;
    };
    void request(Request request);
    // A person's quit, with the questions.
    void request(const QString& by) { request(Request{by, true, {}, {}}); }
    // A quit nobody can be asked about (a signal, a launch gate's Quit).
    void requestWithoutQuestions(const QString& by) { request(Request{by, false, {}, {}}); }

    // The event loops have been told to end; nothing is to start any more.
    bool isEnding() const { return m_phase == Phase::ending; }
    bool isInProgress() const { return m_phase != Phase::idle; }
    // Nothing can cancel the quit any more: no new work (a capture, a request) is to start.
    bool isCertain() const { return m_phase == Phase::finishing || m_phase == Phase::ending; }

    // A step's own work that starts what a certain quit refuses (the save of the image a step
    // keeps), for as long as the permit is kept: the road waits for the step, and for the holds
    // that work takes.
    using Permit = std::shared_ptr<void>;
    Permit permitStepWork();
    // A save may start: no quit is certain, or a step's work asks for it.
    bool admitsSaves() const { return !isCertain() || *m_permits > 0; }

Q_SIGNALS:
    void cancelled(const QString& by, const QString& reason);
    // A person's quit came while the questions of another were open: they are to come forward.
    void askedAgain(const QString& by);

private:
    enum class Phase { idle, asking, finishing, ending };
    void askNext();
    void finishQuit();
    void cancel(const QString& reason);
    void stepDone(quint64 quit, size_t index);
    void awaitHolds(quint64 quit);
    void end();

    struct RegisteredStep {
        QString name;
        Step step;
        int timeoutMs;
    };
    std::function<void()> m_endEventLoops;
    std::vector<Question> m_questions;
    std::vector<RegisteredStep> m_steps;
    std::vector<bool> m_stepsDone;
    Phase m_phase = Phase::idle;
    Request m_current;
    size_t m_nextQuestion = 0;
    // Each quit asked has its own number: an answer or a step that comes after its quit was
    // cancelled or overtaken does nothing.
    quint64 m_quit = 0;
    // The bound of each hold still held.
    std::shared_ptr<std::multiset<int>> m_holds = std::make_shared<std::multiset<int>>();
    std::shared_ptr<int> m_permits = std::make_shared<int>(0);
    QElapsedTimer m_holdWait; // since the road began waiting for the holds
};
