#include "QuorPreferenceDefaults.h"

#include "Platform/Foundation/UserDefaults.h"

namespace QuorPreferenceDefaults {

const QVariantMap& values() {
    static const QVariantMap table{
        {QStringLiteral("playSounds"), false},
        {QStringLiteral("quickAccess.playSounds"), false},
        {QStringLiteral("floatingScreenshot.enabled"), false},
        {QStringLiteral("screenshot.autoDetectWindowUnderCursor"), true},
        {QStringLiteral("screenshot.autoDetectElementUnderCursor"), false},
        {QStringLiteral("screenshot.showMagnifierByDefault"), true},
        {QStringLiteral("screenshot.showMagnifierColorPanel"), true},
        {QStringLiteral("ocr.successNotificationEnabled"), false},
        {QStringLiteral("recording.rememberLastArea"), false},
        {QStringLiteral("annotate.rememberLastTool"), false},
    };
    return table;
}

void registerIn(UserDefaults& defaults) {
    defaults.registerDefaults(values());
}

} // namespace QuorPreferenceDefaults
