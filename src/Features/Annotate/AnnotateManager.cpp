#include "AnnotateManager.h"

#include "Features/Annotate/Managers/AnnotateEditorServices.h"
#include "Features/Annotate/Managers/AnnotateWindow.h"
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTimer>

namespace {

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString pathKey(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).absoluteFilePath();
}

void logNoScreens() {
    logErrorMessage(DiagnosticLogCategory::action,
                    QStringLiteral("Annotate open failed: no screens available"));
}

} // namespace

AnnotateManager::AnnotateManager(AnnotateEditorServices& services, QObject* parent)
    : QObject(parent), m_services(services) {}

AnnotateManager::~AnnotateManager() {
    qDeleteAll(m_windowControllers);
    qDeleteAll(m_manualWindowControllers);
}

AnnotateManager& AnnotateManager::shared() {
    static auto* instance = new AnnotateManager(AnnotateEditorServices::shared());
    return *instance;
}

bool AnnotateManager::isReadableImageFile(const QUrl& url) {
    if (!url.isLocalFile())
        return false;
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || !info.isReadable())
        return false;
    QImageReader reader(info.absoluteFilePath());
    if (!reader.canRead())
        return false;
    // The header's size must fit the editor's decode limit; the decode itself is checked when
    // the window is built.
    if (reader.size().isValid())
        return AnnotateImageCoding::fitsDecoderLimit(reader.size());
    // A reader that cannot tell the size without decoding: decode once.
    QImageReader decoding(info.absoluteFilePath());
    decoding.setAllocationLimit(AnnotateImageCoding::decoderAllocationLimitMB);
    return !decoding.read().isNull();
}

void AnnotateManager::refuseUnreadable(const QUrl& url, const QString& message) {
    const QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.toString()).fileName();
    logWarning(DiagnosticLogCategory::action, message, LogContext{{QStringLiteral("file"), name}});
    m_services.showToast(L10n::AnnotateUI::couldNotOpenImage(name));
}

AnnotateWindowController::SessionCache AnnotateManager::sessionCache() {
    QPointer<AnnotateManager> self(this);
    AnnotateWindowController::SessionCache cache;
    cache.get = [self](const QUuid& id) { return self ? self->getSessionData(id) : std::nullopt; };
    cache.save = [self](const AnnotationSessionData& s, const QUuid& id) {
        if (self)
            self->saveSessionData(s, id);
    };
    cache.make = [self](AnnotateState& state, const std::optional<QByteArray>& bytes) {
        return self ? self->makeSessionData(state, bytes) : std::nullopt;
    };
    cache.keepForFile = [self](const AnnotationSessionData& s, const QUrl& url) {
        if (self)
            self->m_fileSessionCache.insert(pathKey(url), s);
    };
    cache.forgetForFile = [self](const QUrl& url) {
        if (self)
            self->m_fileSessionCache.remove(pathKey(url));
    };
    return cache;
}

void AnnotateManager::track(AnnotateWindowController* controller, const QUuid& key, bool manual,
                            std::optional<QUuid> itemId) {
    (manual ? m_manualWindowControllers : m_windowControllers).insert(key, controller);
    QPointer<AnnotateManager> self(this);
    connect(controller, &AnnotateWindowController::newWindowRequested, this,
            &AnnotateManager::openEmptyAnnotation, Qt::QueuedConnection);
    connect(controller, &AnnotateWindowController::windowClosed, this,
            [self, controller, key, manual, itemId] {
                if (!self)
                    return;
                Registry& registry = manual ? self->m_manualWindowControllers : self->m_windowControllers;
                // Idempotent: only the controller registered under the key goes.
                if (registry.value(key) != controller)
                    return;
                registry.remove(key);
                controller->deleteLater();
                if (itemId)
                    self->m_services.resumeCountdownForEditingItem(*itemId);
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->becomeAccessoryAppIfNeeded();
                });
            });
}

void AnnotateManager::becomeAccessoryAppIfNeeded() {
    if (hasOpenWindows() || m_services.otherEditorWindowsOpen())
        return;
    m_services.revertToAccessoryIfNeeded();
}

void AnnotateManager::openAnnotation(const QuickAccessItem& item) {
    if (AnnotateWindowController* open = m_windowControllers.value(item.id)) {
        open->show();
        logInfo(DiagnosticLogCategory::action,
                QStringLiteral("Annotate window reused for item ") + uuidText(item.id));
        return;
    }
    if (!m_services.hasScreens()) {
        logNoScreens();
        return;
    }
    m_services.becomeRegularApplication();
    std::optional<AnnotationSessionData> session = getSessionData(item.id);
    if (!session) {
        session = m_services.loadSession(item.url);
        if (session)
            m_sessionCache.insert(item.id, *session);
    }
    auto* controller = new AnnotateWindowController(item, session, m_services, sessionCache());
    track(controller, item.id, false, item.id);
    logInfo(DiagnosticLogCategory::action,
            QStringLiteral("Annotate window opened for item ") + uuidText(item.id));
    m_services.pauseCountdownForEditingItem(item.id);
    controller->show();
    m_services.setWindowOpen(item.id, true);
}

bool AnnotateManager::openAnnotation(const QUrl& url, std::optional<AnnotationSessionData> sessionData) {
    if (!m_services.hasScreens()) {
        logNoScreens();
        return false;
    }
    const QList<QuickAccessItem> items = m_services.quickAccessItems();
    for (const QuickAccessItem& item : items) {
        if (item.url == url) {
            openAnnotation(item);
            return true;
        }
    }
    // A file that does not decode would open a blank editor bound to it, and a Save would write
    // the blank over the user's file.
    if (!isReadableImageFile(url)) {
        refuseUnreadable(url, QStringLiteral("Annotate open refused: not a readable image"));
        return false;
    }
    if (!sessionData) {
        // Edits whose write failed come first; otherwise the sidecar beside the file.
        const auto kept = m_fileSessionCache.constFind(pathKey(url));
        sessionData =
            kept != m_fileSessionCache.constEnd() ? std::optional(*kept) : m_services.loadSession(url);
    }
    m_services.becomeRegularApplication();
    auto controller =
        std::make_unique<AnnotateWindowController>(url, sessionData, m_services, sessionCache());
    // A file whose header passed but whose pixels do not decode (truncated, over the limit) opens
    // nothing: the editor never shows a blank canvas in its place.
    if (!controller->state().sourceURL()) {
        controller.reset();
        refuseUnreadable(url, QStringLiteral("Annotate open refused: the image does not decode"));
        becomeAccessoryAppIfNeeded();
        return false;
    }
    track(controller.get(), QUuid::createUuid(), false, std::nullopt);
    controller->show();
    (void)controller.release(); // the tracked windows hold it from here (track above)
    logInfo(DiagnosticLogCategory::action,
            QStringLiteral("Annotate window opened for URL ") + QFileInfo(url.toLocalFile()).fileName());
    return true;
}

void AnnotateManager::openEmptyAnnotation() {
    if (!m_services.hasScreens()) {
        logNoScreens();
        return;
    }
    m_services.becomeRegularApplication();
    auto* controller = new AnnotateWindowController(m_services, sessionCache());
    track(controller, QUuid::createUuid(), true, std::nullopt);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Annotate manual window opened"));
    controller->show();
    controller->handleManualOpenClipboardImageBehavior();
}

bool AnnotateManager::openCombineImages(const QList<QUrl>& urls) {
    if (urls.size() < 2 || !m_services.hasScreens())
        return false;
    for (const QUrl& url : urls) {
        if (!isReadableImageFile(url)) {
            refuseUnreadable(url, QStringLiteral("Combine refused: not a readable image"));
            return false;
        }
    }
    m_services.becomeRegularApplication();
    auto* controller = new AnnotateWindowController(urls, m_services, sessionCache());
    track(controller, QUuid::createUuid(), true, std::nullopt);
    controller->show();
    return true;
}

AnnotateWindowController* AnnotateManager::openUnboundDraft(const AnnotationSessionData& session) {
    if (!m_services.hasScreens()) {
        logNoScreens();
        return nullptr;
    }
    m_services.becomeRegularApplication();
    auto controller = std::make_unique<AnnotateWindowController>(session, m_services, sessionCache());
    if (!controller->state().sourceImage()) {
        controller.reset();
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Annotate draft refused: its picture does not decode"));
        becomeAccessoryAppIfNeeded();
        return nullptr;
    }
    track(controller.get(), QUuid::createUuid(), true, std::nullopt);
    controller->show();
    return controller.release(); // the tracked windows hold it from here (track above)
}

std::optional<AnnotationSessionData> AnnotateManager::getSessionData(const QUuid& itemId) const {
    const auto it = m_sessionCache.constFind(itemId);
    if (it == m_sessionCache.constEnd())
        return std::nullopt;
    return *it;
}

void AnnotateManager::saveSessionData(const AnnotationSessionData& session, const QUuid& itemId) {
    m_sessionCache.insert(itemId, session);
}

void AnnotateManager::clearSessionData(const QUuid& itemId) {
    m_sessionCache.remove(itemId);
}

std::optional<AnnotationSessionData>
AnnotateManager::makeSessionData(AnnotateState& state,
                                 const std::optional<QByteArray>& originalImageData) const {
    // Empty bytes are no original: a session made of them could never be opened again.
    const auto missing = [](const std::optional<QByteArray>& b) { return !b || b->isEmpty(); };
    std::optional<QByteArray> bytes = originalImageData;
    if (missing(bytes) && state.quickAccessItemId()) {
        if (const auto cached = getSessionData(*state.quickAccessItemId()))
            bytes = cached->originalImageData;
    }
    if (missing(bytes) && state.sourceURL())
        bytes = AnnotateImageLoading::readImageData(*state.sourceURL());
    if (missing(bytes))
        return std::nullopt;
    return state.sessionSnapshot(*bytes);
}

AnnotateWindowController* AnnotateManager::controllerForItem(const QUuid& itemId) const {
    return m_windowControllers.value(itemId);
}

QList<AnnotateWindowController*> AnnotateManager::controllers() const {
    return m_windowControllers.values() + m_manualWindowControllers.values();
}
