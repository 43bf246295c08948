// The recording tables: export, default document and import. The recording stores read these keys
// themselves; this file only writes them and reads them with the stores' own fallbacks.
#include "Platform/Foundation/UserDefaults.h"
#include "ZelkConfigurationColor.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationFlag.h"
#include "ZelkConfigurationImporter.h"

#include <span>

namespace {

const QString recordingMouseColorKey = QStringLiteral("recording.mouseHighlight.color");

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
    {"capture_system_audio", "recording.captureAudio", true},
    {"capture_microphone", "recording.captureMicrophone", false},
};
constexpr RecordingFlag areaFlags[] = {
    {"remember_last_area", "recording.rememberLastArea", false},
    {"include_zurivedizoduvu", "recording.includeOwnApp", false},
    {"show_cursor", "recording.showCursor", true},
    {"dim_non_selected_area", "recording.dimNonSelectedArea", true},
    {"highlight_clicks", "recording.highlightClicks", false},
    {"show_keystrokes", "recording.showKeystrokes", false},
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

QColor storedMouseColor(const UserDefaults& defaults) {
    if (const std::optional<QString> text = defaults.optionalString(recordingMouseColorKey))
        if (const std::optional<QColor> color = ZelkConfigurationColor::color(*text))
            return *color;
    return ZelkConfigurationColor::defaultMouseHighlightColor();
}

void writeRecording(SimpleTOMLWriter& writer, UserDefaults& defaults) {
    auto flags = [&](std::span<const RecordingFlag> list) {
        for (const RecordingFlag& flag : list)
            writer.value(QString::fromLatin1(flag.key),
                         boolValue(defaults, QString::fromLatin1(flag.defaultsKey), flag.fallback));
    };
    writer.section(QStringLiteral("recording"));
    writer.value(QStringLiteral("format"),
                 defaults.optionalString(QStringLiteral("recording.format")) == QStringLiteral("mov")
                     ? QStringLiteral("mov")
                     : QStringLiteral("mp4"));
    writer.value(QStringLiteral("quality"),
                 oneOf(defaults.optionalString(QStringLiteral("recording.quality")), recordingQualities));
    writer.value(QStringLiteral("fps"), integerValue(defaults, QStringLiteral("recording.fps"), 30));
    writer.value(
        QStringLiteral("output_mode"),
        oneOf(defaults.optionalString(QStringLiteral("recording.outputMode")), recordingOutputModes));
    flags(audioFlags);
    const QString device =
        defaults.optionalString(QStringLiteral("recording.microphoneDeviceID")).value_or(QString());
    writer.value(QStringLiteral("microphone_device_id"),
                 device.isEmpty() ? QStringLiteral("system-default") : device);
    flags(areaFlags);
    writer.value(QStringLiteral("video_editor_zoom_transition_duration"),
                 doubleValue(defaults, QStringLiteral("videoEditor.zoom.transitionDuration"), 0.4));

    writer.section(QStringLiteral("recording.mouse_highlight"));
    writer.value(QStringLiteral("size"),
                 doubleValue(defaults, QStringLiteral("recording.mouseHighlight.size"), 50));
    writer.value(QStringLiteral("animation_duration"),
                 doubleValue(defaults, QStringLiteral("recording.mouseHighlight.animationDuration"), 0.7));
    writer.value(QStringLiteral("color"), ZelkConfigurationColor::hexString(storedMouseColor(defaults)));
    writer.value(QStringLiteral("opacity"),
                 doubleValue(defaults, QStringLiteral("recording.mouseHighlight.opacity"), 0.5));
    writer.value(QStringLiteral("ripple_count"),
                 integerValue(defaults, QStringLiteral("recording.mouseHighlight.rippleCount"), 3));

    writer.section(QStringLiteral("recording.keystrokes"));
    writer.value(QStringLiteral("font_size"),
                 doubleValue(defaults, QStringLiteral("recording.keystroke.fontSize"), 16));
    writer.value(QStringLiteral("position"),
                 defaults.optionalString(QStringLiteral("recording.keystroke.position"))
                     .value_or(QStringLiteral("bottomCenter")));
    writer.value(QStringLiteral("display_duration"),
                 doubleValue(defaults, QStringLiteral("recording.keystroke.displayDuration"), 1.5));

    writer.section(QStringLiteral("recording.annotation_shortcuts"));
    writer.value(QStringLiteral("modifier"),
                 defaults.optionalString(QStringLiteral("recording.annotation.shortcutModifier"))
                     .value_or(QStringLiteral("shift")));
    writer.value(QStringLiteral("hold_duration"),
                 doubleValue(defaults, QStringLiteral("recording.annotation.shortcutHoldDuration"), 0.3));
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
        writer.value(QString::fromLatin1(flag.key), flag.fallback);
    writer.value(QStringLiteral("microphone_device_id"), "");
    // Restoring the defaults leaves the dimming alone.
    for (const RecordingFlag& flag : areaFlags)
        if (QLatin1String(flag.key) != QLatin1String("dim_non_selected_area"))
            writer.value(QString::fromLatin1(flag.key), flag.fallback);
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
    auto store = [d](const char* key) {
        return [d, key = QString::fromLatin1(key)](const auto& value) { d->set(key, value); };
    };
    collectEnumString(reader, r("", "format"), recordingFormats, mutations, store("recording.format"));
    collectEnumString(reader, r("", "quality"), recordingQualities, mutations, store("recording.quality"));
    collectInt(reader, r("", "fps"), 1, 120, mutations, store("recording.fps"));
    collectEnumString(reader, r("", "output_mode"), recordingOutputModes, mutations,
                      store("recording.outputMode"));
    for (const RecordingFlag& flag : audioFlags)
        collectBool(reader, r("", flag.key), mutations, store(flag.defaultsKey));
    collectString(reader, r("", "microphone_device_id"), mutations, store("recording.microphoneDeviceID"));
    for (const RecordingFlag& flag : areaFlags)
        collectBool(reader, r("", flag.key), mutations, store(flag.defaultsKey));
    collectDouble(reader, r("mouse_highlight", "size"), 20, 120, mutations,
                  store("recording.mouseHighlight.size"));
    collectDouble(reader, r("mouse_highlight", "animation_duration"), 0.1, 3, mutations,
                  store("recording.mouseHighlight.animationDuration"));
    if (const std::optional<QString> text = reader.string(r("mouse_highlight", "color"))) {
        const std::optional<QColor> color = ZelkConfigurationColor::color(*text);
        if (!color) {
            // The rest of the recording tables is not read.
            reader.error(QStringLiteral("recording.mouse_highlight.color must be #RRGGBB or #RRGGBBAA"));
            return;
        }
        mutations.push_back([d, value = ZelkConfigurationColor::hexString(*color)] {
            d->set(recordingMouseColorKey, value);
        });
    }
    collectDouble(reader, r("mouse_highlight", "opacity"), 0, 1, mutations,
                  store("recording.mouseHighlight.opacity"));
    collectInt(reader, r("mouse_highlight", "ripple_count"), 1, 6, mutations,
               store("recording.mouseHighlight.rippleCount"));
    collectDouble(reader, r("keystrokes", "font_size"), 10, 48, mutations,
                  store("recording.keystroke.fontSize"));
    collectEnumString(reader, r("keystrokes", "position"), keystrokePositions, mutations,
                      store("recording.keystroke.position"));
    collectDouble(reader, r("keystrokes", "display_duration"), 0.3, 10, mutations,
                  store("recording.keystroke.displayDuration"));
    // The drawing overlay reads these two keys whenever it starts, also during a recording.
    collectEnumString(reader, r("annotation_shortcuts", "modifier"), drawingModifiers, mutations,
                      store("recording.annotation.shortcutModifier"));
    collectDouble(reader, r("annotation_shortcuts", "hold_duration"), 0.1, 5, mutations,
                  store("recording.annotation.shortcutHoldDuration"));
    collectDouble(reader, r("", "video_editor_zoom_transition_duration"), 0.15, 0.75, mutations,
                  store("videoEditor.zoom.transitionDuration"));
}

} // namespace ZelkConfigurationImporter
