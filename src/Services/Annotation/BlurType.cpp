#include "Services/Annotation/BlurType.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(BlurType value) {
    switch (value) {
    case BlurType::gaussian:
        return QStringLiteral("gaussian");
    case BlurType::pixelated:
        return QStringLiteral("pixelated");
    case BlurType::solid:
        return QStringLiteral("solid");
    case BlurType::hexagonal:
        return QStringLiteral("hexagonal");
    case BlurType::crystallized:
        return QStringLiteral("crystallized");
    case BlurType::pointillism:
        return QStringLiteral("pointillism");
    case BlurType::halftone:
        return QStringLiteral("halftone");
    case BlurType::tape:
        return QStringLiteral("tape");
    case BlurType::washi:
        return QStringLiteral("washi");
    }
    return {};
}

QString displayName(BlurType value) {
    switch (value) {
    case BlurType::gaussian:
        return L10n::AnnotateUI::gaussian();
    case BlurType::pixelated:
        return L10n::AnnotateUI::pixelated();
    case BlurType::solid:
        return QStringLiteral("Solid Black");
    case BlurType::hexagonal:
        return L10n::AnnotateUI::hexagonal();
    case BlurType::crystallized:
        return L10n::AnnotateUI::crystallized();
    case BlurType::pointillism:
        return L10n::AnnotateUI::pointillism();
    case BlurType::halftone:
        return L10n::AnnotateUI::halftone();
    case BlurType::tape:
        return L10n::AnnotateUI::tape();
    case BlurType::washi:
        return L10n::AnnotateUI::washi();
    }
    return {};
}

QString icon(BlurType value) {
    switch (value) {
    case BlurType::gaussian:
        return QStringLiteral("drop.halffull");
    case BlurType::pixelated:
        return QStringLiteral("square.grid.3x3");
    case BlurType::solid:
        return QStringLiteral("rectangle.fill");
    case BlurType::hexagonal:
        return QStringLiteral("hexagon");
    case BlurType::crystallized:
        return QStringLiteral("sparkles");
    case BlurType::pointillism:
        return QStringLiteral("circle.grid.3x3.fill");
    case BlurType::halftone:
        return QStringLiteral("checkerboard.rectangle");
    case BlurType::tape:
        return QStringLiteral("bandage");
    case BlurType::washi:
        return QStringLiteral("paintbrush");
    }
    return {};
}
