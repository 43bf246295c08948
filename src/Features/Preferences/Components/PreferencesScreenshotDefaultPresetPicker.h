#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPreset.h"
#include "SettingRow.h"

#include <QList>

class AnnotateCanvasPresetStore;
class QComboBox;
class UserDefaults;

// The "Default Preset" row: which saved canvas preset is applied right after each screenshot, or
// none. The presets and the choice live in the preset store; the row follows the two keys it
// writes, so a preset changed or deleted in the editor shows at once.
class PreferencesScreenshotDefaultPresetPicker : public SettingRow {
    Q_OBJECT
public:
    PreferencesScreenshotDefaultPresetPicker(UserDefaults& defaults, AnnotateCanvasPresetStore& store,
                                             QWidget* parent = nullptr);

    QComboBox* picker() const { return m_picker; }
    // The shown choice: empty for none, else the preset's canonical id text.
    QString selectedPresetRawValue() const { return m_selected; }
    void select(const QString& rawValue);

private:
    void reloadPresets();

    AnnotateCanvasPresetStore& m_store;
    QComboBox* m_picker;
    QList<AnnotateCanvasPreset> m_presets;
    QString m_selected;
};
