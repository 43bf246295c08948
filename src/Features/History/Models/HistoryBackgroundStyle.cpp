/*
 * Maps the background style to and from its stored string: an exact, case-sensitive "solid" means
 * the opaque look, and in both directions anything else falls back to hud.
 */
#include "HistoryBackgroundStyle.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/HistorySettings.h"

QString toRaw(HistoryBackgroundStyle style) {
    return style == HistoryBackgroundStyle::solid ? QStringLiteral("solid") : QStringLiteral("hud");
}

HistoryBackgroundStyle HistoryBackgroundStyles::currentStoredStyle(const UserDefaults& defaults) {
    return defaults.optionalString(HistorySettings::backgroundStyle.name()) == QStringLiteral("solid")
               ? HistoryBackgroundStyle::solid
               : HistoryBackgroundStyle::hud;
}
