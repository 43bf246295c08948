/*
 * Builds a real manager and its real settings stores over fakes for the outside world, so tests
 * can act on it and then read what the fakes recorded. The constructor writes the settings,
 * creates the stores that read them and then calls makeManager(), which wires everything together
 * through raw pointers. The fixture owns all the parts, and its member order keeps them alive
 * longer than the manager. add() puts a real image file through the manager, and names() shows the
 * resulting stack.
 */
#pragma once

#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/FileAccess/SandboxFileAccessing.h"
#include "support/FakeKeyboard.h"
#include "support/FakeQuickAccess.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// Answers no to each after-capture action and drops changes, so no such preference can influence a
// test.
struct QuickAccessMatrix : PreferencesProviding {
    bool isActionEnabled(AfterCaptureAction, CaptureType) const override { return false; }
    void setAction(AfterCaptureAction, CaptureType, bool) override {}
};

// Hands out the folder that the fixture sets in url and grants access to a URL by returning it
// unchanged, without any system dialog or bookmark.
struct QuickAccessExportFolder : SandboxFileAccessing {
    QUrl url;
    QUrl resolvedExportDirectoryURL() override { return url; }
    ScopedAccess beginAccessingURL(const QUrl& u) override { return ScopedAccess{u, u, false}; }
};

// A manager over fakes: the panel, the clock, the history, the clipboard, the file manager, the
// pin windows and editors, and the two key grabbers. Quick access is switched on.
struct QuickAccessFixture {
    TempHome home;
    RecordingLogger logger;
    // Must stay above defaults, whose initialiser takes its file path from this folder.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.json")};
    QuickAccessMatrix matrix;
    QuickAccessExportFolder exportFolder;
    std::unique_ptr<TempCaptureManager> temp;
    FakeCountdownClock clock;
    FakeQuickAccessHistory history;
    FakeQuickAccessClipboard clipboard;
    FakeFileManager fileManager;
    RecordingQuickAccessCollaborators collaborators;
    // The constructor has already built a manager with the recording fake, so setting this has no
    // effect until makeManager() is called again.
    QuickAccessCollaborators* collaboratorsOverride = nullptr; // for makeManager()
    FakeGlobalHotkeys editorKeys, hoverKeys;
    std::unique_ptr<QuickAccessActionConfigurationStore> actions;
    std::unique_ptr<QuickAccessActionShortcutStore> shortcuts;
    std::unique_ptr<QuickAccessSwipeActionStore> swipeActions;
    std::unique_ptr<QuickAccessTrackpadSwipeModeStore> swipeMode;
    FakeCardCloud cloud;
    // Points into the panel that the manager owns. makeManager() replaces it, so a pointer copied
    // from here earlier must not be used afterwards.
    FakeQuickAccessPanel* panel = nullptr;
    QStringList toasts;
    // Read through a callback at the time of asking, so a test can switch it after the manager has
    // been built.
    bool reduceMotion = false;
    // Last, so that it is destroyed first, while the stores and fakes it points to still exist.
    std::unique_ptr<QuickAccessManager> manager;

    // A map passed in replaces the default one and is not merged with it: a test with its own
    // settings must include the enabled key if it wants quick access on.
    explicit QuickAccessFixture(const QVariantMap& settings = {{"floatingScreenshot.enabled", true}}) {
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            defaults.set(it.key(), it.value());
        exportFolder.url = QUrl::fromLocalFile(dir.filePath("export"));
        temp = std::make_unique<TempCaptureManager>(TempCaptureManager::Dependencies{
            &matrix, &exportFolder, &defaults, nullptr, nullptr, dir.filePath("support")});
        actions = std::make_unique<QuickAccessActionConfigurationStore>(defaults);
        shortcuts = std::make_unique<QuickAccessActionShortcutStore>(defaults);
        swipeActions = std::make_unique<QuickAccessSwipeActionStore>(defaults);
        swipeMode = std::make_unique<QuickAccessTrackpadSwipeModeStore>(defaults);
        makeManager();
    }

    void makeManager() {
        // The old manager goes before the new one is made, so two never share the fakes. Settings,
        // stores and recorded calls stay, which lets a test imitate a restart.
        manager.reset();
        QuickAccessManager::Dependencies deps;
        deps.defaults = &defaults;
        auto fakePanel = std::make_unique<FakeQuickAccessPanel>();
        panel = fakePanel.get();
        deps.panel = std::move(fakePanel);
        deps.clock = &clock;
        deps.tempCaptureManager = temp.get();
        deps.fileAccess = &exportFolder;
        deps.history = &history;
        deps.clipboard = &clipboard;
        deps.fileManager = &fileManager;
        deps.collaborators = collaboratorsOverride ? collaboratorsOverride : &collaborators;
        deps.actionConfiguration = actions.get();
        deps.shortcutStore = shortcuts.get();
        deps.swipeActions = swipeActions.get();
        deps.swipeMode = swipeMode.get();
        deps.cloud = &cloud;
        deps.editorHotkeys = &editorKeys;
        deps.hoverKeys = &hoverKeys;
        deps.showToast = [this](const QString& m) { toasts << m; };
        // Kept short so that tests which wait for a thumbnail retry stay quick.
        deps.thumbnailRetryDelayMs = 20;
        deps.reduceMotion = [this] { return reduceMotion; };
        manager = std::make_unique<QuickAccessManager>(std::move(deps));
    }

    // A small PNG in the temporary-captures folder (or wherever `folder` says).
    QUrl capture(const QString& name, QColor colour = Qt::red, QString folder = {}) {
        // An empty folder means the manager's own place for temporary captures. Saving under a
        // name already used there overwrites the earlier file.
        if (folder.isEmpty())
            folder = temp->tempCaptureDirectory().toLocalFile();
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QImage image(400, 250, QImage::Format_ARGB32);
        image.fill(colour);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }

    QuickAccessItem add(const QString& name, QColor colour = Qt::red) {
        // waitFor runs an event loop until the coroutine is done, so other pending events can be
        // handled meanwhile. The result is dereferenced unchecked, so this helper is for captures
        // that the manager accepts.
        auto added = QCoro::waitFor(manager->addScreenshot(capture(name, colour)));
        return *added;
    }

    QStringList names() const {
        QStringList n;
        for (const auto& item : manager->items())
            n << item.url.fileName();
        return n;
    }
};
