#pragma once

#include "Shared/Models/QuickAccessItem.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

class VideoEditorServices;
class VideoEditorWindowController;

// The one way into the video editor. It keeps at most one window per quick-access item, one per
// file (by its canonical path: a link or a "." in the path reaches the same editor) and one empty
// editor, and brings an open window forward instead of opening a second. The application is
// regular while any editor is open; when the last closes it goes back to the tray unless an
// annotation editor is still open. An editor holding a quick-access item pauses its countdown.
// Main thread.
class VideoEditorManager : public QObject {
    Q_OBJECT
public:
    explicit VideoEditorManager(VideoEditorServices& services, QObject* parent = nullptr);
    ~VideoEditorManager() override;

    void openEditor(const QuickAccessItem& item);
    // A file that is no movie, video or GIF, or that is gone, opens nothing.
    void openEditor(const QUrl& url, const std::optional<QUrl>& originalURL = std::nullopt);
    void openEmptyEditor();

    bool hasOpenWindows() const {
        return !m_windowControllers.isEmpty() || !m_urlWindowControllers.isEmpty() || m_emptyWindowController;
    }
    // The registry's key of a file: its canonical path, or its absolute path while it does not exist.
    static QString fileKey(const QUrl& url);

    // The open controllers, for the application's checks and tests.
    VideoEditorWindowController* controllerForItem(const QUuid& id) const {
        return m_windowControllers.value(id);
    }
    VideoEditorWindowController* controllerForFile(const QUrl& url) const {
        return m_urlWindowControllers.value(fileKey(url));
    }
    VideoEditorWindowController* emptyController() const { return m_emptyWindowController; }
    int openWindowCount() const;
    QList<VideoEditorWindowController*> controllers() const;

private:
    void becomeAccessoryAppIfNeeded();
    void handleVideoLoaded(const QUrl& url, const std::optional<QUrl>& originalURL,
                           VideoEditorWindowController* from);

    VideoEditorServices& m_services;
    QHash<QUuid, VideoEditorWindowController*> m_windowControllers;
    QHash<QString, VideoEditorWindowController*> m_urlWindowControllers;
    VideoEditorWindowController* m_emptyWindowController = nullptr;
};
