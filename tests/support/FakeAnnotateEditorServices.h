/*
 * Replaces what the annotate editor reaches outside itself: its sheets, the cloud, and the
 * services for files, clipboard, cards and sounds. Calls are mostly logged as short strings in
 * order, and the fields a test sets beforehand decide whether they succeed. Most sheets stay open
 * until the test answers them, whereas renders, writes and uploads finish within the call. The
 * services object owns the scripted dialogs and the cloud and hands both to the editor; the cloud
 * keeps its own log, so the order between the two logs is not recorded.
 */
#pragma once

#include "Features/Annotate/Managers/AnnotateEditorDialogs.h"
#include "Features/Annotate/Managers/AnnotateEditorServices.h"
#include "Features/Annotate/Services/AnnotateSourceWriting.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Shared/Models/QuickAccessCloudUploading.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <memory>

// Holds each sheet's completion until the test answers it, and records what was asked.
class ScriptedAnnotateEditorDialogs : public AnnotateEditorDialogs {
public:
    // Oldest sheet first, one entry for each still unanswered, so the size of a queue tells how
    // many such sheets are open.
    std::deque<std::function<void(UnsavedChangesChoice)>> unsavedChanges;
    std::deque<std::function<void(CombineSaveChoice)>> combineSaves;
    std::deque<std::function<void(ClipboardPromptAnswer)>> clipboardPrompts;
    std::deque<std::function<void(std::optional<QUrl>)>> savePanels;
    // Keeps each request after its panel is answered, while the queue above shrinks, so the
    // indexes of the two match only until the first answer.
    std::vector<SaveDialogs::SavePanelRequest> savePanelRequests;
    int saveFailures = 0;
    bool acceptsFlattening = true;
    int flatteningQuestions = 0;

    void askUnsavedChanges(QWidget*, EditorAnswer<UnsavedChangesChoice> completion) override {
        unsavedChanges.push_back(std::move(completion));
    }
    void askCombineSave(QWidget*, EditorAnswer<CombineSaveChoice> completion) override {
        combineSaves.push_back(std::move(completion));
    }
    void askClipboardImage(QWidget*, EditorAnswer<ClipboardPromptAnswer> completion) override {
        clipboardPrompts.push_back(std::move(completion));
    }
    void runSavePanel(QWidget*, const SaveDialogs::SavePanelRequest& request,
                      EditorAnswer<std::optional<QUrl>> completion) override {
        savePanelRequests.push_back(request);
        savePanels.push_back(std::move(completion));
    }
    void showSaveFailed(QWidget*, EditorAnswer<> answered) override {
        ++saveFailures;
        // There is nothing to choose, so the sheet counts as closed at once and the editor's
        // follow-up runs before this call returns.
        answered();
    }
    std::deque<std::function<void(bool)>> cloudOverwrites;
    std::vector<CloudOverwriteContext> cloudOverwriteContexts;
    int cloudNotConfigured = 0;
    std::deque<std::function<void(bool)>> deletes;
    QStringList deleteNames;
    std::deque<std::function<void(QList<QUrl>)>> addImagePanels;
    void askCloudOverwrite(QWidget*, CloudOverwriteContext context, EditorAnswer<bool> completion) override {
        cloudOverwriteContexts.push_back(context);
        cloudOverwrites.push_back(std::move(completion));
    }
    void showCloudNotConfigured(QWidget*, EditorAnswer<> dismissed) override {
        ++cloudNotConfigured;
        dismissed();
    }
    void askDeleteImage(QWidget*, const QString& fileName, EditorAnswer<bool> completion) override {
        deleteNames << fileName;
        deletes.push_back(std::move(completion));
    }
    void runAddImagesPanel(QWidget*, EditorAnswer<QList<QUrl>> completion) override {
        addImagePanels.push_back(std::move(completion));
    }
    void confirmJPEGFlattening(QWidget*, EditorAnswer<bool> completion) override {
        ++flatteningQuestions;
        // Answered inside the call from the preset field, so this question is not queued; set the
        // field before the editor asks.
        completion(acceptsFlattening);
    }

    // Answers the oldest open sheet; the queue must not be empty. T is deduced from both
    // arguments, so the value needs the queue's exact type: a save panel takes a
    // std::optional<QUrl>, not a plain QUrl.
    template <typename T> static void answer(std::deque<std::function<void(T)>>& sheets, T value) {
        auto completion = std::move(sheets.front());
        // Removed before it runs, because the completion may open another sheet of the same kind.
        // With one sheet waiting, the queue then holds just the new one afterwards.
        sheets.pop_front();
        completion(value);
    }
};

// The cloud as the editor sees it: each upload answers with the next scripted result, or waits
// until the test releases it.
class FakeEditorCloud : public QuickAccessCloudUploading {
public:
    bool configured = true;
    QStringList events;
    std::deque<std::expected<QuickAccessCloudUploadResult, QString>> results;
    bool canUpload() const override { return configured; }
    // Readiness changes reach the watchers when the test calls `readinessChanged`.
    void watchReadiness(QObject* context, std::function<void()> changed) override {
        // The QPointer turns null when the context is destroyed, so a notification after that
        // skips the callback instead of running it on a dead object.
        watchers.emplace_back(QPointer<QObject>(context), std::move(changed));
    }
    // Changing `configured` notifies nobody by itself; set it first, then call this. The callbacks
    // run while the list is being walked, so they must not register further watchers.
    void readinessChanged() {
        for (const auto& [context, changed] : watchers)
            if (context)
                changed();
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
    // The bytes of each uploaded file, read as the upload starts, by its name.
    QHash<QString, QByteArray> uploadedBytes;
    QStringList uploadedPaths;
    QCoro::Task<std::expected<QuickAccessCloudUploadResult, QString>> upload(QUrl file) override {
        // The body never suspends and a QCoro task starts eagerly, so the log entry and the result
        // exist by the time the caller gets the task.
        events << QStringLiteral("upload:") + file.fileName();
        uploadedPaths << file.toLocalFile();
        // Read now because the editor may rewrite or delete the file later. A second upload of the
        // same name replaces these bytes, while uploadedPaths keeps both; a file that cannot be
        // opened leaves no entry.
        if (QFile f(file.toLocalFile()); f.open(QIODevice::ReadOnly))
            uploadedBytes.insert(file.fileName(), f.readAll());
        // Each upload uses up one result, so a test must queue as many as it expects; one too many
        // gets this error.
        if (results.empty())
            co_return std::unexpected(QStringLiteral("no answer scripted"));
        auto result = results.front();
        results.pop_front();
        co_return result;
    }
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) override {
        events << QStringLiteral("delete:") + key;
        co_return std::expected<void, QString>{};
    }
};

// The editor's outside world as a log of effects in order: "thumbnail:quick", "render",
// "thumbnail:full:<generation>", "cloudStale", "write:<file>", "persist:<file>", "copyEdited:<file>",
// "toast:<text>"… Renders and writes answer at once with what the fields say.
class FakeAnnotateEditorServices : public AnnotateEditorServices {
public:
    // Held by reference and shared with the shortcut manager, so the defaults must outlive this
    // object.
    explicit FakeAnnotateEditorServices(UserDefaults& defaults)
        : m_defaults(defaults), m_shortcuts(defaults) {}

    QStringList events;
    QList<QuickAccessItem> items;
    QHash<QString, AnnotationSessionData> sidecars; // by local path
    int sidecarLoads = 0;
    // Answers shouldPersist only; a direct call to persistSession stores the session whatever this
    // says.
    bool persists = true;
    bool rendersImage = true;
    std::optional<QString> writeError;
    QHash<QString, QImage> written; // by local path
    bool writesFiles = false;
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
        // The flag is logged as a number: "windowOpen:1" or "windowOpen:0".
        events << QStringLiteral("windowOpen:%1").arg(isOpen);
    }
    void pauseCountdownForEditingItem(const QUuid&) override { events << QStringLiteral("pause"); }
    void resumeCountdownForEditingItem(const QUuid&) override { events << QStringLiteral("resume"); }
    // One counter serves all items, so the first call gives 1 and the numbers also rise across
    // different cards.
    quint64 nextThumbnailGeneration(const QUuid&) override { return ++generation; }
    void updateItemThumbnail(const QUuid&, const QImage&, const std::optional<QImage>& fullRes,
                             std::optional<quint64> g) override {
        // A logged generation of 0 means that none was passed, since the counter hands out numbers
        // from 1.
        events << (fullRes ? QStringLiteral("thumbnail:full:%1").arg(g.value_or(0))
                           : QStringLiteral("thumbnail:quick"));
    }
    void markCloudStale(const QUuid&) override { events << QStringLiteral("cloudStale"); }
    void dismissCard(const QUuid&) override { events << QStringLiteral("dismissCard"); }
    void removeItem(const QUuid&) override { events << QStringLiteral("removeItem"); }
    void setCloudURL(const QUuid&, const QUrl& url, const QString& key) override {
        // Both values go into one arg call, which fills the markers in a single pass. With two
        // chained calls, a "%2F" inside the URL would be taken for the second marker.
        events << QStringLiteral("cardLink:%1:%2").arg(url.toString(), key);
    }
    FakeEditorCloud fakeCloud;
    bool uploadActionEnabled = true;
    std::optional<QString> trashError;
    QuickAccessCloudUploading& cloud() override { return fakeCloud; }
    bool cloudUploadActionEnabled() override { return uploadActionEnabled; }
    AnnotateShortcutManager& shortcuts() override { return m_shortcuts; }
    void removeHistoryRows(const QString& path) override {
        events << QStringLiteral("history:") + QFileInfo(path).fileName();
    }
    void deleteSession(const QUrl& url) override { events << QStringLiteral("deleteSession:") + name(url); }
    std::expected<void, QString> moveToTrash(const QString& path) override {
        // Logged before the scripted error is checked, so a failed attempt shows too. The file
        // itself is not touched.
        events << QStringLiteral("trash:") + QFileInfo(path).fileName();
        if (trashError)
            return std::unexpected(*trashError);
        return {};
    }

    std::optional<AnnotationSessionData> loadSession(const QUrl& url) override {
        // Counts misses as well, so a test can tell that the editor looked even when no session
        // was found.
        ++sidecarLoads;
        const auto it = sidecars.constFind(url.toLocalFile());
        return it == sidecars.constEnd() ? std::nullopt : std::optional(*it);
    }
    bool shouldPersist(const QUrl&) override { return persists; }
    bool persistSession(const AnnotationSessionData& s, const QUrl& url) override {
        events << QStringLiteral("persist:") + name(url);
        // Kept under the local path, so a later loadSession for the same file returns what was
        // saved here.
        sidecars.insert(url.toLocalFile(), s);
        return true;
    }
    QCoro::Task<bool> persistSessionOffMain(AnnotationSessionData s, QUrl url) override {
        // Goes through the direct variant and logs the same "persist:" event, so the log does not
        // tell the two apart.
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
        // Unlike persisting, the two kinds of image write can be told apart: "write:" here,
        // "writeNow:" for the direct call.
        events << QStringLiteral("write:") + name(url);
        co_return store(image, url);
    }
    bool saveAs(AnnotateState&, const QUrl& url) override {
        events << QStringLiteral("saveAs:") + name(url);
        // Reports success without producing a file or an entry in `written`; only writeError makes
        // it fail.
        return !writeError;
    }
    std::expected<void, QString> writeImage(const QImage& image, const QUrl& url) override {
        events << QStringLiteral("writeNow:") + name(url);
        return store(image, url);
    }
    QUrl exportFolder;
    QUrl exportDirectory() override { return exportFolder; }
    void copyEditedCaptureIfEnabled(const QUrl& url) override {
        events << QStringLiteral("copyEdited:") + name(url);
    }
    // The fake keeps ownership, so the pointer is valid only until the test replaces the
    // clipboard; it is null while none is set. The copy functions below only log and do not change
    // what this returns.
    const QMimeData* clipboardMimeData() override { return clipboard.get(); }
    void copyImageToClipboard(const QImage&) override { events << QStringLiteral("clipboard"); }
    void copyTextToClipboard(const QString& text) override {
        events << QStringLiteral("clipboardText:") + text;
    }
    void copyFilesToClipboard(const QList<QUrl>& files) override {
        events << QStringLiteral("clipboardFiles:%1").arg(files.size());
    }
    bool openInDefaultApplication(const QUrl&) override {
        events << QStringLiteral("openDefault");
        return true;
    }
    void playSound(const QString& sound) override { events << QStringLiteral("sound:") + sound; }
    void beep() override { ++beeps; }
    void showToast(const QString& message) override { events << QStringLiteral("toast:") + message; }

private:
    static QString name(const QUrl& url) { return url.fileName(); }
    // As the application's writer: only in the format of the file's extension, and onto the disk
    // when the test asks for real files.
    std::expected<void, QString> store(const QImage& image, const QUrl& url) {
        // Checked first, so a scripted failure leaves neither a file nor an entry in `written`.
        if (writeError)
            return std::unexpected(*writeError);
        // Encoded even when nothing goes to the disk, so an extension the writer cannot handle
        // fails in either mode.
        const auto bytes = AnnotateSourceWriting::encodedForFile(image, url);
        if (!bytes)
            return std::unexpected(QStringLiteral("the editor cannot write this file's format"));
        if (writesFiles) {
            QFile file(url.toLocalFile());
            // A short write counts as a failure too, not just a file that cannot be opened.
            if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
                return std::unexpected(file.errorString());
        }
        // Reached only after success, so the map holds just the images whose write worked, the
        // latest for each path.
        written.insert(url.toLocalFile(), image);
        return {};
    }
    std::optional<QImage> rendered() const {
        if (!rendersImage)
            return std::nullopt;
        // The same red 40 by 30 image whatever the editor's state, so a test can recognise a
        // render by its size and colour but not check its content.
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }
    UserDefaults& m_defaults;
    AnnotateShortcutManager m_shortcuts;
};
