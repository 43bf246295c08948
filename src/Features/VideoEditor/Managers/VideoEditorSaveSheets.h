#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// A question of the save flows, as a window-modal message box: the first button is the default
// (Return), the last one answers Escape.
struct VideoEditorSheet {
    enum class Style { informational, warning, critical };
    Style style = Style::informational;
    QString title;
    QString message;
    QStringList buttons;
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

// The sheets of an editor window's save flows, behind an interface so tests can answer them.
class VideoEditorSaveSheets {
public:
    virtual ~VideoEditorSaveSheets() = default;
    // `completion` gets the index of the button pressed.
    virtual void ask(QWidget* window, const VideoEditorSheet& sheet, std::function<void(int)> completion) = 0;
    // The chosen file, or nothing when cancelled.
    virtual void runSavePanel(QWidget* window, const VideoEditorSavePanel& panel,
                              std::function<void(std::optional<QUrl>)> completion) = 0;

    // QMessageBox and QFileDialog opened with open().
    static VideoEditorSaveSheets& shared();
};
