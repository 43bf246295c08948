#pragma once

#include <QStringList>

class UserDefaults;

// The process entry: the permission probe, the registered defaults and their migration, the
// launch policy, then the application and its event loop.
class ZuriVedizoduvuApp {
public:
    static int main(int argc, char** argv);

    static inline const char* probeArgument = "--check-screen-capture-granted";
    static bool hasProbeArgument(int argc, char** argv);

    // The start-up steps that run before the application object exists.
    static void prepareDefaults(UserDefaults& defaults);
};
