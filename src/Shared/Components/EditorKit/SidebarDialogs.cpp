#include "SidebarDialogs.h"

#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/Common.h"

#include <QAbstractButton>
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
    void promptForText(QWidget* parent, const QString& title, const QString& message,
                       const QString& defaultValue, const QString& placeholder,
                       EditorAnswer<std::optional<QString>> typed) override {
        QMessageBox* box = SheetMessageBox::make(parent, QMessageBox::Information, title, title);
        box->setInformativeText(message);
        QPushButton* save = SheetMessageBox::addButton(box, L10n::Common::save(), QMessageBox::AcceptRole);
        SheetMessageBox::addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setDefaultButton(save);
        auto* field = new QLineEdit(defaultValue, box);
        field->setPlaceholderText(placeholder);
        field->setFixedSize(240, 24);
        field->setAccessibleName(placeholder);
        field->selectAll();
        // The field goes under the informative text, where the box keeps its accessory row.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addWidget(field, grid->rowCount(), 1, 1, grid->columnCount() - 1);
        // The box gives its default button the focus as it shows; the name field takes it back.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        QObject::connect(box, &QMessageBox::finished, box, [box, save, field, typed] {
            if (box->clickedButton() != save)
                typed(std::nullopt);
            else
                typed(field->text());
        });
        box->open();
    }

    void confirm(QWidget* parent, const QString& title, const QString& message, const QString& confirmTitle,
                 EditorAnswer<bool> confirmed) override {
        QMessageBox* box = SheetMessageBox::make(parent, QMessageBox::Warning, title, title);
        box->setInformativeText(message);
        QPushButton* yes = SheetMessageBox::addButton(box, confirmTitle, QMessageBox::AcceptRole);
        QPushButton* cancel =
            SheetMessageBox::addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setDefaultButton(yes);
        box->setEscapeButton(cancel);
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, yes, confirmed] { confirmed(box->clickedButton() == yes); });
        box->open();
    }

    void inform(QWidget* parent, const QString& title, const QString& message,
                EditorAnswer<> dismissed) override {
        QMessageBox* box = SheetMessageBox::make(parent, QMessageBox::Warning, title, title);
        box->setInformativeText(message);
        box->setDefaultButton(SheetMessageBox::addButton(box, L10n::Common::ok(), QMessageBox::AcceptRole));
        QObject::connect(box, &QMessageBox::finished, box, [dismissed] { dismissed(); });
        box->open();
    }

    void chooseImageFile(QWidget* parent, EditorAnswer<std::optional<QUrl>> chosen) override {
        QStringList patterns;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        auto* dialog = new QFileDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
            const QList<QUrl> urls = dialog->selectedUrls();
            if (result != QDialog::Accepted || urls.isEmpty())
                chosen(std::nullopt);
            else
                chosen(urls.first());
        });
        dialog->open();
    }
};

} // namespace

SidebarDialogs& SidebarDialogs::standard() {
    static StandardSidebarDialogs dialogs;
    return dialogs;
}
