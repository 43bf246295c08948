/*
 * Puts the save flows' questions and save panel on screen as Qt dialogs attached to the editor
 * window. Both calls configure a dialog, open it and return while it is still up; the result
 * arrives later through the completion. Callers reach this through one shared instance.
 */
#include "VideoEditorSaveSheets.h"

#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Services/SaveDialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(VideoEditorSheet::Style style) {
    switch (style) {
    case VideoEditorSheet::Style::informational:
        return QMessageBox::Information;
    case VideoEditorSheet::Style::warning:
        return QMessageBox::Warning;
    case VideoEditorSheet::Style::critical:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the three enumerators; without a default label, compilers
    // can warn when a new style is not handled.
    return QMessageBox::Information;
}

class QtSaveSheets : public VideoEditorSaveSheets {
public:
    void ask(QWidget* window, const VideoEditorSheet& sheet, EditorAnswer<int> completion) override {
        QMessageBox* box = SheetMessageBox::make(window, iconFor(sheet.style), sheet.title, sheet.title);
        box->setInformativeText(sheet.message);
        QList<QPushButton*> buttons;
        // The list keeps the sheet's order, so a position in it is the answer given later. It is
        // still empty for the first button, which alone gets the accept role.
        for (const QString& text : sheet.buttons)
            buttons << SheetMessageBox::addButton(
                box, text, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
        if (!buttons.isEmpty()) {
            box->setDefaultButton(buttons.first());
            // Three buttons and no named escape give 3 - 1 = 2, the last; an index outside the
            // list, such as 5, also falls back to the last.
            const int escape = sheet.escapeButton.value_or(int(buttons.size()) - 1);
            box->setEscapeButton(buttons.value(escape, buttons.last()));
        }
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion] {
            const qsizetype index = buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton()));
            // Closed any other way: the last button's answer, as Escape gives.
            completion(index >= 0 ? int(index) : int(buttons.size()) - 1);
        });
        box->open();
    }

    void runSavePanel(QWidget* window, const VideoEditorSavePanel& request,
                      EditorAnswer<std::optional<QUrl>> completion) override {
        QFileDialog* panel =
            SaveDialogs::makeSavePanel({request.mimeTypes, request.proposedName, request.directory}, window)
                .release();
        panel->setWindowTitle(request.title);
        panel->setAccessibleName(request.title);
        panel->setLabelText(QFileDialog::FileName, request.nameFieldLabel);
        if (!request.message.isEmpty())
            panel->setToolTip(request.message);
        SaveDialogs::openAsSheet(panel, completion);
    }
};

} // namespace

VideoEditorSaveSheets& VideoEditorSaveSheets::shared() {
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static QtSaveSheets instance;
    return instance;
}
