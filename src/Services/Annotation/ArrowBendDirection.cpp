/*
 * Gives the two bend directions their raw text, localized name and symbol through switches without
 * a default, so compilers can warn about an unhandled case. Values outside the enumerators give an
 * empty string.
 */
#include "Services/Annotation/ArrowBendDirection.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(ArrowBendDirection value) {
    switch (value) {
    case ArrowBendDirection::primary:
        return QStringLiteral("primary");
    case ArrowBendDirection::alternate:
        return QStringLiteral("alternate");
    }
    return {};
}

QString displayName(ArrowBendDirection value) {
    switch (value) {
    case ArrowBendDirection::primary:
        return L10n::AnnotateUI::arrowBendNormal();
    case ArrowBendDirection::alternate:
        return L10n::AnnotateUI::arrowBendReversed();
    }
    return {};
}

QString icon(ArrowBendDirection value) {
    switch (value) {
    case ArrowBendDirection::primary:
        return QStringLiteral("arrow.uturn.right");
    case ArrowBendDirection::alternate:
        return QStringLiteral("arrow.uturn.left");
    }
    return {};
}

// Applying this twice returns the starting value; anything other than primary turns into primary.
ArrowBendDirection toggled(ArrowBendDirection value) {
    return value == ArrowBendDirection::primary ? ArrowBendDirection::alternate : ArrowBendDirection::primary;
}
