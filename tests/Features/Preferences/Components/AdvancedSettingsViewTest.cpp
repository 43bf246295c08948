/*
 * Checks the log and diagnostics rows of AdvancedSettingsView and the notices it shows, using
 * temporary defaults and a log folder under a temporary home. A control writes to the defaults,
 * and a change in the defaults moves the control, so the tests go in both directions and count the
 * cleanups on the way. Stored values and cleanups are checked at once. The folder size comes from
 * a worker, so the tests wait for the label to change.
 */
#include "Features/Preferences/Components/AdvancedSettingsView.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Reports success without opening a file browser or moving a file, and keeps the revealed paths
// for the test to compare.
class RecordingFileManager : public FileManager {
public:
    QStringList revealed;
    bool revealItem(const QString& path) override {
        revealed << path;
        return true;
    }
    std::expected<void, QString> moveToTrash(const QString&) override { return {}; }
};

struct Notice {
    QString message;
    AppToastStyle style;
    double seconds;
    bool operator==(const Notice&) const = default;
};

class AdvancedPaneTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    // This is only a path. The folder does not exist until a test writes a log into it or the pane
    // creates it.
    QString logs = home.filePath("state/logs");
    int cleanups = 0;
    RecordingFileManager files;
    QList<Notice> notices;

    // The configuration backend is left unset, so these tests also show that the pane works
    // without one.
    AdvancedSettingsView::Dependencies deps() {
        AdvancedSettingsView::Dependencies d;
        d.defaults = &defaults;
        d.logDirectory = logs;
        d.performLogCleanup = [this] { ++cleanups; };
        d.fileManager = &files;
        d.presentNotice = [this](const QString& m, AppToastStyle s, double t) { notices.append({m, s, t}); };
        return d;
    }
    QString logSizeText(AdvancedSettingsView& pane) { return pane.logFilesRow()->descriptionLabel()->text(); }
};

TEST_F(AdvancedPaneTest, LogFolderSizes) {
    struct Case {
        const char* name;
        QList<qsizetype> files; // none: no folder at all
        bool makeFolder;
        QString expected;
    } cases[] = {
        {"missing folder", {}, false, "No logs"},
        {"one empty file", {0}, true, "No logs"},
        {"two files", {1500, 2500}, true, "4 KB"},
        {"megabytes", {1'250'000, 1'000'000}, true, "2.3 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, otherwise the files of one case would add to the size of
        // the next.
        const QString dir = home.filePath(QString("sizes/%1").arg(c.name));
        if (c.makeFolder)
            QDir().mkpath(dir);
        // The counter gives each file its own name, so that the second does not replace the first.
        int i = 0;
        for (qsizetype size : c.files)
            writeTestFile(QDir(dir).filePath(QString("zelk_%1.txt").arg(i++)), QByteArray(size, 'x'));
        EXPECT_EQ(AdvancedSettingsView::measureLogFolder(dir), c.expected);
    }
}

TEST_F(AdvancedPaneTest, AppearingMeasuresOnAWorkerAndEachRetentionStepCleansUpOnce) {
    writeTestFile(QDir(logs).filePath("zelk_2026-12-16.txt"), QByteArray(1500, 'x'));
    AdvancedSettingsView pane(deps());
    // Nothing has been measured before the pane is shown, and the label says so.
    EXPECT_EQ(logSizeText(pane), "Calculating…");
    // With nothing stored, retention is 3 days.
    EXPECT_EQ(pane.retentionStepper()->value(), 3);
    EXPECT_EQ(pane.retentionRow()->descriptionLabel()->text(),
              "Keep one diagnostic log file per day for 3 days");
    pane.show();
    // 1500 bytes round to "2 KB".
    EXPECT_TRUE(waitUntil([&] { return logSizeText(pane) == "2 KB"; })) << logSizeText(pane).toStdString();

    // Written before the step, so the label can reach "4 KB" (1500 + 2500 bytes) only if the step
    // measures the folder again.
    writeTestFile(QDir(logs).filePath("zelk_2026-12-15.txt"), QByteArray(2500, 'x'));
    pane.retentionStepper()->stepUp();
    EXPECT_EQ(defaults.optionalInteger("diagnostics.retentionDays"), 4);
    // The step changes both the stepper and the stored value. Reacting to each of them would clean
    // up twice.
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(pane.retentionRow()->descriptionLabel()->text(),
              "Keep one diagnostic log file per day for 4 days");
    EXPECT_TRUE(waitUntil([&] { return logSizeText(pane) == "4 KB"; }));

    // A retention changed by an import while the pane is open does the same, once.
    defaults.set("diagnostics.retentionDays", qint64(2));
    // The pane moves its stepper to follow the stored value, and that move must not count as a
    // second change.
    EXPECT_EQ(cleanups, 2);
    EXPECT_EQ(pane.retentionStepper()->value(), 2);

    // The stepper's range is 1 to 30.
    pane.retentionStepper()->setValue(0);
    // QSpinBox pulls a value outside its range to the nearest end, so 0 is stored as 1 and 45 as
    // 30.
    EXPECT_EQ(defaults.optionalInteger("diagnostics.retentionDays"), 1);
    pane.retentionStepper()->setValue(45);
    EXPECT_EQ(defaults.optionalInteger("diagnostics.retentionDays"), 30);
}

TEST_F(AdvancedPaneTest, SwitchesDefaultOnAndOpenFolderCreatesTheFolder) {
    AdvancedSettingsView pane(deps());
    EXPECT_TRUE(pane.urlSchemeToggle()->isChecked());
    EXPECT_TRUE(pane.diagnosticsToggle()->isChecked());
    pane.urlSchemeToggle()->click();
    // The optional equals false only if the value was really written. A missing key would fail
    // here.
    EXPECT_EQ(defaults.optionalBool("urlSchemeEnabled"), false);
    // Logging off leaves the other rows usable.
    pane.diagnosticsToggle()->click();
    EXPECT_TRUE(pane.retentionStepper()->isEnabled());

    pane.logFilesRow()->findChild<QPushButton*>()->click();
    // This test wrote no logs, so the folder can only come from the click.
    EXPECT_TRUE(QDir(logs).exists());
    EXPECT_EQ(files.revealed, QStringList{logs});
}

// A measurement that finishes after its pane is gone reaches nothing.
TEST_F(AdvancedPaneTest, LateMeasurementIntoAClosedPaneIsDropped) {
    // Many files keep the worker busy, which makes it likely that the pane is deleted before the
    // measurement ends.
    for (int i = 0; i < 200; ++i)
        writeTestFile(QDir(logs).filePath(QString("zelk_%1.txt").arg(i)), "x");
    auto* pane = new AdvancedSettingsView(deps());
    QString shown;
    // The connection ends with the pane, so a text could arrive only if it was sent before or
    // during the delete.
    QObject::connect(pane, &AdvancedSettingsView::logSizeTextChanged, [&](const QString& t) { shown = t; });
    pane->updateLogSize();
    delete pane;
    // The condition is never true, so this waits out the full limit and gives a late result its
    // chance to arrive. The return value does not matter.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(shown.isEmpty());
}

// A blank message gives way to the fallback, and without a fallback to a word chosen by style,
// "Done." for a warning. Success stays for 2.4 seconds, while warnings and errors stay for 4.0.
TEST_F(AdvancedPaneTest, NoticesFallBackOnBlankTextsAndLastByStyle) {
    AdvancedSettingsView pane(deps());
    pane.showNotice("Config backup exported.", std::nullopt, AppToastStyle::success);
    pane.showNotice(" \n\t", QString("Config export failed."), AppToastStyle::error);
    pane.showNotice("", std::nullopt, AppToastStyle::warning);
    EXPECT_EQ(notices, (QList<Notice>{{"Config backup exported.", AppToastStyle::success, 2.4},
                                      {"Config export failed.", AppToastStyle::error, 4.0},
                                      {"Done.", AppToastStyle::warning, 4.0}}));
}

} // namespace
