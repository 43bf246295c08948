/*
 * Stands in for everything a video editor reaches outside itself. FakeVideoEditorServices hands
 * out the scripted dialogs, the save services and new documents, and logs the actions asked of it
 * as strings in `calls`, while the dialogs keep their own log in `asked`. Documents it makes get
 * fake players and point back into this object, so it has to outlive them. Dialog answers arrive
 * synchronously, before the asking method returns, unless no unsaved-changes answer is queued.
 */
#pragma once

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveServices.h"
#include "Features/VideoEditor/Managers/VideoEditorServices.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeVideoEditorPlayer.h"

#include <QCoroTask>
#include <QStringList>
#include <deque>
#include <optional>

// Sheets and panels answered from a script; what was asked is kept in order.
class ScriptedVideoEditorDialogs : public VideoEditorDialogs {
public:
    // Used up from the front, one for each question.
    std::deque<VideoEditorUnsavedChoice> unsavedAnswers;
    // Unset, it reaches the callback as nullopt; unlike the queued answers it is not used up.
    std::optional<QUrl> chosenFile;
    QStringList asked; // "unsaved", "choose", "invalid: <file>: <message>"
    QWidget* lastWindow = nullptr;
    // Keeps an unsaved-changes answer for the test to give later.
    std::function<void(VideoEditorUnsavedChoice)> pendingUnsaved;

    void askUnsavedChanges(QWidget* window, EditorAnswer<VideoEditorUnsavedChoice> done) override {
        asked << QStringLiteral("unsaved");
        lastWindow = window;
        if (unsavedAnswers.empty()) {
            // Only one callback is kept: a second unanswered question replaces the first. The test
            // gives the answer by calling pendingUnsaved itself.
            pendingUnsaved = std::move(done);
            return;
        }
        const auto answer = unsavedAnswers.front();
        // Removed before the callback runs, so a question asked from inside it takes the next
        // answer rather than this one again.
        unsavedAnswers.pop_front();
        done(answer);
    }
    void chooseVideoFile(QWidget* window, EditorAnswer<std::optional<QUrl>> done) override {
        asked << QStringLiteral("choose");
        lastWindow = window;
        done(chosenFile);
    }
    void showInvalidFile(QWidget* window, const QString& fileName, const QString& message,
                         EditorAnswer<> dismissed) override {
        asked << QStringLiteral("invalid: %1: %2").arg(fileName, message);
        lastWindow = window;
        dismissed();
    }
};

// Save services with the real exporter and sheets for roads without a card, history or cloud:
// uploads fail and the rest does nothing.
class InertVideoEditorSaveServices : public VideoEditorExportingSaveServices {
public:
    // Independent of FakeVideoEditorServices::tempFile: changing that predicate does not change
    // this answer.
    bool isTempFile(const QUrl&) override { return false; }
    std::optional<QUrl> ensureExportDirectory(const QString&) override { return std::nullopt; }
    void deleteRecordingMetadata(const QUrl&) override {}
    void updateHistoryFilePath(const QString&, const QString&) override {}
    void copyEditedRecordingIfEnabled(const QUrl&) override {}
    QCoro::Task<void> refreshItemThumbnail(QUuid) override { co_return; }
    void dismissCard(const QUuid&) override {}
    void setCloudURL(const QUuid&, const QUrl&, const QString&) override {}
    void markCloudStale(const QUuid&) override {}
    bool isCloudStale(const QUuid&) override { return false; }
    bool isCloudConfigured() override { return false; }
    bool canUploadToCloud() override { return false; }
    bool isCloudUploadActionEnabled() override { return false; }
    QCoro::Task<std::expected<Upload, QString>> upload(QUrl, std::optional<QString>,
                                                       std::stop_token) override {
        // The failure comes back as an error value, not an exception, so callers run their
        // ordinary error path.
        co_return std::unexpected(QStringLiteral("No cloud storage in this test"));
    }
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString) override {
        co_return std::unexpected(QStringLiteral("No cloud storage in this test"));
    }
    void copyTextToClipboard(const QString&) override {}
    void revealItem(const QUrl&) override {}
    void playSound(const QString&) override {}
};

// The stack, activation and documents of an editor under test: documents play on a fake player,
// and every call to the outside is written down in order ("regular", "accessory", "pause <id>"…).
class FakeVideoEditorServices : public VideoEditorServices {
public:
    QList<QuickAccessItem> items;
    bool annotationEditorsOpen = false;
    QStringList calls;
    ScriptedVideoEditorDialogs scriptedDialogs;
    UserDefaults defaults{QString()};
    std::function<bool(const QUrl&)> tempFile = [](const QUrl&) { return false; };
    // Borrowed pointers in order of creation. Each player belongs to whoever received it from
    // makePlayer, so an entry is valid only while that owner keeps the player.
    std::vector<FakeVideoEditorPlayer*> players;

    void becomeRegularApplication() override { calls << QStringLiteral("regular"); }
    void revertToAccessoryIfNeeded() override { calls << QStringLiteral("accessory"); }
    bool otherEditorWindowsOpen() override { return annotationEditorsOpen; }
    QList<QuickAccessItem> quickAccessItems() override { return items; }
    void pauseCountdownForEditingItem(const QUuid& id) override {
        calls << QStringLiteral("pause ") + text(id);
    }
    void resumeCountdownForEditingItem(const QUuid& id) override {
        calls << QStringLiteral("resume ") + text(id);
    }
    void setWindowOpen(const QUuid& id, bool isOpen) override {
        // Logged as, for example, "windowOpen <id> true", with the id in the form text() gives.
        calls << QStringLiteral("windowOpen %1 %2").arg(text(id), isOpen ? "true" : "false");
    }
    std::unique_ptr<VideoEditorState> makeDocument(const QUrl& url,
                                                   std::optional<QUrl> originalURL) override {
        // Only the file name is logged: a URL ending in "/clips/a.mp4" gives "document a.mp4".
        calls << QStringLiteral("document ") + url.fileName();
        VideoEditorState::Dependencies deps;
        deps.url = url;
        deps.originalURL = originalURL;
        // Every document starts without recording metadata, whatever its URL.
        deps.loadRecordingMetadata = [](const QUrl&) { return std::optional<RecordingMetadata>(); };
        // Captures `this` and may run after makeDocument has returned, so the services must still
        // exist whenever a player is made.
        deps.makePlayer = [this](const QUrl&) -> std::unique_ptr<VideoEditorPlayer> {
            auto player = std::make_unique<FakeVideoEditorPlayer>();
            // The raw pointer is noted before ownership leaves with the return, which lets a test
            // drive the player later.
            players.push_back(player.get());
            return player;
        };
        // Shared by all documents made here, so a setting written through one is visible to the
        // others.
        deps.defaults = &defaults;
        // Reports success without moving anything.
        deps.moveMetadataAssociation = [](const QUrl&, const QUrl&) -> std::expected<void, QString> {
            return {};
        };
        // The first callback answers nullopt immediately; the second returns the image it was
        // given unchanged, ignoring the number.
        deps.backgroundImages = VideoEditorBackgroundImages::Dependencies{
            [](const QUrl&, auto done) { done(std::nullopt); },
            [](const QImage& image, double) { return std::optional(image); }};
        return std::make_unique<VideoEditorState>(std::move(deps));
    }
    bool isTempFile(const QUrl& url) override { return tempFile(url); }
    std::function<bool(const QUrl&)> readable = [](const QUrl&) { return true; };
    bool canReadVideo(const QUrl& url) override { return readable(url); }
    VideoEditorDialogs& dialogs() override { return scriptedDialogs; }
    InertVideoEditorSaveServices inertSave;
    VideoEditorSaveServices* saveDouble = nullptr; // a test's own; inert when unset
    // Chosen anew on each call, so setting saveDouble takes effect from the next request. The
    // pointer is not owned and must stay valid while it is set.
    VideoEditorSaveServices& saveServices() override { return saveDouble ? *saveDouble : inertSave; }

    // Upper case without braces. Expected log entries have to be built the same way, since QUuid's
    // own toString() gives lower case.
    static QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
};
