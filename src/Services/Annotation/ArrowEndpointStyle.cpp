/*
 * Gives each arrow end decoration its raw key, localized name and symbol name. The three switches
 * have no default, so a new style must be added to each, and compilers can point out a missed one.
 */
#include "Services/Annotation/ArrowEndpointStyle.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(ArrowEndpointStyle value) {
    switch (value) {
    case ArrowEndpointStyle::none:
        return QStringLiteral("none");
    case ArrowEndpointStyle::arrow:
        return QStringLiteral("arrow");
    case ArrowEndpointStyle::circle:
        return QStringLiteral("circle");
    }
    // Reached only by a value cast from outside the enumerators.
    return {};
}

QString displayName(ArrowEndpointStyle value) {
    switch (value) {
    case ArrowEndpointStyle::none:
        return L10n::AnnotateUI::arrowHeadNone();
    case ArrowEndpointStyle::arrow:
        return L10n::AnnotateUI::arrowHeadArrow();
    case ArrowEndpointStyle::circle:
        return L10n::AnnotateUI::arrowHeadCircle();
    }
    return {};
}

QString icon(ArrowEndpointStyle value) {
    switch (value) {
    case ArrowEndpointStyle::none:
        return QStringLiteral("minus");
    case ArrowEndpointStyle::arrow:
        return QStringLiteral("arrowtriangle.right.fill");
    case ArrowEndpointStyle::circle:
        return QStringLiteral("circle.fill");
    }
    return {};
}
