// The recording tables: export, default document and import. The recording stores read these keys
// themselves; this file only writes them and reads them with the stores' own fallbacks.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "ZelkConfigurationColor.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationFlag.h"
#include "ZelkConfigurationImporter.h"

#include <span>

namespace {

using namespace RecordingSettings;

const QStringList recordingFormats{QStringLiteral("mov"), QStringLiteral("mp4")};
const QStringList recordingQualities{QStringLiteral("high"), QStringLiteral("medium"), QStringLiteral("low")};
const QStringList recordingOutputModes{QStringLiteral("video"), QStringLiteral("gif")};
const QStringList keystrokePositions{QStringLiteral("bottomCenter"), QStringLiteral("bottomLeft"),
                                     QStringLiteral("bottomRight"),  QStringLiteral("topCenter"),
                                     QStringLiteral("topLeft"),      QStringLiteral("topRight")};
const QStringList drawingModifiers{QStringLiteral("shift"), QStringLiteral("control"),
                                   QStringLiteral("option")};

using RecordingFlag = ZelkConfigurationFlag;
constexpr RecordingFlag audioFlags[] = {
    {"capture_system_audio", &captureAudio},
    {"capture_microphone", &captureMicrophone},
};
constexpr RecordingFlag areaFlags[] = {
    {"remember_last_area", &rememberLastArea},
    {"include_zurivedizoduvu", &includeOwnApp},
    {"show_cursor", &showCursor},
    {"dim_non_selected_area", &dimNonSelectedArea},
    {"highlight_clicks", &highlightClicks},
    {"show_keystrokes", &showKeystrokes},
};

QString oneOf(const std::optional<QString>& stored, const QStringList& allowed) {
    return stored && allowed.contains(*stored) ? *stored : allowed.first();
}

QStringList r(const char* table, const char* key) {
    QStringList parts{QStringLiteral("recording")};
    if (*table)
        parts << QString::fromLatin1(table);
    parts << QString::fromLatin1(key);
    return parts;
}

} // namespace

namespace ZelkConfigurationExporter {

void writeRecording(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    auto flags = [&](std::span<const RecordingFlag> list) {
        for (const RecordingFlag& flag : list)
            writer.value(QString::fromLatin1(flag.key), flag.setting->read(defaults));
    };
    writer.section(QStringLiteral("recording"));
    writer.value(QStringLiteral("format"), RecordingSettings::format.read(defaults) == QStringLiteral("mov")
                                               ? QStringLiteral("mov")
                                               : QStringLiteral("mp4"));
    writer.value(QStringLiteral("quality"), oneOf(quality.stored(defaults), recordingQualities));
    writer.value(QStringLiteral("fps"), qint64(fps.read(defaults)));
    writer.value(QStringLiteral("output_mode"), oneOf(outputMode.stored(defaults), recordingOutputModes));
    flags(audioFlags);
    const QString device = microphoneDeviceID.read(defaults);
    writer.value(QStringLiteral("microphone_device_id"),
                 device.isEmpty() ? microphoneDeviceID.fallback() : device);
    flags(areaFlags);
    writer.value(QStringLiteral("video_editor_zoom_transition_duration"),
                 videoEditorZoomTransitionDuration.read(defaults));

    writer.section(QStringLiteral("recording.mouse_highlight"));
    writer.value(QStringLiteral("size"), mouseHighlightSize.read(defaults));
    writer.value(QStringLiteral("animation_duration"), mouseHighlightAnimationDuration.read(defaults));
    writer.value(QStringLiteral("color"), ZelkConfigurationColor::hexString(
                                              ZelkConfigurationColor::storedMouseHighlightColor(defaults)));
    writer.value(QStringLiteral("opacity"), mouseHighlightOpacity.read(defaults));
    writer.value(QStringLiteral("ripple_count"), qint64(mouseHighlightRippleCount.read(defaults)));

    writer.section(QStringLiteral("recording.keystrokes"));
    writer.value(QStringLiteral("font_size"), keystrokeFontSize.read(defaults));
    writer.value(QStringLiteral("position"), keystrokePosition.read(defaults));
    writer.value(QStringLiteral("display_duration"), keystrokeDisplayDuration.read(defaults));

    writer.section(QStringLiteral("recording.annotation_shortcuts"));
    writer.value(QStringLiteral("modifier"), annotationShortcutModifier.read(defaults));
    writer.value(QStringLiteral("hold_duration"), annotationShortcutHoldDuration.read(defaults));
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

void writeRecording(SimpleTOMLWriter& writer) {
    writer.section(QStringLiteral("recording"));
    writer.value(QStringLiteral("format"), "mp4");
    writer.value(QStringLiteral("quality"), "high");
    writer.value(QStringLiteral("fps"), 30);
    writer.value(QStringLiteral("output_mode"), "video");
    for (const RecordingFlag& flag : audioFlags)
        writer.value(QString::fromLatin1(flag.key), flag.setting->defaultValue);
    writer.value(QStringLiteral("microphone_device_id"), "");
    // Restoring the defaults leaves the dimming alone.
    for (const RecordingFlag& flag : areaFlags)
        if (QLatin1String(flag.key) != QLatin1String("dim_non_selected_area"))
            writer.value(QString::fromLatin1(flag.key), flag.setting->defaultValue);
    writer.value(QStringLiteral("video_editor_zoom_transition_duration"), 0.4);
    writer.section(QStringLiteral("recording.mouse_highlight"));
    writer.value(QStringLiteral("size"), 50);
    writer.value(QStringLiteral("animation_duration"), 0.7);
    writer.value(QStringLiteral("color"),
                 ZelkConfigurationColor::hexString(ZelkConfigurationColor::defaultMouseHighlightColor()));
    writer.value(QStringLiteral("opacity"), 0.5);
    writer.value(QStringLiteral("ripple_count"), 3);
    writer.section(QStringLiteral("recording.keystrokes"));
    writer.value(QStringLiteral("font_size"), 16.0);
    writer.value(QStringLiteral("position"), "bottomCenter");
    writer.value(QStringLiteral("display_duration"), 1.5);
    writer.section(QStringLiteral("recording.annotation_shortcuts"));
    writer.value(QStringLiteral("modifier"), "shift");
    writer.value(QStringLiteral("hold_duration"), 0.3);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

void collectRecording(ZelkConfigurationReader& reader, UserDefaults& defaults,
                      ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    const auto store = [&defaults](const auto& setting) { return storeInto(defaults, setting); };
    collectEnumString(reader, r("", "format"), recordingFormats, mutations, store(RecordingSettings::format));
    collectEnumString(reader, r("", "quality"), recordingQualities, mutations, store(quality));
    collectInt(reader, r("", "fps"), 1, 120, mutations, store(fps));
    collectEnumString(reader, r("", "output_mode"), recordingOutputModes, mutations, store(outputMode));
    for (const RecordingFlag& flag : audioFlags)
        collectBool(reader, r("", flag.key), mutations, store(*flag.setting));
    collectString(reader, r("", "microphone_device_id"), mutations, store(microphoneDeviceID));
    for (const RecordingFlag& flag : areaFlags)
        collectBool(reader, r("", flag.key), mutations, store(*flag.setting));
    collectDouble(reader, r("mouse_highlight", "size"), 20, 120, mutations, store(mouseHighlightSize));
    collectDouble(reader, r("mouse_highlight", "animation_duration"), 0.1, 3, mutations,
                  store(mouseHighlightAnimationDuration));
    if (const std::optional<QString> text = reader.string(r("mouse_highlight", "color"))) {
        const std::optional<QColor> color = ZelkConfigurationColor::color(*text);
        if (!color) {
            // The rest of the recording tables is not read.
            reader.error(QStringLiteral("recording.mouse_highlight.color must be #RRGGBB or #RRGGBBAA"));
            return;
        }
        mutations.push_back(
            [d, value = ZelkConfigurationColor::hexString(*color)] { mouseHighlightColor.write(*d, value); });
    }
    collectDouble(reader, r("mouse_highlight", "opacity"), 0, 1, mutations, store(mouseHighlightOpacity));
    collectInt(reader, r("mouse_highlight", "ripple_count"), 1, 6, mutations,
               store(mouseHighlightRippleCount));
    collectDouble(reader, r("keystrokes", "font_size"), 10, 48, mutations, store(keystrokeFontSize));
    collectEnumString(reader, r("keystrokes", "position"), keystrokePositions, mutations,
                      store(keystrokePosition));
    collectDouble(reader, r("keystrokes", "display_duration"), 0.3, 10, mutations,
                  store(keystrokeDisplayDuration));
    // The drawing overlay reads these two keys whenever it starts, also during a recording.
    collectEnumString(reader, r("annotation_shortcuts", "modifier"), drawingModifiers, mutations,
                      store(annotationShortcutModifier));
    collectDouble(reader, r("annotation_shortcuts", "hold_duration"), 0.1, 5, mutations,
                  store(annotationShortcutHoldDuration));
    collectDouble(reader, r("", "video_editor_zoom_transition_duration"), 0.15, 0.75, mutations,
                  store(videoEditorZoomTransitionDuration));
}

} // namespace ZelkConfigurationImporter
