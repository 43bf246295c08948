#pragma once

#include <functional>
#include <utility>

// A read and a write of one stored value, handed to a control so that it edits the value in place
// without owning it (a slider bound to a setting).
template <typename T> struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T operator()() const { return get(); }
    void operator()(T value) const { set(std::move(value)); }
};

// A binding over a variable that outlives it.
template <typename T> Binding<T> bindingTo(T& storage) {
    return {[&storage] { return storage; }, [&storage](T value) { storage = std::move(value); }};
}
