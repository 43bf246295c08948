#pragma once

#include "Features/Annotate/Managers/AnnotateEditorDialogs.h"
#include "Features/Annotate/Managers/AnnotateEditorServices.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QHash>
#include <QMimeData>
#include <QStringList>
#include <deque>
#include <memory>

// Holds each sheet's completion until the test answers it, and records what was asked.
class ScriptedAnnotateEditorDialogs : public AnnotateEditorDialogs {
public:
    std::deque<std::function<void(UnsavedChangesChoice)>> unsavedChanges;
    std::deque<std::function<void(CombineSaveChoice)>> combineSaves;
    std::deque<std::function<void(ClipboardPromptAnswer)>> clipboardPrompts;
    std::deque<std::function<void(std::optional<QUrl>)>> savePanels;
    std::vector<AnnotateSaveDialogs::SavePanelRequest> savePanelRequests;
    int saveFailures = 0;
    bool acceptsFlattening = true;
    int flatteningQuestions = 0;

    void askUnsavedChanges(QWidget*, std::function<void(UnsavedChangesChoice)> completion) override {
        unsavedChanges.push_back(std::move(completion));
    }
    void askCombineSave(QWidget*, std::function<void(CombineSaveChoice)> completion) override {
        combineSaves.push_back(std::move(completion));
    }
    void askClipboardImage(QWidget*, std::function<void(ClipboardPromptAnswer)> completion) override {
        clipboardPrompts.push_back(std::move(completion));
    }
    void runSavePanel(QWidget*, const AnnotateSaveDialogs::SavePanelRequest& request,
                      std::function<void(std::optional<QUrl>)> completion) override {
        savePanelRequests.push_back(request);
        savePanels.push_back(std::move(completion));
    }
    void showSaveFailed(QWidget*) override { ++saveFailures; }
    bool confirmJPEGFlattening() override {
        ++flatteningQuestions;
        return acceptsFlattening;
    }

    template <typename T> static void answer(std::deque<std::function<void(T)>>& sheets, T value) {
        auto completion = std::move(sheets.front());
        sheets.pop_front();
        completion(value);
    }
};

// The editor's outside world as a log of effects in order: "thumbnail:quick", "render",
// "thumbnail:full:<generation>", "cloudStale", "write:<file>", "persist:<file>", "copyEdited:<file>",
// "toast:<text>"… Renders and writes answer at once with what the fields say.
class FakeAnnotateEditorServices : public AnnotateEditorServices {
public:
    explicit FakeAnnotateEditorServices(UserDefaults& defaults) : m_defaults(defaults) {}

    QStringList events;
    QList<QuickAccessItem> items;
    QHash<QString, AnnotationSessionData> sidecars; // by local path
    int sidecarLoads = 0;
    bool persists = true;
    bool rendersImage = true;
    std::optional<QString> writeError;
    QHash<QString, QImage> written; // by local path
    std::unique_ptr<QMimeData> clipboard;
    ScriptedAnnotateEditorDialogs scriptedDialogs;
    quint64 generation = 0;
    int beeps = 0;
    bool screens = true;

    UserDefaults& defaults() override { return m_defaults; }
    AnnotateEditorDialogs& dialogs() override { return scriptedDialogs; }
    bool hasScreens() override { return screens; }
    void becomeRegularApplication() override { events << QStringLiteral("regular"); }
    void revertToAccessoryIfNeeded() override { events << QStringLiteral("accessory"); }
    bool otherEditorWindowsOpen() override { return false; }

    QList<QuickAccessItem> quickAccessItems() override { return items; }
    void setWindowOpen(const QUuid&, bool isOpen) override {
        events << QStringLiteral("windowOpen:%1").arg(isOpen);
    }
    void pauseCountdownForEditingItem(const QUuid&) override { events << QStringLiteral("pause"); }
    void resumeCountdownForEditingItem(const QUuid&) override { events << QStringLiteral("resume"); }
    quint64 nextThumbnailGeneration(const QUuid&) override { return ++generation; }
    void updateItemThumbnail(const QUuid&, const QImage&, const std::optional<QImage>& fullRes,
                             std::optional<quint64> g) override {
        events << (fullRes ? QStringLiteral("thumbnail:full:%1").arg(g.value_or(0))
                           : QStringLiteral("thumbnail:quick"));
    }
    void markCloudStale(const QUuid&) override { events << QStringLiteral("cloudStale"); }
    void dismissCard(const QUuid&) override { events << QStringLiteral("dismissCard"); }

    std::optional<AnnotationSessionData> loadSession(const QUrl& url) override {
        ++sidecarLoads;
        const auto it = sidecars.constFind(url.toLocalFile());
        return it == sidecars.constEnd() ? std::nullopt : std::optional(*it);
    }
    bool shouldPersist(const QUrl&) override { return persists; }
    bool persistSession(const AnnotationSessionData& s, const QUrl& url) override {
        events << QStringLiteral("persist:") + name(url);
        sidecars.insert(url.toLocalFile(), s);
        return true;
    }
    QCoro::Task<bool> persistSessionOffMain(AnnotationSessionData s, QUrl url) override {
        co_return persistSession(s, url);
    }
    QCoro::Task<std::optional<QImage>> renderOffMain(AnnotateRenderSnapshot) override {
        events << QStringLiteral("render");
        co_return rendered();
    }
    std::optional<QImage> render(AnnotateState&) override {
        events << QStringLiteral("render");
        return rendered();
    }
    QCoro::Task<std::expected<void, QString>> writeOffMain(QImage image, QUrl url) override {
        events << QStringLiteral("write:") + name(url);
        if (writeError)
            co_return std::unexpected(*writeError);
        written.insert(url.toLocalFile(), image);
        co_return std::expected<void, QString>{};
    }
    bool saveAs(AnnotateState&, const QUrl& url) override {
        events << QStringLiteral("saveAs:") + name(url);
        return !writeError;
    }
    void copyEditedCaptureIfEnabled(const QUrl& url) override {
        events << QStringLiteral("copyEdited:") + name(url);
    }
    const QMimeData* clipboardMimeData() override { return clipboard.get(); }
    void copyImageToClipboard(const QImage&) override { events << QStringLiteral("clipboard"); }
    void playSound(const QString& sound) override { events << QStringLiteral("sound:") + sound; }
    void beep() override { ++beeps; }
    void showToast(const QString& message) override { events << QStringLiteral("toast:") + message; }

private:
    static QString name(const QUrl& url) { return url.fileName(); }
    std::optional<QImage> rendered() const {
        if (!rendersImage)
            return std::nullopt;
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }
    UserDefaults& m_defaults;
};
