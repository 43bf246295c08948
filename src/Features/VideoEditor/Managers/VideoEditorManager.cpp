/*
 * Keeps the registry of open editor windows: one hash by item id, one by file key, and a single
 * pointer for the empty editor. A file is first looked up among the quick-access items and goes to
 * its item's editor when it has one; only otherwise does it get a controller of its own. An
 * opening registers the controller before showing it, and the windowWillClose handler undoes that,
 * schedules the deletion and asks for the activation policy to be looked at again. A video loaded
 * into the empty editor is handed over to the file's editor, and the empty window closes.
 */
#include "VideoEditorManager.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "VideoEditorFileTypes.h"
#include "VideoEditorServices.h"
#include "VideoEditorWindow.h"
#include "VideoEditorWindowController.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Only the log lines use this form; the hash is keyed by the QUuid itself.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Logs the file name without its folder; a URL that is not local gives an empty name.
LogContext registryFileContext(const QUrl& url) {
    return LogContext{{QStringLiteral("file"), QFileInfo(url.toLocalFile()).fileName()}};
}

} // namespace

VideoEditorManager::VideoEditorManager(VideoEditorServices& services, QObject* parent)
    : QObject(parent), m_services(services) {}

// Deletes what is still registered. A controller whose close handler has run is out of the
// registry and belongs to its pending deleteLater, so it is not deleted twice.
VideoEditorManager::~VideoEditorManager() {
    qDeleteAll(m_windowControllers);
    qDeleteAll(m_urlWindowControllers);
    delete m_emptyWindowController;
}

QString VideoEditorManager::fileKey(const QUrl& url) {
    const QFileInfo info(url.toLocalFile());
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A copy, so a caller may close windows while walking it. The hashes give no fixed order; the
// empty editor comes last.
QList<VideoEditorWindowController*> VideoEditorManager::controllers() const {
    QList<VideoEditorWindowController*> all = m_windowControllers.values() + m_urlWindowControllers.values();
    if (m_emptyWindowController)
        all.append(m_emptyWindowController);
    return all;
}

int VideoEditorManager::openWindowCount() const {
    return int(m_windowControllers.size() + m_urlWindowControllers.size()) +
           (m_emptyWindowController ? 1 : 0);
}

void VideoEditorManager::openEditor(const QuickAccessItem& item) {
    if (!item.isVideo())
        return;
    if (VideoEditorWindowController* open = m_windowControllers.value(item.id)) {
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor reused"),
                 LogContext{{QStringLiteral("itemId"), uuidText(item.id)}});
        open->showWindow();
        return;
    }
    m_services.becomeRegularApplication();
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Opening video editor"),
            LogContext{{QStringLiteral("itemId"), uuidText(item.id)}});
    auto* controller = new VideoEditorWindowController(item, m_services);
    // Registered before the window shows, so a second request made meanwhile finds this
    // controller.
    m_windowControllers.insert(item.id, controller);
    // One pause per controller: the reuse path returns before it, and the close handler resumes
    // once.
    m_services.pauseCountdownForEditingItem(item.id);
    QPointer<VideoEditorManager> self(this);
    VideoEditorServices* services = &m_services;
    const QUuid id = item.id;
    // The context is the controller, not the manager, so the handler still deletes the controller
    // and resumes the countdown when the manager is gone. That is why the services are captured on
    // their own; they must outlive the controllers.
    connect(controller, &VideoEditorWindowController::windowWillClose, controller,
            [self, services, controller, id] {
                // Compares the pointer too: the id could belong to a newer controller, which must
                // stay registered.
                if (self && self->m_windowControllers.value(id) == controller) {
                    self->m_windowControllers.remove(id);
                    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor window closed"),
                             LogContext{{QStringLiteral("itemId"), uuidText(id)}});
                    self->becomeAccessoryAppIfNeeded();
                }
                // Deferred because this runs inside the controller's own signal.
                controller->deleteLater();
                services->resumeCountdownForEditingItem(id);
            });
    controller->showWindow();
    m_services.setWindowOpen(item.id, true);
}

void VideoEditorManager::openEditor(const QUrl& url, const std::optional<QUrl>& originalURL) {
    if (!url.isLocalFile() || !VideoEditorFileTypes::isVideoFile(url.toLocalFile())) {
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor open skipped; not a video file"),
                 registryFileContext(url));
        return;
    }
    const QString key = fileKey(url);
    // The capture's own editor when the file is on a card.
    for (const QuickAccessItem& item : m_services.quickAccessItems()) {
        if (item.url.isLocalFile() && fileKey(item.url) == key) {
            openEditor(item);
            return;
        }
    }
    if (VideoEditorWindowController* open = m_urlWindowControllers.value(key)) {
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor reused"),
                 registryFileContext(url));
        open->showWindow();
        return;
    }
    m_services.becomeRegularApplication();
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Opening video editor for URL"),
            registryFileContext(url));
    auto* controller = new VideoEditorWindowController(url, originalURL, m_services);
    m_urlWindowControllers.insert(key, controller);
    QPointer<VideoEditorManager> self(this);
    // The key is captured, not computed again at closing time: a file moved or deleted meanwhile
    // could give another key, and the entry would stay behind.
    connect(controller, &VideoEditorWindowController::windowWillClose, controller, [self, controller, key] {
        if (self && self->m_urlWindowControllers.value(key) == controller) {
            self->m_urlWindowControllers.remove(key);
            self->becomeAccessoryAppIfNeeded();
        }
        controller->deleteLater();
    });
    controller->showWindow();
}

void VideoEditorManager::openEmptyEditor() {
    if (m_emptyWindowController) {
        logDebug(DiagnosticLogCategory::editor, QStringLiteral("Empty video editor reused"));
        m_emptyWindowController->showWindow();
        return;
    }
    m_services.becomeRegularApplication();
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Opening empty video editor"));
    auto* controller = new VideoEditorWindowController(m_services);
    m_emptyWindowController = controller;
    QPointer<VideoEditorManager> self(this);
    controller->onVideoLoaded = [self, controller](const QUrl& url, const std::optional<QUrl>& originalURL) {
        if (self)
            self->handleVideoLoaded(url, originalURL, controller);
    };
    connect(controller, &VideoEditorWindowController::windowWillClose, controller, [self, controller] {
        // After a hand-over the pointer is already cleared, so this branch is skipped and
        // handleVideoLoaded asks for the policy check itself.
        if (self && self->m_emptyWindowController == controller) {
            self->m_emptyWindowController = nullptr;
            self->becomeAccessoryAppIfNeeded();
        }
        controller->deleteLater();
    });
    controller->showWindow();
}

void VideoEditorManager::handleVideoLoaded(const QUrl& url, const std::optional<QUrl>& originalURL,
                                           VideoEditorWindowController* from) {
    // The file's editor opens first, so the task-bar entry and the activation never drop between.
    if (m_emptyWindowController == from)
        m_emptyWindowController = nullptr;
    // This may bring forward an editor already open on the file instead of making one.
    openEditor(url, originalURL);
    from->forceClose();
    becomeAccessoryAppIfNeeded();
}

void VideoEditorManager::becomeAccessoryAppIfNeeded() {
    // One turn later: a window opened in this turn (a hand-over) counts as open.
    QPointer<VideoEditorManager> self(this);
    // The registry is read when the timer fires, so several closes in one turn each see the final
    // state.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->hasOpenWindows() || self->m_services.otherEditorWindowsOpen()) {
            logDebug(DiagnosticLogCategory::editor,
                     QStringLiteral("Activation policy kept for the editor windows still open"));
            return;
        }
        self->m_services.revertToAccessoryIfNeeded();
    });
}
