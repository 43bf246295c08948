#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

class AnnotateEditorDialogs;
class AnnotateShortcutManager;
class AnnotateState;
class QuickAccessCloudUploading;
class QMimeData;
class UserDefaults;

// Everything an editor window reaches outside itself: the quick-access stack, the sidecar store,
// rendering and writing, the clipboard, sounds and toasts. The application's instance forwards to
// the process-wide services; tests answer with a double that records the order of effects.
class AnnotateEditorServices {
public:
    virtual ~AnnotateEditorServices() = default;

    virtual UserDefaults& defaults() = 0;
    virtual AnnotateEditorDialogs& dialogs() = 0;
    virtual bool hasScreens() = 0;

    // Activation: regular before the first window; the tray again once the last editor is gone.
    virtual void becomeRegularApplication() = 0;
    virtual void revertToAccessoryIfNeeded() = 0;
    // Editors of other kinds (the video editor) keep the application regular.
    virtual bool otherEditorWindowsOpen() = 0;

    // The quick-access stack.
    virtual QList<QuickAccessItem> quickAccessItems() = 0;
    virtual void setWindowOpen(const QUuid& itemId, bool isOpen) = 0;
    virtual void pauseCountdownForEditingItem(const QUuid& itemId) = 0;
    virtual void resumeCountdownForEditingItem(const QUuid& itemId) = 0;
    virtual quint64 nextThumbnailGeneration(const QUuid& itemId) = 0;
    virtual void updateItemThumbnail(const QUuid& itemId, const QImage& thumbnail,
                                     const std::optional<QImage>& fullResImage,
                                     std::optional<quint64> generation) = 0;
    virtual void markCloudStale(const QUuid& itemId) = 0;
    virtual void dismissCard(const QUuid& itemId) = 0;
    // Removes the card (not its file).
    virtual void removeItem(const QUuid& itemId) = 0;
    virtual void setCloudURL(const QUuid& itemId, const QUrl& url, const QString& key) = 0;

    // The cloud upload manager; uploads always make a new object.
    virtual QuickAccessCloudUploading& cloud() = 0;
    // The quick-access action settings offer the upload.
    virtual bool cloudUploadActionEnabled() = 0;
    virtual AnnotateShortcutManager& shortcuts() = 0;

    // The file's history rows and thumbnails, and its stored editing session.
    virtual void removeHistoryRows(const QString& filePath) = 0;
    virtual void deleteSession(const QUrl& imageURL) = 0;
    // The freedesktop trash; the error is the system's text.
    virtual std::expected<void, QString> moveToTrash(const QString& path) = 0;

    // Session sidecars beside the image files.
    virtual std::optional<AnnotationSessionData> loadSession(const QUrl& imageURL) = 0;
    virtual bool shouldPersist(const QUrl& imageURL) = 0;
    virtual bool persistSession(const AnnotationSessionData& session, const QUrl& imageURL) = 0;
    virtual QCoro::Task<bool> persistSessionOffMain(AnnotationSessionData session, QUrl imageURL) = 0;

    // Rendering and writing. The off-main render runs on the thread pool from the snapshot alone.
    virtual QCoro::Task<std::optional<QImage>> renderOffMain(AnnotateRenderSnapshot snapshot) = 0;
    virtual std::optional<QImage> render(AnnotateState& state) = 0;
    // Encodes by the target's extension away from the main thread and writes atomically; the
    // error is the system's text.
    virtual QCoro::Task<std::expected<void, QString>> writeOffMain(QImage image, QUrl target) = 0;
    // Save As: renders, writes, plays its sounds; false on a failed write.
    virtual bool saveAs(AnnotateState& state, const QUrl& target) = 0;
    // Encodes by the target's extension and writes atomically, on the calling thread.
    virtual std::expected<void, QString> writeImage(const QImage& image, const QUrl& target) = 0;
    // Where Save As starts for an image without a folder of its own.
    virtual QUrl exportDirectory() = 0;
    // After a rewritten capture: the after-capture clipboard copy, when the settings ask for it.
    virtual void copyEditedCaptureIfEnabled(const QUrl& url) = 0;

    // The clipboard's contents (null when none) and an image copy onto it.
    virtual const QMimeData* clipboardMimeData() = 0;
    virtual void copyImageToClipboard(const QImage& image) = 0;
    // Clears the clipboard and puts the text on it alone.
    virtual void copyTextToClipboard(const QString& text) = 0;
    // The files as a file manager copies them.
    virtual void copyFilesToClipboard(const QList<QUrl>& files) = 0;
    virtual bool openInDefaultApplication(const QUrl& file) = 0;

    virtual void playSound(const QString& name) = 0;
    virtual void beep() = 0;
    virtual void showToast(const QString& message) = 0;

    // The process-wide services, which the application installs at start-up.
    static AnnotateEditorServices& shared();
    static void setShared(AnnotateEditorServices& services);
};
