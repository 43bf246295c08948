#include "Features/VideoEditor/Models/AudioExportMode.h"

#include "Shared/Localization/Texts/VideoEditor.h"

QString toRaw(AudioExportMode mode) {
    switch (mode) {
    case AudioExportMode::keep:
        return QStringLiteral("Keep Original");
    case AudioExportMode::mute:
        return QStringLiteral("Mute");
    case AudioExportMode::custom:
        break;
    }
    return QStringLiteral("Custom Volume");
}

QString localizedLabel(AudioExportMode mode) {
    switch (mode) {
    case AudioExportMode::keep:
        return L10n::VideoEditor::keepOriginal();
    case AudioExportMode::mute:
        return L10n::VideoEditor::mute();
    case AudioExportMode::custom:
        break;
    }
    return L10n::VideoEditor::customVolume();
}

QString icon(AudioExportMode mode) {
    switch (mode) {
    case AudioExportMode::keep:
        return QStringLiteral("speaker.wave.2");
    case AudioExportMode::mute:
        return QStringLiteral("speaker.slash");
    case AudioExportMode::custom:
        break;
    }
    return QStringLiteral("slider.horizontal.3");
}
