/*
 * Gives the process its one VideoEditorManager, made when first asked for, and the services
 * through which it reaches the rest of the application. Those services pass activation and
 * quick-access calls on, assemble each document with its collaborators, and judge whether a file
 * can be opened. The manager hangs under the application object and is registered with
 * AppTeardown, and a QPointer follows its life, so hasOpenWindows() can ask without creating it.
 */
#include "VideoEditorWiring.h"

#include "AppTeardown.h"
#include "Features/Annotate/AnnotateManager.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorMainView.h"
#include "Features/VideoEditor/Managers/VideoEditorManager.h"
#include "Features/VideoEditor/Managers/VideoEditorServices.h"
#include "Features/VideoEditor/Player/MovieVideoEditorPlayer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/MovieStreamFacts.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Capture/TempCaptureManager.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>

namespace {

class ProcessVideoEditorServices : public VideoEditorServices {
public:
    void becomeRegularApplication() override {
        ApplicationActivation::shared().setActivationPolicy(ActivationPolicy::regular);
    }
    void revertToAccessoryIfNeeded() override {
        ApplicationActivation::shared().revertActivationPolicyToAccessoryIfNeeded(nullptr);
    }
    // Asks about the annotation editors only; the video editor's own windows are not counted here.
    bool otherEditorWindowsOpen() override { return AnnotateManager::shared().hasOpenWindows(); }

    QList<QuickAccessItem> quickAccessItems() override { return QuickAccessManager::shared().items(); }
    void pauseCountdownForEditingItem(const QUuid& id) override {
        QuickAccessManager::shared().pauseCountdownForEditingItem(id);
    }
    void resumeCountdownForEditingItem(const QUuid& id) override {
        QuickAccessManager::shared().resumeCountdownForEditingItem(id);
    }
    void setWindowOpen(const QUuid& id, bool isOpen) override {
        QuickAccessManager::shared().setWindowOpen(id, isOpen);
    }

    // The document gets the metadata store and the player as functions and the settings as a
    // pointer, so this is the place to change what it works with. Each call makes a new document
    // that belongs to the caller.
    std::unique_ptr<VideoEditorState> makeDocument(const QUrl& url,
                                                   std::optional<QUrl> originalURL) override {
        VideoEditorState::Dependencies deps;
        deps.url = url;
        deps.originalURL = std::move(originalURL);
        deps.loadRecordingMetadata = [](const QUrl& u) { return RecordingMetadataStore::load(u); };
        // A factory instead of a finished player: the document decides when to make one and for
        // which file, and owns what it gets.
        deps.makePlayer = [](const QUrl& asset) -> std::unique_ptr<VideoEditorPlayer> {
            return std::make_unique<MovieVideoEditorPlayer>(asset.toLocalFile());
        };
        // Borrowed, not owned: the shared settings have to outlive the document.
        deps.defaults = &UserDefaults::standard();
        deps.moveMetadataAssociation = [](const QUrl& from, const QUrl& to) {
            return RecordingMetadataStore::moveAssociation(from, to);
        };
        return std::make_unique<VideoEditorState>(std::move(deps));
    }
    bool canReadVideo(const QUrl& url) override {
        const QString path = url.toLocalFile();
        // A GIF goes to the image reader, as it is handled as an image and not as a movie.
        if (VideoEditorMainView::isGIFLayout(url))
            return QImageReader(path).canRead();
        const auto facts = MovieStreamFacts::read(path);
        // Both conditions count: a file whose facts cannot be read is refused, and so is a
        // readable one with sound but no picture.
        return facts && facts->hasVideoTrack;
    }
    bool isTempFile(const QUrl& url) override {
        return CaptureServices::tempCaptureManager().isTempFile(url);
    }
    VideoEditorSaveServices& saveServices() override { return VideoEditorWiring::saveServices(); }
    VideoEditorDialogs& dialogs() override { return VideoEditorDialogs::standard(); }
};

// Deleted with the application's other window owners at exit.
QPointer<VideoEditorManager> instance;

} // namespace

namespace VideoEditorWiring {

VideoEditorManager& manager() {
    if (!instance) {
        // Static, so that the services are still there for a manager that lives on after this
        // call.
        static ProcessVideoEditorServices services;
        // The application object becomes the parent, so it has to exist before the first call.
        instance = new VideoEditorManager(services, QCoreApplication::instance());
        AppTeardown::deleteAtExit(instance);
    }
    return *instance;
}

bool hasOpenWindows() {
    // False before the manager is made and again after it is deleted, when the QPointer has turned
    // null.
    return instance && instance->hasOpenWindows();
}

} // namespace VideoEditorWiring
