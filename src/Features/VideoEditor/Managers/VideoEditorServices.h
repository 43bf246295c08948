#pragma once

#include "Shared/Components/EditorDoor.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Models/QuickAccessItem.h"
#include "VideoEditorSaveServices.h"

#include <QList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class VideoEditorState;

// The answer to the unsaved-changes sheet.
using VideoEditorUnsavedChoice = SheetMessageBox::SaveChoice;

// The editor's sheets and panels, each answering through the door of the window it opens on. The
// application's instance shows window-modal Qt dialogs; tests answer them from a script.
class VideoEditorDialogs {
public:
    virtual ~VideoEditorDialogs() = default;
    virtual void askUnsavedChanges(QWidget* window, EditorAnswer<VideoEditorUnsavedChoice> done) = 0;
    // One movie or GIF file, or none when the panel was cancelled.
    virtual void chooseVideoFile(QWidget* window, EditorAnswer<std::optional<QUrl>> done) = 0;
    // The drop zone's "Invalid File" alert: the file's name, and why it cannot be opened.
    virtual void showInvalidFile(QWidget* window, const QString& fileName, const QString& message,
                                 EditorAnswer<> dismissed) = 0;

    // Window-modal message boxes and the file dialog.
    static VideoEditorDialogs& standard();
};

// Everything the editor windows reach outside the editor: activation, the quick-access stack, the
// annotation editors, and the making of a document. The application wires the process's own.
class VideoEditorServices {
public:
    virtual ~VideoEditorServices() = default;

    // Activation: regular before the first window; the tray again once the last editor is gone.
    virtual void becomeRegularApplication() = 0;
    virtual void revertToAccessoryIfNeeded() = 0;
    // Annotation editor windows keep the application regular.
    virtual bool otherEditorWindowsOpen() = 0;

    virtual QList<QuickAccessItem> quickAccessItems() = 0;
    virtual void pauseCountdownForEditingItem(const QUuid& itemId) = 0;
    virtual void resumeCountdownForEditingItem(const QUuid& itemId) = 0;
    virtual void setWindowOpen(const QUuid& itemId, bool isOpen) = 0;

    // The document of one file, with its preview player.
    virtual std::unique_ptr<VideoEditorState> makeDocument(const QUrl& url,
                                                           std::optional<QUrl> originalURL) = 0;
    // The file opens as a movie with a picture, or as a GIF: the drop zone's last check.
    virtual bool canReadVideo(const QUrl& url) = 0;
    // The file lies in the temporary-captures folder.
    virtual bool isTempFile(const QUrl& url) = 0;
    virtual VideoEditorDialogs& dialogs() = 0;
    // What the save and upload roads reach: the exporter, the export folder, history, cloud.
    virtual VideoEditorSaveServices& saveServices() = 0;
};
