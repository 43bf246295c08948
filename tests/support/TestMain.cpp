#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef ZR_TEST_X11
#include "Platform/ScreenCapture/X11/X11PointerControl.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/X11/X11DisplayDirectory.h"
#include "Platform/WindowSystem/X11/X11OverlayPresentation.h"
#include "support/FailureSnapshot.h"
#endif

#ifndef ZR_SANITIZED
namespace {

// A test that crashes leaves no core in a ctest run: its own stacks go to the log instead, read by
// gdb from a child while the process stands still. (The sanitizer build prints its own.)
char crashedPid[24];

// _Fork, not fork: a crash inside malloc holds its locks, which fork's handlers would wait on for
// ever; and gdb gets a minute, so a crash never turns into a test that hangs until its timeout.
void printStacksAndDie(int signal) {
    if (const pid_t child = _Fork(); child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execlp("timeout", "timeout", "-s", "KILL", "60", "gdb", "-p", crashedPid, "-batch", "-nx", "-ex",
               "thread apply all bt", nullptr);
        _exit(127);
    } else if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void printStacksOnCrash() {
    std::snprintf(crashedPid, sizeof crashedPid, "%d", int(getpid()));
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, printStacksAndDie);
}

} // namespace
#endif

int main(int argc, char** argv) {
#ifndef ZR_SANITIZED
    printStacksOnCrash();
#endif
#ifdef ZR_TEST_X11
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        std::fprintf(stderr, "x11 tests need an X server in DISPLAY (scripts/test starts one)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Keep the tests' own settings, logs and data out of the user's home.
    QApplication app(argc, argv);
#ifdef ZR_TEST_X11
    // What the application's wiring installs, for code that reaches the shared facilities; a
    // test that installs a double of its own replaces these for its run.
    X11ScreenCaptureBackend screenCapture;
    X11PointerControl pointer;
    X11DisplayDirectory displays;
    X11OverlayPresentation overlays;
    ScreenCaptureBackend::setSharedOverride(&screenCapture);
    PointerControl::setSharedOverride(&pointer);
    DisplayDirectory::setSystemOverride(&displays);
    OverlayPresentation::setSystem(&overlays);
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ZR_TEST_X11
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureSnapshot);
#endif
    const int result = RUN_ALL_TESTS();
#ifdef ZR_TEST_X11
    ScreenCaptureBackend::setSharedOverride(nullptr);
    PointerControl::setSharedOverride(nullptr);
    DisplayDirectory::setSystemOverride(nullptr);
    OverlayPresentation::setSystem(nullptr);
#endif
    return result;
}
