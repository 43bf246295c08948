#include "SheetMessageBox.h"

#include "Shared/Localization/Texts/Common.h"

#include <QAbstractButton>
#include <QPushButton>

namespace SheetMessageBox {

QMessageBox* make(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& message) {
    auto* box = new QMessageBox(icon, title, message, QMessageBox::NoButton, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setAccessibleName(title);
    return box;
}

QPushButton* addButton(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role) {
    QPushButton* button = box->addButton(text, role);
    button->setAccessibleName(text);
    return button;
}

void askSaveChoice(QWidget* window, const QString& title, const QString& message, const QString& saveText,
                   const QString& dontSaveText, const std::function<void(SaveChoice)>& done) {
    QMessageBox* box = make(window, QMessageBox::Warning, title, message);
    QPushButton* save = addButton(box, saveText, QMessageBox::AcceptRole);
    QPushButton* dontSave = addButton(box, dontSaveText, QMessageBox::DestructiveRole);
    QPushButton* cancel = addButton(box, L10n::Common::cancel(), QMessageBox::RejectRole);
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::finished, box, [box, save, dontSave, done] {
        const QAbstractButton* clicked = box->clickedButton();
        done(clicked == save       ? SaveChoice::save
             : clicked == dontSave ? SaveChoice::dontSave
                                   : SaveChoice::cancel);
    });
    box->open();
}

} // namespace SheetMessageBox
