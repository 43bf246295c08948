#pragma once

#include <QString>
#include <optional>

// What a person is told when a feature fails because one of our on-demand modules could not be
// loaded: which part of the installation is missing. Every road that shows an error a module's
// loading may be behind asks here first.
namespace ModuleFailureText {

// The text for a module failure the error tells of; none for any other error.
std::optional<QString> describe(const QString& error);
// describe(error), or else `otherwise`.
QString describeOr(const QString& error, const QString& otherwise);

} // namespace ModuleFailureText
