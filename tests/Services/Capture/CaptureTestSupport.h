#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A manager over the fake backend with its own settings file, granted unless told otherwise.
struct CaptureFixture {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    FakeScreenCaptureBackend backend;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.json"));
    std::unique_ptr<ScreenCaptureManager> manager;
    // What a refused save put on the clipboard, and whether the clipboard takes it.
    std::vector<QImage> clipboardImages;
    bool clipboardTakes = true;

    QString keptFolder() const { return dir.filePath(QStringLiteral("Kept")); }

    explicit CaptureFixture(std::function<void(ScreenCaptureManager::Dependencies&)> adjust = {}) {
        ScreenCaptureManager::Dependencies deps;
        deps.backend = &backend;
        deps.defaults = defaults.get();
        deps.keptCapturesFolder = keptFolder();
        deps.copyToClipboard = [this](QImage image, double) -> QCoro::Task<bool> {
            clipboardImages.push_back(image);
            co_return clipboardTakes;
        };
        deps.appIdentityIssues = [] { return QStringList{}; };
        deps.checkPermissionOnCreation = false;
        deps.probeExecutable.clear();
        if (adjust)
            adjust(deps);
        manager = std::make_unique<ScreenCaptureManager>(deps);
    }
    QUrl folder(const QString& name = QStringLiteral("out")) const {
        return QUrl::fromLocalFile(dir.filePath(name));
    }
};

template <typename T> T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
}
