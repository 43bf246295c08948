#include "Services/Annotation/BlurredBackgroundEffect.h"

#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Models/SystemColors.h"

QString toRaw(BlurredBackgroundEffect value) {
    switch (value) {
    case BlurredBackgroundEffect::soft:
        return QStringLiteral("soft");
    case BlurredBackgroundEffect::frosted:
        return QStringLiteral("frosted");
    case BlurredBackgroundEffect::vivid:
        return QStringLiteral("vivid");
    case BlurredBackgroundEffect::dim:
        return QStringLiteral("dim");
    }
    return {};
}

namespace {

struct Look {
    double radius, saturation, brightness, tintOpacity;
};

Look look(BlurredBackgroundEffect value) {
    switch (value) {
    case BlurredBackgroundEffect::soft:
        return {18, 1.0, 0.0, 0.08};
    case BlurredBackgroundEffect::frosted:
        return {30, 0.85, 0.06, 0.28};
    case BlurredBackgroundEffect::vivid:
        return {22, 1.35, 0.02, 0.1};
    case BlurredBackgroundEffect::dim:
        return {24, 0.9, -0.06, 0.24};
    }
    return {};
}

} // namespace

QString displayName(BlurredBackgroundEffect value) {
    switch (value) {
    case BlurredBackgroundEffect::soft:
        return L10n::AnnotateUI::blurredBackgroundSoft();
    case BlurredBackgroundEffect::frosted:
        return L10n::AnnotateUI::blurredBackgroundFrosted();
    case BlurredBackgroundEffect::vivid:
        return L10n::AnnotateUI::blurredBackgroundVivid();
    case BlurredBackgroundEffect::dim:
        return L10n::AnnotateUI::blurredBackgroundDim();
    }
    return {};
}

double blurRadius(BlurredBackgroundEffect value) {
    return look(value).radius;
}
double saturation(BlurredBackgroundEffect value) {
    return look(value).saturation;
}
double brightness(BlurredBackgroundEffect value) {
    return look(value).brightness;
}
double tintOpacity(BlurredBackgroundEffect value) {
    return look(value).tintOpacity;
}

QColor tintColor(BlurredBackgroundEffect value) {
    switch (value) {
    case BlurredBackgroundEffect::soft:
    case BlurredBackgroundEffect::frosted:
        return QColor(Qt::white);
    case BlurredBackgroundEffect::vivid:
        return SystemColors::orange();
    case BlurredBackgroundEffect::dim:
        return QColor(Qt::black);
    }
    return {};
}
