#pragma once

// A visitor made of lambdas, one per alternative of a variant. Without a catch-all lambda,
// std::visit over it stops compiling when the variant gains an alternative nobody handles.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;
