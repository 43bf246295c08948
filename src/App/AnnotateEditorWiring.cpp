/*
 * Binds the annotation editor to the process's shared services and gives other features a way to
 * open it. install() registers three function-local statics: one adapter answers the editor's own
 * requests (thumbnails, sessions, saving, clipboard, toasts), and the other two let the capture
 * pipeline and the quick-access stack open editors and exchange sessions through AnnotateManager.
 * The adapters declare no fields and mostly forward to a singleton, looked up when the call is
 * made. More happens in the save path, which checks the format, encodes, writes and logs failures,
 * once as a coroutine and once synchronously.
 */
#include "AnnotateEditorWiring.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateEditorDialogs.h"
#include "Features/Annotate/Managers/AnnotateEditorServices.h"
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/Services/AnnotateSourceWriting.h"
#include "Features/Annotate/State/AnnotateSaving.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/QuickAccess/Managers/QuickAccessCloudUploader.h"
#include "Features/QuickAccess/Managers/QuickAccessCollaborators.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Services/SoundManager.h"
#include "VideoEditorWiring.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroFuture>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Shared by writeOffMain and writeImage, so that both refuse an unsupported target with the same
// words.
QString unwritableFormatError() {
    return QStringLiteral("the editor cannot write this file's format");
}

// The editor windows' outside world: the process-wide services.
class ProcessEditorServices : public AnnotateEditorServices {
public:
    UserDefaults& defaults() override { return UserDefaults::standard(); }
    AnnotateEditorDialogs& dialogs() override { return AnnotateEditorDialogs::shared(); }
    bool hasScreens() override { return !QGuiApplication::screens().isEmpty(); }

    // The policy is set only when it differs from regular, so opening a further editor window does
    // not set it again.
    void becomeRegularApplication() override {
        auto& activation = ApplicationActivation::shared();
        if (activation.activationPolicy() != ActivationPolicy::regular)
            activation.setActivationPolicy(ActivationPolicy::regular);
    }
    void revertToAccessoryIfNeeded() override {
        ApplicationActivation::shared().revertActivationPolicyToAccessoryIfNeeded(nullptr);
    }
    // "Other" means the video editor here: annotation windows are not counted, so the caller has
    // to account for its own.
    bool otherEditorWindowsOpen() override { return VideoEditorWiring::hasOpenWindows(); }

    QList<QuickAccessItem> quickAccessItems() override { return QuickAccessManager::shared().items(); }
    void setWindowOpen(const QUuid& id, bool isOpen) override {
        QuickAccessManager::shared().setWindowOpen(id, isOpen);
    }
    void pauseCountdownForEditingItem(const QUuid& id) override {
        QuickAccessManager::shared().pauseCountdownForEditingItem(id);
    }
    void resumeCountdownForEditingItem(const QUuid& id) override {
        QuickAccessManager::shared().resumeCountdownForEditingItem(id);
    }
    quint64 nextThumbnailGeneration(const QUuid& id) override {
        return QuickAccessManager::shared().nextThumbnailGeneration(id);
    }
    // The generation is passed through untouched, and it belongs to the same manager that
    // nextThumbnailGeneration asks for one.
    void updateItemThumbnail(const QUuid& id, const QImage& thumbnail, const std::optional<QImage>& fullRes,
                             std::optional<quint64> generation) override {
        QuickAccessManager::shared().updateItemThumbnail(id, thumbnail, fullRes, generation);
    }
    void markCloudStale(const QUuid& id) override { QuickAccessManager::shared().markCloudStale(id); }
    void dismissCard(const QUuid& id) override { QuickAccessManager::shared().dismissCard(id); }
    void removeItem(const QUuid& id) override { QuickAccessManager::shared().removeItem(id); }
    void setCloudURL(const QUuid& id, const QUrl& url, const QString& key) override {
        QuickAccessManager::shared().setCloudURL(id, url, key);
    }

    // The uploader is built on the first call and lives until the process exits, so the returned
    // reference stays valid between uploads. It receives a getter, not a CloudManager, so building
    // it does not by itself call CloudManager::shared().
    QuickAccessCloudUploading& cloud() override {
        static QuickAccessCloudUploader uploader([]() -> CloudManager& { return CloudManager::shared(); });
        return uploader;
    }
    bool cloudUploadActionEnabled() override {
        return QuickAccessActionConfigurationStore::shared().isEnabled(QuickAccessActionKind::uploadToCloud);
    }
    AnnotateShortcutManager& shortcuts() override { return AnnotateShortcutManager::shared(); }

    void removeHistoryRows(const QString& path) override {
        CaptureHistoryStore::shared().removeByFilePath(path);
    }
    void deleteSession(const QUrl& url) override { AnnotationSessionStore::shared().deleteSession(url); }
    std::expected<void, QString> moveToTrash(const QString& path) override {
        return FileManager::shared().moveToTrash(path);
    }

    std::optional<AnnotationSessionData> loadSession(const QUrl& url) override {
        return AnnotationSessionStore::shared().load(url);
    }
    bool shouldPersist(const QUrl& url) override {
        return AnnotationSessionStore::shared().shouldPersist(url);
    }
    bool persistSession(const AnnotationSessionData& session, const QUrl& url) override {
        return AnnotationSessionStore::shared().persist(session, url);
    }
    // Both parameters are taken by value because a coroutine outlives the caller's full
    // expression: references could dangle once co_await suspends it.
    QCoro::Task<bool> persistSessionOffMain(AnnotationSessionData session, QUrl url) override {
        QFuture<bool> future = AnnotationSessionStore::shared().persistOffMain(session, url);
        const bool ok = co_await future;
        co_return ok;
    }

    // The worker draws from a snapshot moved into its lambda, so edits made to the live
    // AnnotateState meanwhile are not read by the render. An empty optional from renderFinalImage
    // reaches the awaiting caller unchanged.
    QCoro::Task<std::optional<QImage>> renderOffMain(AnnotateRenderSnapshot snapshot) override {
        auto job = QtConcurrent::run(
            [snapshot = std::move(snapshot)] { return AnnotateExporter::renderFinalImage(snapshot); });
        std::optional<QImage> image = co_await job;
        co_return image;
    }
    // Synchronous counterpart of renderOffMain: it reads the live state directly and blocks the
    // calling thread until the image is ready.
    std::optional<QImage> render(AnnotateState& state) override {
        return AnnotateExporter::renderFinalImage(state);
    }
    // Only the encoding goes to the thread pool. The format check comes first, so an unsupported
    // target costs no encoding and leaves the file untouched; the write follows once the coroutine
    // has resumed, outside the worker.
    QCoro::Task<std::expected<void, QString>> writeOffMain(QImage image, QUrl target) override {
        if (!AnnotateSourceWriting::writableFormat(target))
            co_return std::unexpected(unwritableFormatError());
        auto encoding = QtConcurrent::run([image = std::move(image), target] {
            return AnnotateSourceWriting::encodedForFile(image, target);
        });
        // An empty optional means the encoder produced nothing. Returning here keeps the existing
        // file as it was, since nothing has been written yet.
        const std::optional<QByteArray> bytes = co_await encoding;
        if (!bytes)
            co_return std::unexpected(QStringLiteral("the image could not be encoded"));
        const auto written = AnnotateExporter::writeImageData(*bytes, target);
        if (!written) {
            // The log gets the whole error value, while the caller gets only its message to show.
            AnnotateExporter::logWriteFailure(QStringLiteral("Background save failed"), written.error());
            co_return std::unexpected(written.error().message);
        }
        co_return std::expected<void, QString>{};
    }
    // Goes through AnnotateExporter::save with the live state, unlike writeImage, which takes a
    // finished image. The caller learns only success or failure, with no reason text.
    bool saveAs(AnnotateState& state, const QUrl& target) override {
        return AnnotateExporter::save(state, target);
    }
    // Synchronous twin of writeOffMain, with the same three ways to fail in the same order:
    // unwritable format, failed encoding, failed write. Only the log title differs, so a change to
    // one sequence usually belongs in the other too.
    std::expected<void, QString> writeImage(const QImage& image, const QUrl& target) override {
        if (!AnnotateSourceWriting::writableFormat(target))
            return std::unexpected(unwritableFormatError());
        const auto bytes = AnnotateSourceWriting::encodedForFile(image, target);
        if (!bytes)
            return std::unexpected(QStringLiteral("the image could not be encoded"));
        const auto written = AnnotateExporter::writeImageData(*bytes, target);
        if (!written) {
            AnnotateExporter::logWriteFailure(QStringLiteral("Editor save failed"), written.error());
            return std::unexpected(written.error().message);
        }
        return {};
    }
    QUrl exportDirectory() override {
        return SandboxFileAccessManager::shared().resolvedExportDirectoryURL();
    }
    // The type is fixed to screenshot, so whether the copy happens is decided by the handler's
    // rule for screenshots, whatever file the URL names.
    void copyEditedCaptureIfEnabled(const QUrl& url) override {
        CaptureServices::postCaptureActionHandler().copyEditedCaptureToClipboardIfEnabled(
            CaptureType::screenshot, url);
    }

    // The clipboard owns the returned object and may replace it once control returns to the event
    // loop. Read it at once and do not store or delete the pointer.
    const QMimeData* clipboardMimeData() override { return QGuiApplication::clipboard()->mimeData(); }
    void copyImageToClipboard(const QImage& image) override { ClipboardHelper::shared().copyImage(image); }
    void copyTextToClipboard(const QString& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        auto* data = new QMimeData;
        data->setText(text);
        // setMimeData takes ownership of the object, which is why it is allocated with new and
        // never deleted here.
        clipboard->setMimeData(data);
    }
    void copyFilesToClipboard(const QList<QUrl>& files) override {
        ClipboardHelper::shared().copyFileURLs(files);
    }
    bool openInDefaultApplication(const QUrl& file) override { return QDesktopServices::openUrl(file); }

    void playSound(const QString& name) override { SoundManager::shared().play(name); }
    void beep() override { QApplication::beep(); }
    // The style is fixed to error, so this is a channel for failures; a success message sent
    // through it would look like one.
    void showToast(const QString& message) override {
        AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter, 4.0,
                                       AppToastVariant::regular, AppToastIconMode::symbol);
    }
};

// Turns the pipeline's nullable session pointer into the optional AnnotateManager takes. A null
// pointer gives nullopt; otherwise the session data is copied, so the result does not depend on
// the pointer's lifetime.
std::optional<AnnotationSessionData> value(const AnnotationSession& session) {
    return session ? std::optional(*session) : std::nullopt;
}

// What the after-capture pipeline hands the editor.
class PipelineAnnotate : public AnnotateManaging {
public:
    void saveSessionData(const AnnotationSession& session, const QUuid& itemID) override {
        // A null session is ignored, not stored as "none": a session saved earlier under this
        // itemID is not cleared by this call.
        if (session)
            AnnotateManager::shared().saveSessionData(*session, itemID);
    }
    void openAnnotation(const QuickAccessItem& item) override {
        AnnotateManager::shared().openAnnotation(item);
    }
    // Unlike saveSessionData, a null session does not stop the call: the file is still opened,
    // with nullopt in place of a session.
    void openAnnotation(const QUrl& url, const AnnotationSession& session) override {
        AnnotateManager::shared().openAnnotation(url, value(session));
    }
};

// The stack's editors (its sidecars go through QuickAccessSessionSidecars); uploads stay with the
// stand-ins.
class QuickAccessEditors : public UnbuiltQuickAccessCollaborators {
public:
    void openAnnotation(const QuickAccessItem& item) override {
        AnnotateManager::shared().openAnnotation(item);
    }
    AnnotationSession sessionData(const QUuid& id) override {
        const auto session = AnnotateManager::shared().getSessionData(id);
        // Wraps a fresh copy in a shared pointer to const, so the holder can keep it after the
        // manager clears or replaces its own entry. No stored session becomes a null pointer.
        return session ? std::make_shared<const AnnotationSessionData>(*session) : nullptr;
    }
    void clearSessionData(const QUuid& id) override { AnnotateManager::shared().clearSessionData(id); }
    void openVideoEditor(const QuickAccessItem& item) override {
        VideoEditorWiring::manager().openEditor(item);
    }
};

} // namespace

namespace AnnotateEditorWiring {

// The setters receive addresses or references, so the three objects are static and outlast this
// call. They are constructed once; running install() again would register the same objects.
void install() {
    static PipelineAnnotate pipeline;
    static QuickAccessEditors editors;
    CaptureServices::setAnnotateManager(&pipeline);
    QuickAccessManager::setEditorCollaborators(&editors);
    static ProcessEditorServices services;
    AnnotateEditorServices::setShared(services);
    // The colours both editors keep; the store itself cannot log.
    ColorPaletteStore::setSharedReport([](const QString& message, const QString& key) {
        // The settings key goes into the log context and not into the message, so the message text
        // stays the same whichever key is affected.
        logWarning(DiagnosticLogCategory::annotate, message, LogContext{{QStringLiteral("key"), key}});
    });
}

} // namespace AnnotateEditorWiring
