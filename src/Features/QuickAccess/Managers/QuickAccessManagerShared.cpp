/*
 * Builds the one QuickAccessManager on first use and connects it to the application's shared
 * services. The small adapters at the top forward history and clipboard calls to those services.
 * The platform keys and editor collaborators are read while the manager is being built, so their
 * setters must run before the first call to shared(). The temp capture manager can be set later,
 * because its setter writes into the finished object.
 */
#include "QuickAccessManager.h"

#include "Features/QuickAccess/Components/QuickAccessPanelController.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "QuickAccessCloudUploader.h"
#include "QuickAccessPinWindowManager.h"
#include "QuickAccessSessionSidecars.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistorySettings.h"
#include "Shared/Services/SoundManager.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {

class StoreHistory : public QuickAccessHistory {
public:
    // The setting is read from the defaults on each call, so nothing here needs refreshing when it
    // changes.
    bool isHistoryEnabled() override { return zurivedizoduvuHistoryEnabled(UserDefaults::standard()); }
    std::optional<bool> recordExists(const QString& path) override {
        return CaptureHistoryStore::shared().recordExists(path);
    }
    int updateFilePath(const QString& from, const QString& to) override {
        return CaptureHistoryStore::shared().updateFilePath(from, to);
    }
    void removeByFilePath(const QString& path) override {
        CaptureHistoryStore::shared().removeByFilePath(path);
    }
};

// Images and media files go through ClipboardHelper, while plain text goes straight to Qt's
// clipboard, which needs a running QGuiApplication.
class HelperClipboard : public QuickAccessClipboard {
public:
    void copyImage(const QUrl& url) override { ClipboardHelper::shared().copyImage(url); }
    void copyMediaFile(const QUrl& url) override { ClipboardHelper::shared().copyMediaFile(url); }
    void copyText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
    bool isReferencedByGeneralPasteboard(const QUrl& url) override {
        return ClipboardHelper::shared().isReferencedByGeneralPasteboard(url);
    }
};

QuickAccessManager* g_shared = nullptr;
GlobalHotkeys* g_editorKeys = nullptr;
GlobalHotkeys* g_hoverKeys = nullptr;
// Not owned here, like the two key pointers above: whatever they point to must live as long as the
// manager uses it.
QuickAccessCollaborators* g_editorCollaborators = nullptr;

} // namespace

QuickAccessManager& QuickAccessManager::shared() {
    if (!g_shared) {
        // Function statics, because deps takes their addresses and they have to outlive this call.
        static StoreHistory history;
        static HelperClipboard clipboard;
        Dependencies deps;
        deps.defaults = &UserDefaults::standard();
        auto panel = std::make_unique<QuickAccessPanelController>();
        panel->onAppear = [](bool reduceMotion) {
            QuickAccessSounds::play(QuickAccessSound::appear, reduceMotion);
        };
        deps.panel = std::move(panel);
        deps.fileAccess = &SandboxFileAccessManager::shared();
        deps.history = &history;
        deps.clipboard = &clipboard;
        deps.fileManager = &FileManager::shared();
        // Copied once. Either pointer may still be null here, and a later setPlatformKeys() does
        // not reach a manager that already exists.
        deps.editorHotkeys = g_editorKeys;
        deps.hoverKeys = g_hoverKeys;
        deps.sounds = &SoundManager::shared();
        static QuickAccessCloudUploader cloud([]() -> CloudManager& { return CloudManager::shared(); });
        deps.cloud = &cloud;
        // Both callbacks go back through shared(), so they must not run before g_shared is
        // assigned below, or the building would start again.
        static QuickAccessPinWindowManager pins(QuickAccessPinWindowManager::Dependencies{
            [](const QUuid& id) { QuickAccessManager::shared().setWindowOpen(id, false); },
            [] { return QuickAccessManager::shared().tempCaptureDirectory(); },
            {}});
        // Its windows go while the application does, not after it: this manager outlives it.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                             QCoreApplication::instance(), [] { pins.closeAll(); });
        // The reference is bound once, to the registered editors or, if none were set by now, to
        // the shared unbuilt fallback.
        static QuickAccessSessionSidecars sidecars(
            AnnotationSessionStore::shared(),
            g_editorCollaborators ? *g_editorCollaborators : UnbuiltQuickAccessCollaborators::shared());
        static PinningQuickAccessCollaborators collaborators(pins, sidecars);
        deps.collaborators = &collaborators;
        deps.showToast = [](const QString& message) {
            AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter, 3.0,
                                           AppToastVariant::regular, AppToastIconMode::symbol);
        };
        // Assigned last, when every dependency is in place; later calls skip the whole block.
        g_shared = new QuickAccessManager(std::move(deps));
    }
    return *g_shared;
}

void QuickAccessManager::setEditorCollaborators(QuickAccessCollaborators* editors) {
    g_editorCollaborators = editors;
}

void QuickAccessManager::setPlatformKeys(GlobalHotkeys* editorKeys, GlobalHotkeys* hoverKeys) {
    g_editorKeys = editorKeys;
    g_hoverKeys = hoverKeys;
}

// Gives an empty string until a temp capture manager has been set.
QString QuickAccessManager::tempCaptureDirectory() const {
    return m_deps.tempCaptureManager ? m_deps.tempCaptureManager->tempCaptureDirectory().toLocalFile()
                                     : QString();
}

// Works at any time, but a pin reads the directory when it is created, so pins already open keep
// the one they got.
void QuickAccessManager::setTempCaptureManager(TempCaptureManager* manager) {
    m_deps.tempCaptureManager = manager;
}
