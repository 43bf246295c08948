#include "SidebarDialogs.h"

#include "Shared/Localization/Texts/Common.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class StandardSidebarDialogs final : public SidebarDialogs {
public:
    std::optional<QString> promptForText(QWidget* parent, const QString& title, const QString& message,
                                         const QString& defaultValue, const QString& placeholder) override {
        QMessageBox box(QMessageBox::Information, title, title, QMessageBox::NoButton, parent);
        box.setInformativeText(message);
        QPushButton* save = box.addButton(L10n::Common::save(), QMessageBox::AcceptRole);
        box.addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        auto* field = new QLineEdit(defaultValue, &box);
        field->setPlaceholderText(placeholder);
        field->setFixedSize(240, 24);
        field->setAccessibleName(placeholder);
        field->selectAll();
        // The field goes under the informative text, where the box keeps its accessory row.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addWidget(field, grid->rowCount(), 1, 1, grid->columnCount() - 1);
        // The box gives its default button the focus as it shows; the name field takes it back.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        box.exec();
        if (box.clickedButton() != save)
            return std::nullopt;
        return field->text();
    }

    bool confirm(QWidget* parent, const QString& title, const QString& message,
                 const QString& confirmTitle) override {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
        box.setInformativeText(message);
        QPushButton* yes = box.addButton(confirmTitle, QMessageBox::AcceptRole);
        box.addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes;
    }

    void inform(QWidget* parent, const QString& title, const QString& message) override {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
        box.setInformativeText(message);
        box.setDefaultButton(box.addButton(L10n::Common::ok(), QMessageBox::AcceptRole));
        box.exec();
    }

    std::optional<QUrl> chooseImageFile(QWidget* parent) override {
        QStringList patterns;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
            return std::nullopt;
        return dialog.selectedUrls().first();
    }
};

} // namespace

SidebarDialogs& SidebarDialogs::standard() {
    static StandardSidebarDialogs dialogs;
    return dialogs;
}
