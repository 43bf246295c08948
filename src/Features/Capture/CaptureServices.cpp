/*
 * Builds the capture objects at their first use and wires them to each other. The view model asks
 * for the after-capture handler, which in turn asks for the temporary capture manager, so
 * requesting the first builds the rest. History rows go through one serial queue shared by the
 * handler and the catch-up of rows owed by earlier runs. The editor has to be set before the
 * handler or the view model is first requested, and the catch-up has to be queued before any
 * capture.
 */
#include "CaptureServices.h"

#include "Features/Preferences/PreferencesManager.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ScreenCaptureViewModel.h"
#include "Services/Capture/CaptureDownloadService.h"
#include "Services/Capture/CaptureRowJournal.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/SmartElement/SmartElementCaptureController.h"
#include "Services/Capture/SmartElement/SmartElementCapturePerformer.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"

namespace {

// What the launch sweep asks of the history before it deletes a temporary capture.
class HistoryLookup : public CaptureHistoryLookup {
public:
    // Asks for the shared store at the time of the call, so creating this object does not create
    // the store.
    bool isDatabaseAvailable() override { return CaptureHistoryStore::shared().isDatabaseAvailable(); }
    bool hasRecord(const QString& filePath) override {
        return CaptureHistoryStore::shared().hasRecord(filePath);
    }
};

// Not owned. It is read a single time, while the handler is being built.
AnnotateManaging* g_annotate = nullptr;

CaptureRowJournal& captureRowJournal() {
    return CaptureRowJournal::shared();
}

// Rows go in one after another, the earlier runs' first; it lives until exit, and what a quit cuts
// short stays journalled.
SerialQueue& captureRowQueue() {
    // Allocated and never deleted, so no destructor runs at exit that might have to deal with work
    // still queued.
    static auto* queue = new SerialQueue("capture history rows");
    return *queue;
}

PostCaptureActionHandler::HistoryAdder historyAdder() {
    // Captures nothing, so the handler and the catch-up can each hold a copy and call it from the
    // row queue. The store must already have been created on the main thread by then.
    return [](const QUrl& url, CaptureHistoryType type, std::optional<double> duration,
              std::optional<int> width, std::optional<int> height, std::optional<QDateTime> capturedAt) {
        return CaptureHistoryStore::shared().addCapture(url, type, duration, width, height,
                                                        std::move(capturedAt));
    };
}

} // namespace

namespace CaptureServices {

void setAnnotateManager(AnnotateManaging* annotate) {
    g_annotate = annotate;
}

TempCaptureManager& tempCaptureManager() {
    // Static because the manager receives its address and goes on living after this function
    // returns.
    static HistoryLookup history;
    static TempCaptureManager* instance =
        new TempCaptureManager(TempCaptureManager::Dependencies{&PreferencesManager::shared(),
                                                                &SandboxFileAccessManager::shared(),
                                                                &UserDefaults::standard(),
                                                                &history,
                                                                nullptr,
                                                                {}});
    return *instance;
}

PostCaptureActionHandler& postCaptureActionHandler() {
    // The lambda runs during the first call; later calls just return the pointer.
    static PostCaptureActionHandler* instance = [] {
        auto& unbuilt = UnbuiltPostCaptureCollaborators::shared();
        PostCaptureActionHandler::Dependencies deps;
        deps.preferences = &PreferencesManager::shared();
        auto& quickAccess = QuickAccessManager::shared();
        // Quick access and the handler get the same temporary capture manager, so both work with
        // one view of which files are temporary.
        quickAccess.setTempCaptureManager(&tempCaptureManager());
        deps.quickAccess = &quickAccess;
        deps.fileAccess = &SandboxFileAccessManager::shared();
        deps.screenshotPresetAutoApplier = &unbuilt;
        // The pointer is copied into the dependencies here. A later setAnnotateManager changes the
        // global but does not reach a handler that already exists.
        deps.annotate = g_annotate ? g_annotate : &unbuilt;
        deps.annotationSessions = &unbuilt;
        deps.tempCaptureManager = &tempCaptureManager();
        deps.clipboard = &ClipboardHelper::shared();
        deps.addToHistory = historyAdder();
        deps.rowJournal = &captureRowJournal();
        deps.rowQueue = &captureRowQueue();
        // A QObject of the main thread, built there at its first use.
        deps.prepareHistory = [] { (void)CaptureHistoryStore::shared(); };
        auto* handler = new PostCaptureActionHandler(std::move(deps));
        // Set after the handler is constructed because the callback needs its pointer. The handler
        // is not deleted, so capturing it raw stays valid.
        quickAccess.setEditedCaptureCopier([handler](CaptureType type, const QUrl& url) {
            handler->copyEditedCaptureToClipboardIfEnabled(type, url);
        });
        return handler;
    }();
    return *instance;
}

void addRowsOwedByEarlierRuns(std::function<void()> then) {
    // With an empty journal `then` runs inside this call, not later, so the caller must be ready
    // for that before calling.
    if (captureRowJournal().entries().isEmpty()) {
        then();
        return;
    }
    // Where captures, recordings and downloads are written; the journal may name nothing else.
    QStringList folders{SandboxFileAccessManager::shared().resolvedExportDirectoryURL().toLocalFile(),
                        tempCaptureManager().tempCaptureDirectory().toLocalFile()};
    // The download folder joins the list if one has been recorded.
    if (const auto downloads = CaptureDownloadService::lastDirectory(UserDefaults::standard()))
        folders << downloads->toLocalFile();
    (void)CaptureHistoryStore::shared(); // a QObject of the main thread, built here
    // The queue is serial, so rows of captures made after this call wait behind these. The folder
    // list is copied in, which keeps the settings from being read off the main thread.
    captureRowQueue().async([folders, then = std::move(then)] {
        PostCaptureActionHandler::addJournalledRows(
            captureRowJournal(), historyAdder(),
            [](const QString& path) { return CaptureHistoryStore::shared().recordExists(path); }, folders);
        // Posted from the queue after the rows have been added, so `then` finds them in the
        // history.
        MainThread::async(then);
    });
}

ScreenCaptureViewModel& screenCaptureViewModel() {
    static ScreenCaptureViewModel* instance = [] {
        ScreenCaptureViewModel::Dependencies deps;
        deps.captureManager = &ScreenCaptureManager::shared();
        deps.shortcutManager = &KeyboardShortcutManager::shared();
        // Builds the handler if it does not exist yet, which also fixes the editor it uses.
        deps.postCaptureHandler = &postCaptureActionHandler();
        deps.fileAccessManager = &SandboxFileAccessManager::shared();
        deps.tempCaptureManager = &tempCaptureManager();
        deps.defaults = &UserDefaults::standard();
        deps.startSmartElementCapture = [] { SmartElementCaptureController::shared().startCapture(); };
        auto* viewModel = new ScreenCaptureViewModel(std::move(deps));
        // The element mode commits its rectangle back to this view model.
        SmartElementCapturePerformer::defaultViewModelProvider() = [viewModel] {
            // The cast picks the interface the performer works with; the view model lives until
            // exit, so the captured pointer remains valid.
            return static_cast<SmartElementRectCapturing*>(viewModel);
        };
        return viewModel;
    }();
    return *instance;
}

} // namespace CaptureServices
