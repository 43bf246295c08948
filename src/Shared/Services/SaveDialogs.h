#pragma once

#include "Shared/Components/EditorDoor.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// The questions of saving an edited image (where to, and whether a cut-out may be flattened), and
// closing the window saved from. Each opens window-modal and answers through the door of the
// window it opens on. Behind this interface so that tests can answer them.
class SaveDialogs {
public:
    struct SavePanelRequest {
        // In the order the panel offers them.
        QStringList mimeTypes;
        QString suggestedName;
        // The folder the panel opens in; the platform's choice when empty.
        QString directory;
    };

    virtual ~SaveDialogs() = default;

    // The save panel over the active window: the chosen file, or nothing when cancelled.
    virtual void runSavePanel(const SavePanelRequest& request, EditorAnswer<std::optional<QUrl>> chosen) = 0;
    // The JPEG warning for a cut-out over `window`: true only for its "Save as JPEG" button.
    virtual void confirmJPEGFlattening(QWidget* window, EditorAnswer<bool> confirmed) = 0;
    // Closes the application's key window.
    virtual void closeKeyWindow() = 0;

    // QFileDialog, QMessageBox and the active window.
    static SaveDialogs& shared();
    // The dialog the shared save panel runs, with the request applied. The typed name gets the
    // extension of the chosen type when it has none.
    // The source file's folder when it still exists, else the export folder.
    static QString initialDirectory(const std::optional<QUrl>& source, const QUrl& exportDirectory);
    static std::unique_ptr<QFileDialog> makeSavePanel(const SavePanelRequest& request,
                                                      QWidget* parent = nullptr);
    // Opens `panel` window-modal over its parent; it deletes itself once answered and hands over the
    // chosen file, or nothing when cancelled.
    static void openAsSheet(QFileDialog* panel, const EditorAnswer<std::optional<QUrl>>& completion);
};
