#pragma once

#include "App/Launch/LaunchRequest.h"

// The application's side of argument parsing: the launcher's parser, with a log line for each
// argument it leaves out (the launcher itself opens no log).
namespace LaunchArguments {
LaunchRequest requestFrom(const QStringList& arguments, const QString& workingDirectory);
void logIgnored(const QList<LaunchRequest::IgnoredArgument>& arguments);
} // namespace LaunchArguments
