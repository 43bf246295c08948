#pragma once

#include "Shared/Components/EditorDoor.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

// A question of the save flows, as a window-modal message box: the first button is the default
// (Return); Escape answers the last one unless the sheet names another.
struct VideoEditorSheet {
    enum class Style { informational, warning, critical };
    VideoEditorSheet(Style style, QString title, QString message, QStringList buttons,
                     std::optional<int> escapeButton = std::nullopt)
        : style(style), title(std::move(title)), message(std::move(message)), buttons(std::move(buttons)),
          escapeButton(escapeButton) {}

    Style style = Style::informational;
    QString title;
    QString message;
    QStringList buttons;
    // The button Escape presses; by default the last one.
    std::optional<int> escapeButton;
};

// A save panel as a sheet: its title, message, name label, proposed name, folder and file types.
struct VideoEditorSavePanel {
    QString title;
    QString message;
    QString nameFieldLabel;
    QString proposedName;
    QString directory;     // empty: the panel's own choice
    QStringList mimeTypes; // the first is chosen
};

// The sheets of an editor window's save flows, each answering through the window's door; behind an
// interface so tests can answer them.
class VideoEditorSaveSheets {
public:
    virtual ~VideoEditorSaveSheets() = default;
    // `completion` gets the index of the button pressed.
    virtual void ask(QWidget* window, const VideoEditorSheet& sheet, EditorAnswer<int> completion) = 0;
    // The chosen file, or nothing when cancelled.
    virtual void runSavePanel(QWidget* window, const VideoEditorSavePanel& panel,
                              EditorAnswer<std::optional<QUrl>> completion) = 0;

    // QMessageBox and QFileDialog opened with open().
    static VideoEditorSaveSheets& shared();
};
