#include "Shared/Services/SaveDialogs.h"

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
    std::optional<QUrl> runSavePanel(const SavePanelRequest& request) override {
        auto dialog = makeSavePanel(request, QApplication::activeWindow());
        if (dialog->exec() != QDialog::Accepted || dialog->selectedUrls().isEmpty())
            return std::nullopt;
        return dialog->selectedUrls().first();
    }

    bool confirmJPEGFlattening() override {
        QMessageBox box(QMessageBox::Warning, L10n::AnnotateUI::jpegRemovesTransparencyTitle(),
                        L10n::AnnotateUI::jpegRemovesTransparencyMessage(), QMessageBox::NoButton,
                        QApplication::activeWindow());
        QPushButton* save = box.addButton(L10n::AnnotateUI::saveAsJPEG(), QMessageBox::AcceptRole);
        box.addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == save;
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

void SaveDialogs::openAsSheet(QFileDialog* panel,
                              const std::function<void(std::optional<QUrl>)>& completion) {
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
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
    QObject::connect(raw, &QFileDialog::filterSelected, raw,
                     [raw] { raw->setDefaultSuffix(preferredSuffix(raw->selectedMimeTypeFilter())); });
    if (!request.directory.isEmpty())
        dialog->setDirectory(request.directory);
    dialog->selectFile(request.suggestedName);
    return dialog;
}

QString SaveDialogs::initialDirectory(const std::optional<QUrl>& source, const QUrl& exportDirectory) {
    if (source && source->isLocalFile()) {
        const QFileInfo folder(QFileInfo(source->toLocalFile()).absolutePath());
        if (folder.isDir())
            return folder.absoluteFilePath();
    }
    return exportDirectory.toLocalFile();
}
