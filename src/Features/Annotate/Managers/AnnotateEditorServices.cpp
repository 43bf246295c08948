#include "AnnotateEditorServices.h"

#include "AnnotateEditorDialogs.h"
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/Services/AnnotationSessionStore.h"
#include "Features/Annotate/State/AnnotateSaving.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Shared/Services/SoundManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroFuture>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace {

class ProcessEditorServices : public AnnotateEditorServices {
public:
    UserDefaults& defaults() override { return UserDefaults::standard(); }
    AnnotateEditorDialogs& dialogs() override { return AnnotateEditorDialogs::shared(); }
    bool hasScreens() override { return !QGuiApplication::screens().isEmpty(); }

    void becomeRegularApplication() override {
        auto& activation = ApplicationActivation::shared();
        if (activation.activationPolicy() != ActivationPolicy::regular)
            activation.setActivationPolicy(ActivationPolicy::regular);
    }
    void revertToAccessoryIfNeeded() override {
        ApplicationActivation::shared().revertActivationPolicyToAccessoryIfNeeded(nullptr);
    }
    // No video editor in this build.
    bool otherEditorWindowsOpen() override { return false; }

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
    void updateItemThumbnail(const QUuid& id, const QImage& thumbnail, const std::optional<QImage>& fullRes,
                             std::optional<quint64> generation) override {
        QuickAccessManager::shared().updateItemThumbnail(id, thumbnail, fullRes, generation);
    }
    void markCloudStale(const QUuid& id) override { QuickAccessManager::shared().markCloudStale(id); }
    void dismissCard(const QUuid& id) override { QuickAccessManager::shared().dismissCard(id); }

    std::optional<AnnotationSessionData> loadSession(const QUrl& url) override {
        return AnnotationSessionStore::shared().load(url);
    }
    bool shouldPersist(const QUrl& url) override {
        return AnnotationSessionStore::shared().shouldPersist(url);
    }
    bool persistSession(const AnnotationSessionData& session, const QUrl& url) override {
        return AnnotationSessionStore::shared().persist(session, url);
    }
    QCoro::Task<bool> persistSessionOffMain(AnnotationSessionData session, QUrl url) override {
        QFuture<bool> future = AnnotationSessionStore::shared().persistOffMain(session, url);
        const bool ok = co_await future;
        co_return ok;
    }

    QCoro::Task<std::optional<QImage>> renderOffMain(AnnotateRenderSnapshot snapshot) override {
        auto job = QtConcurrent::run(
            [snapshot = std::move(snapshot)] { return AnnotateExporter::renderFinalImage(snapshot); });
        std::optional<QImage> image = co_await job;
        co_return image;
    }
    std::optional<QImage> render(AnnotateState& state) override {
        return AnnotateExporter::renderFinalImage(state);
    }
    QCoro::Task<std::expected<void, QString>> writeOffMain(QImage image, QUrl target) override {
        const QString extension = QFileInfo(target.toLocalFile()).suffix();
        auto encoding = QtConcurrent::run(
            [image = std::move(image), extension] { return AnnotateExporter::imageData(image, extension); });
        const std::optional<QByteArray> bytes = co_await encoding;
        if (!bytes)
            co_return std::unexpected(QStringLiteral("the image could not be encoded"));
        const auto written = AnnotateExporter::writeImageData(*bytes, target);
        if (!written) {
            AnnotateExporter::logWriteFailure(QStringLiteral("Background save failed"), written.error());
            co_return std::unexpected(written.error().message);
        }
        co_return std::expected<void, QString>{};
    }
    bool saveAs(AnnotateState& state, const QUrl& target) override {
        return AnnotateExporter::save(state, target);
    }
    void copyEditedCaptureIfEnabled(const QUrl& url) override {
        if (editedCaptureCopier)
            editedCaptureCopier(url);
    }

    const QMimeData* clipboardMimeData() override { return QGuiApplication::clipboard()->mimeData(); }
    void copyImageToClipboard(const QImage& image) override { ClipboardHelper::shared().copyImage(image); }

    void playSound(const QString& name) override { SoundManager::shared().play(name); }
    void beep() override { QApplication::beep(); }
    void showToast(const QString& message) override {
        AppToastManager::shared().show(message, AppToastStyle::error, AppToastPosition::bottomCenter, 4.0,
                                       AppToastVariant::regular, AppToastIconMode::symbol);
    }

    std::function<void(const QUrl&)> editedCaptureCopier;
};

ProcessEditorServices& processServices() {
    static ProcessEditorServices instance;
    return instance;
}

} // namespace

AnnotateEditorServices& AnnotateEditorServices::shared() {
    return processServices();
}

void AnnotateEditorServices::setEditedCaptureCopier(std::function<void(const QUrl&)> copier) {
    processServices().editedCaptureCopier = std::move(copier);
}
