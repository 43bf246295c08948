/*
 * Builds and opens window-modal message boxes and file panels that report through callbacks
 * instead of blocking the caller. A box usually goes from make through addButton to open, while
 * askSaveChoice does all of this itself. The callbacks hang on the dialog's finished signal, with
 * the dialog as receiver, so they are dropped if it is destroyed first.
 */
#include "SheetMessageBox.h"

#include "Shared/Localization/Texts/Common.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QPointer>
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

void open(QMessageBox* box, const QObject* context, std::function<void(QAbstractButton*)> answered) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The separate flag tells a caller that gave no context, who is still answered, from one whose
    // context has been destroyed, which turns the guard null as well.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, guard = QPointer<const QObject>(context), guarded = context != nullptr,
                      answered = std::move(answered)] {
                         if (answered && (!guarded || guard))
                             answered(box->clickedButton());
                     });
    box->open();
}

// The callback must not be empty: unlike in open, it is called without a test. Cancelling calls it
// too, with an empty list.
void openPanel(QFileDialog* panel, const QObject* context, std::function<void(QList<QUrl>)> chosen) {
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::finished, panel,
                     [panel, guard = QPointer<const QObject>(context), guarded = context != nullptr,
                      chosen = std::move(chosen)](int result) {
                         if (guarded && !guard)
                             return;
                         chosen(result == QDialog::Accepted ? panel->selectedUrls() : QList<QUrl>());
                     });
    panel->open();
}

// There is no context guard here, so whatever the callback refers to has to live as long as the
// sheet can be answered. The callback is copied into the connection, so the caller's own function
// object may go once this returns.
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
        // Only the two exact buttons give save or dontSave. A null or other button falls through
        // to cancel, so dismissing the sheet does not discard changes.
        done(clicked == save       ? SaveChoice::save
             : clicked == dontSave ? SaveChoice::dontSave
                                   : SaveChoice::cancel);
    });
    box->open();
}

} // namespace SheetMessageBox
