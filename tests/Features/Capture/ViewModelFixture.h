/*
 * Connects a ScreenCaptureViewModel to its capture manager, post-capture handler, shortcuts and
 * area selection, so that a test can run a capture and then inspect the effects. The constructor
 * builds each service before the ones that take a raw pointer to it, and the view model last.
 * Callbacks write what happened into plain fields such as historyRows, processing and toasts. They
 * also read fields such as pointer, refuseExport and notificationDelivered at the moment of the
 * call, so a test may change these after construction.
 */
#pragma once

#include "Features/Capture/ScreenCaptureViewModel.h"

#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeOverlayPresentation.h"
#include "support/FakePostCaptureCollaborators.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

// A view model over a capture manager, with recording doubles for everything after the capture:
// over the fake backend, or over `screen` when one is given.
struct ViewModelFixture {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    // Members are initialised in the order they are declared: dir has to stand before defaults,
    // whose path lies in it, and defaults before fileAccess, which is built from it.
    UserDefaults defaults{dir.filePath("d.json")};
    FakeScreenCaptureBackend backend;
    std::unique_ptr<ScreenCaptureManager> manager;
    MatrixPreferences matrix;
    SandboxFileAccessManager fileAccess{defaults};
    RecordingCollaborators collaborators;
    std::unique_ptr<TempCaptureManager> temp;
    std::unique_ptr<ClipboardHelper> clipboard;
    std::unique_ptr<PostCaptureActionHandler> handler;
    std::unique_ptr<KeyboardShortcutManager> shortcuts;
    FakeOverlayPresentation presentation;
    std::unique_ptr<AreaSelectionController> selection;
    // Declared after the services it points to, so it is destroyed before them.
    std::unique_ptr<ScreenCaptureViewModel> viewModel;
    std::vector<QString> historyRows;
    int sounds = 0, failedSounds = 0;
    QStringList errorToasts;
    QList<bool> processing;
    bool notificationDelivered = false;
    QStringList notifications, toasts, opened;
    QPoint pointer{10, 10};
    std::optional<QUrl> exportOverride; // nothing given: the real export folder
    bool refuseExport = false;
    QStringList identityIssues; // what keeps capture from running (a Wayland session)

    // The callbacks hold this, so the fixture has to stay at one address. The fixture does not own
    // screen; the caller keeps it alive for as long as the fixture.
    explicit ViewModelFixture(std::function<void(ScreenCaptureViewModel::Dependencies&)> adjust = {},
                              ScreenCaptureBackend* screen = nullptr) {
        ScreenCaptureManager::Dependencies md;
        md.backend = screen ? screen : &backend;
        md.defaults = &defaults;
        md.appIdentityIssues = [this] { return identityIssues; };
        md.checkPermissionOnCreation = false;
        md.probeExecutable.clear();
        // Derived from the same "support" path that TempCaptureManager gets below, so that both
        // mean one folder.
        md.keptCapturesFolder = TempCaptureManager::temporaryCaptureFolder(dir.filePath("support"));
        manager = std::make_unique<ScreenCaptureManager>(md);
        temp = std::make_unique<TempCaptureManager>(TempCaptureManager::Dependencies{
            &matrix, &fileAccess, &defaults, nullptr, nullptr, dir.filePath("support")});
        clipboard = std::make_unique<ClipboardHelper>(
            ClipboardHelper::Dependencies{QGuiApplication::clipboard(), &defaults, &fileAccess, {}});
        // Filled by position. One collaborators object takes four of the roles, so what the
        // handler asks of any of them is found in one place.
        PostCaptureActionHandler::Dependencies hd{&matrix,        &collaborators,  &fileAccess,
                                                  &collaborators, &collaborators,  &collaborators,
                                                  temp.get(),     clipboard.get(), {}};
        // Keeps just the file name and reports success, so the handler goes on as if the row had
        // been stored.
        hd.addToHistory = [this](const QUrl& url, CaptureHistoryType, std::optional<double>,
                                 std::optional<int>, std::optional<int>, std::optional<QDateTime>) {
            historyRows.push_back(url.fileName());
            return true;
        };
        handler = std::make_unique<PostCaptureActionHandler>(std::move(hd));
        shortcuts = std::make_unique<KeyboardShortcutManager>([this] {
            KeyboardShortcutManager::Dependencies d;
            d.defaults = &defaults;
            return d;
        }());

        // The pooled overlay over the manager's screens, driven by the tests through its delegate.
        AreaSelectionController::Dependencies sd;
        sd.defaults = &defaults;
        sd.presentation = &presentation;
        sd.screens = [this] { return manager->screens(); };
        sd.screenSpace = [this] { return screenSpace(); };
        // The pointer is kept in root coordinates. Selection gets it converted by fromRoot, while
        // the view model's pointerLocation below returns it unconverted.
        sd.mouseLocation = [this] { return screenSpace().fromRoot(QPointF(pointer)); };
        sd.hasCompositor = [] { return true; };
        sd.observeScreenChanges = false;
        // Loaded anew on each call against the manager's current screens, so an area stored during
        // the test is seen.
        sd.lastSelectedArea = [this] { return ScreenshotLastAreaStore::load(defaults, manager->screens()); };
        selection = std::make_unique<AreaSelectionController>(sd);

        ScreenCaptureViewModel::Dependencies deps;
        deps.areaSelectionController = selection.get();
        // Appends every change instead of keeping the last value, so a test can check that on was
        // followed by off.
        deps.setProcessing = [this](bool on) { processing << on; };
        deps.showErrorToast = [this](const QString& m) { errorToasts << m; };
        deps.playCaptureFailed = [this] { ++failedSounds; };
        deps.captureManager = manager.get();
        deps.shortcutManager = shortcuts.get();
        deps.postCaptureHandler = handler.get();
        deps.fileAccessManager = &fileAccess;
        deps.tempCaptureManager = temp.get();
        deps.defaults = &defaults;
        // The argument is ignored. An empty result stands for a refused folder, and refuseExport
        // can be switched between two captures.
        deps.ensureExportDirectory = [this](const QString&) -> std::optional<QUrl> {
            if (refuseExport)
                return std::nullopt;
            return fileAccess.ensureExportDirectoryForOperation({});
        };
        deps.playScreenshotCapture = [this] { ++sounds; };
        // Takes its strings by value, so that they live in the coroutine's frame and not in the
        // caller's temporaries.
        deps.postNotification = [this](QString title, QString body) -> QCoro::Task<bool> {
            notifications << title + " / " + body;
            co_return notificationDelivered;
        };
        deps.showWarningToast = [this](const QString& m) { toasts << m; };
        deps.pointerLocation = [this] { return pointer; };
        // No selection overlay in unit tests: a selection ends at once, cancelled.
        deps.recognition.startSelection = [](AreaSelectionController::SessionOptions,
                                             AreaSelectionController::ResultCompletion done) {
            // Completes before startSelection returns, so the caller's completion runs inside its
            // own call.
            done(std::nullopt);
        };
        deps.recognition.cancelSelection = [] {};
        // Runs after every default is set and before deps is moved away, so a test can replace or
        // clear any callback.
        if (adjust)
            adjust(deps);
        viewModel = std::make_unique<ScreenCaptureViewModel>(std::move(deps));
    }

    // Uses the first display marked primary; without one, a default ScreenSpace. The const_cast
    // lets this const method call displays() on the fake backend.
    ScreenSpace screenSpace() const {
        for (const CaptureDisplay& d : const_cast<FakeScreenCaptureBackend&>(backend).displays())
            if (d.isPrimary)
                return ScreenSpace(d.frame);
        return ScreenSpace();
    }
    QString exportFolder() { return fileAccess.resolvedExportDirectoryURL().toLocalFile(); }
    // Names only, without subfolders or hidden files, which QDir leaves out unless asked.
    QStringList files(const QString& folder) const { return QDir(folder).entryList(QDir::Files); }
};
