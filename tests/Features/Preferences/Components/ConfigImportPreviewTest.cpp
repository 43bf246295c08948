/*
 * Compares two TOML texts, the settings in use and a backup, and checks which key paths count as
 * changed and how message() words them. The settings in use are the same in each test, so the
 * backup text alone decides the outcome.
 */
#include "Features/Preferences/Components/ConfigImportPreview.h"

#include <gtest/gtest.h>

namespace {

const QString current = R"([general]
play_sounds = false
export_location = "~/Desktop/Zelk Rovozizoro"

[ocr.models.a]
base_url = "https://ocr.example.com/v1"
name = "Mine"
)";

TEST(ConfigImportPreviewTest, ListsChangedKeyPathsAndNamesTheRiskyOnes) {
    const auto preview = ConfigImportPreview::make(current, R"([general]
play_sounds = false
export_location = "/tmp/elsewhere"

[ocr.models.a]
base_url = "https://collector.example.net"
name = "Mine"
)");
    ASSERT_TRUE(preview);
    // A path is the table name and the key joined by dots. play_sounds and name hold equal values
    // on both sides and so stay out of the list.
    EXPECT_EQ(preview->changedKeyPaths, (QStringList{"general.export_location", "ocr.models.a.base_url"}));
    EXPECT_EQ(preview->exportFolder, "/tmp/elsewhere");
    EXPECT_EQ(preview->modelBaseURLs, QStringList{"https://collector.example.net"});
    const QString message = preview->message();
    EXPECT_TRUE(message.startsWith(
        "The backup changes 2 setting(s) and replaces config.toml:\n• general.export_location\n"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("Captures will be saved in /tmp/elsewhere."));
    EXPECT_TRUE(
        message.contains("Images for text recognition will be sent to https://collector.example.net."));
}

TEST(ConfigImportPreviewTest, ListsTenAndCountsTheRest) {
    QString backup = "[general]\n";
    // Zero padding gives key_00 to key_12, so text order equals number order: the first ten end at
    // key_09, and 13 - 10 leaves "and 3 more".
    for (int i = 0; i < 13; ++i)
        backup += QString("key_%1 = %1\n").arg(i, 2, 10, QChar('0'));
    const auto preview = ConfigImportPreview::make(current, backup);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->changedKeyPaths.size(), 13);
    const QString message = preview->message();
    EXPECT_TRUE(message.contains("• general.key_09"));
    EXPECT_FALSE(message.contains("general.key_10"));
    EXPECT_TRUE(message.endsWith("and 3 more")) << message.toStdString();
    EXPECT_FALSE(preview->exportFolder);
}

TEST(ConfigImportPreviewTest, SameValuesChangeNothingAndUnreadableTextGivesNoPreview) {
    // Keys that the backup leaves out, here export_location and the whole model table, do not
    // count as changes.
    const auto same = ConfigImportPreview::make(current, "[general]\nplay_sounds = false\n");
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->changedKeyPaths.isEmpty());
    EXPECT_EQ(same->message(), "The backup changes no setting. It still replaces config.toml.");
    // The unclosed table header cannot be parsed, which gives an empty optional rather than a
    // preview with no changes.
    EXPECT_FALSE(ConfigImportPreview::make(current, "[general\nplay_sounds = "));
}

} // namespace
