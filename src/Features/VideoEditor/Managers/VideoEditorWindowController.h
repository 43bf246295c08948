#pragma once

#include "Services/Activation/UnsavedEditors.h"
#include "Shared/Models/QuickAccessItem.h"
#include "VideoEditorWindow.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class VideoEditorEmptyStateView;
class VideoEditorMainView;
class VideoEditorSaveFlow;
class VideoEditorServices;
class VideoEditorState;

// One video editor window and its document: for a quick-access capture, for a movie or GIF file,
// or an empty drop zone waiting for a file. It fills the window, keeps the edited mark in step with
// the document and asks before closing unsaved edits. The save flows live beside it in
// VideoEditorWindowControllerSave.cpp. Main thread.
class VideoEditorWindowController : public QObject {
    Q_OBJECT
public:
    VideoEditorWindowController(const QuickAccessItem& item, VideoEditorServices& services,
                                QObject* parent = nullptr);
    VideoEditorWindowController(const QUrl& url, std::optional<QUrl> originalURL,
                                VideoEditorServices& services, QObject* parent = nullptr);
    // The drop zone.
    explicit VideoEditorWindowController(VideoEditorServices& services, QObject* parent = nullptr);
    ~VideoEditorWindowController() override;

    // Set by the registry on the drop zone: the file to edit and where the user's file lies.
    std::function<void(const QUrl& url, const std::optional<QUrl>& originalURL)> onVideoLoaded;

    VideoEditorWindow* window() const;
    // None for the drop zone.
    VideoEditorState* state() const { return m_state.get(); }
    VideoEditorMainView* mainView() const { return m_mainView; }
    // None for the drop zone.
    VideoEditorSaveFlow* saveFlow() const { return m_saveFlow.get(); }
    VideoEditorEmptyStateView* emptyStateView() const { return m_emptyView; }
    std::optional<QUuid> quickAccessItemID() const { return m_quickAccessItemID; }
    std::optional<QUrl> sourceURL() const { return m_sourceURL; }

    // Raises the window and gives it the keyboard.
    void showWindow();

    // The primary button's action (Save or Convert).
    void showSaveConfirmation();
    // The Cancel button: asks first when there are unsaved edits.
    void handleCancel();
    // Closes without asking; unsaved edits are dropped.
    void forceClose();

Q_SIGNALS:
    // The window is closing (by any road); the registry lets the controller go.
    void windowWillClose();

private:
    void createWindow();
    void setupContent();
    void setupEmptyContent();
    void bindDocumentEditedState();
    bool windowShouldClose();
    void showUnsavedChangesAlert();
    // Closes once nothing runs: asks first when there are unsaved edits.
    void closeAskingAboutEdits();
    void handleWindowWillClose();

    VideoEditorServices& m_services;
    std::optional<QUuid> m_quickAccessItemID;
    std::optional<QUrl> m_sourceURL;
    std::unique_ptr<VideoEditorState> m_state;
    QPointer<VideoEditorWindow> m_window;
    VideoEditorMainView* m_mainView = nullptr;
    VideoEditorEmptyStateView* m_emptyView = nullptr;
    bool m_askingToClose = false;
    // Its entry in the registry of unsaved editors (none for the drop zone); a child of this.
    QPointer<UnsavedEditor> m_unsavedEntry;
    // After the document: it goes first.
    std::unique_ptr<VideoEditorSaveFlow> m_saveFlow;
};
