#pragma once

// Which user a benchmark measures, set up in the home it starts our instance in. A returning user
// (onboarding done, the splash skipped, every shipped campaign seen) is the default; `--first-launch`
// on a benchmark's command line leaves the home empty, so the welcome panel and the What's New card
// come up as on a first start.
#include <QString>

class UserDefaults;

namespace BenchUser {

enum class User { returning, firstLaunch };

// Takes `--first-launch` out of the arguments, wherever it stands.
User takeFromArguments(int& argc, char** argv);

// The defaults file of an instance whose HOME is `home`.
QString defaultsPath(const QString& home);

// Writes the user's first-run state into the defaults (nothing for a first launch).
void seed(UserDefaults& defaults, User user);
void seedHome(const QString& home, User user);

QString describe(User user);
// The load averages and the number of cores, as /proc/loadavg has them.
QString load();
// The two lines every benchmark opens with: who it measures and the load it measured under.
void printHeader(User user);

} // namespace BenchUser
