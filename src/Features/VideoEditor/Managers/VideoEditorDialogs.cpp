/*
 * Puts the editor's questions and alerts on screen with Qt message boxes and a file panel. The
 * file panel and the invalid-file alert are opened without blocking, so their callers go on at
 * once and get the outcome later through the callback, from the finished signal. One shared
 * instance serves every caller of standard().
 */
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "VideoEditorFileTypes.h"
#include "VideoEditorFolders.h"
#include "VideoEditorServices.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

class QtVideoEditorDialogs : public VideoEditorDialogs {
public:
    void askUnsavedChanges(QWidget* window, EditorAnswer<VideoEditorUnsavedChoice> done) override {
        SheetMessageBox::askSaveChoice(window, L10n::VideoEditor::unsavedChangesTitle(),
                                       L10n::VideoEditor::unsavedChangesMessage(), L10n::VideoEditor::save(),
                                       L10n::VideoEditor::dontSave(), std::move(done));
    }

    // A panel of its own, not a sheet.
    void chooseVideoFile(QWidget*, EditorAnswer<std::optional<QUrl>> done) override {
        auto* dialog = new QFileDialog(nullptr);
        // The panel has no parent to delete it, so closing must.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setDirectory(VideoEditorFolders::moviesFolder());
        dialog->setNameFilter(VideoEditorFileTypes::fileDialogFilter());
        // finished comes for accepting and cancelling alike, so the caller is answered either way.
        // The result is tested as well as the list, because a cancelled panel can still report a
        // selection.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QList<QUrl> chosen = dialog->selectedUrls();
            done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.first())
                                                                  : std::nullopt);
        });
        dialog->open();
    }

    void showInvalidFile(QWidget* window, const QString& fileName, const QString& message,
                         EditorAnswer<> dismissed) override {
        QMessageBox* box = SheetMessageBox::make(window, QMessageBox::Warning,
                                                 L10n::VideoEditor::invalidFileTitle(), message);
        // With a name, the name becomes the main text and the reason moves below it; without one
        // the box stays as it was made.
        if (!fileName.isEmpty()) {
            box->setText(fileName);
            box->setInformativeText(message);
        }
        QPushButton* ok = SheetMessageBox::addButton(box, L10n::Common::ok(), QMessageBox::RejectRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        // Answers however the box is closed, by the button or by Escape.
        QObject::connect(box, &QMessageBox::finished, box, [dismissed] { dismissed(); });
        box->open();
    }
};

} // namespace

VideoEditorDialogs& VideoEditorDialogs::standard() {
    static QtVideoEditorDialogs dialogs;
    return dialogs;
}
