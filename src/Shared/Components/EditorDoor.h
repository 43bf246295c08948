#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class EditorDoor;
template <typename Step> class EditorOpening;

// What answers a sheet, dialog, chooser or task of an editor window. Made by its door alone, so
// nothing of an editor can open without keeping the editor's close road: until it has run once or
// been dropped (its dialog gone with the window), a close or a quit asked meanwhile waits for it.
// It runs only while the object it answers to lives. Copies share one answer; main thread.
template <typename... Args> class EditorAnswer {
public:
    void operator()(Args... args) const {
        if (!m_state || !m_state->step)
            return;
        // Kept while the step runs: the steps it starts take their own holds.
        const std::shared_ptr<const void> kept = std::exchange(m_state->hold, {});
        const std::function<void(Args...)> step = std::exchange(m_state->step, {});
        if (m_state->guarded && !m_state->context)
            return;
        step(std::forward<Args>(args)...);
    }

private:
    template <typename> friend class EditorOpening;
    struct State {
        std::shared_ptr<const void> hold;
        QPointer<const QObject> context;
        bool guarded = false;
        std::function<void(Args...)> step;
    };
    explicit EditorAnswer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// A step on its way through the door: becomes the answer its dialog takes.
template <typename Step> class EditorOpening {
public:
    template <typename... Args> operator EditorAnswer<Args...>() && {
        auto state = std::make_shared<typename EditorAnswer<Args...>::State>();
        state->hold = std::move(m_hold);
        state->context = m_context;
        state->guarded = m_context != nullptr;
        state->step = std::move(m_step);
        return EditorAnswer<Args...>(std::move(state));
    }

private:
    friend class EditorDoor;
    EditorOpening(std::shared_ptr<const void> hold, const QObject* context, Step step)
        : m_hold(std::move(hold)), m_context(context), m_step(std::move(step)) {}
    std::shared_ptr<const void> m_hold;
    const QObject* m_context;
    Step m_step;
};

// The one door of an editor window: every sheet, dialog, chooser and task of it opens through
// here, and the door holds the editor's close road while it is open. The registry of unsaved
// editors puts it on each editor's window as the editor registers; a window with none (no
// editor's) opens with no road to hold.
class EditorDoor final : public QObject {
    Q_OBJECT
public:
    using Hold = std::shared_ptr<const void>;

    // Puts the door on `window`: `road` gives what keeps the editor's close road going.
    static void install(QWidget* window, std::function<Hold()> road);

    // `step` as the answer of what opens on the window holding `inWindow`; it runs only while
    // `context` lives (none: always).
    template <typename Step>
    [[nodiscard]] static EditorOpening<Step> answer(const QWidget* inWindow, const QObject* context,
                                                    Step step) {
        return EditorOpening<Step>(hold(inWindow), context, std::move(step));
    }
    // The editor's road kept while a task of it (a save, an upload) holds this.
    [[nodiscard]] static Hold hold(const QWidget* inWindow);

private:
    explicit EditorDoor(QWidget* window, std::function<Hold()> road);
    std::function<Hold()> m_road;
};
