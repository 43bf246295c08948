/*
 * Wires a capture manager to a real X11 backend and to settings in a temporary folder, leaving the
 * permission unread until a test asks for it.
 */
#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QTemporaryDir>
#include <memory>

// A capture manager over the X server of the test display, with its own settings file.
struct X11Fixture {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    X11ScreenCaptureBackend backend;
    UserDefaults defaults{dir.filePath("d.json")};
    // Holds plain pointers to the backend and the settings, so it is declared after them and
    // destroyed before them.
    std::unique_ptr<ScreenCaptureManager> manager;
    X11Fixture() {
        ScreenCaptureManager::Dependencies deps;
        deps.backend = &backend;
        deps.defaults = &defaults;
        deps.appIdentityIssues = [] { return QStringList{}; };
        deps.checkPermissionOnCreation = false;
        manager = std::make_unique<ScreenCaptureManager>(deps);
    }
    QUrl folder() const { return QUrl::fromLocalFile(dir.filePath("out")); }
};
