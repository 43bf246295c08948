/*
 * Asks where to save and whether transparency may be lost, using Qt dialogs that do not block.
 * Each is shown with open(), which returns at once, and the answer arrives later from the dialog's
 * finished signal, so callers must continue in their callback. makeSavePanel() builds the panel
 * and openAsSheet() runs it and takes over its lifetime.
 */
#include "Shared/Services/SaveDialogs.h"

#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

namespace {

QString preferredSuffix(const QString& mimeType) {
    return QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
}

class QtSaveDialogs final : public SaveDialogs {
public:
    void runSavePanel(const SavePanelRequest& request, EditorAnswer<std::optional<QUrl>> chosen) override {
        // release() gives up ownership because the panel deletes itself on closing; a unique_ptr
        // here would destroy it at once.
        openAsSheet(makeSavePanel(request, QApplication::activeWindow()).release(), chosen);
    }

    void confirmJPEGFlattening(QWidget* window, EditorAnswer<bool> confirmed) override {
        QMessageBox* box = SheetMessageBox::make(window, QMessageBox::Warning,
                                                 L10n::AnnotateUI::jpegRemovesTransparencyTitle(),
                                                 L10n::AnnotateUI::jpegRemovesTransparencyMessage());
        QPushButton* save =
            SheetMessageBox::addButton(box, L10n::AnnotateUI::saveAsJPEG(), QMessageBox::AcceptRole);
        SheetMessageBox::addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
        // Closing the box or pressing Escape also finishes it; the clicked button is then not
        // `save`, so the answer is false.
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, save, confirmed] { confirmed(box->clickedButton() == save); });
        box->open();
    }

    void closeKeyWindow() override {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    }
};

} // namespace

SaveDialogs& SaveDialogs::shared() {
    static QtSaveDialogs dialogs;
    return dialogs;
}

void SaveDialogs::openAsSheet(QFileDialog* panel, const EditorAnswer<std::optional<QUrl>>& completion) {
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    // The completion is captured by copy, as this function has returned long before the user
    // answers and a reference could dangle.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, completion](int result) {
        const QStringList files = panel->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty())
            completion(std::nullopt);
        else
            completion(QUrl::fromLocalFile(files.first()));
    });
    panel->open();
}

std::unique_ptr<QFileDialog> SaveDialogs::makeSavePanel(const SavePanelRequest& request, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setOption(QFileDialog::ReadOnly, false); // folders can be made from the panel
    dialog->setMimeTypeFilters(request.mimeTypes);
    if (!request.mimeTypes.isEmpty()) {
        dialog->selectMimeTypeFilter(request.mimeTypes.first());
        dialog->setDefaultSuffix(preferredSuffix(request.mimeTypes.first()));
    }
    QFileDialog* raw = dialog.get();
    // Keeps the suffix in step with the chosen type: without it, switching from PNG to JPEG would
    // still append "png". The connection comes after the first selection, so the initial suffix is
    // set by hand above.
    QObject::connect(raw, &QFileDialog::filterSelected, raw,
                     [raw] { raw->setDefaultSuffix(preferredSuffix(raw->selectedMimeTypeFilter())); });
    if (!request.directory.isEmpty())
        dialog->setDirectory(request.directory);
    dialog->selectFile(request.suggestedName);
    return dialog;
}

// For /home/a/pic.png this gives /home/a while that folder exists. An export URL that is not a
// local file gives an empty string, for which makeSavePanel() sets no directory.
QString SaveDialogs::initialDirectory(const std::optional<QUrl>& source, const QUrl& exportDirectory) {
    if (source && source->isLocalFile()) {
        const QFileInfo folder(QFileInfo(source->toLocalFile()).absolutePath());
        if (folder.isDir())
            return folder.absoluteFilePath();
    }
    return exportDirectory.toLocalFile();
}
