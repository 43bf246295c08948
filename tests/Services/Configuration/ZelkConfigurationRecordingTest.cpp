/*
 * Tests the [recording] tables in both directions, and then the fallbacks of the exporter as a
 * whole. The import side covers ranges, word lists and colour texts; the export side covers what
 * is written for settings that are missing or hold unusable values. Some bad stored values are
 * exported as they are and refused on the way back, so an export is not always importable. The
 * last test compares the exporter's fallbacks with the registered defaults, which have to be kept
 * in step.
 */
#include "ConfigurationTestDomain.h"
#include "Features/Preferences/QuorPreferenceDefaults.h"
#include "Services/Configuration/ZelkConfigurationColor.h"

#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace recording_test {

// Each of the fifteen bad rows gives its own message, and a file refused this way applies nothing.
TEST(ZelkConfigurationRecording, IssueFixtureReportsEveryRowAndAppliesNothing) {
    ConfigurationTestDomain d;
    expectFixtureRefusedWhole(
        d, "recording-issues.toml",
        {"recording.format must be one of: mov, mp4", "recording.quality must be one of: high, medium, low",
         "recording.fps must be in 1...120", "recording.output_mode must be one of: video, gif",
         "recording.capture_microphone must be a boolean",
         "recording.mouse_highlight.size must be in 20.0...120.0",
         "recording.mouse_highlight.animation_duration must be in 0.1...3.0",
         "recording.mouse_highlight.opacity must be in 0.0...1.0",
         "recording.mouse_highlight.ripple_count must be in 1...6",
         "recording.keystrokes.font_size must be in 10.0...48.0",
         "recording.keystrokes.position must be one of: bottomCenter, bottomLeft, bottomRight, topCenter, "
         "topLeft, topRight",
         "recording.keystrokes.display_duration must be in 0.3...10.0",
         "recording.annotation_shortcuts.modifier must be one of: shift, control, option",
         "recording.annotation_shortcuts.hold_duration must be in 0.1...5.0",
         "recording.video_editor_zoom_transition_duration must be in 0.15...0.75"});
}

// Finds out whether a colour was accepted from the error that follows it. The opacity 1.01 is
// wrong on purpose: if the colour passes, the opacity is the only complaint; if not, only the
// colour is reported.
TEST(ZelkConfigurationRecording, ColourTexts) {
    const QString refused = QStringLiteral("recording.mouse_highlight.color must be #RRGGBB or #RRGGBBAA");
    struct Case {
        const char* text;
        const char* exported; // nullptr: refused
    };
    // Accepted texts are trimmed, put in upper case and exported in the shortest form: the alpha
    // pair 80 stays, while FF means opaque and is dropped. Short forms, a missing #, a sign and
    // non-ASCII digits are refused, so a lenient number parser would not be enough.
    const Case cases[] = {
        {"#FF8800", "#FF8800"},
        {"#ff8800", "#FF8800"},
        {" \t#FF8800 ", "#FF8800"},
        {"#FF000080", "#FF000080"},
        {"#FF0000FF", "#FF0000"},
        {"#F80", nullptr},
        {"FF8800", nullptr},
        {"#FF88001", nullptr},
        {"#GG8800", nullptr},
        {"#+F8800", nullptr},
        {"#FF88\u0660\u0660", nullptr}, // Arabic-Indic digits
        {"#FF8\u20AC00", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new domain for each case, so that no colour from the previous one can show up in the
        // export.
        ConfigurationTestDomain d;
        // A refused colour hides the opacity error after it.
        const auto result =
            d.import(QStringLiteral("[recording.mouse_highlight]\ncolor = \"%1\"\nopacity = 1.01\n")
                         .arg(QString::fromUtf8(c.text)));
        if (!c.exported) {
            EXPECT_EQ(issueMessages(result), QStringList{refused});
            continue;
        }
        EXPECT_EQ(issueMessages(result),
                  QStringList{"recording.mouse_highlight.opacity must be in 0.0...1.0"});
        // The first import was refused because of its opacity and stored nothing, so the colour is
        // imported again alone before the export is checked.
        ASSERT_TRUE(d.import(QStringLiteral("[recording.mouse_highlight]\ncolor = \"%1\"\n")
                                 .arg(QString::fromUtf8(c.text)))
                        .issues.isEmpty());
        EXPECT_TRUE(
            d.exported().contains(QStringLiteral("color = \"%1\"").arg(QString::fromUtf8(c.exported))));
    }
    EXPECT_EQ(ZelkConfigurationColor::hexString(ZelkConfigurationColor::defaultMouseHighlightColor()),
              "#003AFF");
    // An alpha of 0.999 becomes 255 in eight bits, so the colour counts as opaque and gets no
    // alpha pair.
    EXPECT_EQ(ZelkConfigurationColor::hexString(QColor::fromRgbF(1, 0, 0, 0.999f)), "#FF0000");
    // The alpha is the last pair, hex 80, which is 128. Qt's own eight-digit colour names put it
    // first, so they cannot be used for this text.
    EXPECT_EQ(ZelkConfigurationColor::color("#FF000080")->alpha(), 128);
}

TEST(ZelkConfigurationRecording, ExportFallbacksAndImportRanges) {
    ConfigurationTestDomain d;
    // Nothing has been set yet, so these lines show the exporter's own fallbacks.
    const QString fresh = d.exported();
    for (const char* line :
         {"format = \"mp4\"\nquality = \"high\"\nfps = 30\noutput_mode = \"video\"\ncapture_system_audio = "
          "true\n",
          "microphone_device_id = \"system-default\"\n", "show_cursor = true\ndim_non_selected_area = true\n",
          "[recording.mouse_highlight]\nsize = 50.0\n", "color = \"#003AFF\"\n", "ripple_count = 3\n",
          "position = \"bottomCenter\"\n", "modifier = \"shift\"\n"})
        EXPECT_TRUE(fresh.contains(QString::fromUtf8(line))) << line;

    // Stored texts outside the lists: the format falls back, the keystroke position is written and refused.
    d.defaults.set(QStringLiteral("recording.format"), QStringLiteral("avi"));
    d.defaults.set(QStringLiteral("recording.keystroke.position"), QStringLiteral("middle"));
    // The exporter does not clamp numbers: 240 is written out and then refused by the import,
    // whose limit is 120.
    d.defaults.set(QStringLiteral("recording.fps"), 240);
    const QString text = d.exported();
    EXPECT_TRUE(text.contains(QStringLiteral("format = \"mp4\"")));
    // The format is missing from the issues because "avi" was already replaced by "mp4" on export.
    EXPECT_EQ(
        issueMessages(d.import(text)),
        (QStringList{"recording.fps must be in 1...120",
                     "recording.keystrokes.position must be one of: bottomCenter, bottomLeft, bottomRight, "
                     "topCenter, topLeft, topRight"}));

    ConfigurationTestDomain e;
    ASSERT_TRUE(e.import(QStringLiteral(
                             "[recording]\nfps = 60.0\n[recording.mouse_highlight]\nsize = 20\nopacity = 0\n"
                             "[recording.annotation_shortcuts]\nmodifier = \"option\"\n"))
                    .issues.isEmpty());
    // The stored type is fixed by the setting, not by the way the file spells it: fps = 60.0 is
    // stored as the integer 60, and size = 20 as the decimal 20.0.
    EXPECT_EQ(e.defaults.object("recording.fps"), QVariant(qlonglong(60)));
    EXPECT_EQ(e.defaults.object("recording.mouseHighlight.size"), QVariant(20.0));
    EXPECT_EQ(e.defaults.string("recording.annotation.shortcutModifier"), "option");
    // Words are case-sensitive, so "MP4" is refused. The format is reported before fps although
    // the file has them the other way round: issues follow the importer's reading order.
    EXPECT_EQ(
        issueMessages(e.import(QStringLiteral("[recording]\nfps = 0\nformat = \"MP4\"\n"
                                              "[recording.annotation_shortcuts]\nhold_duration = 5.5\n"))),
        (QStringList{"recording.format must be one of: mov, mp4", "recording.fps must be in 1...120",
                     "recording.annotation_shortcuts.hold_duration must be in 0.1...5.0"}));

    // The restored defaults keep the dimming and store the empty device, read back as the system's.
    e.defaults.set(QStringLiteral("recording.dimNonSelectedArea"), false);
    // The setting was changed just before this, so its value afterwards shows whether the default
    // document touches it.
    ASSERT_TRUE(e.import(ZelkConfigurationDefaultDocument::toml(e.stores)).issues.isEmpty());
    EXPECT_FALSE(e.defaults.boolValue("recording.dimNonSelectedArea"));
    EXPECT_EQ(e.defaults.string("recording.microphoneDeviceID"), "");
    EXPECT_TRUE(e.exported().contains("microphone_device_id = \"system-default\"\n"));
}

} // namespace recording_test

namespace defaults_agreement_test {

// The exporter's fallbacks are the registered defaults, and its reads see what is registered.
TEST(ZelkConfigurationDefaults, FallbacksAgreeWithTheRegisteredTable) {
    // One domain has nothing registered and relies on the exporter's fallbacks; the other has the
    // full table. A default changed in only one of the two places makes the texts differ.
    ConfigurationTestDomain bare;
    ConfigurationTestDomain registered;
    QuorPreferenceDefaults::registerIn(registered.defaults);
    EXPECT_EQ(registered.exported().toStdString(), bare.exported().toStdString());

    ConfigurationTestDomain inverted;
    QVariantMap flipped;
    // Registers the opposite of each value's boolean reading. Nothing is explicitly set, so a
    // flipped line in the export can only come from the registered layer.
    for (auto it = QuorPreferenceDefaults::values().cbegin(); it != QuorPreferenceDefaults::values().cend();
         ++it)
        flipped.insert(it.key(), !it.value().toBool());
    inverted.defaults.registerDefaults(flipped);
    const QString text = inverted.exported();
    // Neighbouring keys are part of the patterns because play_sounds occurs in both [general] and
    // [quick_access]; the line after it tells which one was found.
    for (const char* line :
         {"[general]\nlanguage", "play_sounds = true\nurl_scheme_enabled",
          "show_magnifier_by_default = false\nshow_magnifier_color_panel = false\n",
          "success_notification = true\n", "remember_last_area = true\n", "play_sounds = true\nposition",
          "default_tool = \"selection\"\nremember_last_tool = true\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

} // namespace defaults_agreement_test
