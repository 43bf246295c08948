#pragma once

#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

class AnnotateEditorServices;
class AnnotateState;

// The one way into the annotation editor: it opens the windows (at most one per quick-access item),
// keeps their controllers while they are open, and keeps the last editing session of each item.
// Main thread.
class AnnotateManager : public QObject {
    Q_OBJECT
public:
    explicit AnnotateManager(AnnotateEditorServices& services, QObject* parent = nullptr);
    ~AnnotateManager() override;
    static AnnotateManager& shared();

    // Brings the item's window forward, or opens one restoring its session.
    void openAnnotation(const QuickAccessItem& item);
    // The item's window when the file belongs to a quick-access item, else a new window. A file that
    // is no readable image opens nothing and says so; false then.
    bool openAnnotation(const QUrl& url, std::optional<AnnotationSessionData> sessionData = std::nullopt);
    void openEmptyAnnotation();
    // Two or more readable image files; anything else is refused with a toast (false).
    bool openCombineImages(const QList<QUrl>& urls);
    // An editor of no file (a combine) with a draft's session; none when its picture does not decode.
    AnnotateWindowController* openUnboundDraft(const AnnotationSessionData& session);

    std::optional<AnnotationSessionData> getSessionData(const QUuid& itemId) const;
    void saveSessionData(const AnnotationSessionData& session, const QUuid& itemId);
    void clearSessionData(const QUuid& itemId);
    // A session of the editor's state, with the given bytes, the cached ones or the source file's.
    std::optional<AnnotationSessionData>
    makeSessionData(AnnotateState& state, const std::optional<QByteArray>& originalImageData) const;
    bool hasOpenWindows() const {
        return !m_windowControllers.isEmpty() || !m_manualWindowControllers.isEmpty();
    }

    // The open controllers, for the application's own checks and tests.
    AnnotateWindowController* controllerForItem(const QUuid& itemId) const;
    QList<AnnotateWindowController*> controllers() const;

    // A readable regular image file: decodes and is not a directory or a device.
    static bool isReadableImageFile(const QUrl& url);

private:
    using Registry = QHash<QUuid, AnnotateWindowController*>;
    void track(AnnotateWindowController* controller, const QUuid& key, bool manual,
               std::optional<QUuid> itemId);
    void becomeAccessoryAppIfNeeded();
    // Logs the refusal and tells the user the file could not be opened.
    void refuseUnreadable(const QUrl& url, const QString& message);
    AnnotateWindowController::SessionCache sessionCache();

    AnnotateEditorServices& m_services;
    Registry m_windowControllers;
    Registry m_manualWindowControllers;
    QHash<QUuid, AnnotationSessionData> m_sessionCache;
    // Edits of file editors whose background write failed, by file path.
    QHash<QString, AnnotationSessionData> m_fileSessionCache;
};
