#include "Features/VideoEditor/Models/ExportDimensionPreset.h"

#include "Features/VideoEditor/Models/ExportSettings.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <cmath>

namespace {

struct PresetFacts {
    const char* raw;
    double ratioWidth = 0, ratioHeight = 0;
    double scale = 0;
};

PresetFacts facts(ExportDimensionPreset preset) {
    using P = ExportDimensionPreset;
    switch (preset) {
    case P::original:
        return {"Original"};
    case P::ratio1x1:
        return {"1:1", 1, 1};
    case P::ratio4x3:
        return {"4:3", 4, 3};
    case P::ratio3x4:
        return {"3:4", 3, 4};
    case P::ratio3x2:
        return {"3:2", 3, 2};
    case P::ratio2x3:
        return {"2:3", 2, 3};
    case P::ratio16x9:
        return {"16:9", 16, 9};
    case P::ratio9x16:
        return {"9:16", 9, 16};
    case P::percent90:
        return {"90%", 0, 0, 0.9};
    case P::percent80:
        return {"80%", 0, 0, 0.8};
    case P::percent60:
        return {"60%", 0, 0, 0.6};
    case P::percent50:
        return {"50%", 0, 0, 0.5};
    case P::percent40:
        return {"40%", 0, 0, 0.4};
    case P::percent30:
        return {"30%", 0, 0, 0.3};
    case P::percent20:
        return {"20%", 0, 0, 0.2};
    case P::custom:
        break;
    }
    return {"Custom"};
}

} // namespace

QString toRaw(ExportDimensionPreset preset) {
    return QString::fromUtf8(facts(preset).raw);
}

std::optional<QSizeF> aspectRatio(ExportDimensionPreset preset) {
    const PresetFacts f = facts(preset);
    if (f.ratioWidth <= 0)
        return std::nullopt;
    return QSizeF(f.ratioWidth, f.ratioHeight);
}

std::optional<double> scaleFactor(ExportDimensionPreset preset) {
    const PresetFacts f = facts(preset);
    if (f.scale <= 0)
        return std::nullopt;
    return f.scale;
}

QString displayLabel(ExportDimensionPreset preset, QSizeF sourceSize) {
    if (!(sourceSize.width() > 0) || !(sourceSize.height() > 0))
        return toRaw(preset);
    if (preset == ExportDimensionPreset::original)
        return L10n::VideoEditor::originalDimensionsLabel(
            qint64(std::trunc(std::min(sourceSize.width(), 1e15))),
            qint64(std::trunc(std::min(sourceSize.height(), 1e15))));
    if (preset == ExportDimensionPreset::custom)
        return L10n::Common::custom();
    ExportSettings settings;
    settings.dimensionPreset = preset;
    const QSizeF size = settings.exportSize(sourceSize);
    return QStringLiteral("%1 (%2\u00D7%3)")
        .arg(toRaw(preset))
        .arg(qint64(size.width()))
        .arg(qint64(size.height()));
}
