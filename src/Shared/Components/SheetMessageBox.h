#pragma once

#include <QList>
#include <QMessageBox>
#include <QUrl>
#include <functional>

class QAbstractButton;
class QFileDialog;
class QPushButton;

// Message boxes shown as sheets: window-modal on the editor window they belong to, named for the
// accessibility bus (the way process tests find them), deleted once answered.
namespace SheetMessageBox {

QMessageBox* make(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& message);
QPushButton* addButton(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role);

// Opens `box` without a loop of its own (a window closed meanwhile takes it along) and, once it is
// answered, hands `answered` the button clicked (null when it was closed otherwise), unless
// `context` has gone by then. The box deletes itself.
void open(QMessageBox* box, const QObject* context, std::function<void(QAbstractButton*)> answered = {});
// The same for a file panel, window-modal over its parent: `chosen` gets the files picked, none
// when it was cancelled.
void openPanel(QFileDialog* panel, const QObject* context, std::function<void(QList<QUrl>)> chosen);

// The answer to an unsaved-changes sheet; closing it any other way is Cancel.
enum class SaveChoice { save, dontSave, cancel };
// A warning with Save (default), Don't Save and Cancel (Escape), answered through `done`.
void askSaveChoice(QWidget* window, const QString& title, const QString& message, const QString& saveText,
                   const QString& dontSaveText, const std::function<void(SaveChoice)>& done);

} // namespace SheetMessageBox
