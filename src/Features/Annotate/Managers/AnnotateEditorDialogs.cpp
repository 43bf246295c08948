/*
 * Puts the annotation editor's questions on screen as Qt sheets and turns the way each one ends
 * into a typed answer. The message boxes built here follow one path: make the box, add its
 * buttons, connect its finished signal, then open it without blocking. The call therefore returns
 * before the user has answered, and the handler holds its own copy of the completion. Answers are
 * told by comparing the clicked button's pointer, not by the dialog's result number. No state is
 * kept between calls, so one shared instance serves any number of windows.
 */
#include "AnnotateEditorDialogs.h"

#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Combine.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

using SheetMessageBox::addButton;

class QtEditorDialogs : public AnnotateEditorDialogs {
public:
    // UnsavedChangesChoice is an alias of SheetMessageBox::SaveChoice, so the completion goes
    // through unconverted and only the texts are chosen here.
    void askUnsavedChanges(QWidget* window, EditorAnswer<UnsavedChangesChoice> completion) override {
        SheetMessageBox::askSaveChoice(window, L10n::AnnotateUI::unsavedChangesTitle(),
                                       L10n::AnnotateUI::unsavedChangesMessage(), L10n::VideoEditor::save(),
                                       L10n::AnnotateUI::dontSave(), completion);
    }

    void askCombineSave(QWidget* window, EditorAnswer<CombineSaveChoice> completion) override {
        QMessageBox* box = SheetMessageBox::make(window, QMessageBox::Information, L10n::Combine::saveTitle(),
                                                 L10n::Combine::saveMessage());
        // The pointers are kept because the finished handler recognises the answer by them.
        QPushButton* file = addButton(box, L10n::Combine::saveToFile(), QMessageBox::AcceptRole);
        QPushButton* copy = addButton(box, L10n::Combine::copyToClipboard(), QMessageBox::ActionRole);
        QPushButton* cancel = addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setDefaultButton(file);
        // Escape and closing the box count as a click on this button, so clickedButton() then
        // returns cancel.
        box->setEscapeButton(cancel);
        // The box is also the connection's context, so the handler and its copy of the completion
        // go away with it.
        QObject::connect(box, &QMessageBox::finished, box, [box, file, copy, completion] {
            const QAbstractButton* clicked = box->clickedButton();
            // Cancel is the fallback, so a null clickedButton() is answered as well and the caller
            // is not left waiting once the box has finished.
            completion(clicked == file   ? CombineSaveChoice::saveToFile
                       : clicked == copy ? CombineSaveChoice::copyToClipboard
                                         : CombineSaveChoice::cancel);
        });
        box->open();
    }

    void askClipboardImage(QWidget* window, EditorAnswer<ClipboardPromptAnswer> completion) override {
        QMessageBox* box = SheetMessageBox::make(window, QMessageBox::Information,
                                                 L10n::AnnotateUI::clipboardImagePromptTitle(),
                                                 L10n::AnnotateUI::clipboardImagePromptMessage());
        QPushButton* load = addButton(box, L10n::AnnotateUI::loadImageButton(), QMessageBox::AcceptRole);
        QPushButton* notNow = addButton(box, L10n::AnnotateUI::notNowButton(), QMessageBox::RejectRole);
        box->setDefaultButton(load);
        box->setEscapeButton(notNow);
        auto* dontAsk = new QCheckBox(L10n::AnnotateUI::dontAskAgain(), box);
        dontAsk->setAccessibleName(L10n::AnnotateUI::dontAskAgain());
        // The box shows the check box but gives no answer for it, so the handler keeps the pointer
        // and reads it itself while the box still exists.
        box->setCheckBox(dontAsk);
        QObject::connect(box, &QMessageBox::finished, box, [box, load, notNow, dontAsk, completion] {
            const QAbstractButton* clicked = box->clickedButton();
            // Closing the sheet any other way answers nothing.
            if (clicked != load && clicked != notNow)
                return;
            // The check box is reported with either button: Not Now with the box ticked answers
            // {false, true}, which means nothing to load now and no further question.
            completion(ClipboardPromptAnswer{clicked == load, dontAsk->isChecked()});
        });
        box->open();
    }

    void runSavePanel(QWidget* window, const SaveDialogs::SavePanelRequest& request,
                      EditorAnswer<std::optional<QUrl>> completion) override {
        // release() gives up the smart pointer's ownership, so the panel is not destroyed when
        // this statement ends.
        SaveDialogs::openAsSheet(SaveDialogs::makeSavePanel(request, window).release(), completion);
    }

    void showSaveFailed(QWidget* window, EditorAnswer<> answered) override {
        QMessageBox* box =
            SheetMessageBox::make(window, QMessageBox::Warning, L10n::AnnotateUI::saveFailedTitle(),
                                  L10n::AnnotateUI::saveFailedMessage());
        // Qt takes a lone button as the escape button, so none is set here.
        addButton(box, L10n::Common::ok(), QMessageBox::AcceptRole);
        // With a single possible answer the handler ignores which button was used and runs for any
        // way of closing.
        QObject::connect(box, &QMessageBox::finished, box, [answered] { answered(); });
        box->open();
    }

    void askCloudOverwrite(QWidget* window, CloudOverwriteContext context,
                           EditorAnswer<bool> completion) override {
        // The context changes the message alone; title, buttons and answer are the same for save
        // and reupload.
        QMessageBox* box = SheetMessageBox::make(
            window, QMessageBox::Warning, L10n::AnnotateUI::overwriteCloudFileTitle(),
            context == CloudOverwriteContext::save ? L10n::AnnotateUI::overwriteCloudFileOnSaveMessage()
                                                   : L10n::AnnotateUI::overwriteCloudFileMessage());
        QPushButton* overwrite = addButton(box, L10n::Common::overwrite(), QMessageBox::AcceptRole);
        QPushButton* cancel = addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setDefaultButton(overwrite);
        box->setEscapeButton(cancel);
        // Only a click on Overwrite gives true; Cancel, Escape or no clicked button at all gives
        // false.
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, overwrite, completion] { completion(box->clickedButton() == overwrite); });
        box->open();
    }

    void showCloudNotConfigured(QWidget* window, EditorAnswer<> dismissed) override {
        QMessageBox* box =
            SheetMessageBox::make(window, QMessageBox::Warning, L10n::AnnotateUI::cloudNotConfiguredTitle(),
                                  L10n::AnnotateUI::cloudNotConfiguredMessage());
        addButton(box, L10n::Common::ok(), QMessageBox::RejectRole);
        QObject::connect(box, &QMessageBox::finished, box, [dismissed] { dismissed(); });
        box->open();
    }

    void askDeleteImage(QWidget* window, const QString& fileName, EditorAnswer<bool> completion) override {
        QMessageBox* box =
            SheetMessageBox::make(window, QMessageBox::Warning, L10n::AnnotateUI::deleteScreenshotTitle(),
                                  L10n::AnnotateUI::deleteScreenshotTitle());
        // The main text repeats the title, so the file's name appears only in this second,
        // informative text.
        box->setInformativeText(L10n::AnnotateUI::deleteScreenshotMessage(fileName));
        // The destructive role is neither accepting nor rejecting, which is one more reason to
        // compare the button and not the result.
        QPushButton* remove = addButton(box, L10n::Common::deleteAction(), QMessageBox::DestructiveRole);
        QPushButton* cancel = addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setDefaultButton(remove);
        box->setEscapeButton(cancel);
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, remove, completion] { completion(box->clickedButton() == remove); });
        box->open();
    }

    void runAddImagesPanel(QWidget* window, EditorAnswer<QList<QUrl>> completion) override {
        auto* panel = new QFileDialog(window, L10n::Combine::pickerTitle());
        // The panel is made with new and nothing here keeps it, so it frees itself once closed.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        // Blocks the editor it belongs to and leaves the other windows usable.
        panel->setWindowModality(Qt::WindowModal);
        panel->setFileMode(QFileDialog::ExistingFiles);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        panel->setLabelText(QFileDialog::Accept, L10n::Combine::pickerConfirm());
        // PNG, JPEG, WebP, GIF, TIFF and HEIC in one filter, so several kinds can be picked at once.
        panel->setNameFilter(L10n::Combine::images() +
                             QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.gif *.tif *.tiff *.heic *.heif)"));
        QObject::connect(panel, &QFileDialog::finished, panel, [panel, completion](int result) {
            // A cancelled panel ends here without calling the completion, so a caller must not
            // count on an empty list as the sign of it.
            if (result != QDialog::Accepted)
                return;
            QList<QUrl> files;
            // Keeps the order in which the panel returns the paths and makes each one a file URL.
            for (const QString& path : panel->selectedFiles())
                files << QUrl::fromLocalFile(path);
            completion(files);
        });
        panel->open();
    }

    void confirmJPEGFlattening(QWidget* window, EditorAnswer<bool> completion) override {
        SaveDialogs::shared().confirmJPEGFlattening(window, std::move(completion));
    }
};

} // namespace

AnnotateEditorDialogs& AnnotateEditorDialogs::shared() {
    // Built at the first call and kept until the process ends; callers get a reference and never
    // own it.
    static QtEditorDialogs instance;
    return instance;
}
