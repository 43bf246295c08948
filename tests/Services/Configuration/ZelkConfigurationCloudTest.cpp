/*
 * Checks how the cloud and annotate tables pass between stored settings and configuration text,
 * and where the upload window is placed. A test makes a ConfigurationTestDomain, puts values
 * straight into its defaults, then exports them to text or imports text and compares the issue
 * messages, in order, with the expected list. Importing one domain's export into another shows how
 * an already configured storage is protected. The placement test works on plain geometry and needs
 * a domain only for reading the stored position.
 */
#include "ConfigurationTestDomain.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Services/Cloud/CloudUploadFloatingPosition.h"

#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace cloud_test {

TEST(ZelkConfigurationCloud, IssueFixtureReportsEveryRowAndAppliesNothing) {
    ConfigurationTestDomain d;
    // The messages are compared as a list, so a new key or a changed order of reading in these
    // tables has to be followed here. The two expiry lists differ: cloud.expire_time takes 60d,
    // 90d and permanent on top of what cloud.zelk_cloud_expire_time takes.
    expectFixtureRefusedWhole(
        d, "cloud-issues.toml",
        {"cloud.storage must be one of: zelk_cloud, custom",
         "cloud.zelk_cloud_expire_time must be one of: 1d, 3d, 7d, 14d, 30d",
         "cloud.provider must be one of: aws_s3, cloudflare_r2, google_drive",
         "cloud.bucket must be a string",
         "cloud.expire_time must be one of: 1d, 3d, 7d, 14d, 30d, 60d, 90d, permanent",
         "cloud.uploads_window_position must be one of: top, center, bottom",
         "annotate.clipboard_image_open_behavior must be one of: ask, loadAutomatically, doNothing",
         "annotate.default_tool must be one of: selection, rectangle, oval, line, arrow, pencil, text, tag, "
         "blur, highlighter, watermark",
         "annotate.remember_last_tool must be a boolean"});
}

TEST(ZelkConfigurationCloud, ExportShapesAndRefusals) {
    ConfigurationTestDomain d;
    EXPECT_TRUE(d.exported().contains(QStringLiteral(
        "[cloud]\nstorage = \"zelk_cloud\"\nzelk_cloud_expire_time = \"7d\"\nprovider = \"aws_s3\"\n"
        "bucket = \"\"\nregion = \"us-east-1\"\nendpoint = \"\"\ncustom_domain = \"\"\n"
        "expire_time = \"7d\"\nuploads_window_position = \"center\"\n\n[annotate]\n"
        "clipboard_image_open_behavior = \"ask\"\ndefault_tool = \"selection\"\n")));
    // Of these four stored values only google_drive is one the file accepts. The export replaces
    // the others by their defaults: 60d becomes 7d for the hosted cloud, crop becomes selection
    // and always becomes ask.
    d.defaults.set(QStringLiteral("cloud.providerType"), QStringLiteral("google_drive"));
    d.defaults.set(QStringLiteral("cloud.zelkCloud.expireTime"), QStringLiteral("60d"));
    d.defaults.set(QStringLiteral("annotate.defaultTool"), QStringLiteral("crop"));
    d.defaults.set(QStringLiteral("annotate.clipboardImageOpenBehavior"), QStringLiteral("always"));
    const QString drive = d.exported();
    // The searched text is one unbroken run, so it also shows that for google_drive a single
    // folder_name stands where the S3 shape has bucket, region, endpoint, custom_domain and
    // expire_time.
    EXPECT_TRUE(drive.contains(QStringLiteral("zelk_cloud_expire_time = \"7d\"\nprovider = \"google_drive\"\n"
                                              "folder_name = \"Zelk Rovozizoro\"\nuploads_window_position")))
        << drive.toStdString();
    EXPECT_TRUE(drive.contains(
        QStringLiteral("clipboard_image_open_behavior = \"ask\"\ndefault_tool = \"selection\"")));

    // Seven keys give six messages, because 60d is refused for zelk_cloud_expire_time but is valid
    // for expire_time. "Custom" is refused although custom is listed, so the match is
    // case-sensitive.
    const auto result = d.import(QStringLiteral(
        "[cloud]\nstorage = \"Custom\"\nzelk_cloud_expire_time = \"60d\"\nprovider = \"zelk_cloud\"\n"
        "expire_time = \"60d\"\nuploads_window_position = \"left\"\n"
        "[annotate]\ndefault_tool = \"crop\"\nremember_last_tool = \"true\"\n"));
    EXPECT_EQ(
        issueMessages(result),
        (QStringList{"cloud.storage must be one of: zelk_cloud, custom",
                     "cloud.zelk_cloud_expire_time must be one of: 1d, 3d, 7d, 14d, 30d",
                     "cloud.provider must be one of: aws_s3, cloudflare_r2, google_drive",
                     "cloud.uploads_window_position must be one of: top, center, bottom",
                     "annotate.default_tool must be one of: selection, rectangle, oval, line, arrow, pencil, "
                     "text, tag, blur, highlighter, watermark",
                     "annotate.remember_last_tool must be a boolean"}));
}

TEST(ZelkConfigurationCloud, AConfiguredStorageKeepsItsDescription) {
    // Another machine's export: hosted cloud, no custom storage, the S3 shape.
    ConfigurationTestDomain other;
    // A setting that has nothing to do with storage, looked up after the import to show that the
    // rest of the file got through.
    other.defaults.set(QStringLiteral("annotate.closeAfterDrag"), false);
    const QString foreign = other.exported();

    ConfigurationTestDomain d;
    // This flag is what makes the import hold on to the provider and bucket. The same foreign text
    // is imported again below with the flag off, and there the provider changes to aws_s3.
    d.defaults.set(QStringLiteral("cloud.configured"), true);
    d.defaults.set(QStringLiteral("cloud.providerType"), QStringLiteral("google_drive"));
    d.defaults.set(QStringLiteral("cloud.bucket"), QStringLiteral("Shots"));
    const QString own = d.exported();
    const auto result = d.import(foreign);
    // Kept values are reported as issues but do not count as errors, and therefore do not hold
    // back the other keys.
    EXPECT_FALSE(result.hasErrors());
    EXPECT_EQ(issueMessages(result),
              (QStringList{"cloud.provider differs from the configured google_drive storage; kept",
                           "cloud.bucket differs from the configured google_drive storage; kept"}));
    EXPECT_EQ(d.defaults.string("cloud.providerType"), "google_drive");
    EXPECT_EQ(d.defaults.string("cloud.bucket"), "Shots");
    EXPECT_EQ(d.defaults.string("cloud.storageMode"), "zelk_cloud"); // the rest applies
    EXPECT_FALSE(d.defaults.boolValue("annotate.closeAfterDrag"));

    // Its own file warns of nothing; without a configured storage the file's description applies.
    EXPECT_TRUE(d.import(own).issues.isEmpty());
    d.defaults.set(QStringLiteral("cloud.configured"), false);
    EXPECT_TRUE(d.import(foreign).issues.isEmpty());
    EXPECT_EQ(d.defaults.string("cloud.providerType"), "aws_s3");
}

TEST(CloudUploadFloatingPosition, OriginRuleAndStoredForm) {
    using P = CloudUploadFloatingPosition;
    const QSizeF size(1040, 680);
    const QRectF visible(0, 0, 1440, 875);
    // The y axis points up here and the origin is the window's lower left corner. x is (1440 -
    // 1040) / 2 = 200 for each position; y is 875 - 680 - 20 = 175 at the top, the margin of 20 at
    // the bottom, and (875 - 680) / 2 = 97.5 in the center, where the margin plays no part.
    EXPECT_EQ(CloudUploadFloatingPositions::calculateOrigin(P::top, size, visible, 20), QPointF(200, 175));
    EXPECT_EQ(CloudUploadFloatingPositions::calculateOrigin(P::bottom, size, visible, 20), QPointF(200, 20));
    EXPECT_EQ(CloudUploadFloatingPositions::calculateOrigin(P::center, size, visible, 20),
              QPointF(200, 97.5));
    // On X11, with a 25-pixel panel on top of a 1440 x 900 primary monitor: "top" sits 20 below the panel.
    const ScreenSpace space(QRect(0, 0, 1440, 900));
    // Root coordinates point down, so y is 25 + 20 = 45. The upward form agrees: the window's
    // upper edge is at 175 + 680 = 855, and 900 - 855 = 45.
    EXPECT_EQ(CloudUploadFloatingPositions::topLeftInRoot(P::top, size, QRectF(0, 25, 1440, 875), 20, space),
              QPointF(200, 45));

    EXPECT_EQ(CloudUploadFloatingPositions::displayName(P::top), "Top");
    EXPECT_EQ(CloudUploadFloatingPositions::displayName(P::center), "Center");
    EXPECT_EQ(CloudUploadFloatingPositions::displayName(P::bottom), "Bottom");

    // Only the exact stored text counts: "Bottom" and "left" fall back to center, just as a
    // missing value does.
    for (const char* text : {"bottom", "Bottom", "left", ""}) {
        ConfigurationTestDomain d;
        // An empty text skips the write, so that round reads the setting with nothing stored. The
        // domain is new in each round, which keeps the previous text from showing through.
        if (*text)
            d.defaults.set(CloudUploadFloatingPositions::setting.name(), QString::fromUtf8(text));
        EXPECT_EQ(CloudUploadFloatingPositions::stored(d.defaults),
                  QByteArray(text) == "bottom" ? P::bottom : P::center)
            << text;
    }
}

} // namespace cloud_test
