#include "QuorPreferenceDefaults.h"

#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Media/OCR/OCRSettings.h"
#include "Shared/Models/AnnotateSettings.h"
#include "Shared/Services/SoundManager.h"

namespace QuorPreferenceDefaults {

const QVariantMap& values() {
    static const QVariantMap table = [] {
        QVariantMap values;
        for (const Setting<bool>* setting :
             {&SoundManager::playSounds, &SoundManager::quickAccessPlaySounds,
              &QuickAccessManager::enabledSetting, &CaptureSettings::autoDetectWindowUnderCursor,
              &CaptureSettings::autoDetectElementUnderCursor, &CaptureSettings::showMagnifierByDefault,
              &CaptureSettings::showMagnifierColorPanel, &OCRSettings::successNotificationEnabled,
              &RecordingSettings::rememberLastArea, &AnnotateSettings::rememberLastTool})
            values.insert(setting->name(), setting->defaultValue);
        return values;
    }();
    return table;
}

void registerIn(UserDefaults& defaults) {
    defaults.registerDefaults(values());
}

} // namespace QuorPreferenceDefaults
