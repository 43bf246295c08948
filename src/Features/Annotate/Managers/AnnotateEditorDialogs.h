#pragma once

#include "Shared/Components/SheetMessageBox.h"

#include "Shared/Services/SaveDialogs.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// The sheets of an editor window: each opens window-modal on the editor and answers through its
// completion, an answer of the window's door, so the window keeps painting while it is up and a
// close asked meanwhile waits for it. Behind this interface so tests can answer.
class AnnotateEditorDialogs {
public:
    using UnsavedChangesChoice = SheetMessageBox::SaveChoice;
    enum class CombineSaveChoice { saveToFile, copyToClipboard, cancel };
    struct ClipboardPromptAnswer {
        bool load = false;
        bool dontAskAgain = false;
    };

    virtual ~AnnotateEditorDialogs() = default;

    virtual void askUnsavedChanges(QWidget* window, EditorAnswer<UnsavedChangesChoice> completion) = 0;
    virtual void askCombineSave(QWidget* window, EditorAnswer<CombineSaveChoice> completion) = 0;
    virtual void askClipboardImage(QWidget* window, EditorAnswer<ClipboardPromptAnswer> completion) = 0;
    // The save panel as a sheet: the chosen file, or nothing when cancelled.
    virtual void runSavePanel(QWidget* window, const SaveDialogs::SavePanelRequest& request,
                              EditorAnswer<std::optional<QUrl>> completion) = 0;
    // "Save Failed"; `answered` runs once it is dismissed.
    virtual void showSaveFailed(QWidget* window, EditorAnswer<> answered) = 0;
    enum class CloudOverwriteContext { save, reupload };
    // "Overwrite Cloud File?"; true for Overwrite.
    virtual void askCloudOverwrite(QWidget* window, CloudOverwriteContext context,
                                   EditorAnswer<bool> completion) = 0;
    virtual void showCloudNotConfigured(QWidget* window, EditorAnswer<> dismissed) = 0;
    // "Delete Rovozizoro" for the named file; true for Delete.
    virtual void askDeleteImage(QWidget* window, const QString& fileName, EditorAnswer<bool> completion) = 0;
    // The images to add, in the panel's order; nothing when cancelled.
    virtual void runAddImagesPanel(QWidget* window, EditorAnswer<QList<QUrl>> completion) = 0;
    // The JPEG warning before a cut-out is flattened; true for "Save as JPEG".
    virtual void confirmJPEGFlattening(QWidget* window, EditorAnswer<bool> completion) = 0;

    // QMessageBox and QFileDialog opened with open().
    static AnnotateEditorDialogs& shared();
};
