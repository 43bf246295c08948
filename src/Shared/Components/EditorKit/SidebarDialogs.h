#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// The modal questions of the sidebar: the preset name prompt, the confirmations, the warnings and
// the open panel for a wallpaper. Tests put a scripted double in place.
class SidebarDialogs {
public:
    virtual ~SidebarDialogs() = default;

    // The text typed into a one-line field (as typed), or nothing on Cancel.
    virtual std::optional<QString> promptForText(QWidget* parent, const QString& title,
                                                 const QString& message, const QString& defaultValue,
                                                 const QString& placeholder) = 0;
    // A warning with a confirming button first and Cancel second; true for the first.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& message,
                         const QString& confirmTitle) = 0;
    // A warning with one OK button.
    virtual void inform(QWidget* parent, const QString& title, const QString& message) = 0;
    // One image file, or nothing when the panel is cancelled.
    virtual std::optional<QUrl> chooseImageFile(QWidget* parent) = 0;

    // The desktop's own dialogs.
    static SidebarDialogs& standard();
};
