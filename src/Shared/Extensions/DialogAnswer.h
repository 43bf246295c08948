#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

// Awaits the answer of a dialog opened with open(): its result code (co_await a named one). Not
// QCoro's signal awaiter, which resumes through an event queued on the dialog itself: a dialog
// deleted on close goes first, its queued events with it, and the answer never came. Resumed from
// the application's queue once the dialog has finished, so nothing runs inside its close; a
// dialog that never answers (the process ends with it up) never resumes.
class DialogAnswer {
public:
    explicit DialogAnswer(QDialog* dialog) : m_state(std::make_shared<State>()) { m_state->dialog = dialog; }

    bool await_ready() const noexcept { return !m_state->dialog; }
    void await_suspend(std::coroutine_handle<> awaiting) const {
        const std::shared_ptr<State> state = m_state;
        state->connection = QObject::connect(
            state->dialog, &QDialog::finished, QCoreApplication::instance(), [state, awaiting](int result) {
                QObject::disconnect(state->connection);
                state->result = result;
                QTimer::singleShot(0, QCoreApplication::instance(), [awaiting] { awaiting.resume(); });
            });
    }
    int await_resume() const noexcept { return m_state->result; }

private:
    struct State {
        QPointer<QDialog> dialog;
        QMetaObject::Connection connection;
        int result = QDialog::Rejected;
    };
    std::shared_ptr<State> m_state;
};
