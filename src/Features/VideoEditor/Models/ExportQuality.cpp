#include "Features/VideoEditor/Models/ExportQuality.h"

#include "Shared/Localization/Texts/Common.h"

QString toRaw(ExportQuality quality) {
    switch (quality) {
    case ExportQuality::low:
        return QStringLiteral("Low");
    case ExportQuality::medium:
        return QStringLiteral("Medium");
    case ExportQuality::high:
        break;
    }
    return QStringLiteral("High");
}

QString localizedLabel(ExportQuality quality) {
    switch (quality) {
    case ExportQuality::low:
        return L10n::Common::low();
    case ExportQuality::medium:
        return L10n::Common::medium();
    case ExportQuality::high:
        break;
    }
    return L10n::Common::high();
}

ExportEncoderPreset exportPreset(ExportQuality quality) {
    ExportEncoderPreset preset;
    preset.constantRateFactor = quality == ExportQuality::low ? 26 : 20;
    return preset;
}

float bitrateMultiplier(ExportQuality quality) {
    switch (quality) {
    case ExportQuality::low:
        return 0.3f;
    case ExportQuality::medium:
        return 0.6f;
    case ExportQuality::high:
        break;
    }
    return 1.0f;
}
