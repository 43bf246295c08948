#include "QuickAccessAnimationStyle.h"

#include "Shared/Localization/Texts/PreferencesQuickAccess.h"

QString toRaw(QuickAccessAnimationStyle style) {
    return style == QuickAccessAnimationStyle::slide ? QStringLiteral("slide") : QStringLiteral("scale");
}

QString displayName(QuickAccessAnimationStyle style) {
    return style == QuickAccessAnimationStyle::slide ? L10n::PreferencesQuickAccess::animationStyleSlide()
                                                     : L10n::PreferencesQuickAccess::animationStyleScale();
}
