/*
 * Checks the history and history.floating tables: which values an import accepts, what a refused
 * file leaves behind, and what an export writes for missing or odd stored values. The tests store
 * a value first, import a text into the same ConfigurationTestDomain, and then compare both the
 * messages and the stored value. The last test feeds an export back into the import to show that
 * the two do not apply the same checks.
 */
#include "ConfigurationTestDomain.h"

#include <functional>
#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace history_test {

TEST(ZelkConfigurationHistory, IssueFixtureReportsEveryRowAndAppliesNothing) {
    ConfigurationTestDomain d;
    // Stored beforehand so that the check after the fixture has something to lose: the bad
    // default_filter must neither replace nor clear it.
    d.defaults.set(QStringLiteral("history.floating.defaultFilter"), QStringLiteral("video"));
    expectFixtureRefusedWhole(
        d, "history-issues.toml",
        {"history.enabled must be a boolean", "history.retention_days must be in 0...90",
         "history.max_count must be in 0...1000", "history.background_style must be one of: hud, solid",
         "history.floating.position must be one of: topCenter, bottomCenter, center",
         "history.floating.default_filter is invalid",
         "history.floating.max_displayed_items must be in 3...20",
         "history.floating.scale must be in 0.8...1.4",
         "history.floating.auto_clear_days must be in 0...365"});
    EXPECT_EQ(d.defaults.string("history.floating.defaultFilter"), "video");
}

TEST(ZelkConfigurationHistory, ImportCases) {
    struct Case {
        const char* name;
        const char* text;
        QStringList issues;
        std::function<void(ConfigurationTestDomain&)> check;
    };
    const std::vector<Case> cases = {
        {"range ends",
         "[history]\nretention_days = 0\nmax_count = 1000\n[history.floating]\nscale = "
         "1\nmax_displayed_items = 3\n",
         {},
         [](ConfigurationTestDomain& d) {
             // Zero is inside the range 0...90 and is stored as a value of its own, not treated as
             // missing.
             EXPECT_EQ(d.defaults.object("history.retentionDays"), QVariant(qlonglong(0)));
             // The file says 1 without a decimal point. A decimal key accepts an integer, so it
             // arrives as 1.0.
             EXPECT_EQ(d.defaults.object("history.floating.scale"), QVariant(1.0));
         }},
        {"a filter naming no capture type",
         "[history.floating]\ndefault_filter = \"images\"\nscale = 2.0\n",
         {"history.floating.default_filter is invalid", "history.floating.scale must be in 0.8...1.4"},
         {}},
        {"all removes the stored filter",
         "[history.floating]\ndefault_filter = \"all\"\n",
         {},
         [](ConfigurationTestDomain& d) {
             // "all" has no stored form. It is the state without a filter, so importing it removes
             // the key, and an export with no key writes "all" again.
             EXPECT_FALSE(d.defaults.object("history.floating.defaultFilter").isValid());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationTestDomain d;
        // Gives the "all" case a filter to remove and the refused cases one to keep.
        d.defaults.set(QStringLiteral("history.floating.defaultFilter"), QStringLiteral("video"));
        const auto result = d.import(QString::fromUtf8(c.text));
        EXPECT_EQ(issueMessages(result), c.issues);
        // Checked for refused texts only, since an accepted one may rightly change the filter.
        if (!c.issues.isEmpty()) {
            EXPECT_EQ(d.defaults.string("history.floating.defaultFilter"), "video");
        }
        if (c.check)
            c.check(d);
    }
}

TEST(ZelkConfigurationHistory, ExportWritesStoredValuesUnchecked) {
    ConfigurationTestDomain d;
    const QString fresh = d.exported();
    EXPECT_TRUE(
        fresh.contains(QStringLiteral("[history]\nenabled = true\nretention_days = 30\nmax_count = 500\n"
                                      "background_style = \"hud\"\nopen_on_launch = false\n\n"
                                      "[history.floating]\nenabled = true\nposition = \"topCenter\"\n"
                                      "default_filter = \"all\"\nmax_displayed_items = 10\nscale = 1.0\n"
                                      "auto_clear_days = 0\n")))
        << fresh.toStdString();
    // An unknown style is not written out: the export falls back to "hud".
    d.defaults.set(QStringLiteral("history.backgroundStyle"), QStringLiteral("glass"));
    // Numbers get no such treatment. 120 lies outside 0...90 but is written as stored.
    d.defaults.set(QStringLiteral("history.retentionDays"), 120);
    const QString text = d.exported();
    EXPECT_TRUE(text.contains(QStringLiteral("background_style = \"hud\"")));
    // The one message is for the days. The style was already replaced on export and passes.
    EXPECT_EQ(issueMessages(d.import(text)), QStringList{"history.retention_days must be in 0...90"});
}

} // namespace history_test
