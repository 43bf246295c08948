#pragma once

#include "Features/Annotate/State/AnnotateState.h"

#include <QPointer>

#include <functional>

// A two-way binding of one quick-properties control. It holds the state weakly: once the editor
// is gone it reads its fixed fallback and ignores writes.
template <typename T> class AnnotateQuickBinding {
public:
    AnnotateQuickBinding(AnnotateState* state, T fallback, std::function<T(const AnnotateState&)> get,
                         std::function<void(AnnotateState&, const T&)> set)
        : m_state(state), m_fallback(std::move(fallback)), m_get(std::move(get)), m_set(std::move(set)) {}
    T value() const { return m_state ? m_get(*m_state) : m_fallback; }
    void setValue(const T& value) const {
        if (m_state)
            m_set(*m_state, value);
    }

private:
    QPointer<AnnotateState> m_state;
    T m_fallback;
    std::function<T(const AnnotateState&)> m_get;
    std::function<void(AnnotateState&, const T&)> m_set;
};
