#include "Services/Annotation/WatermarkStyle.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(WatermarkStyle value) {
    switch (value) {
    case WatermarkStyle::single:
        return QStringLiteral("single");
    case WatermarkStyle::diagonal:
        return QStringLiteral("diagonal");
    case WatermarkStyle::tiled:
        return QStringLiteral("tiled");
    }
    return {};
}

QString displayName(WatermarkStyle value) {
    switch (value) {
    case WatermarkStyle::single:
        return L10n::AnnotateUI::watermarkSingle();
    case WatermarkStyle::diagonal:
        return L10n::AnnotateUI::watermarkDiagonal();
    case WatermarkStyle::tiled:
        return L10n::AnnotateUI::watermarkTiled();
    }
    return {};
}

QString icon(WatermarkStyle value) {
    switch (value) {
    case WatermarkStyle::single:
        return QStringLiteral("text.aligncenter");
    case WatermarkStyle::diagonal:
        return QStringLiteral("line.diagonal");
    case WatermarkStyle::tiled:
        return QStringLiteral("square.grid.3x3");
    }
    return {};
}

double defaultRotationDegrees(WatermarkStyle value) {
    return value == WatermarkStyle::single ? 0 : -24;
}
