#pragma once

#include <QMessageBox>
#include <functional>

class QPushButton;

// Message boxes shown as sheets: window-modal on the editor window they belong to, named for the
// accessibility bus (the way process tests find them), deleted once answered.
namespace SheetMessageBox {

QMessageBox* make(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& message);
QPushButton* addButton(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role);

// The answer to an unsaved-changes sheet; closing it any other way is Cancel.
enum class SaveChoice { save, dontSave, cancel };
// A warning with Save (default), Don't Save and Cancel (Escape), answered through `done`.
void askSaveChoice(QWidget* window, const QString& title, const QString& message, const QString& saveText,
                   const QString& dontSaveText, const std::function<void(SaveChoice)>& done);

} // namespace SheetMessageBox
