#pragma once

#include "Platform/Foundation/Setting.h"

#include <QScrollArea>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;
class ToggleSettingBinding;

// The grouped form of a settings pane: titled sections of rows on rounded panels, scrolling
// when the window is short.
class SettingsForm : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);
    // A form filling `pane` edge to edge.
    static SettingsForm* fill(QWidget* pane);

    // Appends a section headed by `title` and answers the panel its rows go into.
    QWidget* addSection(const QString& title);
    // Appends a section under a header of the caller's own (a title with a button, say).
    QWidget* addSection(QWidget* header);
    // Appends a row to a section's panel, with a separator after the previous one.
    static void addRow(QWidget* section, QWidget* row);
    // A picker as wide as its longest item, and at least `minimumWidth`: a longer translation widens
    // it instead of being cut. Up to `maximumWidth`, for items that are the user's own names.
    static void fitPicker(QComboBox* picker, int minimumWidth, int maximumWidth = QWIDGETSIZE_MAX);
    // Appends a row whose switch is bound to a Boolean setting; its title names the switch.
    static ToggleSettingBinding* addToggleRow(QWidget* section, UserDefaults& defaults,
                                              const Setting<bool>& setting, const QString& icon,
                                              const QString& title, const QString& description);

private:
    QVBoxLayout* m_sections;
};
