/*
 * Turns an appearance mode into its stored text and its picker label. Only the label is localized,
 * so a change of language leaves the stored text alone.
 */
#include "AppearanceMode.h"

#include "Shared/Localization/Texts/Appearance.h"

QString toRaw(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::system:
        return QStringLiteral("System");
    case AppearanceMode::light:
        return QStringLiteral("Light");
    case AppearanceMode::dark:
        return QStringLiteral("Dark");
    }
    // Reached only by a value outside the enum, which counts as system.
    return QStringLiteral("System");
}

QString displayName(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::system:
        return L10n::Appearance::system();
    case AppearanceMode::light:
        return L10n::Appearance::light();
    case AppearanceMode::dark:
        return L10n::Appearance::dark();
    }
    return L10n::Appearance::system();
}
