/*
 * Runs the desktop module against GSettings schemas compiled during set-up and a trash folder
 * below a temporary data home. The suite set-up points GLib at both through environment variables,
 * which has to happen before a test touches the module. The tests then reach it through
 * LinuxDesktopShortcutSettings and FreedesktopFileManager, and share the one temporary root.
 */
#include "Platform/Desktop/DesktopModule.h"
#include "Platform/FileManager/FreedesktopFileManager.h"
#include "Platform/Keyboard/LinuxDesktopShortcutSettings.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

using namespace ModifierBits;

namespace {

// Nothing is stored for these keys, so the defaults here are the values the test reads back. The
// &lt; and &gt; are XML escapes: the text GIO hands out is <Shift>Print. A change to a default, a
// summary or a key has to be matched in the expectations below.
constexpr char kSchemas[] = R"(<schemalist>
  <schema id="org.gnome.shell.keybindings" path="/org/gnome/shell/keybindings/">
    <key name="show-screenshot-ui" type="as">
      <default>['&lt;Shift&gt;Print', '&lt;Super&gt;&lt;Shift&gt;s']</default>
      <summary>Show the screenshot UI</summary>
    </key>
    <key name="screenshot" type="as">
      <default>['disabled']</default>
      <summary>Take a screenshot</summary>
    </key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="area-screenshot" type="s">
      <default>'&lt;Control&gt;Print'</default>
    </key>
  </schema>
</schemalist>
)";

// GIO reads its folders once per process: they are set before the module's first use.
class DesktopModuleTest : public ::testing::Test {
protected:
    // GoogleTest runs this again for each round of a repeated run. The once flag keeps the first
    // folder and environment, since GIO would not look at a second set.
    static void SetUpTestSuite() {
        static std::once_flag once;
        std::call_once(once, [] {
            root = new QTemporaryDir; // for the life of the process, as GIO keeps the paths
            const QString schemas = root->filePath(QStringLiteral("schemas"));
            writeTestFile(schemas + QStringLiteral("/zr-test.gschema.xml"), kSchemas);
            // GIO reads the compiled file that this tool writes into the folder, not the XML. The
            // ASSERT returns from the lambda alone, so after a failed compile the variables below
            // stay unset.
            ASSERT_EQ(QProcess::execute(QStringLiteral(ZR_GLIB_COMPILE_SCHEMAS), {schemas}), 0);
            qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas));
            // The memory backend starts empty and stays in this process, so the user's own
            // settings neither change the results nor get changed.
            qputenv("GSETTINGS_BACKEND", "memory");
            // The home trash is the Trash folder below the data home, so this also keeps the trash
            // test away from the user's real one.
            qputenv("XDG_DATA_HOME", QFile::encodeName(root->filePath(QStringLiteral("data"))));
        });
    }
    static inline QTemporaryDir* root = nullptr;
};

TEST_F(DesktopModuleTest, GnomeScreenshotKeysAreReadThroughTheModule) {
    const auto reading = LinuxDesktopShortcutSettings(root->filePath(QStringLiteral("no-kde"))).readGnome();
    EXPECT_TRUE(DesktopModule::isLoaded());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->source, "GSettings");
    ASSERT_EQ(reading->shortcuts.size(), 3u);
    EXPECT_EQ(reading->shortcuts[0].actionId, "gnome-shell:show-screenshot-ui");
    EXPECT_EQ(reading->shortcuts[0].displayName, "Show the screenshot UI");
    // Both strings of the list become bindings in their order: <Shift>Print gives {108, shift},
    // and <Super><Shift>s gives {1, command | shift}, with Super read as the command bit.
    EXPECT_EQ(reading->shortcuts[0].bindings,
              (std::vector<ShortcutConfig>{{108, shift}, {1, command | shift}}));
    // Switched off: the action is there without keys.
    EXPECT_EQ(reading->shortcuts[1].actionId, "gnome-shell:screenshot");
    EXPECT_TRUE(reading->shortcuts[1].bindings.empty());
    // The media-keys plug-in of earlier releases keeps one string and no summary.
    EXPECT_EQ(reading->shortcuts[2].actionId, "gnome-media-keys:area-screenshot");
    // With no summary in the schema, the key's own name is shown.
    EXPECT_EQ(reading->shortcuts[2].displayName, "area-screenshot");
    EXPECT_EQ(reading->shortcuts[2].bindings, (std::vector<ShortcutConfig>{{108, control}}));
}

TEST_F(DesktopModuleTest, TheTrashTakesAFileAndSaysWhyItCannotTakeAMissingOne) {
    const QString data = root->filePath(QStringLiteral("data"));
    const QString file = data + QStringLiteral("/Pictures/shot.png");
    writeTestFile(file, "png");
    FreedesktopFileManager files;
    const auto trashed = files.moveToTrash(file);
    ASSERT_TRUE(trashed) << trashed.error().toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(readTestFile(data + QStringLiteral("/Trash/files/shot.png")), "png");
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Trash/info/shot.png.trashinfo")));

    // The first call has moved the file away, so the same path now serves as the missing one.
    const auto missing = files.moveToTrash(file);
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().isEmpty());
}

} // namespace
