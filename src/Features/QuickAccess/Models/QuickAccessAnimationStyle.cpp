#include "QuickAccessAnimationStyle.h"

#include "Shared/Localization/L10n.h"

QString toRaw(QuickAccessAnimationStyle style) {
    return style == QuickAccessAnimationStyle::slide ? QStringLiteral("slide") : QStringLiteral("scale");
}

QString displayName(QuickAccessAnimationStyle style) {
    return style == QuickAccessAnimationStyle::slide ? L10n::PreferencesQuickAccess::animationStyleSlide()
                                                     : L10n::PreferencesQuickAccess::animationStyleScale();
}
