#include "HistoryBackgroundStyle.h"

#include "Platform/Foundation/UserDefaults.h"

QString toRaw(HistoryBackgroundStyle style) {
    return style == HistoryBackgroundStyle::solid ? QStringLiteral("solid") : QStringLiteral("hud");
}

HistoryBackgroundStyle HistoryBackgroundStyles::currentStoredStyle(const UserDefaults& defaults) {
    return defaults.optionalString(storageKey) == QStringLiteral("solid") ? HistoryBackgroundStyle::solid
                                                                          : HistoryBackgroundStyle::hud;
}
