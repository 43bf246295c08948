/*
 * Carries a quit through the phases idle, asking, finishing and ending. request() starts it,
 * askNext() puts one question after another, finishQuit() starts the steps side by side, and
 * awaitHolds() calls end() once the steps are done and the holds are gone or out of time. Answers
 * and finished steps come back through the event loop with the quit number they were given; m_quit
 * moves on with each new or cancelled quit, so late ones are dropped.
 */
#include "AppTermination.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

AppTermination::AppTermination(std::function<void()> endEventLoops, QObject* parent)
    : QObject(parent), m_endEventLoops(std::move(endEventLoops)) {
    // exit(), not quit(): quit() first asks every window to close, and one that refuses (the
    // settings window hides instead, an alert without a cancel button) would cancel it.
    if (!m_endEventLoops)
        m_endEventLoops = [] { QCoreApplication::exit(0); };
}

AppTermination::~AppTermination() = default;

AppTermination& AppTermination::shared() {
    // Created on first use and never destroyed, so code that runs during static destruction can
    // still reach it.
    static auto* instance = new AppTermination;
    return *instance;
}

void AppTermination::addQuestion(Question question) {
    m_questions.push_back(std::move(question));
}

void AppTermination::addStep(const QString& name, Step step, int timeoutMs) {
    m_steps.push_back({name, std::move(step), timeoutMs});
}

AppTermination::Hold AppTermination::hold(const QString& what, int timeoutMs) {
    // The iterator is kept, not the value: two holds of 10000 ms are two entries, and erasing by
    // value would drop both. Multiset iterators stay valid while other entries come and go.
    const auto bound = m_holds->insert(timeoutMs);
    QPointer<AppTermination> self(this);
    Hold h;
    // The deleter runs when the last copy of the hold goes. It shares ownership of the set, so
    // erasing works even after this object is gone; only the renewed look at the wait needs
    // `self`.
    h.m_token = std::shared_ptr<void>(new QString(what), [holds = m_holds, bound, self](void* p) {
        delete static_cast<QString*>(p);
        holds->erase(bound);
        // Each hold let go may end the wait: the last one, or the one with the longest bound.
        if (self && self->m_phase == Phase::finishing)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self)
                        self->awaitHolds(self->m_quit);
                },
                Qt::QueuedConnection);
    });
    return h;
}

AppTermination::Permit AppTermination::permitStepWork() {
    ++*m_permits;
    // The allocated char only makes the pointer non-null; the deleter's decrement is what counts.
    // Copies of one permit count once.
    return Permit(new char, [permits = m_permits](void* p) {
        delete static_cast<char*>(p);
        --*permits;
    });
}

void AppTermination::request(Request request) {
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App termination requested"),
            LogContext{{QStringLiteral("by"), request.by}});
    switch (m_phase) {
    case Phase::idle:
        break;
    case Phase::asking:
        // A signal does not wait for the questions a person has not answered yet.
        if (!request.asks) {
            if (m_current.onCancelled)
                m_current.onCancelled(QStringLiteral("overtaken by %1").arg(request.by));
            m_current = std::move(request);
            // The new number voids the answer to the question still open, so a late "go on" or
            // "cancel" cannot touch this quit.
            ++m_quit;
            finishQuit();
            return;
        }
        // A person asking again sees the question that waits for them.
        Q_EMIT askedAgain(request.by);
        [[fallthrough]];
    case Phase::finishing:
    case Phase::ending:
        // One quit at a time: the one under way ends the process.
        logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App termination already in progress"),
                LogContext{{QStringLiteral("by"), request.by}});
        if (request.onCancelled)
            request.onCancelled(QStringLiteral("a quit is already in progress"));
        return;
    }
    m_current = std::move(request);
    ++m_quit;
    m_nextQuestion = 0;
    if (!m_current.asks) {
        finishQuit();
        return;
    }
    m_phase = Phase::asking;
    askNext();
}

void AppTermination::askNext() {
    if (m_nextQuestion >= m_questions.size()) {
        finishQuit();
        return;
    }
    const quint64 quit = m_quit;
    const Question& question = m_questions[m_nextQuestion++];
    QPointer<AppTermination> self(this);
    // Shared by the copies of the answer callback, so a question that answers twice moves the quit
    // on once.
    auto answered = std::make_shared<bool>(false);
    question([self, quit, answered](bool proceed) {
        if (!self || *answered || self->m_quit != quit || self->m_phase != Phase::asking)
            return;
        *answered = true;
        // Never inside the question's own call: its window may still be on the stack.
        QMetaObject::invokeMethod(
            self,
            [self, quit, proceed] {
                // Checked again because a signal may have overtaken the quit, or ended the asking,
                // between the answer and this queued call.
                if (!self || self->m_quit != quit || self->m_phase != Phase::asking)
                    return;
                if (proceed)
                    self->askNext();
                else
                    self->cancel(QStringLiteral("cancelled in an unsaved-changes question"));
            },
            Qt::QueuedConnection);
    });
}

void AppTermination::cancel(const QString& reason) {
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App termination cancelled"),
            LogContext{{QStringLiteral("by"), m_current.by}, {QStringLiteral("reason"), reason}});
    // The request is taken out and the phase set to idle before anyone is told, so a listener may
    // call request() at once and start a new quit.
    const Request cancelled = std::exchange(m_current, {});
    m_phase = Phase::idle;
    ++m_quit;
    if (cancelled.onCancelled)
        cancelled.onCancelled(reason);
    // `this->` is needed because the local variable hides the signal of the same name.
    Q_EMIT this->cancelled(cancelled.by, reason);
}

void AppTermination::finishQuit() {
    if (m_current.handOver) {
        // Runs before the phase becomes finishing, so isCertain() is still false here and a
        // failure can go back to idle.
        if (const std::optional<QString> failure = m_current.handOver()) {
            cancel(*failure);
            return;
        }
    }
    m_phase = Phase::finishing;
    const quint64 quit = m_quit;
    m_stepsDone.assign(m_steps.size(), false);
    QPointer<AppTermination> self(this);
    for (size_t i = 0; i < m_steps.size(); ++i) {
        // Armed before the step starts, so time spent inside the step's own call counts against
        // its bound. The timer is not stopped when the step finishes; the m_stepsDone test makes
        // it do nothing then.
        QTimer::singleShot(m_steps[i].timeoutMs, this, [this, quit, i] {
            if (m_quit != quit || m_phase != Phase::finishing || m_stepsDone[i])
                return;
            logWarning(DiagnosticLogCategory::lifecycle, QStringLiteral("App termination step timed out"),
                       LogContext{{QStringLiteral("step"), m_steps[i].name}});
            stepDone(quit, i);
        });
        // Queued, so a step that calls `done` immediately does not end the quit while this loop is
        // still starting the others.
        m_steps[i].step([self, quit, i] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, quit, i] {
                        if (self)
                            self->stepDone(quit, i);
                    },
                    Qt::QueuedConnection);
        });
    }
    // Without steps no stepDone() will come to start the wait.
    if (m_steps.empty())
        awaitHolds(quit);
}

void AppTermination::stepDone(quint64 quit, size_t index) {
    // Both the timeout and `done` may arrive for one step; the first counts.
    if (m_quit != quit || m_phase != Phase::finishing || index >= m_stepsDone.size() || m_stepsDone[index])
        return;
    m_stepsDone[index] = true;
    if (std::ranges::all_of(m_stepsDone, [](bool d) { return d; }))
        awaitHolds(quit);
}

void AppTermination::awaitHolds(quint64 quit) {
    if (m_quit != quit || m_phase != Phase::finishing)
        return;
    // A hold let go while steps still run gets here too early; the last stepDone() calls again.
    if (!std::ranges::all_of(m_stepsDone, [](bool d) { return d; }))
        return;
    if (m_holds->empty()) {
        end();
        return;
    }
    // Each hold let go looks again (see hold()): the wait lasts the longest bound still held.
    if (!m_holdWait.isValid())
        m_holdWait.start();
    // Bounds count from the start of the wait, not from when a hold was taken. With holds of 3000
    // and 10000 ms and 4000 ms gone, 6000 are left; once the longer one is let go, 3000 - 4000 is
    // negative and the quit ends at once.
    const qint64 left = *m_holds->rbegin() - m_holdWait.elapsed();
    if (left <= 0) {
        logWarning(DiagnosticLogCategory::lifecycle,
                   QStringLiteral("App termination ends with work still running"),
                   LogContext{{QStringLiteral("holds"), QString::number(m_holds->size())}});
        end();
        return;
    }
    static constexpr auto timerName = "holdTimeout";
    // One timer serves the whole wait; starting it again replaces the earlier deadline.
    auto* timer = findChild<QTimer*>(QString::fromLatin1(timerName));
    if (!timer) {
        timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(timerName));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] { awaitHolds(m_quit); });
    }
    timer->start(int(left));
}

void AppTermination::end() {
    if (m_phase == Phase::ending)
        return;
    m_phase = Phase::ending;
    m_endEventLoops();
}
