/*
 * Pins down three startup rules through tables and small examples: when an interactive launch is
 * allowed, how the probe argument is recognised, and which defaults are seeded.
 */
#include "App/AppLaunchPolicy.h"
#include "App/AppCoordinator.h"
#include "App/ZuriVedizoduvuApp.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// A launch needs at least one screen. The presence of the marker variable blocks it even when its
// value is empty, unless the second variable is exactly "1"; "true", "01" and an empty value do
// not lift the block. Without the marker the second variable makes no difference.
TEST(AppLaunchPolicy, Table) {
    struct Case {
        const char* name;
        QMap<QString, QString> env;
        int screens;
        bool interactive;
    };
    const QString marker = QStringLiteral("XCTestConfigurationFilePath");
    const QString allow = QStringLiteral("ZURIVEDIZODUVU_ALLOW_INTERACTIVE_XCTEST_HOST");
    const Case cases[] = {
        {"empty env, one screen", {}, 1, true},
        {"empty env, no screen", {}, 0, false},
        {"test host", {{marker, "/x"}}, 1, false},
        {"test host with empty marker", {{marker, ""}}, 1, false},
        {"test host allowed", {{marker, "/x"}, {allow, "1"}}, 1, true},
        {"allowed but headless", {{marker, "/x"}, {allow, "1"}}, 0, false},
        {"allow word true", {{marker, "/x"}, {allow, "true"}}, 1, false},
        {"allow 01", {{marker, "/x"}, {allow, "01"}}, 1, false},
        {"allow empty", {{marker, "/x"}, {allow, ""}}, 1, false},
        {"allow without marker", {{allow, "1"}}, 2, true},
    };
    for (const Case& c : cases) {
        const AppLaunchPolicy policy{c.env, [n = c.screens] { return n; }};
        EXPECT_EQ(policy.shouldStartInteractiveApplication(), c.interactive) << c.name;
    }
}

// The argument is found behind others, here in third place, but a variant with "=1" appended does
// not count.
TEST(ZuriVedizoduvuApp, ProbeArgumentMustMatchWholeAtAnyPosition) {
    char prog[] = "zurivedizoduvu", other[] = "--verbose", probe[] = "--check-screen-capture-granted",
         suffixed[] = "--check-screen-capture-granted=1";
    char* later[] = {prog, other, probe};
    char* wrong[] = {prog, suffixed};
    EXPECT_TRUE(ZuriVedizoduvuApp::hasProbeArgument(3, later));
    EXPECT_FALSE(ZuriVedizoduvuApp::hasProbeArgument(2, wrong));
}

// A key is left alone if it has a stored value of whatever type or a registered default. The text
// "lots" therefore survives, and the registered false is not written to the store; the two keys
// with neither receive the seeded values.
TEST(AppCoordinator, SeedsOnlyWhatHasNoValue) {
    TempHome home;
    UserDefaults d(home.filePath(QStringLiteral("d.json")));
    d.set(QStringLiteral("history.maxCount"), QStringLiteral("lots")); // present, whatever its type
    d.registerDefaults({{QStringLiteral("urlSchemeEnabled"), false}});
    AppCoordinator::seedDefaults(d);
    EXPECT_EQ(d.object(QStringLiteral("history.maxCount")), QVariant(QStringLiteral("lots")));
    EXPECT_FALSE(d.hasStoredValue(QStringLiteral("urlSchemeEnabled")));
    EXPECT_EQ(d.object(QStringLiteral("diagnostics.retentionDays")), QVariant(qlonglong(3)));
    EXPECT_EQ(d.object(QStringLiteral("history.floating.position")), QVariant(QStringLiteral("topCenter")));
}

} // namespace
