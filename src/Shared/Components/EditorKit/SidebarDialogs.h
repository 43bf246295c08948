#pragma once

#include "Shared/Components/EditorDoor.h"

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// The questions of the sidebar: the preset name prompt, the confirmations, the warnings and the
// open panel for a wallpaper. Each opens window-modal on the editor and answers through the door
// of its window. Tests put a scripted double in place.
class SidebarDialogs {
public:
    virtual ~SidebarDialogs() = default;

    // The text typed into a one-line field (as typed), or nothing on Cancel.
    virtual void promptForText(QWidget* parent, const QString& title, const QString& message,
                               const QString& defaultValue, const QString& placeholder,
                               EditorAnswer<std::optional<QString>> typed) = 0;
    // A warning with a confirming button first and Cancel second; true for the first.
    virtual void confirm(QWidget* parent, const QString& title, const QString& message,
                         const QString& confirmTitle, EditorAnswer<bool> confirmed) = 0;
    // A warning with one OK button; `dismissed` once it has gone.
    virtual void inform(QWidget* parent, const QString& title, const QString& message,
                        EditorAnswer<> dismissed) = 0;
    // One image file, or nothing when the panel is cancelled.
    virtual void chooseImageFile(QWidget* parent, EditorAnswer<std::optional<QUrl>> chosen) = 0;

    // The desktop's own dialogs.
    static SidebarDialogs& standard();
};
