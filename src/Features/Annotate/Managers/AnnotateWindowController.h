#pragma once

#include "Features/Annotate/Components/AnnotateBottomBarView.h"
#include "Features/Annotate/Managers/AnnotateDragCompletionPolicy.h"
#include "Features/Annotate/Managers/AnnotateEditorDialogs.h"
#include "Features/Annotate/Managers/AnnotateWindow.h"
#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Features/Annotate/Services/AnnotateSourceWriting.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AnnotateEditorServices;
class AnnotateMainView;
class AnnotateState;
class AnnotateWindowEventRouter;
class QMimeData;
class QWidget;

// What a paste could import, in the order it is tried.
struct PasteboardImageCandidate {
    struct File {
        QUrl url;
    };
    struct Data {
        QImage image;
        QByteArray bytes;
        QString mimeType;
    };
    struct Image {
        QImage image;
    };
    std::variant<File, Data, Image> value;
};

// The controller of one editor window: it owns the document, builds the window and its root view,
// and carries out the window's requests (save, save as, paste, close). The session cache it
// writes to belongs to AnnotateManager, which hands it in as `sessionCache`.
class AnnotateWindowController : public QObject {
    Q_OBJECT
public:
    // The manager's side of a controller.
    struct SessionCache {
        std::function<std::optional<AnnotationSessionData>(const QUuid&)> get;
        std::function<void(const AnnotationSessionData&, const QUuid&)> save;
        std::function<std::optional<AnnotationSessionData>(AnnotateState&, const std::optional<QByteArray>&)>
            make;
        // A file editor's edits whose write failed, kept under the file.
        std::function<void(const AnnotationSessionData&, const QUrl&)> keepForFile;
        std::function<void(const QUrl&)> forgetForFile;
    };

    // An empty editor.
    AnnotateWindowController(AnnotateEditorServices& services, SessionCache cache);
    // An editor for a quick-access item; a file that does not load opens its thumbnail as a new,
    // unsaved image without a source file.
    AnnotateWindowController(const QuickAccessItem& item, std::optional<AnnotationSessionData> session,
                             AnnotateEditorServices& services, SessionCache cache);
    // An editor for an image file the caller has checked decodes (or a session whose bytes do).
    AnnotateWindowController(const QUrl& url, std::optional<AnnotationSessionData> session,
                             AnnotateEditorServices& services, SessionCache cache);
    // An empty editor that imports the files and stitches them.
    AnnotateWindowController(const QList<QUrl>& combineImageURLs, AnnotateEditorServices& services,
                             SessionCache cache);
    // An editor of no file (a combine) given back from its draft: the session's own pictures. No
    // picture when its bytes do not decode.
    AnnotateWindowController(const AnnotationSessionData& unboundDraft, AnnotateEditorServices& services,
                             SessionCache cache);
    ~AnnotateWindowController() override;

    AnnotateWindow* window() const { return m_window; }
    AnnotateState& state() const { return *m_state; }
    AnnotateMainView* mainView() const { return m_mainView; }
    AnnotateWindowEventRouter* router() const { return m_router; }
    std::optional<QUuid> quickAccessItemId() const { return m_quickAccessItemId; }
    const std::optional<QByteArray>& originalImageData() const { return m_originalImageData; }

    // Shows the window, raises and activates it; the canvas takes the keyboard.
    void show();

    // ---- Clipboard ----
    void handleManualOpenClipboardImageBehavior();
    bool performPasteImage(bool beepOnFailure);
    void showClipboardImagePrompt();
    // The candidates of the clipboard's contents: a named image file first, then the raw image types
    // in order, then Qt's own image.
    static QList<PasteboardImageCandidate> pasteboardImageCandidates(const QMimeData* mime);
    // A file the clipboard names, only when it is a local regular image file that decodes.
    static std::optional<QUrl> imageFileURL(const QString& text);
    bool importPasteboardImage(const PasteboardImageCandidate& candidate);

    // ---- Close ----
    // The window manager's close button.
    void windowShouldClose();
    bool discardEditsAndClose();
    void showUnsavedChangesAlert();
    void forceClose();

    // ---- Save ----
    void performSave();
    void performSaveAs();
    void performSaveAndClose();
    bool combineSaveNeedsDialog() const;
    void performCombineSave();
    // What the road does with the source file: written in place, a new file proposed, left alone.
    AnnotateSourceWriting::Outcome sourceWriteOutcome(AnnotateSourceWriting::Road road) const;
    static QString generateFileName(const std::optional<QUrl>& source, bool isCombine, const QDateTime& now);
    QString generateFileName() const;
    void saveSessionCache(const std::optional<AnnotationSessionData>& session);
    std::optional<QImage> captureCanvasThumbnail() const;
    std::optional<AnnotationSessionData> makeSessionData() const;

    // ---- Copy and cloud ----
    // A link exists and the upload no longer matches what the editor shows.
    bool requiresCloudOverwriteConfirmation() const;
    // A combine session without a file of its own: copying never writes a source.
    bool protectsSourceFromImplicitCombineWrite() const;
    void showCloudOverwriteAlert(AnnotateEditorDialogs::CloudOverwriteContext context,
                                 const std::function<void()>& onOverwrite);
    void performCopy();
    void executeCopy();
    void performCloudReUploadAndClose();
    void performCloudReUploadCopyAndClose();
    // The bottom bar's upload: its button and the cloud-upload shortcut.
    void requestCloudUpload();
    void handleCloudUpload();
    bool isCloudUploading() const { return m_isCloudUploading; }

    // ---- Drag-out, pin, add images, delete, share ----
    void handleDragStarted();
    void handleDragEnded(bool success);
    void commitDragSuccessChangesIfNeeded();
    void restoreWindowAfterDrag(AnnotateDragRestorePresentation presentation);
    bool shouldCloseAfterDrag() const;
    bool shouldBringForwardAfterDrag() const;
    void togglePin();
    void performAddImages();
    void importImages(const QList<QUrl>& urls);
    void confirmAndDeleteImage();
    void share(AnnotateShareAction action);

Q_SIGNALS:
    // The window is gone; the manager drops the controller.
    void windowClosed();
    // The bottom bar asks for a new empty editor.
    void newWindowRequested();

private:
    // `step` as the answer of a sheet of the window, through the window's door.
    template <typename Step> auto throughDoor(Step step) const {
        return EditorDoor::answer(m_window, this, std::move(step));
    }
    void buildWindow();
    // The window's pixels: a preview needs no more.
    static QSize previewDisplaySize();
    // Runs `decode` off the main thread; the document shows `preview` until its picture is in.
    void decodeFullPicture(const QImage& preview, std::function<SharedImage()> decode);
    void restoreSession(const AnnotationSessionData& session);
    void executeSave();
    // Writes the document over its file and closes.
    void writeInPlace(const QUrl& source);
    // Writes the document to `target` chosen in the save panel and closes; "Save Failed" else.
    void saveAsAndClose(const QUrl& target);
    // Asks before a cut-out is flattened into a JPEG; `proceed` runs to go on.
    void confirmTransparencyLoss(const QUrl& target, const std::function<void()>& proceed);
    void copyToClipboardAndClose();
    enum class UploadOrigin { bar, save, copy };
    // The source an upload's render is written into once the upload has succeeded.
    struct UploadedEdit {
        QUrl source;
        std::optional<AnnotationSessionData> session;
    };
    // Saves locally, uploads a new object and closes; each origin has its own fallback.
    void startReUpload(UploadOrigin origin);
    QCoro::Task<void> uploadAndClose(UploadOrigin origin, QUrl file, bool isTemporary,
                                     std::optional<QImage> image, std::optional<UploadedEdit> afterUpload,
                                     QDateTime started);
    void lockForUpload(bool locked);
    void persistCommittedSession(const std::optional<AnnotationSessionData>& session, const QUrl& url);
    void updateCardThumbnail(const std::optional<QImage>& image);
    void showErrorBanner(const QString& message);
    std::optional<QUrl> writeTemporaryRender(const QImage& image, const QString& prefix);
    // The edit of a source to upload, in a temporary folder of its own.
    std::optional<QUrl> writeUploadRender(const QImage& image, const QUrl& source);
    static void removeTemporaryRender(const QUrl& file);
    void deleteImage(const QUrl& source);
    static QCoro::Task<void> saveInBackground(AnnotateEditorServices& services, SessionCache cache,
                                              std::optional<AnnotateRenderSnapshot> snapshot,
                                              std::optional<QUuid> itemId, std::optional<quint64> generation,
                                              QUrl url, std::optional<AnnotationSessionData> session,
                                              bool runsAfterCaptureCopy = true);

    AnnotateEditorServices& m_services;
    SessionCache m_cache;
    std::unique_ptr<AnnotateState> m_state;
    std::optional<QUuid> m_quickAccessItemId;
    std::optional<QByteArray> m_originalImageData;
    QPointer<AnnotateWindow> m_window;
    // Its entry in the registry of unsaved editors, made with the window; a child of this.
    QPointer<UnsavedEditor> m_unsavedEntry;
    AnnotateWindowEventRouter* m_router = nullptr;
    AnnotateMainView* m_mainView = nullptr;
    bool m_isCloudUploading = false;
    std::optional<QRect> m_savedWindowFrame;
    // How long the last session snapshot took, for the cache's log line.
    mutable qint64 m_lastSnapshotMs = 0;
};
