#pragma once

#include "support/WaitUntil.h"

#include <QString>
#include <stdexcept>
#include <string>

// A look at the display (a window search, the accessibility tree) that found nothing where a test
// goes on with the first of what it found: on a loaded machine the wait before it can time out, or a
// second look miss a window the first one saw. Thrown, it fails the running test with its message
// (GoogleTest reports an exception that leaves a test body) instead of crashing the test process on
// an empty list, and the test's fixture and locals still end the application they started.
class NothingFound : public std::runtime_error {
public:
    explicit NothingFound(const QString& what) : std::runtime_error("nothing found: " + what.toStdString()) {}
};

// Looks with `look` until what it finds is not empty and `enough` takes it, and gives the first of
// what that same look found: a second look on a loaded display can come back without a window the
// first one saw. NothingFound naming `what` when that does not happen within `timeoutMs`.
template <typename Look, typename Enough>
auto awaitFirstFound(Look look, Enough enough, const QString& what, int timeoutMs) ->
    typename decltype(look())::value_type {
    decltype(look()) found;
    const bool seen = waitUntil(
        [&] {
            found = look();
            return !found.isEmpty() && enough(found);
        },
        timeoutMs);
    if (!seen)
        throw NothingFound(QStringLiteral("%1 within %2 ms (the last look found %3)")
                               .arg(what)
                               .arg(timeoutMs)
                               .arg(found.size()));
    return found.first();
}

// Exactly one, as for a window that must not be there twice.
inline constexpr auto onlyOne = [](const auto& found) { return found.size() == 1; };
