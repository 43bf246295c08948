#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#ifdef ZR_TEST_X11
#include "Platform/ScreenCapture/X11/X11PointerControl.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/X11/X11DisplayDirectory.h"
#include "Platform/WindowSystem/X11/X11OverlayPresentation.h"
#include "support/FailureSnapshot.h"
#endif

int main(int argc, char** argv) {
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
